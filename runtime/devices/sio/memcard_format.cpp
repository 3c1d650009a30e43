// The image of a freshly formatted card, and the folders a card path needs.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "devices/sio/memcard.h"

namespace {

constexpr uint32_t kFrame = MEMCARD_SECTOR_SIZE;

// Byte 127 of a system frame makes the XOR of the whole frame 0.
void seal(uint8_t* frame) {
    uint8_t x = 0;
    for (uint32_t i = 0; i < kFrame - 1; ++i) x ^= frame[i];
    frame[kFrame - 1] = x;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

void make_dir(const std::string& path) {
    std::error_code ignored;
    std::filesystem::create_directory(path, ignored);
}

}  // namespace

extern "C" {

void memcard_format(uint8_t* image) {
    std::memset(image, 0xFF, MEMCARD_SIZE);
    std::memset(image, 0x00, 0x80);
    uint8_t* header = image;
    header[0] = 'M';
    header[1] = 'C';
    seal(header);
    for (uint32_t n = 1; n <= 15; ++n) {  // directory: every block free
        uint8_t* entry = image + n * kFrame;
        std::memset(entry, 0x00, kFrame);
        entry[0] = 0xA0;
        entry[8] = entry[9] = 0xFF;  // no next block
        seal(entry);
    }
    for (uint32_t n = 16; n <= 35; ++n) {  // broken-sector list: none
        uint8_t* entry = image + n * kFrame;
        std::memset(entry, 0x00, kFrame);
        std::memset(entry, 0xFF, 4);
        entry[8] = entry[9] = 0xFF;
        seal(entry);
    }
    std::memset(image + 36 * kFrame, 0x00, (63 - 36) * kFrame);
    std::memcpy(image + 63 * kFrame, header, kFrame);
}

void memcard_make_dirs(const char* path) {
    if (!path || !*path) return;
    std::string copy(path, strnlen(path, 511));
    while (copy.size() > 1 && is_separator(copy.back())) copy.pop_back();
    for (size_t i = 1; i < copy.size(); ++i) {
        if (!is_separator(copy[i])) continue;
        // "C:\" is a drive's root, never a folder to create.
        if (i == 2 && copy[1] == ':' && std::isalpha(static_cast<unsigned char>(copy[0]))) continue;
        make_dir(copy.substr(0, i));
        copy[i] = '/';
    }
    make_dir(copy);
}

}  // extern "C"
