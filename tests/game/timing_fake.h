// The runtime as the timing features see it: a guest clock divisor, the frame position, a
// disc of numbered sectors, SPU voices, guest block writes, the host's scale and the
// renderer's GPU time, all set by the test.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fake_guest.h"
#include "game/timing/timing_runtime.h"

namespace timing_fake {

inline uint32_t divisor = 1, left = 0;
inline std::vector<uint32_t> divisors_set;
inline int entry_reached = 1, awake = 1, voice21 = 0, disc_ok = 1, writes_ok = 1;
inline std::vector<std::pair<uint32_t, uint32_t>> reads;  // (lba, count)
inline std::vector<std::pair<uint32_t, uint32_t>> writes;  // (address, length)
inline int (*skip_query)(void) = nullptr;
inline double gpu_ms = 0, seconds = 0;
inline uint32_t gpu_frames = 0, menu_bits = 0;
inline int capture_state = 0, capture_kind = 0, gpu_timing = -1, host_feed = 0, feed_offs = 0;
inline int32_t scale = 1;
inline std::vector<int32_t> refused_scales;

// Sector n's user data: its number in every byte's low bits, and its first byte 0x80 | n.
inline uint8_t sector_byte(uint32_t lba, uint32_t i) { return i == 0 ? uint8_t(0x80 | lba) : uint8_t(lba + i); }

inline void reset() {
    fake::reset();
    divisor = 1, left = 0;
    divisors_set.clear();
    entry_reached = 1, awake = 1, voice21 = 0, disc_ok = 1, writes_ok = 1;
    reads.clear();
    writes.clear();
    skip_query = nullptr;
    gpu_ms = 0, seconds = 0;
    gpu_frames = 0, menu_bits = 0;
    capture_state = capture_kind = 0, gpu_timing = -1, host_feed = 0, feed_offs = 0;
    scale = 1;
    refused_scales.clear();
    vantorque::timing::runtime() = {
        [] { return divisor; },
        [](uint32_t d) {
            divisor = d;
            divisors_set.push_back(d);
        },
        [] { return left; },
        [] { return entry_reached; },
        [] { return awake; },
        [](uint32_t voice) { return voice == 21 ? voice21 : 0; },
        [](uint32_t lba, uint32_t count, uint8_t* buffer) {
            reads.emplace_back(lba, count);
            if (!disc_ok) return 0;
            for (uint32_t s = 0; s < count; ++s)
                for (uint32_t i = 0; i < 2048; ++i) buffer[s * 2048 + i] = sector_byte(lba + s, i);
            return 1;
        },
        [](uint32_t address, const void* buffer, uint32_t length, int32_t) {
            writes.emplace_back(address, length);
            if (!writes_ok) return 0;
            std::memcpy(&fake::ram()[fake::at(address)], buffer, length);
            return 1;
        },
        [](int (*query)(void)) { skip_query = query; },
        [](uint32_t* frames) {
            *frames = gpu_frames;
            return gpu_ms;
        },
        [](int on) { gpu_timing = on; },
        [] { return capture_state; },
        [] { return capture_kind; },
        [] { return menu_bits; },
        [] { return scale; },
        [](int32_t s) {
            for (int32_t r : refused_scales)
                if (r == s) return 0;
            scale = s;
            return 1;
        },
        [] { return seconds; },
        [] { return host_feed; },
        [] {
            host_feed = 0;
            ++feed_offs;
        }};
}

}  // namespace timing_fake
