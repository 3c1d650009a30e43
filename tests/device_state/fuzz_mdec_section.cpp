// Fuzz entry of section 15's loader (the properties in section_properties.h over the
// decoder's record and its waiting parameters and output); a loaded decoder goes on: its
// output is read out and the command it collects is fed. The test program drives it over
// mutated sections; a fuzzing build links this file alone with the devices library.
#include "devices/mdec/mdec.h"
#include "devices/mdec/mdec_internal.h"
#include "section_properties.h"

namespace {

section_test::Bytes mdec_bytes() {
    using namespace section_test;
    Bytes out = bytes_of(mdec_st);
    const Bytes saved = section_of(mdec_state_size, mdec_save_state);
    out.insert(out.end(), saved.begin(), saved.end());
    return out;
}

void mdec_go_on() {
    for (int i = 0; i < 64 && mdec_out_pending(); ++i) (void)mdec_out_read_word();
    for (int i = 0; i < 64; ++i) mdec_data_write(0xFE00FE00u);
    (void)mdec_read(MDEC_REG_STATUS);
    for (int i = 0; i < 64 && mdec_out_pending(); ++i) (void)mdec_out_read_word();
}

}  // namespace

bool fuzz_mdec_section(const uint8_t* data, size_t size) {
    using namespace section_test;
    static const SectionOps ops{
        mdec_bytes, mdec_check_state, mdec_load_state,
        [] { return section_of(mdec_state_size, mdec_save_state); }, mdec_go_on};
    return section_properties_hold(ops, data, size);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (mdec_init(), true);
    (void)ready;
    if (!fuzz_mdec_section(data, size)) __builtin_trap();
    return 0;
}
#endif
