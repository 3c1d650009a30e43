/*
 * Keeps the clock and the free-space probe as two atomic function pointers and calls whichever is
 * in force at that moment, so a replacement also governs the waits and may be set while other
 * threads read.
 */
#include "launcher/hd/hd_seams.h"

#include <atomic>

#include "platform/clock.h"

namespace vantorque::movies {
namespace {

int64_t platform_clock() { return int64_t(platform_monotonic_ns()); }

uint64_t filesystem_space(const std::filesystem::path& folder) { return std::filesystem::space(folder).available; }

std::atomic<HdSteadyClock> clock_in_force{platform_clock};
std::atomic<HdFreeSpace> space_in_force{filesystem_space};

}  // namespace

int64_t hd_now_ns() { return clock_in_force.load()(); }

void set_hd_clock(HdSteadyClock clock) { clock_in_force = clock ? clock : platform_clock; }

uint64_t hd_free_space(const std::filesystem::path& folder) { return space_in_force.load()(folder); }

void set_hd_free_space(HdFreeSpace probe) { space_in_force = probe ? probe : filesystem_space; }

void hd_wait_ns(int64_t ns, HdCancelFlag cancel) {
    // A time of zero or less returns without sleeping, because the clock is compared before each
    // sleep.
    const int64_t end = hd_now_ns() + ns;
    // Short sleeps, so that a cancel is seen within a few milliseconds.
    while (!(cancel && cancel->load()) && hd_now_ns() < end) platform_sleep_ns(5000000);
}

}  // namespace vantorque::movies
