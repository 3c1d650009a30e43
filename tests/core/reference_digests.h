// Independent implementations to compare with: zlib's CRC-32 and OpenSSL's SHA-256.
// Kept in their own file: zlib's header declares a crc32 of its own.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t reference_crc32(const void* data, size_t length);
void reference_sha256(const void* data, size_t length, uint8_t out[32]);
