/* The process-wide disc read API: the current disc, secondary discs, and the read chain
 * through which every other part of the program reads a disc. A sector comes from the
 * language-disc read hooks, else the mod plan's own sectors, else the image; the mod plan's
 * guarded byte patches are applied last. Secondary images never reach the hooks. */
#ifndef MORVELANT_DEVICES_DISC_API_H
#define MORVELANT_DEVICES_DISC_API_H
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "devices/disc/cd_image.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct cd_image_hooks {
    /* > 0: the buffer holds the raw sector; < 0: the sector is the hook's but failed; 0: not
     * the hook's sector. */
    int (*read_raw)(cd_image* image, uint32_t lba, uint8_t* buffer);
    /* 0: not handled. */
    uint32_t (*leadout)(cd_image* image);
    /* Called before the image is closed. */
    void (*on_close)(cd_image* image);
} cd_image_hooks;

#define DISC_BATCH_MAX 16 /* raw sectors read with one seek */

cd_image* disc_open(const char* path);
cd_image* disc_open_secondary(const char* path);
void disc_close(cd_image* image);
cd_image* disc_current(void);
void disc_set_hooks(const cd_image_hooks* hooks);
bool disc_hooks_apply(const cd_image* image);

int disc_read_raw(cd_image* image, uint32_t lba, uint8_t* buffer, size_t length);
int disc_read_user(cd_image* image, uint32_t lba, uint8_t* buffer, size_t length);
int disc_read_user_run(cd_image* image, uint32_t first, uint32_t count, uint8_t* buffer);
uint32_t disc_read_user_batch(cd_image* image, uint32_t lba, uint32_t count, uint8_t* buffer);
int disc_read_audio(cd_image* image, uint32_t lba, uint8_t* buffer, size_t length);
int disc_read_raw_direct(cd_image* image, uint32_t lba, uint8_t* buffer);
uint32_t disc_image_sector_count(const cd_image* image);

uint32_t disc_leadout(cd_image* image);
uint32_t disc_image_leadout(cd_image* image);
int disc_track_count(const cd_image* image);
int disc_image_track_count(const cd_image* image);
int disc_track_is_audio(const cd_image* image, int n);
int32_t disc_track_first_lba(const cd_image* image, int n);
int32_t disc_track_start(const cd_image* image, int n);

#ifdef __cplusplus
}
#endif
#endif
