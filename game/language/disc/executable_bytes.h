// Reading a main executable's file by guest address: address A lies at file offset
// A - 0x80010000 + 0x800, taken in 32 bits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vantorque {

inline constexpr uint32_t executable_offset(uint32_t address) { return address - 0x80010000u + 0x800u; }

// The `length` bytes at `address`, or nothing unless they lie wholly inside the file. The
// test is kept apart from the sum: an address below the file wraps to a huge offset, and
// offset + length could wrap back under the size.
inline std::optional<std::span<const uint8_t>> executable_bytes(std::span<const uint8_t> file, uint32_t address,
                                                                size_t length) {
    const size_t offset = executable_offset(address);
    if (offset > file.size() || length > file.size() - offset) return std::nullopt;
    return file.subspan(offset, length);
}

}  // namespace vantorque
