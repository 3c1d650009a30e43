// For the HD store's tests: the move that replaces a metadata file, and a count of the
// bytes hashed.
#pragma once
#include <cstdint>

namespace vantorque::movies {

// rename(2) unless a test puts another in.
using HdMoveFunction = int (*)(const char* from, const char* to);
extern HdMoveFunction hd_move_file;

// Bytes sha256_of_file has read, over the process.
uint64_t hd_bytes_hashed();

}  // namespace vantorque::movies
