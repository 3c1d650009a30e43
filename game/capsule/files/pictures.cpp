// The pictures of capsules: previews and marks as P6 PPM, replayed frames as 24-bit BMP.
#include <cstdio>
#include <cstring>

#include "game/capsule/files/capsule_files.h"
#include "game/capsule/files/le_bytes.h"

namespace vantorque::capsule {
namespace {

// Digits up to `stop`, 1..4096; the offset past `stop`, 0 when off.
size_t read_side(std::span<const uint8_t> b, size_t at, char stop, uint32_t& value) {
    value = 0;
    size_t i = at;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') {
        value = value * 10 + uint32_t(b[i] - '0');
        // Tested after each digit, so the value never passes 40969 and a long run of digits cannot
        // wrap it.
        if (value > 4096) return 0;
        ++i;
    }
    // An empty number is refused too. A good result is at least 2, which leaves 0 free to mean
    // failure.
    if (i == at || value < 1 || i >= b.size() || b[i] != uint8_t(stop)) return 0;
    return i + 1;
}

}  // namespace

std::vector<uint8_t> encode_ppm(const uint8_t* rgb, uint32_t width, uint32_t height) {
    char head[64];
    const int n = std::snprintf(head, sizeof head, "P6\n%u %u\n255\n", width, height);
    std::vector<uint8_t> out(head, head + n);
    out.insert(out.end(), rgb, rgb + size_t(width) * height * 3);
    return out;
}

bool decode_ppm(std::span<const uint8_t> bytes, uint32_t& width, uint32_t& height, std::span<const uint8_t>& pixels) {
    width = height = 0;
    pixels = {};
    if (bytes.size() < 3 || std::memcmp(bytes.data(), "P6\n", 3) != 0) return false;
    uint32_t w = 0, h = 0;
    size_t at = read_side(bytes, 3, ' ', w);
    if (at == 0) return false;
    at = read_side(bytes, at, '\n', h);
    // read_side returns no offset beyond the end, so the subtraction cannot wrap.
    if (at == 0 || bytes.size() - at < 4 || std::memcmp(bytes.data() + at, "255\n", 4) != 0) return false;
    at += 4;
    // Neither missing nor extra bytes are accepted; both sides are at most 4096 here, so the
    // product stays small.
    if (bytes.size() - at != size_t(w) * h * 3) return false;
    width = w;
    height = h;
    // A view into the caller's bytes, not a copy: it is valid only as long as they are.
    pixels = bytes.subspan(at);
    return true;
}

std::vector<uint8_t> encode_bmp(const uint8_t* rgb, uint32_t width, uint32_t height) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of colour and a
    // row of 16.
    const uint32_t row = (3 * width + 3) & ~3u;
    std::vector<uint8_t> out{'B', 'M'};
    out.reserve(54 + size_t(row) * height);
    for (uint32_t v : {row * height + 54, 0u, 54u, 40u, width, height}) put32(out, v);
    put16(out, 1);
    put16(out, 24);
    for (uint32_t v : {0u, row * height, 2835u, 2835u, 0u, 0u}) put32(out, v);
    // A positive BMP height means the bottom row comes first. The test before the decrement ends
    // the unsigned count at row 0.
    for (uint32_t y = height; y-- > 0;) {
        const uint8_t* p = rgb + size_t(y) * width * 3;
        for (uint32_t x = 0; x < width; ++x) {
            // BMP stores blue, green, red, so the three bytes are turned round.
            out.push_back(p[3 * x + 2]);
            out.push_back(p[3 * x + 1]);
            out.push_back(p[3 * x]);
        }
        out.insert(out.end(), row - 3 * width, 0);
    }
    return out;
}

}  // namespace vantorque::capsule
