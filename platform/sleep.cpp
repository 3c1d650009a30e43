// The monotonic clock's sleep is precise on this host: no timer object per fiber.
#include "platform/sleep.h"

#include "platform/clock.h"

extern "C" void host_sleep_us(uint32_t us) {
    if (us) platform_sleep_ns(uint64_t(us) * 1000u);
}
