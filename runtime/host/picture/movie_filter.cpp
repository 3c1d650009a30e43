/*
 * Softens the block pattern of decoded pictures in stages: it finds an 8-pixel grid from the luma
 * steps between neighbouring lines, smooths across its edges, then runs a bilateral and a chroma
 * blur over the whole frame. Columns come before rows, so the row search sees pixels already
 * deblocked. If neither direction shows a grid, the frame stays as it is. One shared cache holds
 * the last input and output, and a frame equal to that input is answered by a copy.
 */
#include "host/picture/movie_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/picture/picture_switches.h"

namespace {

// The weights add up to 256, so the result stays within 0 to 255.
inline int luma(uint32_t p) { return (77 * int((p >> 16) & 0xFF) + 150 * int((p >> 8) & 0xFF) + 29 * int(p & 0xFF)) >> 8; }
inline int channel(uint32_t p, int c) { return int((p >> (16 - 8 * c)) & 0xFF); }
inline uint32_t with_channels(uint32_t alpha_of, const int rgb[3]) {
    return (alpha_of & 0xFF000000u) | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
}
inline int clamp255(int v) { return std::clamp(v, 0, 255); }

// Pixel k across the edge of line `line` at position `at` along it.
inline uint32_t& across(uint32_t* pixels, int w, bool columns, int line, int at) {
    return columns ? pixels[size_t(at) * size_t(w) + size_t(line)] : pixels[size_t(line) * size_t(w) + size_t(at)];
}

void filter_edge(uint32_t* v[6]) {
    const int lp2 = luma(*v[0]), lp1 = luma(*v[1]), lp0 = luma(*v[2]);
    const int lq0 = luma(*v[3]), lq1 = luma(*v[4]), lq2 = luma(*v[5]);
    // A luma step of 64 or more, or an uneven side, is taken as picture detail and left alone.
    if (!(std::abs(lq0 - lp0) < 64 && std::abs(lp1 - lp0) < 18 && std::abs(lq1 - lq0) < 18)) return;
    const bool strong = std::abs(lq0 - lp0) <= 17 && std::abs(lp2 - lp0) <= 17 && std::abs(lq2 - lq0) <= 17;
    int out[6][3];
    for (int c = 0; c < 3; ++c) {
        const int p2 = channel(*v[0], c), p1 = channel(*v[1], c), p0 = channel(*v[2], c);
        const int q0 = channel(*v[3], c), q1 = channel(*v[4], c), q2 = channel(*v[5], c);
        // The weights add up to 8 or 4, so no clamp is needed. Grey 100 on one side and 108 on the
        // other become the ramp 101 102 103 105 106 107.
        if (strong) {
            out[0][c] = (4 * p2 + 2 * p1 + p0 + q0 + 4) >> 3;
            out[1][c] = (p2 + p1 + p0 + q0 + 2) >> 2;
            out[2][c] = (p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3;
            out[3][c] = (p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3;
            out[4][c] = (p0 + q0 + q1 + q2 + 2) >> 2;
            out[5][c] = (p0 + q0 + 2 * q1 + 4 * q2 + 4) >> 3;
        } else {
            // Moves the inner two pixels towards each other by d and the next two by half of that.
            // Grey 100 against 120 gives d = (80 - 20) / 8 = 7, so p1 p0 q0 q1 end as 103 107 113
            // 117.
            const int d = std::clamp(((q0 - p0) * 4 + (p1 - q1)) / 8, -36, 36);
            const int d2 = d / 2;
            out[0][c] = p2, out[5][c] = q2;
            out[2][c] = clamp255(p0 + d), out[3][c] = clamp255(q0 - d);
            out[1][c] = clamp255(p1 + d2), out[4][c] = clamp255(q1 - d2);
        }
    }
    for (int k = 0; k < 6; ++k) *v[k] = with_channels(*v[k], out[k]);
}

struct filter_cache {
    std::vector<uint32_t> input, output, scratch;
    std::vector<int32_t> work;
    int width = 0, height = 0;
    bool valid = false;
};
filter_cache cache;

}  // namespace

int movie_filter_detect_grid(const uint32_t* pixels, int w, int h, bool columns) {
    uint64_t sum[16] = {}, count[16] = {};
    const int lines = columns ? w : h, along = columns ? h : w;
    for (int i = 1; i < lines; ++i) {
        const int phase = i % 16;
        for (int a = 0; a < along; ++a) {
            const uint32_t now = columns ? pixels[size_t(a) * w + i] : pixels[size_t(i) * w + a];
            const uint32_t before = columns ? pixels[size_t(a) * w + i - 1] : pixels[size_t(i - 1) * w + a];
            sum[phase] += uint64_t(std::abs(luma(now) - luma(before)));
        }
        count[phase] += uint64_t(along);
    }
    uint64_t avg[16], sorted[16], pair[8];
    for (int p = 0; p < 16; ++p) avg[p] = sorted[p] = count[p] ? sum[p] * 1000 / count[p] : 0;
    // An 8-pixel grid must show at both phases 8 apart, so the weaker one counts and a 16-pixel
    // pattern alone does not pass.
    for (int j = 0; j < 8; ++j) pair[j] = std::min(avg[j], avg[j + 8]);
    std::sort(sorted, sorted + 16);
    const uint64_t median = (sorted[7] + sorted[8]) / 2;
    // A zero median would let the test below accept any phase, so a flat picture ends here.
    if (median == 0) return -1;
    int best = 0;
    for (int j = 1; j < 8; ++j)
        if (pair[j] > pair[best]) best = j;
    // The grid has to stand 10% above the median: with a median of 2000, a pair of 2200 passes and
    // 2199 does not.
    return pair[best] * 100 >= median * 110 ? best : -1;
}

void movie_filter_deblock(uint32_t* pixels, int w, int h, bool columns, int phase) {
    if (phase < 0) return;
    const int lines = columns ? w : h, along = columns ? h : w;
    // An edge touches lines e - 3 to e + 2, so phases 0 to 2 start at their second edge, and the
    // loop stops while two lines still follow. Edges never share lines: edge 3 covers 0 to 5, edge
    // 11 covers 8 to 13.
    for (int e = phase <= 2 ? phase + 8 : phase; e + 2 < lines; e += 8)
        for (int a = 0; a < along; ++a) {
            uint32_t* v[6];
            for (int k = 0; k < 6; ++k) v[k] = &across(pixels, w, columns, e - 3 + k, a);
            filter_edge(v);
        }
}

void movie_filter_bilateral(uint32_t* pixels, int w, int h, std::vector<uint32_t>* scratch) {
    const size_t n = size_t(w) * size_t(h);
    if (n == 0) return;
    scratch->resize(2 * n);
    // Taken after the resize, which may move the buffer. Reading from this copy keeps filtered
    // pixels out of their neighbours' sums.
    uint32_t* copy = scratch->data();
    uint32_t* lum = copy + n;
    std::memcpy(copy, pixels, n * 4);
    for (size_t i = 0; i < n; ++i) lum[i] = uint32_t(luma(copy[i]));
    int64_t ws[5][5], wr[256];
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) ws[dy + 2][dx + 2] = std::lround(std::exp(-(dy * dy + dx * dx) / 2.42) * 256);
    // Luma differences of 50 or more round to weight 0, so strong edges do not mix; a difference
    // of 14 still weighs 155 of 256.
    for (int d = 0; d < 256; ++d) wr[d] = std::lround(std::exp(-(d * d) / 392.0) * 256);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t centre = size_t(y) * w + x;
            int64_t total = 0, acc[3] = {};
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const size_t at = size_t(std::clamp(y + dy, 0, h - 1)) * w + size_t(std::clamp(x + dx, 0, w - 1));
                    const int64_t weight = ws[dy + 2][dx + 2] * wr[std::abs(int(lum[at]) - int(lum[centre]))];
                    total += weight;
                    for (int c = 0; c < 3; ++c) acc[c] += weight * channel(copy[at], c);
                }
            int rgb[3];
            for (int c = 0; c < 3; ++c) rgb[c] = total > 0 ? int((acc[c] + total / 2) / total) : channel(copy[centre], c);
            pixels[centre] = with_channels(copy[centre], rgb);
        }
}

