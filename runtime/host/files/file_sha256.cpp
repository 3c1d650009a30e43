/*
 * Streams the file through one SHA-256 context, so the buffer stays one block long whatever the
 * file size.
 */
#include "host/files/file_sha256.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/hash/checksum.h"

extern "C" int file_sha256(const char* path, uint8_t out[32]) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 1;
    std::vector<uint8_t> block(1u << 20);
    sha256_context ctx;
    sha256_init(&ctx);
    size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) sha256_update(&ctx, block.data(), n);
    // fread returns 0 both at the end and on an error; ferror, asked before fclose, tells them
    // apart.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return 2;
    uint8_t digest[32];
    sha256_final(&ctx, digest);
    std::memcpy(out, digest, sizeof digest);
    return 0;
}
