/* The host pad pipeline: one pad frame per guest slot through a table of operations the
 * host fills each frame, and the store of a frame into the serial port's pad model. */
#ifndef MORVELANT_INPUT_HOST_PAD_PIPELINE_H
#define MORVELANT_INPUT_HOST_PAD_PIPELINE_H
#include <stdint.h>

typedef struct HostPadFrame {
    uint16_t buttons; /* active low */
    uint8_t lx, ly, rx, ry;
    uint8_t mode; /* 0 digital, 1 analog, 2 JogCon, 3 NeGcon */
    uint8_t valid;
} HostPadFrame;

/* A controller source's frame: every field a u32, size 28. */
typedef struct HostPadSourceFrame {
    uint32_t size, buttons, lx, ly, rx, ry, analog;
} HostPadSourceFrame;

typedef struct HostPadOps {
    void* user;
    int (*suppressed)(void* user, int slot, const HostPadFrame* frame);
    int (*read_host)(void* user, int slot, HostPadFrame* frame, int suppressed);
    int (*source)(void* user, int slot, HostPadSourceFrame* source, int* flag);
    int (*takeover)(void* user, int slot, HostPadFrame* frame);
    void (*merge)(void* user, int slot, const HostPadSourceFrame* source, int suppressed, HostPadFrame* frame);
    void (*finish)(void* user);
    void (*report)(void* user, int valid, int mode, uint16_t buttons, uint8_t* rx, uint8_t* ry);
    int (*context)(void* user, int slot, uint32_t* flags, uint8_t* left, uint8_t* right);
    int (*transform)(void* user, int slot, const HostPadFrame* frame, const HostPadSourceFrame* source,
                     HostPadFrame* out);
    int (*digital_axes)(void* user, int slot, uint16_t* buttons, uint8_t sticks[4]);
} HostPadOps;

/* Eleven flags; all zero means the mouse may be captured. */
typedef struct HostCaptureBlockers {
    int32_t reserved, headless, netplay_a, netplay_b, selfcheck_replay_a, selfcheck_replay_b, replayed_pass,
        ingame_menu, rewind_menu, input_guard, ui_capture;
} HostCaptureBlockers;

#ifdef __cplusplus
extern "C" {
#endif

int host_pad_pipeline_run(const HostPadOps* ops, int slot, HostPadFrame* frame);
void host_pad_frame_normalize(HostPadFrame* frame);
/* 1 when stored; slots outside 0..1 are refused. */
int host_pad_set_frame(int slot, const HostPadFrame* frame);
int host_capture_blockers_clear(const HostCaptureBlockers* blockers);

#ifdef __cplusplus
}
#endif
#endif