void host_chroma_smooth(uint32_t* pixels, int w, int h, std::vector<int32_t>* work) {
    const size_t n = size_t(w) * size_t(h);
    if (n == 0) return;
    work->resize(4 * n);
    int32_t* cb = work->data();
    int32_t* cr = cb + n;
    int32_t* hb = cr + n;
    int32_t* hr = hb + n;
    for (size_t i = 0; i < n; ++i) {
        const int y = luma(pixels[i]);
        cb[i] = channel(pixels[i], 2) - y;
        cr[i] = channel(pixels[i], 0) - y;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t row = size_t(y) * w, l = row + size_t(std::max(x - 1, 0)), r = row + size_t(std::min(x + 1, w - 1));
            // Left undivided here; the vertical pass divides by 16 for both directions at once.
            hb[row + x] = cb[l] + 2 * cb[row + x] + cb[r];
            hr[row + x] = cr[l] + 2 * cr[row + x] + cr[r];
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x, u = size_t(std::max(y - 1, 0)) * w + x,
                         d = size_t(std::min(y + 1, h - 1)) * w + x;
            const int blurred_b = (hb[u] + 2 * hb[i] + hb[d] + 8) / 16, blurred_r = (hr[u] + 2 * hr[i] + hr[d] + 8) / 16;
            const int dr = blurred_r - cr[i], db = blurred_b - cb[i];
            // Green moves against red and blue to hold the luma: dr = 30 with db = 0 gives 2310 /
            // -150 = -15.
            const int delta[3] = {dr, (77 * dr + 29 * db) / -150, db};
            // One factor scales all three changes, so no channel leaves 0 to 255 and their balance
            // holds. With v = 250 and dv = 20, k = 5 * 256 / 20 = 64 and the change shrinks to 5.
            int k = 256;
            for (int c = 0; c < 3; ++c) {
                const int v = channel(pixels[i], c), dv = delta[c];
                if (v + dv >= 256) k = std::min(k, (255 - v) * 256 / dv);
                if (v + dv < 0) k = std::min(k, v * -256 / dv);
            }
            int rgb[3];
            for (int c = 0; c < 3; ++c) rgb[c] = channel(pixels[i], c) + delta[c] * k / 256;
            pixels[i] = with_channels(pixels[i], rgb);
        }
}

