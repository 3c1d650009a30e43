// A device whose only event sits at an absolute cycle: the horizon the skips wait for.
#pragma once
#include <cstdint>

#include "core/time/sched.h"

namespace accel_test {

inline uint64_t event_at;  // 0 = no event
inline uint32_t event_next(uint32_t) {
    const uint64_t now = sched_now();
    return event_at > now ? uint32_t(event_at - now) : SCHED_NO_EVENT;
}
inline void event_advance(uint32_t) {}
inline const sched_device_ops kEvent = {event_next, event_advance, nullptr, nullptr, nullptr, nullptr};

}  // namespace accel_test
