// Fuzz entry of the account file's reader: any bytes as retroachievements.toml, as a base64
// text, and cut in two as a name and a token to save. A file that reads holds only allowed
// characters; a base64 text that decodes encodes back to a text decoding to the same
// bytes; a saved pair reads back as itself, and a refused one breaks the character rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "../fuzz/fuzz_folder.h"
#include "launcher/shared/achievements/account_file.h"

using namespace vantorque::achievements;

namespace {

// The seal key lives in the fuzz folder while the entry runs.
struct FuzzKeyHome {
    std::string old;
    bool had;
    FuzzKeyHome() : had(std::getenv("XDG_CONFIG_HOME") != nullptr) {
        if (had) old = std::getenv("XDG_CONFIG_HOME");
        setenv("XDG_CONFIG_HOME", (fuzz_support::fuzz_folder() / "config").c_str(), 1);
    }
    ~FuzzKeyHome() {
        if (had) {
            setenv("XDG_CONFIG_HOME", old.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }
};

bool base64_holds(const std::string& text) {
    const auto bytes = base64_decode(text);
    if (!bytes) return true;
    const size_t pads = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    if (bytes->size() != text.size() / 4 * 3 - pads) return false;
    return base64_decode(base64_encode(*bytes)) == bytes;
}

}  // namespace

bool fuzz_account_file(const uint8_t* data, size_t size) {
    const FuzzKeyHome home;
    const std::filesystem::path folder = fuzz_support::fuzz_folder();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz_support::write_input("retroachievements.toml", data, size);
    if (const auto record = load_account_file(folder))
        if (!account_text_allowed(record->username) || !account_text_allowed(record->token)) return false;
    if (!base64_holds(bytes)) return false;

    const size_t cut = size ? data[0] % size : 0;
    const AccountRecord pair{bytes.substr(size ? 1 : 0, cut), bytes.substr(size ? 1 + cut : 0)};
    try {
        save_account_file(folder, pair);
    } catch (const std::runtime_error&) {
        return !account_text_allowed(pair.username) || !account_text_allowed(pair.token);
    }
    const auto back = load_account_file(folder);
    return back && back->username == pair.username && back->token == pair.token;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_account_file(data, size)) __builtin_trap();
    return 0;
}
#endif
