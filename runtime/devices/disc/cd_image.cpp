/* Opening and closing a disc image, its sector reads and its track queries. */
#include "devices/disc/cd_image.h"
#include "devices/disc/cue_sheet.h"
#include "devices/disc/iso9660.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Folds null and closed into one test, so the entry points below accept a null image.
bool usable(const cd_image* image) { return image && image->open; }

bool read_at(cd_image_track_file& file, uint64_t position, uint8_t* buffer, uint64_t bytes) {
    return cd_stream_read_at(*file.stream, position, buffer, bytes);
}

uint64_t sector_in_file(const cd_image_extent& e, uint32_t lba) {
    // Works in 64 bits because callers multiply the result by the sector size, which passes 32
    // bits at about 1.8 million raw sectors. For first_lba 1000 and offset 150, LBA 1010 is file
    // sector 160. A negative first_lba also comes out right, since the unsigned arithmetic wraps
    // back.
    return static_cast<uint64_t>(lba) - static_cast<uint64_t>(e.first_lba) + static_cast<uint64_t>(e.offset);
}

const cd_image_track* find_track(const cd_image* image, int n) {
    if (!usable(image)) return nullptr;
    // Matches the stored track number, not the position in the vector, so numbering need not start
    // at 1.
    for (const cd_image_track& t : image->tracks)
        if (t.number == n) return &t;
    return nullptr;
}

/* The extent and track file behind lba. A generated sector is served here as zeros and leaves
 * *file null; false when lba lies outside every extent. */
bool locate(cd_image* image, uint32_t lba, uint8_t* buffer, size_t bytes, const cd_image_extent** extent,
            cd_image_track_file** file) {
    *extent = cd_image_find_extent(image, lba);
    *file = nullptr;
    if (!*extent) return false;
    // A negative index must be caught before it is used on track_files.
    if ((*extent)->file < 0) {
        std::memset(buffer, 0, bytes);
        return true;
    }
    *file = &image->track_files[static_cast<size_t>((*extent)->file)];
    return true;
}

}  // namespace

bool cd_stream_read_at(std::istream& s, uint64_t position, uint8_t* buffer, uint64_t bytes) {
    // An earlier failed read may have left the fail bit set, and seekg does nothing useful until
    // it is cleared.
    s.clear();
    s.seekg(static_cast<std::streamoff>(position));
    bool ok = false;
    if (s) {
        s.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(bytes));
        // A short read at the end of the file counts as a failure, though part of the buffer may
        // already be overwritten.
        ok = static_cast<uint64_t>(s.gcount()) == bytes;
    }
    s.clear();
    return ok;
}

