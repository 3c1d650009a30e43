/*
 * Watches presented frames for pictures that come twice, and blends the first showing of a new
 * picture with the one before. Each frame is compared with the kept one; a match sets the repeat
 * flag, and a change is blended only right after a match and when it is no scene cut. For frames A
 * A B B the first B is blended and the second is shown whole. The kept copy is the unblended
 * picture, so the second B still matches.
 */
#include "host/picture/frame_smoothing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/picture/picture_switches.h"

namespace {

struct smoothing_state {
    std::vector<uint32_t> previous;
    int width = 0, height = 0;
    uint64_t hash = 0;
    bool valid = false, repeat = false;
};
smoothing_state state;
bool logged = false;

void keep(const uint32_t* pixels, size_t n, int width, int height, uint64_t hash) {
    state.previous.assign(pixels, pixels + n);
    state.width = width, state.height = height, state.hash = hash, state.valid = true;
}

void forget() {
    state.previous.clear();
    state.valid = state.repeat = false;
}

int channel_distance(uint32_t a, uint32_t b) {
    int v = 0;
    for (int shift = 0; shift < 24; shift += 8) v += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return v;
}

// Most samples changed a lot: a new scene, which a blend would only smear.
bool scene_cut(const uint32_t* pixels, uint64_t n, uint64_t stride) {
    uint64_t samples = 0, big = 0, sum = 0;
    for (uint64_t i = 0; i < n; i += stride) {
        const int v = channel_distance(pixels[i], state.previous[i]);
        ++samples, sum += uint64_t(v);
        if (v > 320) ++big;
    }
    // Both limits must be passed: over three quarters of the samples differ by more than 320 (of
    // 765 possible), and the mean is above 360. With 4000 samples that takes 3001 big ones and a
    // sum over 1440000.
    return 3 * samples < 4 * big && 360 * samples < sum;
}

}  // namespace

// Keeps the work of a large frame at 4096 to 6144 samples: 320 x 240 is 76800 pixels, so stride 18
// and 4267 samples.
uint64_t host_smooth_stride(uint64_t n) { return n > 8191 ? n >> 12 : 1; }

uint64_t host_smooth_hash(const uint32_t* pixels, uint64_t n, uint64_t stride) {
    uint64_t h = 0x14650fb0739d0383ull;
    for (uint64_t i = 0; i < n; i += stride) h = (h ^ pixels[i]) * 0x100000001b3ull;
    return (n ^ h) * 0x100000001b3ull;
}

void host_smooth_60fps(uint32_t* pixels, int width, int height, bool enable) {
    if (!enable || !pixels || !host_smooth_60fps_switch()) {
        if (state.valid) forget();
        return;
    }
    const uint64_t n = width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
    if (n == 0) {
        forget();
        return;
    }
    const uint64_t stride = host_smooth_stride(n);
    const uint64_t hash = host_smooth_hash(pixels, n, stride);
    if (!state.valid || state.width != width || state.height != height) {
        keep(pixels, n, width, height, hash);
        return;
    }
    // The hash can skip pixels, so the full compare has to confirm a match.
    if (hash == state.hash && std::memcmp(pixels, state.previous.data(), n * 4) == 0) {
        state.repeat = true;
        return;
    }
    if (!state.repeat || scene_cut(pixels, n, stride)) {
        state.repeat = false;
        keep(pixels, n, width, height, hash);
        return;
    }
    state.repeat = false;
    state.hash = hash;
    if (!logged) {
        logged = true;
        std::fputs("morvelant: 60 FPS smoothing active (guest timing preserved)\n", stdout);
    }
    for (uint64_t i = 0; i < n; ++i) {
        const uint32_t old = state.previous[i], now = pixels[i];
        state.previous[i] = now;
        // Halving first keeps each channel sum at 254 or less, so nothing carries into the next
        // channel, and the mask drops bits shifted in from a neighbour. The subtraction wraps and
        // sets alpha to 0xFF. Channels 0x80 and 0x41 give 0x40 + 0x20 = 0x60.
        pixels[i] = ((old >> 1) & 0x7F7F7Fu) + ((now >> 1) & 0x7F7F7Fu) - 0x1000000u;
    }
}

void host_smooth_60fps_reset() { forget(); }
