// Fuzz entry of the state.toml reader: any bytes as the file. The reader answers true or
// false with a message behind the file's path; what it read, written back, reads the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_folder.h"
#include "mods/packages/mod_package_manager.h"

namespace {

using MorvelantV4::ModFeatureSelection;
using MorvelantV4::ModSelection;

bool same_feature(const ModFeatureSelection& a, const ModFeatureSelection& b) {
    return a.enabled == b.enabled && a.explicit_choice == b.explicit_choice && a.values == b.values &&
           a.resources == b.resources;
}

// Without installed packages the writer keeps versions and features, not legacy values.
bool same_choices(const std::map<std::string, ModSelection>& a, const std::map<std::string, ModSelection>& b) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (x->first != y->first || x->second.version != y->second.version) return false;
        const auto& fa = x->second.features;
        const auto& fb = y->second.features;
        if (fa.size() != fb.size()) return false;
        for (auto f = fa.begin(), g = fb.begin(); f != fa.end(); ++f, ++g)
            if (f->first != g->first || !same_feature(f->second, g->second)) return false;
    }
    return true;
}

}  // namespace

bool fuzz_mod_state(const uint8_t* data, size_t size) {
    const auto path = fuzz_support::write_input("state.toml", data, size);
    MorvelantV4::ModPackageManager read(path.parent_path());
    std::string error;
    if (!read.read_mod_state(&error)) return error.rfind(path.string() + ": ", 0) == 0;
    if (!read.write_mod_state(&error)) return false;
    MorvelantV4::ModPackageManager again(path.parent_path());
    if (!again.read_mod_state(&error)) return false;
    return again.quick_mods == read.quick_mods && again.shared_sources == read.shared_sources &&
           same_choices(again.selections, read.selections);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_mod_state(data, size)) __builtin_trap();
    return 0;
}
#endif
