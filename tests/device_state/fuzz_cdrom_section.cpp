// Fuzz entry of section 11's loader (the properties in section_properties.h, over the
// controller and the player's record). The test program drives it over mutated
// sections; a fuzzing build links this file alone with the devices library.
#include "devices/cdrom/cdaudio.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_internal.h"
#include "section_properties.h"

bool fuzz_cdrom_section(const uint8_t* data, size_t size) {
    using namespace section_test;
    static const SectionOps ops{
        [] { return bytes_of(cdrom, *cdaudio_state_record()); },
        cdrom_validate_state, cdrom_load_state,
        [] { return section_of(cdrom_state_size, cdrom_save_state); },
        [] { pass_time(); }};
    return section_properties_hold(ops, data, size);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (cdrom_reset(nullptr), true);
    (void)ready;
    if (!fuzz_cdrom_section(data, size)) __builtin_trap();
    return 0;
}
#endif
