// Synthetic PS-X EXE files for the reader and the layout auto-detection.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace exe_test {

// Describes one file to build. The defaults give a header and a body that agree; a test changes
// single fields to get a file that is truncated, oversized or wrongly marked.
struct ExeSpec {
    std::uint32_t load = 0x80010000;
    std::uint32_t entry = 0x80010000;
    std::uint32_t text_size = 0x1000;  // the header's word
    std::int64_t text_bytes = -1;      // bytes after the header; -1: text_size of them
    std::uint32_t bss_start = 0;
    std::uint32_t bss_size = 0;
    std::uint32_t stack_base = 0x801FFF00;
    std::uint8_t fill = 0x11;          // every text byte
    const char* magic = "PS-X EXE";
    bool guard = false;
    std::uint32_t guard_length = 0;
};

// Stores the value little-endian, so 0x80010000 becomes 00 00 01 80. The caller must leave four
// bytes from the offset on; nothing is checked here.
inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::vector<std::uint8_t> build_exe(const ExeSpec& s) {
    // The header word and the real body length can differ: text_size 0x1000 with text_bytes 16
    // gives a 2064-byte file.
    const std::size_t text = s.text_bytes < 0 ? s.text_size : static_cast<std::size_t>(s.text_bytes);
    std::vector<std::uint8_t> b(2048 + text, 0);
    // At most eight bytes are copied; a shorter magic leaves zeros behind it.
    std::memcpy(b.data(), s.magic, std::min<std::size_t>(8, std::strlen(s.magic)));
    put32(b, 0x10, s.entry);
    put32(b, 0x18, s.load);
    put32(b, 0x1C, s.text_size);
    put32(b, 0x28, s.bss_start);
    put32(b, 0x2C, s.bss_size);
    put32(b, 0x30, s.stack_base);
    if (s.guard) {
        // Still inside the 2048-byte header, so the body is unaffected.
        std::memcpy(b.data() + 0x7E0, "MRVTGRD1", 8);
        put32(b, 0x7E8, s.guard_length);
    }
    std::fill(b.begin() + 2048, b.end(), s.fill);
    return b;
}

inline std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace exe_test
