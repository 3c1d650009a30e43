// Fuzz entry of the sky extension: small pictures and palettes made from the bytes (a
// header, then a pattern repeated over the picture). A result is empty or as tall as the
// rows asked for above its band, cut only from colours of the band; the seam through a
// matrix of the bytes is a path of neighbouring columns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/sky/sky_worker.h"

namespace {

namespace sk = vantorque::sky;

constexpr size_t kHeader = 11;

sk::SkyJob job_of(const uint8_t* data, size_t size) {
    sk::SkyJob j;
    j.width = 256 + data[0] % 64;
    j.height = data[1] & 0x80 ? 50 : 60 + data[1] % 4;
    j.rows_above = int(data[2] % 12) - 2;
    std::memcpy(&j.identity, data + 3, 8);
    const uint8_t* pattern = data + kHeader;
    const size_t n = size - kHeader;
    for (int i = 0; i < 256; ++i) j.palette[i] = uint16_t((pattern[size_t(i) % n] * 131u + uint32_t(i) * 17u) & 0x7FFFu);
    j.pixels.resize(size_t(j.width) * size_t(j.height));
    for (int r = 0; r < j.height; ++r)
        for (int x = 0; x < j.width; ++x)
            j.pixels[size_t(r) * size_t(j.width) + size_t(x)] = pattern[size_t(r * 7 + x / 4 * 3 + x) % n];
    return j;
}

bool seam_holds(const uint8_t* data, size_t size) {
    const int rows = 1 + data[0] % 7, columns = 1 + data[1] % 6;
    std::vector<int64_t> m(size_t(rows) * size_t(columns));
    for (size_t i = 0; i < m.size(); ++i) m[i] = data[i % size];
    for (const bool closed : {false, true}) {
        const std::vector<int> seam = sk::min_seam(m, rows, columns, closed);
        if (seam.size() != size_t(rows)) return false;
        for (int i = 0; i < rows; ++i) {
            if (seam[size_t(i)] < 0 || seam[size_t(i)] >= columns) return false;
            if (i > 0 && std::abs(seam[size_t(i)] - seam[size_t(i) - 1]) > 1) return false;
        }
        if (closed && std::abs(seam.back() - seam.front()) > 1) return false;
    }
    return true;
}

}  // namespace

bool fuzz_sky_synth(const uint8_t* data, size_t size) {
    if (size <= kHeader) return true;
    if (!seam_holds(data, size)) return false;
    const sk::SkyJob job = job_of(data, size);
    const sk::SkyResult r = sk::synthesize(job);
    if (r.identity != job.identity) return false;
    const bool usable = job.height >= 60 && job.rows_above > 0;
    if (!usable) return r.height == 0 && r.pixels.empty();
    const sk::SkyBand band = sk::sky_band(job);
    if (r.width != job.width || r.band_row != band.row || r.height != job.rows_above + band.row) return false;
    if (r.pixels.size() != size_t(r.width) * size_t(r.height)) return false;
    bool in_band[256] = {};
    for (int row = band.row; row < band.row + band.height; ++row)
        for (int x = 0; x < job.width; ++x) in_band[job.pixels[size_t(row) * size_t(job.width) + size_t(x)]] = true;
    for (uint8_t p : r.pixels)
        if (!in_band[p]) return false;
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_sky_synth(data, size)) __builtin_trap();
    return 0;
}
#endif
