/* Memory cards: 128 KiB images of 1024 sectors of 128 bytes, one file per slot
 * (card1.mcd, card2.mcd), written back atomically after every sector the guest writes.
 * Bytes after the image in a file (a trailer) are kept as they were read. */
#ifndef MORVELANT_MEMCARD_H
#define MORVELANT_MEMCARD_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define MEMCARD_SIZE 0x20000u
#define MEMCARD_SECTORS 1024u
#define MEMCARD_SECTOR_SIZE 128u
#define MEMCARD_TRAILER_MAX 0x20000u

/* Write-back results */
#define MEMCARD_WRITTEN 0
#define MEMCARD_IO_FAILED (-1)
#define MEMCARD_REFUSED (-2)

typedef struct memcard_paths {
    const char* card1_path; /* null or empty: card1.mcd in the folder */
    uint32_t card1_enabled;
    const char* card2_path;
    uint32_t card2_enabled;
} memcard_paths;

/* Extended-card providers: check a loaded file, and produce the trailer to store. */
typedef int (*memcard_load_check_fn)(int slot, const uint8_t* image, const uint8_t* trailer,
                                     uint32_t trailer_len);
typedef int (*memcard_save_trailer_fn)(int slot, const uint8_t* image, uint8_t* out,
                                       uint32_t capacity);

/* Start-up: loads both slots (a missing file is created as a formatted card). */
void memcard_load(const char* folder, const memcard_paths* paths);
uint32_t memcard_present(int slot);
int32_t memcard_read_sector(int slot, uint32_t sector, uint8_t out[MEMCARD_SECTOR_SIZE]);
int32_t memcard_write_sector(int slot, uint32_t sector, const uint8_t data[MEMCARD_SECTOR_SIZE]);
void memcard_write_back(int slot);
int32_t memcard_write_result(int slot);
void memcard_flush_on_exit(void);
void memcard_set_extension(memcard_load_check_fn load_check, memcard_save_trailer_fn save_trailer);
uint32_t memcard_extension_active(void);

/* A freshly formatted card image (MEMCARD_SIZE bytes). */
void memcard_format(uint8_t* image);
/* Creates every folder of a path; an existing folder is fine, errors are ignored. */
void memcard_make_dirs(const char* path);

/* Diagnostics: any output may be null. */
int memcard_slot_info(int slot, const char** path, uint8_t first_bytes[2], uint32_t* present,
                      uint32_t* dirty);
uint32_t memcard_peek(int slot, uint32_t offset, uint32_t length, uint8_t* out);

#ifdef __cplusplus
}
#endif
#endif