int host_movie_filter(uint32_t* pixels, int width, int height) {
    if (!pixels || !vantorque_movie_filter_on() || width <= 0 || height <= 0) return 0;
    const size_t n = size_t(width) * size_t(height);
    if (cache.valid && cache.width == width && cache.height == height &&
        std::memcmp(cache.input.data(), pixels, n * 4) == 0) {
        std::memcpy(pixels, cache.output.data(), n * 4);
        return 1;
    }
    cache.width = width, cache.height = height;
    // Copied before the stages below change the pixels in place, because the next call compares
    // its raw frame with this.
    cache.input.assign(pixels, pixels + n);
    if (width >= 16 && height >= 16) {
        const int column_phase = movie_filter_detect_grid(pixels, width, height, true);
        if (column_phase >= 0) movie_filter_deblock(pixels, width, height, true, column_phase);
        const int row_phase = movie_filter_detect_grid(pixels, width, height, false);
        if (row_phase >= 0) movie_filter_deblock(pixels, width, height, false, row_phase);
        if (column_phase >= 0 || row_phase >= 0) {
            movie_filter_bilateral(pixels, width, height, &cache.scratch);
            host_chroma_smooth(pixels, width, height, &cache.work);
        }
    }
    cache.output.assign(pixels, pixels + n);
    cache.valid = true;
    return 1;
}

void host_movie_filter_reset() { cache.valid = false; }
