/* The CHD state of an open disc image: its file, the hunk cache and the extents that lay
 * the file's frames and the generated pregaps out as LBAs. For the disc folder and its
 * tests. */
#ifndef MORVELANT_DEVICES_CD_IMAGE_CHD_INTERNAL_H
#define MORVELANT_DEVICES_CD_IMAGE_CHD_INTERNAL_H
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/disc/cd_image.h"
#include "devices/disc/chd/chd_file.h"

// Track types as the metadata's TYPE names them.
enum chd_track_type : int32_t {
    CHD_MODE1 = 0,
    CHD_MODE1_RAW,
    CHD_MODE2,
    CHD_MODE2_FORM1,
    CHD_MODE2_FORM2,
    CHD_MODE2_FORM_MIX,
    CHD_MODE2_RAW,
    CHD_AUDIO,
};

constexpr uint32_t CHD_FRAME_BYTES = 2448;  // a sector and its 96 bytes of subcode
constexpr uint32_t CHD_NO_HUNK = 0xFFFFFFFF;

struct chd_extent {
    int32_t first_lba = 0;
    int32_t count = 0;
    uint64_t frame_offset = 0;  // the extent's first frame among the file's frames
    int32_t type = CHD_MODE1;
    uint8_t stored = 0;  // 0: a generated pregap of zeros
};

struct cd_image_chd {
    std::unique_ptr<chd::File> file;
    uint32_t hunk_bytes = 0;
    int32_t frames_per_hunk = 0;
    uint32_t cached_hunk = CHD_NO_HUNK;
    int32_t frame_count = 0;
    std::vector<uint8_t> hunk;
    std::vector<chd_extent> extents;  // ascending LBA order
    uint64_t hunk_reads = 0;          // hunks read from the file, failed ones included
};

/* The CHD open over any byte source; fills the image's tracks and installs the state. */
bool cd_image_chd_open_source(cd_image* image, std::unique_ptr<chd::Source> source);
#endif
