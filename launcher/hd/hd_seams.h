// What the downloader asks of the machine through one place each, so that the tests can
// answer instead: the steady clock every timing reads, and the free space of a volume.
#pragma once
#include <cstdint>
#include <filesystem>

#include "launcher/shared/hd/hd_store.h"

namespace vantorque::movies {

using HdSteadyClock = int64_t (*)();
using HdFreeSpace = uint64_t (*)(const std::filesystem::path& folder);

// Nanoseconds of the steady clock in force.
int64_t hd_now_ns();
// Null puts back the platform's steady clock.
void set_hd_clock(HdSteadyClock clock);

// Bytes the user may still write on the folder's volume (std::filesystem's error for "space").
uint64_t hd_free_space(const std::filesystem::path& folder);
// Null puts back std::filesystem::space.
void set_hd_free_space(HdFreeSpace probe);

// Waits that long on the clock in force, in short sleeps, until the flag is set.
void hd_wait_ns(int64_t ns, HdCancelFlag cancel);

}  // namespace vantorque::movies
