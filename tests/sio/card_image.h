// Card images and card files for the tests, built from the card format's own table
// rather than from the code under test.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sio_test {

using Bytes = std::vector<uint8_t>;

// The 128 KiB image of a freshly formatted card.
Bytes fresh_card();
// 128 bytes of sector `sector` of an image.
Bytes sector_of(const Bytes& image, uint32_t sector);

Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);

}  // namespace sio_test
