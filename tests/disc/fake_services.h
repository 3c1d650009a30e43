// Test doubles of the mod runtime's disc services and of the span profiler. Inactive unless
// a test sets them up; every call is logged in order.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace disc_test {

struct FakeServices {
    // Sectors the mod plan serves itself: lba -> first byte of every byte of the sector.
    std::function<bool(uint32_t lba, int raw, uint8_t* buffer)> mod_sector;
    int layout_tracks = 0;                 // mod_disc_track_count
    std::vector<uint32_t> layout_starts;   // mod_disc_track_start(n) for n = 0, 1, 2, ...
    std::function<int(uint32_t lba, uint8_t* buffer, uint32_t* source)> layout_read;
    uint32_t extra_end = 0;
    uint32_t clamp_end = 0;                // end of the appended ranges
    bool patch = false;                    // patches add 1 to the first user byte

    std::vector<std::string> log;          // "mod 5 raw", "patch 5 raw", ...
    std::vector<uint32_t> spans;           // argument of every recorded span

    void reset() { *this = FakeServices{}; }
};

FakeServices& fake();

}  // namespace disc_test
