/* The overlay cache's names: where a flavor's shards lie, which file names are shard
 * libraries, the files beside one, the segment a directory stands for and the flavor a
 * path names. */
#ifndef MORVELANT_OVERLAY_NAMES_H
#define MORVELANT_OVERLAY_NAMES_H
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OVERLAY_ARCH "linux-x64"
#define OVERLAY_CODEGEN_VERSION 18
/* The code generator's hash: the compile script is given the same value. */
#define OVERLAY_CODEGEN_HASH 0x7A0C0023u
#define OVERLAY_FLAVOR_GCC 2
#define OVERLAY_FLAVOR_TCC 1

const char* overlay_arch(void);
uint32_t overlay_codegen_hash(void);

/* "R/G/T/linux-x64/cg18_H_gcC_f0"; 0 when it does not fit. */
int overlay_shard_dir(const char* root, const char* game, const char* flavor, uint32_t config_hash, char* out,
                      size_t size);
/* "cg18_%08x_gc%08x_f0" alone. */
void overlay_shard_dir_name(uint32_t config_hash, char out[40]);

/* A shard library's file name: "XXXXXXXX_YYYYYYYY.so" or "XXXXXXXX_YYYYYYYY_ZZZZZZZZ.so"
 * (hexadecimal in either case); the region X and second key Y when it is one. */
int overlay_shard_name(const char* name, uint32_t* region, uint32_t* second);
/* The file name after the last '/' (or '\'). */
const char* overlay_file_part(const char* path);
/* The library's path with its ".so" replaced by suffix (".ranges", ".resident"). */
int overlay_beside(const char* library, const char* suffix, char* out, size_t size);
/* The ABI marker's file name, ".abi_00000023.ok". */
void overlay_abi_marker_name(char out[24]);

/* 0x00000000 for "seg-kuseg", 0xA0000000 for "seg-kseg1", else 0x80000000. */
uint32_t overlay_dir_segment(const char* path);
/* 2 when a component is "gcc", else 1 when one is "tcc", else 0. */
int overlay_path_flavor(const char* path);
/* Equal as paths: case-insensitive, '/' equal to '\'. */
int overlay_same_path(const char* a, const char* b);
int overlay_is_resident(const char* library);

#ifdef __cplusplus
}
#endif
#endif
