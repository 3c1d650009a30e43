// Fuzz entry of the key profiles: any bytes as keys-N.ini. A loaded profile's picks hold
// no key twice and no fixed key or modifier, and a profile written and read again is
// the same profile.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../fuzz/fuzz_folder.h"
#include "launcher/model/key_profiles.h"

using namespace vantorque::launcher;

namespace {

// Stands in for SDL's key names: short names without blanks, or "Keypad N".
bool known_key(std::string_view name) {
    return name.starts_with("Keypad ") ||
           (!name.empty() && name.size() <= 3 && name.find(' ') == std::string_view::npos);
}

bool same(const KeyProfile& a, const KeyProfile& b) {
    return a.loaded == b.loaded && a.first == b.first && a.picks == b.picks && a.has_second == b.has_second &&
           (!a.has_second || a.second == b.second);
}

}  // namespace

bool fuzz_key_profile(const uint8_t* data, size_t size) {
    const auto file = fuzz_support::write_input("keys-1.ini", data, size);
    const KeyProfile profile = read_key_profile(file, known_key);
    if (!profile.loaded) return false;
    std::vector<std::string> seen;
    for (const auto& row : profile.picks)
        for (const std::string& key : row) {
            if (is_unbound_key(key)) continue;
            if (is_fixed_key(key) || is_modifier_key(key)) return false;
            for (const std::string& other : seen)
                if (normalize_key_name(other) == normalize_key_name(key)) return false;
            seen.push_back(key);
        }
    if (!write_key_profile(file, profile)) return false;
    return same(read_key_profile(file, known_key), profile);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_key_profile(data, size)) __builtin_trap();
    return 0;
}
#endif
