/* BIOS modules: the generated native code of a player's own BIOS image, built once on
 * the player's machine into a shared library kept in a cache beside the program, then
 * verified, loaded and registered as a further BIOS backend. */
#ifndef MORVELANT_BIOS_MODULE_H
#define MORVELANT_BIOS_MODULE_H
#include <stddef.h>
#include <stdint.h>

#include "core/bios/bios_module_abi.h"
#include "core/dispatch/backend.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BIOS_PROFILE_IMAGE_SIZE 524288u
#define BIOS_FILE_IDENTITY_MAX (8u << 20)
#define BIOS_MODULE_PATH_MAX 1399u
#define BIOS_MODULE_COMMAND_MAX 6143u

typedef struct bios_profile {
    const char* stem;
    const char* label;
    uint32_t crc32;
    uint32_t size;
} bios_profile;

/* The profile of an image, or null. */
const bios_profile* bios_profile_find(uint32_t crc32, uint32_t size);
const char* bios_profile_label(uint32_t crc32, uint32_t size);
/* Tests: one further profile after the shipped ones (null removes it). */
void bios_profile_set_extra(const bios_profile* profile);

/* CRC-32 and size of the whole file; 0 when it cannot be opened or read, is empty or is
 * larger than 8 MiB. */
int32_t bios_file_identity(const char* path, uint32_t* crc32, uint32_t* size);

/* The cache path of a module; 0 when it does not fit (1..1399 characters). */
int32_t bios_module_cache_path(const char* cache_root, const char* stem, uint32_t crc32, char* out,
                               size_t out_size);

/* 1 when the image is a supported profile and its cache file is a regular file. */
int32_t bios_module_cached(const char* image_path, const char* cache_root);
/* 1 when a ready BIOS backend is registered and the toolchain beside the program
 * resolves. */
int32_t bios_module_can_build(const char* program_dir);
/* 1 when a gcc, cc or clang lies in a folder of PATH (looked for once); the overlay
 * set-up asks it too. */
int32_t gcc_on_path(void);
/* Loads, verifies and registers one library; null with the reason in error. */
const bios_backend* bios_module_load(const char* module_path, char* error, size_t error_size);
/* The backend for the image: registered, cached or (when allowed) built now; null with
 * the reason in error. */
const bios_backend* build_bios_module(const char* image_path, const char* cache_root, int32_t build_allowed,
                                      char* error, size_t error_size);

/* The progress of a build: fraction 0..1 (-1: none) and a display text. */
typedef void (*bios_module_progress_fn)(void* user, double fraction, const char* text);
void bios_module_set_progress(bios_module_progress_fn fn, void* user);
/* The fraction and display text of one builder output line; 0 when the line is ignored.
 * text gets at most 199 characters. */
int32_t bios_module_progress_line(const char* line, double* fraction, char* text, size_t text_size);

/* The tables handed to a module's init. */
const void* const* bios_module_host_table(void);
const void* const* bios_module_service_table(void);
/* The overlay runtime's service table, handed to modules from then on in place of the
 * smallest form (null: back to it). */
void bios_module_use_service_table(const void* const* table);

/* Tests: forgets the modules registered so far (their libraries stay loaded) and the
 * cached compiler test. */
void bios_module_reset(void);

#ifdef __cplusplus
}
#endif
#endif
