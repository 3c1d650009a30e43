/* 60 FPS smoothing of presented frames: a game that shows each picture for two vblanks
 * shows the first vblank of every new picture as the half-way blend of the old and the
 * new, without touching the guest's timing. */
#ifndef MORVELANT_HOST_FRAME_SMOOTHING_H
#define MORVELANT_HOST_FRAME_SMOOTHING_H
#include <cstdint>

/* One presented frame, changed in place when it is blended. Active only while enabled
 * and PSX_SMOOTH_60FPS is set. */
void host_smooth_60fps(uint32_t* pixels, int width, int height, bool enable);
/* Forgets the previous frame (state loads, present resets). */
void host_smooth_60fps_reset();
/* The frame hash over every stride-th pixel, and the stride for n pixels. */
uint64_t host_smooth_hash(const uint32_t* pixels, uint64_t n, uint64_t stride);
uint64_t host_smooth_stride(uint64_t n);

#endif
