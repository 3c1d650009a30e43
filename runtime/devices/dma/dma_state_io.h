// Little-endian field writer and reader for the DMA and MDEC save-state sections.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>

// Moves integers to and from a byte buffer, low byte first on any host, by building each wider
// access from two narrower ones: 0x11223344 becomes 44 33 22 11. The pointer moves past each
// field, so reads must follow the order of the writes. There is no length, so the caller must
// supply enough bytes.
struct state_writer {
    uint8_t* p;
    void u8(uint32_t v) { *p++ = uint8_t(v); }
    void u16(uint32_t v) { u8(v); u8(v >> 8); }
    void u32(uint32_t v) { u16(v); u16(v >> 16); }
    void u64(uint64_t v) { u32(uint32_t(v)); u32(uint32_t(v >> 32)); }
    void bytes(const void* src, size_t n) {
        if (n) std::memcpy(p, src, n);
        p += n;
    }
};

struct state_reader {
    const uint8_t* p;
    uint8_t u8() { return *p++; }
    // The low half is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated, and each read moves the pointer.
    uint16_t u16() { const uint16_t lo = u8(); return uint16_t(lo | u8() << 8); }
    uint32_t u32() { const uint32_t lo = u16(); return lo | uint32_t(u16()) << 16; }
    uint64_t u64() { const uint64_t lo = u32(); return lo | uint64_t(u32()) << 32; }
    void bytes(void* dst, size_t n) {
        if (n) std::memcpy(dst, p, n);
        p += n;
    }
    void skip(size_t n) { p += n; }
};
