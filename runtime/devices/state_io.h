// Little-endian field writers and readers for the devices' save-state sections.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "sections are copied as stored");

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
    uint16_t u16() { const uint16_t lo = u8(); return uint16_t(lo | u8() << 8); }
    uint32_t u32() { const uint32_t lo = u16(); return lo | uint32_t(u16()) << 16; }
    uint64_t u64() { const uint64_t lo = u32(); return lo | uint64_t(u32()) << 32; }
    void bytes(void* dst, size_t n) {
        if (n) std::memcpy(dst, p, n);
        p += n;
    }
    void skip(size_t n) { p += n; }
};

// One field list serves three passes: counting (no pointer), writing (`out`) and reading
// (`in`), each bounded by `end`. A field that does not fit stops the pass (`ok` false)
// and moves nothing.
struct state_cursor {
    uint8_t* out = nullptr;
    const uint8_t* in = nullptr;
    const uint8_t* end = nullptr;
    uint32_t count = 0;
    bool ok = true;

    static state_cursor counting() { return {}; }
    static state_cursor writing(uint8_t* p, size_t n) { return {p, nullptr, p + n}; }
    static state_cursor reading(const uint8_t* p, size_t n) { return {nullptr, p, p + n}; }

    bool reads() const { return in != nullptr; }
    bool at_end() const { return ok && (out ? out == end : in == end); }

    void raw(void* v, size_t n) {
        if (!ok) return;
        if (out) {
            if (size_t(end - out) < n) return fail();
            if (n) std::memcpy(out, v, n);
            out += n;
        } else if (in) {
            if (size_t(end - in) < n) return fail();
            if (n) std::memcpy(v, in, n);
            in += n;
        }
        count += uint32_t(n);
    }
    template <typename T>
    void operator()(T& v) {
        static_assert(std::is_integral_v<T>, "integer fields");
        raw(&v, sizeof v);
    }
    // A field stored as W (wider or narrower than the record's T).
    template <typename W, typename T>
    void as(T& v) {
        W w = W(v);
        raw(&w, sizeof w);
        if (in && ok) v = T(w);
    }
    // n bytes written as zero and skipped when read.
    void zeros(size_t n) {
        uint8_t z[32] = {};
        while (n && ok) {
            const size_t k = n < sizeof z ? n : sizeof z;
            raw(z, k);
            n -= k;
        }
    }

private:
    void fail() { ok = false; }
};
