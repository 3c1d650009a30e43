// The runtime's progress payload: "RAP\n", then chunks of a four-byte tag and a u32 size
// (little-endian) with that many bytes, the last one tagged "DONE". The library's reader
// takes no length and reads past a payload that was cut: this walk, over the length, comes
// first.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vantorque::achievements {

// True when the chunk list is whole inside the bytes and ends in DONE.
bool progress_payload_whole(const uint8_t* data, size_t size);

}  // namespace vantorque::achievements
