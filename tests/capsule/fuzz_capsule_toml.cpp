// Fuzz entry of capsule.toml's readers: the frame count, the aspect and the language of any
// text, each within what a capsule may say.
#include <string>

#include "game/capsule/files/capsule_files.h"

bool fuzz_capsule_toml(const uint8_t* data, size_t size) {
    using namespace vantorque::capsule;
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)read_frames(text);
    uint32_t a = 0, b = 0;
    const bool aspect = read_aspect(text, a, b);
    if (aspect ? (a < 1 || a > 99999 || b < 1 || b > 99999) : (a != 0 || b != 0)) return false;
    const std::optional<std::string> language = read_language(text);
    if (!language || language->empty()) return true;
    return *language == "English" || *language == "French" || *language == "German" || *language == "Japanese";
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_capsule_toml(data, size)) __builtin_trap();
    return 0;
}
#endif
