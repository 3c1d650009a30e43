// What the device-family commands share: ring windows, frame bounds and the piece
// separator.
#pragma once
#include <cstdint>

#include "core/time/vblank.h"

namespace debug_detail {

// The first running number a ring of `capacity` still holds.
inline uint64_t ring_oldest(uint64_t total, uint64_t capacity) { return total > capacity ? total - capacity : 0; }

// "frame_lo" and "frame_hi", each ignored when negative, both inclusive.
struct FrameBounds {
    int32_t lo = -1, hi = -1;
    bool holds(uint32_t frame) const {
        return (lo < 0 || frame >= uint32_t(lo)) && (hi < 0 || frame <= uint32_t(hi));
    }
};
FrameBounds frame_bounds(const char* request);

// A u64 argument in C notation; false when absent.
bool debug_arg_u64(const char* request, const char* key, uint64_t* out);

// The guest registers' names, r0 to r31.
extern const char* const kGuestRegNames[32];

inline const char* sep(int written) { return written ? "," : ""; }

inline uint64_t guest_frame() { return vblank_count(); }

}  // namespace debug_detail
