// Fuzz entry of the save-state listing the language check reads: every listed section lies
// inside the blob, and each inflates within the limit or not at all.
#include "game/capsule/files/capsule_files.h"

bool fuzz_capsule_state(const uint8_t* data, size_t size) {
    using namespace vantorque::capsule;
    std::vector<StateSection> sections;
    if (!state_sections({data, size}, sections)) return sections.empty();
    for (const StateSection& s : sections) {
        if (s.payload.data() < data || s.payload.data() + s.payload.size() > data + size) return false;
        std::vector<uint8_t> out;
        if (!inflate_section(s, 1u << 20, out) && !out.empty()) return false;
        if (out.size() > (1u << 20)) return false;
    }
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_capsule_state(data, size)) __builtin_trap();
    return 0;
}
#endif
