/* What the level read and the night areas use of the runtime: guest memory through the
 * hook readers, direct RAM when allowed, the renderer's lighting switches, probe
 * lighting's level build, the far-rendering level patch and the guest thread. Tests put in
 * their own. */
#ifndef VANTORQUE_GAME_LIGHTING_RUNTIME_H
#define VANTORQUE_GAME_LIGHTING_RUNTIME_H
#include <cstdint>

namespace vantorque::ddgi_level {

struct Runtime {
    uint32_t (*read8)(uint32_t address);
    uint32_t (*read32)(uint32_t address);
    /* The byte of guest address 0x80000000, or null while direct reads are not allowed. */
    const uint8_t* (*ram_direct)(void);
    /* 1 when probe lighting, its shadows or its lamps are on. */
    int (*lighting_on)(void);
    int (*submit)(const void* faces, int count, int materials_only);
    /* The far-rendering level patch; it writes guest RAM. */
    void (*level_patch)(void);
    /* 1 on the thread that runs the guest. */
    int (*on_guest_thread)(void);
};
Runtime& runtime();

}  // namespace vantorque::ddgi_level

#endif
