/* The ISO 9660 volume on a disc image: its label, the root directory and one level of
 * folders below it, files found by name without regard to case. It reads the image alone:
 * read hooks, mod sectors and mod patches never apply here. */
#ifndef MORVELANT_DEVICES_ISO9660_H
#define MORVELANT_DEVICES_ISO9660_H
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "devices/disc/cd_image.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ISO_NAME_MAX 222 /* the longest identifier a 255-byte record can carry */

typedef struct iso_dir_entry {
    char name[ISO_NAME_MAX + 1]; /* the file identifier without its ";" version suffix */
    uint32_t lba;
    uint32_t length;             /* bytes, never more than the image holds from lba */
    uint8_t directory;
} iso_dir_entry;

/* Reads the primary volume descriptor; false when the disc has none. */
bool cd_image_read_volume(cd_image* image);
bool cd_image_find_file(cd_image* image, const char* path, iso_dir_entry* entry);
/* Bytes copied, at most max; the buffer holds at least max bytes. */
size_t cd_image_read_file(cd_image* image, const char* path, uint8_t* buffer, size_t max);

#ifdef __cplusplus
}

#include <string>
#include <vector>

std::vector<iso_dir_entry> cd_image_read_dir(cd_image* image, uint32_t lba, uint32_t length);
/* folder empty: the root. */
std::vector<iso_dir_entry> cd_image_list_dir(cd_image* image, const std::string& folder);
#endif
#endif
