// The checked forms of the number readers for commands that refuse a bad argument: each
// answers false after the error reply naming the key ("addr: \"zzz\" is not a hexadecimal
// number", "len: -5 is out of range (0..4294967295)"). An absent key leaves *out as it
// is and sets *present false.
#pragma once
#include <cstdint>

#include "debug/server/debug_server.h"

namespace debug_detail {

bool arg_number(int32_t id, const char* request, const char* key, int form, int64_t lo, int64_t hi, int64_t* out,
                bool* present = nullptr);
// A 32-bit hex value (an address, a word).
bool arg_hex(int32_t id, const char* request, const char* key, uint32_t* out, bool* present = nullptr);
// The same, required: an absent key answers `missing`.
bool arg_hex_required(int32_t id, const char* request, const char* key, uint32_t* out, const char* missing);

}  // namespace debug_detail
