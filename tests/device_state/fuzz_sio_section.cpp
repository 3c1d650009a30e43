// Fuzz entry of section 13's loader (the properties in section_properties.h). The test
// program drives it over mutated sections; a fuzzing build links this file alone with
// the devices library.
#include "devices/sio/pad.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_diag.h"
#include "devices/sio/sio_state.h"
#include "section_properties.h"

bool fuzz_sio_section(const uint8_t* data, size_t size) {
    using namespace section_test;
    static const SectionOps ops{
        [] { return bytes_of(sio); },
        sio_state_size_check, sio_load_state_checked,
        [] { return section_of(sio_state_size, sio_save_state); },
        [] { pass_time(); }};
    return section_properties_hold(ops, data, size);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (sio_init(), sio_pad_init(2), true);
    (void)ready;
    if (!fuzz_sio_section(data, size)) __builtin_trap();
    return 0;
}
#endif
