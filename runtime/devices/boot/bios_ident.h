/* Which BIOS backend serves a chosen BIOS file: a registered backend generated from the
 * same image, a BIOS module built once from a known console image, or the interpreted
 * backend for any other 512 KiB image. Everything else is refused with the list of what
 * the build accepts. Also the lookup of a BIOS file by its model key. */
#ifndef MORVELANT_DEVICES_BIOS_IDENT_H
#define MORVELANT_DEVICES_BIOS_IDENT_H
#include <cstdint>
#include <string>

#include "core/dispatch/backend.h"

#define BIOS_IMAGE_BYTES 524288u

struct bios_catalogue_row {
    const char* key;
    const char* model;
    uint32_t crc32;
    uint32_t size;
};
#define BIOS_CATALOGUE_ROWS 4

/* The catalogue of known console BIOS models; tests put their own CRC-32 values in. */
const bios_catalogue_row* bios_catalogue(void);
void bios_catalogue_set(const bios_catalogue_row rows[BIOS_CATALOGUE_ROWS]);
void bios_catalogue_restore(void);
/* The model of the row with this CRC-32 when the size is 512 KiB; null otherwise. */
const char* bios_catalogue_model(uint32_t crc, uint32_t size);

/* crc and size keep their values when their step is not reached. */
const bios_backend* read_bios_file(const std::string& path, uint32_t* crc, uint64_t* size);
/* The images the build has native code for (compiled in, or built on first use); when
 * none, "(this build ships its own BIOS)" with code compiled in, else "any 512 KB image". */
std::string accepted_bios_text();
/* What a BIOS must be, as the player reads it: the exact image the build was compiled
 * from, or (running on the interpreted backend) any console image, native code named. */
std::string bios_requirement_text();
bool prepare_bios_backend(const std::string& path);
std::string bios_file_key(const std::string& path);
bool bios_file_matches_key(const std::string& path, const std::string& key);
std::string find_bios_by_key(const std::string& key, const std::string& folder);
#endif
