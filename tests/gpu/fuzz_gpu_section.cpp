// Fuzz entry of section 7's loader (the properties in section_properties.h over the
// GPU's record); a loaded GPU goes on: it takes the words of the command it holds, is
// read, and draws with the state it was given. The test program drives it over its
// seeds; a fuzzing build links this file alone with the GPU library.
#include <initializer_list>

#include "../device_state/section_properties.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/gpu_save_state.h"
#include "gpu/gpu_state.h"
#include "gpu/renderer/renderer.h"

namespace {

section_test::Bytes gpu_section() {
    section_test::Bytes s(GPU_STATE_SECTION_SIZE);
    gpu_save_state(s.data(), uint32_t(s.size()));
    return s;
}

void gp0(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) gpu_gp0_write(w);
}

void gpu_go_on() {
    gp0({0x00080008u, 0x00100010u, 0x00200020u, 0x01000100u});
    for (int i = 0; i < 4; ++i) (void)gpu_read_data();
    (void)gpu_read_status();
    gpu_gp0_abort();
    // A textured triangle, a sprite, a line and a copy, each under the loaded modes.
    gp0({0x24808080u, 0x00000000u, 0x00000000u, 0x00000040u, 0x00000040u, 0x00400000u, 0x00004000u});
    gp0({0x7C808080u, 0x00140014u, 0x00000000u});
    gp0({0x40FFFFFFu, 0x00000000u, 0x00C8012Cu});
    gp0({0x80000000u, 0x00000000u, 0x01000100u, 0x00100010u});
    gp0({0xC0000000u, 0x00000000u, 0x00020002u});
    for (int i = 0; i < 2; ++i) (void)gpu_read_data();
}

}  // namespace

bool fuzz_gpu_section(const uint8_t* data, size_t size) {
    using namespace section_test;
    static const SectionOps ops{
        [] { return bytes_of(gpu_state); }, gpu_check_state, gpu_load_state, gpu_section, gpu_go_on};
    return section_properties_hold(ops, data, size);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE), gpu_reset(1), true);
    (void)ready;
    if (!fuzz_gpu_section(data, size)) __builtin_trap();
    return 0;
}
#endif
