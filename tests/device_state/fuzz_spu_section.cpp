// Fuzz entry of section 9's loader (the properties in section_properties.h). The test
// program drives it over mutated sections; a fuzzing build links this file alone with
// the devices library.
#include "devices/spu/spu.h"
#include "devices/spu/spu_internal.h"
#include "section_properties.h"

bool fuzz_spu_section(const uint8_t* data, size_t size) {
    using namespace section_test;
    static const SectionOps ops{
        [] { return bytes_of(spu); },
        spu_state_validate,
        [](const uint8_t* d, uint32_t n) {
            const int loaded = spu_state_load(d, n);
            if (loaded) spu_state_after_load();
            return loaded;
        },
        [] { return section_of(spu_state_size, spu_state_write); },
        [] { pass_time(); }};
    return section_properties_hold(ops, data, size);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (spu_reset(), true);
    (void)ready;
    if (!fuzz_spu_section(data, size)) __builtin_trap();
    return 0;
}
#endif
