// The fuzz target of the CHD reader: any bytes as a CHD file, through the container (every
// hunk read) and through the disc image (the track table, raw and user reads). Built into
// the test program, which drives it over mutated fixtures; a libFuzzer build links this
// file alone with the devices library.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/disc/cd_image.h"
#include "devices/disc/cd_image_chd_internal.h"
#include "devices/disc/chd/chd_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint32_t kMostHunks = 256, kMostSectors = 1024;
    std::vector<uint8_t> bytes(data, data + size);
    if (auto file = chd::File::open(chd::memory_source(bytes), nullptr)) {
        std::vector<uint8_t> hunk(file->hunk_bytes());
        for (uint32_t h = 0; h < std::min(file->hunk_count(), kMostHunks); ++h) file->read_hunk(h, hunk.data());
        std::string text;
        file->metadata(chd::make_tag('C', 'H', 'T', '2'), 0, 255, &text);
    }
    cd_image image;
    if (cd_image_chd_open_source(&image, chd::memory_source(std::move(bytes)))) {
        uint8_t raw[CD_RAW_SECTOR_BYTES], user[CD_USER_SECTOR_BYTES];
        const uint32_t count = cd_image_chd_frame_count(image.chd);
        for (uint32_t lba = 0; lba < std::min(count + 1, kMostSectors); ++lba) {
            int32_t type = 0;
            cd_image_chd_read_raw(image.chd, lba, raw, &type);
            cd_image_chd_read_user(image.chd, lba, user);
            cd_image_chd_user_offset(image.chd, lba);
        }
    }
    cd_image_close(&image);
    return 0;
}