extern "C" {

// Resets an image that is already constructed; it can't be used on raw memory, because closing
// touches the strings and vectors.
void cd_image_init(cd_image* image) {
    if (!image) return;
    cd_image_close(image);
}

// Releases what the image holds but not the cd_image object, which still belongs to the caller.
void cd_image_destroy(cd_image* image) { cd_image_close(image); }

void cd_image_close(cd_image* image) {
    if (!image) return;
    if (image->chd) cd_image_chd_free(image->chd);
    // Cleared after the free because the destructor frees this pointer too. It also makes a second
    // close harmless.
    image->chd = nullptr;
    image->track_files.clear();  // closes every stream
    image->extents.clear();
    image->tracks.clear();
    image->sector_count = 0;
    image->path.clear();
    image->volume_label.clear();
    image->root_lba = 0;
    image->root_length = 0;
    image->open = 0;
}

bool cd_image_open(cd_image* image, const char* path) {
    if (!image) return false;
    // Closes first, so a failed open leaves the image closed and not still showing the previous
    // disc.
    cd_image_close(image);
    if (!path) return false;
    try {
        std::error_code ec;
        const bool exists = fs::exists(path, ec);
        if (ec) {
            std::fprintf(stderr, "morvelant: cannot check the disc image \"%s\": %s\n", path, ec.message().c_str());
            return false;
        }
        // A missing file fails without a message; only a check that itself went wrong is reported
        // above.
        if (!exists) return false;
        if (path_has_extension(path, ".chd")) {
            if (!cd_image_chd_open(image, path)) {
                // Drops whatever the failed open had already filled in.
                cd_image_close(image);
                return false;
            }
            image->path = path;
        } else if (!cd_image_build_layout(image, path)) {
            cd_image_close(image);
            return false;
        }
        // Set before the volume is read, because the sector reads in this file refuse an image
        // that isn't marked open.
        image->open = 1;
        // An unreadable volume is not an error: the disc stays open with an empty label and a zero
        // root, and its sectors and tracks can still be used.
        if (!cd_image_read_volume(image)) {
            image->volume_label.clear();
            image->root_lba = 0;
            image->root_length = 0;
        }
        return true;
    } catch (const std::exception& e) {
        // Stops standard exceptions, such as a failed allocation, from passing through the C
        // interface.
        std::fprintf(stderr, "morvelant: cannot open the disc image \"%s\": %s\n", path, e.what());
        cd_image_close(image);
        return false;
    }
}

bool cd_image_is_open(const cd_image* image) { return usable(image); }

uint32_t cd_image_sector_count(const cd_image* image) {
    if (!usable(image)) return 0;
    return image->chd ? cd_image_chd_frame_count(image->chd) : image->sector_count;
}

const cd_image_extent* cd_image_find_extent(const cd_image* image, uint32_t lba) {
    if (!usable(image) || image->extents.empty()) return nullptr;
    const auto& ex = image->extents;
    // The last extent that starts at or before lba.
    auto it = std::upper_bound(ex.begin(), ex.end(), static_cast<int64_t>(lba),
                               [](int64_t v, const cd_image_extent& e) { return v < e.first_lba; });
    // The search returns the first extent that starts after lba, so the wanted one is a step back.
    // With extents at 0 and 1000, LBA 999 finds the second and steps to the first. At begin()
    // there is none to step back to.
    if (it == ex.begin()) return nullptr;
    --it;
    // The end is exclusive, and the sum is made in 64 bits so that first_lba plus count can't
    // overflow.
    if (static_cast<int64_t>(lba) >= static_cast<int64_t>(it->first_lba) + it->count) return nullptr;
    // Points into the extents vector, so it is valid only until the image is closed or reopened.
    return &*it;
}

uint32_t cd_image_user_offset(const cd_image* image, uint32_t lba) {
    if (usable(image) && image->chd) return cd_image_chd_user_offset(image->chd, lba);
    const cd_image_extent* e = cd_image_find_extent(image, lba);
    // An LBA outside every extent, or a closed image, answers the Mode 2 offset of 24 and not an
    // error.
    return e ? e->user_offset : CD_MODE2_USER_OFFSET;
}

bool cd_image_read_raw(cd_image* image, uint32_t lba, uint8_t* buffer) {
    if (!usable(image) || !buffer) return false;
    if (image->chd) return cd_image_chd_read_raw(image->chd, lba, buffer, nullptr);
    const cd_image_extent* e = nullptr;
    cd_image_track_file* file = nullptr;
    if (!locate(image, lba, buffer, CD_RAW_SECTOR_BYTES, &e, &file)) return false;
    // No file after a successful locate means a generated sector, whose zeros are already in the
    // buffer.
    if (!file) return true;
    if (!file->raw) return false;  // a raw sector cannot be made from a cooked file
    return read_at(*file, sector_in_file(*e, lba) * CD_RAW_SECTOR_BYTES, buffer, CD_RAW_SECTOR_BYTES);
}

bool cd_image_read_user(cd_image* image, uint32_t lba, uint8_t* buffer) {
    if (!usable(image) || !buffer) return false;
    if (image->chd) return cd_image_chd_read_user(image->chd, lba, buffer);
    const cd_image_extent* e = nullptr;
    cd_image_track_file* file = nullptr;
    if (!locate(image, lba, buffer, CD_USER_SECTOR_BYTES, &e, &file)) return false;
    if (!file) return true;
    const uint64_t sector = sector_in_file(*e, lba);
    // File sector 10 starts at byte 20480 in a cooked file; in a raw Mode 2 file its user data
    // starts at 10 * 2352 + 24 = 23544.
    const uint64_t position =
        file->raw ? sector * CD_RAW_SECTOR_BYTES + e->user_offset : sector * CD_USER_SECTOR_BYTES;
    return read_at(*file, position, buffer, CD_USER_SECTOR_BYTES);
}

// Reads several raw sectors with one seek. A result of 0 also covers CHD images, generated sectors
// and cooked files, so it doesn't prove that single reads would fail.
uint32_t cd_image_read_raw_run(cd_image* image, uint32_t lba, uint32_t count, uint8_t* buffer) {
    if (!usable(image) || !buffer || image->chd || count == 0) return 0;
    const cd_image_extent* e = cd_image_find_extent(image, lba);
    if (!e || e->file < 0) return 0;
    cd_image_track_file& file = image->track_files[static_cast<size_t>(e->file)];
    if (!file.raw) return 0;
    // A run never crosses an extent.
    const uint32_t left = static_cast<uint32_t>(static_cast<int64_t>(e->first_lba) + e->count - lba);
    // For an extent of 50 sectors from LBA 100, a request for 16 at LBA 140 is cut to 10; the
    // caller goes on from the returned count.
    const uint32_t n = std::min(count, left);
    const bool ok = read_at(file, sector_in_file(*e, lba) * CD_RAW_SECTOR_BYTES, buffer,
                            static_cast<uint64_t>(n) * CD_RAW_SECTOR_BYTES);
    // All or nothing: if the file ends inside the run, the answer is 0 even though some sectors
    // were read.
    return ok ? n : 0;
}

int cd_image_track_count(const cd_image* image) {
    return usable(image) ? static_cast<int>(image->tracks.size()) : 0;
}

// An unknown track answers 0, the same as a data track.
int cd_image_track_is_audio(const cd_image* image, int n) {
    const cd_image_track* t = find_track(image, n);
    return t ? t->audio : 0;
}

// The 0 given for an unknown track is also a valid LBA, so the result alone doesn't show that the
// track exists.
int32_t cd_image_track_first_lba(const cd_image* image, int n) {
    const cd_image_track* t = find_track(image, n);
    return t ? t->first_lba : 0;
}

// Differs from the first LBA by the length of the pregap; playback that should skip the pregap
// starts here.
int32_t cd_image_track_start(const cd_image* image, int n) {
    const cd_image_track* t = find_track(image, n);
    return t ? t->index01_lba : 0;
}

}  // extern "C"
