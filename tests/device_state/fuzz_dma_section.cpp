// Fuzz entry of section 12's loader (the properties in section_properties.h over the
// controller's record); a loaded section goes on with its transfers and list walk. The
// test program drives it over mutated sections; a fuzzing build links this file alone
// with the devices and GPU libraries, so the real list walker runs the restored walk.
#include <cstddef>

#include "devices/dma/dma.h"
#include "devices/dma/dma_internal.h"
#include "section_properties.h"

bool fuzz_dma_section(const uint8_t* data, size_t size) {
    using namespace section_test;
    static const SectionOps ops{
        // The record up to the statistics: what a section can set (the rings after it are
        // a megabyte, too slow to copy for every input).
        [] {
            const auto* p = reinterpret_cast<const uint8_t*>(&dma_st);
            return Bytes(p, p + offsetof(dma_state_record, stats));
        },
        dma_check_state, dma_load_state,
        [] { return section_of(dma_state_size, dma_save_state); },
        [] { pass_time(); }};
    return section_properties_hold(ops, data, size);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE), gpu_init(), gpu_reset(1),
                               dma_reset(), true);
    (void)ready;
    if (!fuzz_dma_section(data, size)) __builtin_trap();
    return 0;
}
#endif
