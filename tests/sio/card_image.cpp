/*
 * Builds a freshly formatted card in memory, cuts sectors of 128 bytes from an image and moves
 * whole images to and from disk.
 */
#include "card_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace sio_test {

Bytes fresh_card() {
    Bytes image(0x20000, 0xFF);
    std::fill(image.begin(), image.begin() + 0x2000, 0x00);
    image[0x00] = 0x4D;  // "MC"
    image[0x01] = 0x43;
    // A sector's last byte is the XOR of the others: 0x4D ^ 0x43 = 0x0E.
    image[0x7F] = 0x0E;
    for (uint32_t frame = 1; frame <= 15; ++frame) {  // free directory entries
        uint8_t* f = &image[frame * 128];
        f[0] = 0xA0;
        f[8] = f[9] = 0xFF;
        f[127] = 0xA0;
    }
    for (uint32_t frame = 16; frame <= 35; ++frame) {  // no broken sectors
        uint8_t* f = &image[frame * 128];
        f[0] = f[1] = f[2] = f[3] = 0xFF;
        f[8] = f[9] = 0xFF;
        // Six bytes of 0xFF cancel out, so the checksum is 0.
        f[127] = 0x00;
    }
    // Comes last, so sector 63 gets the finished header, checksum included.
    std::copy(image.begin(), image.begin() + 128, image.begin() + 63 * 128);
    return image;
}

Bytes sector_of(const Bytes& image, uint32_t sector) {
    return Bytes(image.begin() + sector * 128, image.begin() + (sector + 1) * 128);
}

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace sio_test
