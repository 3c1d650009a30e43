// Fuzz entry of section 21's loader, the CD input ring (the properties in
// section_properties.h; the ring is seen through its own section). The test program
// drives it over mutated sections; a fuzzing build links this file alone with the
// devices library.
#include "devices/spu/spu.h"
#include "section_properties.h"

bool fuzz_spu_cd_ring(const uint8_t* data, size_t size) {
    using namespace section_test;
    static const auto ring = [] { return section_of(spu_cd_ring_state_size, spu_cd_ring_state_write); };
    static const SectionOps ops{ring, spu_cd_ring_state_check, spu_cd_ring_state_load, ring, [] { pass_time(); }};
    return section_properties_hold(ops, data, size);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (spu_reset(), true);
    (void)ready;
    if (!fuzz_spu_cd_ring(data, size)) __builtin_trap();
    return 0;
}
#endif
