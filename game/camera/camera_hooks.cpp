// The vertical camera's registrations: the eight combat hooks and the renderer hook, all
// in one group.
#include <cstdio>

#include "game/camera/vertical_camera.h"

namespace vantorque::vertical_camera {

bool install_hooks(const screens::Registry& registry) {
    constexpr const char* kGroup = "vantorque.vertical_camera.renderer";
    const struct {
        uint32_t pc, word;
        MorvelantV4::PcHookFn fn;
    } combat[] = {{0x8003CE3Cu, 0x00071880u, target_band_hook}, {0x8002DFE0u, 0x00021040u, elevation_hook},
                  {0x8002E128u, 0x00021040u, elevation_hook},   {0x8002E31Cu, 0x00021040u, elevation_hook},
                  {0x8002E48Cu, 0x00021040u, elevation_hook},   {0x8002EB58u, 0x00431023u, aim_gap_hook},
                  {0x80022918u, 0x0082102Au, close_hit_hook},   {0x80022934u, 0x0044102Au, close_hit_hook}};
    bool ok = true;
    for (const auto& h : combat)
        if (!registry.instruction_hook(kGroup, h.pc, h.word, h.fn)) ok = false;
    if (!ok) std::fputs("vantorque: failed to register combat hooks\n", stderr);
    if (!registry.pc_hook(kGroup, 0x80040E68u, renderer_hook)) {
        std::fputs("vantorque: failed to register vertical-camera renderer hook\n", stderr);
        ok = false;
    }
    return ok;
}

}  // namespace vantorque::vertical_camera
