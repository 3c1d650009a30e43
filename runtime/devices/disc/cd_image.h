/* The runtime's open disc: a CUE sheet with its BINARY track files, a single BIN, IMG or
 * ISO file, or a CHD file, seen as one run of sectors addressed by LBA with a track table.
 * LBA 0 is the sector at disc time 00:02:00. Every read and query on a closed image fails
 * or answers 0. */
#ifndef MORVELANT_DEVICES_CD_IMAGE_H
#define MORVELANT_DEVICES_CD_IMAGE_H
#include <stdbool.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define CD_RAW_SECTOR_BYTES 2352
#define CD_USER_SECTOR_BYTES 2048
#define CD_MODE1_USER_OFFSET 16 /* user data of a Mode 1 sector */
#define CD_MODE2_USER_OFFSET 24 /* user data of a Mode 2 Form 1 sector, after the subheader */

typedef struct cd_image cd_image;
typedef struct cd_image_chd cd_image_chd;

typedef struct cd_image_track {
    int32_t number;     /* the cue's or CHD's track number */
    uint8_t audio;
    int32_t index01_lba; /* where the track's data proper starts */
    int32_t first_lba;   /* where the track starts, its pregap included */
} cd_image_track;

typedef struct cd_image_extent {
    int32_t first_lba;
    uint32_t count;
    int32_t file;        /* track file index; -1: generated zero sectors (PREGAP, POSTGAP) */
    int32_t offset;      /* sector offset into the track file */
    uint8_t user_offset; /* where user data starts in a raw sector of this extent */
} cd_image_extent;

void cd_image_init(cd_image* image);
void cd_image_destroy(cd_image* image);
bool cd_image_open(cd_image* image, const char* path);
void cd_image_close(cd_image* image);
bool cd_image_is_open(const cd_image* image);
uint32_t cd_image_sector_count(const cd_image* image);

bool cd_image_read_raw(cd_image* image, uint32_t lba, uint8_t* buffer);
bool cd_image_read_user(cd_image* image, uint32_t lba, uint8_t* buffer);
uint32_t cd_image_read_raw_run(cd_image* image, uint32_t lba, uint32_t count, uint8_t* buffer);
/* Where the user bytes of the raw sector at lba start (16 or 24). */
uint32_t cd_image_user_offset(const cd_image* image, uint32_t lba);

const cd_image_extent* cd_image_find_extent(const cd_image* image, uint32_t lba);
int cd_image_track_count(const cd_image* image);
int cd_image_track_is_audio(const cd_image* image, int n);
int32_t cd_image_track_first_lba(const cd_image* image, int n);
int32_t cd_image_track_start(const cd_image* image, int n);

/* Reader of CHD images. Open fills the image's tracks and installs its CHD state; raw and
 * user reads and the user offset go through the hunk cache. A failed open prints nothing. */
bool cd_image_chd_open(cd_image* image, const char* path);
/* Installs a CHD state in the image, freeing the one it held. */
void cd_image_set_chd(cd_image* image, cd_image_chd* chd);
void cd_image_chd_free(cd_image_chd* chd);
uint32_t cd_image_chd_frame_count(const cd_image_chd* chd);
/* track_type, when given, receives the sector's track type (also for a generated sector). */
bool cd_image_chd_read_raw(cd_image_chd* chd, uint32_t lba, uint8_t* buffer, int32_t* track_type);
bool cd_image_chd_read_user(cd_image_chd* chd, uint32_t lba, uint8_t* buffer);
uint32_t cd_image_chd_user_offset(const cd_image_chd* chd, uint32_t lba);

#ifdef __cplusplus
}

#include <fstream>
#include <memory>
#include <string>
#include <vector>

typedef struct cd_image_track_file {
    std::string path;
    std::unique_ptr<std::ifstream> stream;
    int32_t first_lba = 0;
    int32_t sector_count = 0;
    uint8_t raw = 0; /* 1: 2352-byte sectors, 0: 2048-byte sectors */
} cd_image_track_file;

struct cd_image {
    uint8_t open = 0;
    std::string volume_label;
    std::string path; /* for a CUE sheet, its first track file */
    uint32_t root_lba = 0;
    uint32_t root_length = 0;
    std::vector<cd_image_track> tracks;
    std::vector<cd_image_track_file> track_files;
    std::vector<cd_image_extent> extents; /* ascending LBA order, without gaps */
    uint32_t sector_count = 0;
    cd_image_chd* chd = nullptr; /* owned; when set, all reads go to it */

    cd_image() = default;
    cd_image(const cd_image&) = delete;
    cd_image& operator=(const cd_image&) = delete;
    ~cd_image() { cd_image_chd_free(chd); } /* an image dropped unclosed frees its CHD state too */
};

/* One positioned read of exactly `bytes` bytes; the stream's error state is cleared before
 * and after, so that a failed read never spoils the next one. */
bool cd_stream_read_at(std::istream& stream, uint64_t position, uint8_t* buffer, uint64_t bytes);

/* Fills the track files, extents, tracks and sector count of a closed image from a cue
 * sheet (".cue") or a single track file; false when the image cannot be built. */
bool cd_image_build_layout(cd_image* image, const std::string& path);
#endif
#endif
