/*
 * Puts zlib's and OpenSSL's one-shot digests behind plain signatures, so that callers need neither
 * library's header.
 */
#include "reference_digests.h"

#include <openssl/evp.h>
#include <zlib.h>

uint32_t reference_crc32(const void* data, size_t length) {
    return uint32_t(crc32_z(0, static_cast<const Bytef*>(data), length));
}

void reference_sha256(const void* data, size_t length, uint8_t out[32]) {
    unsigned int n = 0;
    EVP_Digest(data, length, out, &n, EVP_sha256(), nullptr);
}
