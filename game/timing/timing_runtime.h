/* What the game's timing features use of the runtime beyond guest memory: the guest clock
 * divisor, the frame position, the disc, the SPU, the host's present skip and scale, the
 * renderer's GPU time and the GPU's captured frames. Tests put in their own. */
#ifndef VANTORQUE_GAME_TIMING_RUNTIME_H
#define VANTORQUE_GAME_TIMING_RUNTIME_H
#include <cstdint>

namespace vantorque::timing {

struct Runtime {
    uint32_t (*cycle_divisor)(void);
    void (*set_cycle_divisor)(uint32_t divisor);
    uint32_t (*cycles_to_vblank)(void);
    int (*game_entry_reached)(void);
    /* The supported disc is in the drive: game addresses may be touched. */
    int (*game_awake)(void);
    /* 1 while the SPU voice plays. */
    int (*voice_active)(uint32_t voice);
    int (*read_user_run)(uint32_t lba, uint32_t count, uint8_t* buffer);
    int (*write_guest_block)(uint32_t address, const void* buffer, uint32_t length, int32_t tag);
    void (*set_present_skip_query)(int (*query)(void));
    /* Dynamic resolution: the renderer's busy milliseconds and frames since the last call. */
    double (*gpu_time_total)(uint32_t* frames);
    void (*set_gpu_timing)(int on);
    int (*capture_slot_state)(void);
    int (*capture_slot_kind)(void);
    uint32_t (*menu_render_request)(void);
    int32_t (*internal_scale)(void);
    int (*set_internal_scale)(int32_t scale);
    double (*now_seconds)(void);
    /* The host's own dynamic-resolution feed: whether it runs, and turning it off. */
    int (*host_feed_on)(void);
    void (*host_feed_off)(void);
};
Runtime& runtime();

}  // namespace vantorque::timing

#endif
