/* What the GPU asks of guest time: the video standard, the clock divisor, the
 * distances to the next vblank and the next device event, and whether the event
 * catch-up runs or batching is held off. One table, replaceable (tests, hosts); the
 * default entries ask the guest-time core. */
#ifndef MORVELANT_GPU_TIME_H
#define MORVELANT_GPU_TIME_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef struct GpuTimeServices {
    void (*set_video_standard)(int pal);
    uint32_t (*cycle_divisor)(void);         /* effective divisor, at least 1 */
    uint32_t (*cycles_to_vblank)(void);
    uint32_t (*cycles_to_next_event)(void);  /* next device event of any kind */
    int (*in_catch_up)(void);
    int (*batching_held)(void);              /* conservative stepping or a shadow run */
    uint64_t (*now)(void);
    uint32_t (*frame_number)(void);
} GpuTimeServices;

/* Null restores the default table. Entries left null answer as the defaults do. */
void gpu_set_time_services(const GpuTimeServices* services);
const GpuTimeServices* gpu_time(void);

#ifdef __cplusplus
}
#endif
#endif
