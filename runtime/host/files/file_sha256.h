/* SHA-256 of a whole file, read in blocks of 1 MiB. */
#ifndef MORVELANT_HOST_FILE_SHA256_H
#define MORVELANT_HOST_FILE_SHA256_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* 0 with the digest in out, 1 when the file cannot be opened, 2 when reading failed;
 * out is untouched unless 0 is returned. */
int file_sha256(const char* path, uint8_t out[32]);

#ifdef __cplusplus
}
#endif
#endif
