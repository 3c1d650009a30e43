// Fuzz entry of the display-list pre-walk and the coverage build: any bytes as a list
// in guest RAM (the first word picks the start node). Whatever the links and commands,
// the walk ends, the ring stays within its tables and names RAM only, and its report
// fits. The test program drives it over seeded lists; a fuzzing build links this file
// alone with the GPU library.
#include <string.h>

#include "core/bus/mem.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/meta/gpu_coverage.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_prewalk.h"
#include "gpu/wide/ws_ring.h"

namespace {

constexpr uint32_t kBase = 0x80000u, kWindow = 0x10000u, kNodeBudget = 128;

bool ring_sound() {
    const WsRing& r = ws_ring;
    if (r.count > WS_RING_ITEMS || r.packet_count > WS_RING_PACKETS || r.dropped_count > 0xFFFFFFu) return false;
    for (uint32_t i = 0; i < r.count; ++i) {
        const WsRingItem& it = r.items[i];
        if (it.source >= mem_ram_size() || (it.root >= r.count && it.root != i)) return false;
    }
    static char report[1 << 20];
    const int n = ws_ring_json(report, sizeof report);
    return n >= 0 && size_t(n) < sizeof report && strlen(report) == size_t(n);
}

}  // namespace

bool fuzz_display_list(const uint8_t* data, size_t size) {
    if (size < 4) return true;
    uint32_t first;
    memcpy(&first, data, 4);
    memset(mem_ram() + kBase, 0, kWindow);
    memcpy(mem_ram() + kBase, data + 4, size - 4 < kWindow ? size - 4 : kWindow);
    const uint32_t start = kBase + (first & (kWindow - 4));
    const GpuCoverageStart snapshot{0, 0, 319, 239, 0, 0, start};
    // A looping list runs the walk to its node limit, a fill at each node: a few loops
    // show what the walk does with them, and bound an input's time.
    gpu_coverage_set_node_limit(kNodeBudget);
    gpu_coverage_build(&snapshot);
    gpu_coverage_set_node_limit(0);
    gpu_coverage_frame_end(start);
    return ring_sound();
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
        gpu_reset(1);
        gpu_gp1_write(0x08000001u);
        gpu_gp1_write(0x03000000u);
        gpu_set_widescreen_mode(16, 9, 0, 0, 1);
        ws_set_auto_ui(1);
        return true;
    }();
    (void)ready;
    if (!fuzz_display_list(data, size)) __builtin_trap();
    return 0;
}
#endif
