// Calls of one drawing routine in the USA executable and in the other edition's, paired by
// the shape of the code around them: where the other edition passes a different constant
// (or a constant moved by a different amount) in an argument register, a place tells the
// running USA game what to pass instead.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace vantorque {

// More calls of one routine than this in either executable refuse the pack: the pairing
// table grows with the product of both counts, and its 16-bit counts must not overflow.
inline constexpr size_t kMostCallSites = 4096;

struct CallSite {
    uint32_t address = 0;         // of the jal
    uint32_t function_index = 0;  // jr ra words from word 14 up to the call
    std::vector<uint32_t> shape;  // 16 normalized words, 14 before the call to its delay slot
    uint32_t setter = 0;          // the last word setting the register before the call, or 0
    bool is_constant = false;
    int32_t constant = 0;
    uint32_t source_setter = 0;          // when the setter copies a register: what set that one
    std::vector<uint32_t> source_shape;  // the normalized words walked to find it
};

inline constexpr int32_t kDeltaPlace = -0x8000;  // a us_value saying other_value is added

struct Place {
    uint32_t address = 0;  // the USA call's return address
    int32_t us_value = 0;
    int32_t other_value = 0;
    bool operator==(const Place&) const = default;
};

struct CallPair {
    uint32_t usa_routine = 0;
    uint32_t other_routine = 0;
    uint32_t reg = 0;
};

// The word with constants, offsets and jump targets cleared, so that code differing only in
// them compares equal.
uint32_t normalize_word(uint32_t w);

// Calls of the routine in a PS-X EXE file, in address order.
std::vector<CallSite> find_call_sites(std::span<const uint8_t> exe, uint32_t routine, uint32_t reg);

// The places of the pair; false (with no places) when either executable holds more than
// kMostCallSites calls of its routine.
bool match_call_sites(std::span<const uint8_t> usa, std::span<const uint8_t> other, const CallPair& pair,
                      std::vector<Place>& places);

}  // namespace vantorque
