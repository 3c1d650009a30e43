// The 4 KiB chunks of a large table written since it was last cleared, so that a reset
// clears only those (the interpreter's tables are megabytes, mostly untouched).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace interp_detail {

template <typename T>
struct WrittenChunks {
    static constexpr size_t kChunks = (sizeof(T) + 4095) / 4096;
    uint64_t marks[(kChunks + 63) / 64];
    void mark(const T& table, const void* at) {
        const size_t c = size_t(static_cast<const char*>(at) - reinterpret_cast<const char*>(&table)) >> 12;
        marks[c >> 6] |= uint64_t(1) << (c & 63);
    }
    void clear(T& table) {
        char* base = reinterpret_cast<char*>(&table);
        for (size_t i = 0; i < sizeof marks / sizeof marks[0]; ++i)
            for (uint64_t m = marks[i]; m; m &= m - 1) {
                const size_t c = i * 64 + size_t(__builtin_ctzll(m)), at = c << 12;
                std::memset(base + at, 0, sizeof(T) - at < 4096 ? sizeof(T) - at : 4096);
            }
        std::memset(marks, 0, sizeof marks);
    }
};

}  // namespace interp_detail
