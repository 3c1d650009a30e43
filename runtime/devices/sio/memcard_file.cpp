// Card image files: loading both slots at start-up (a missing file becomes a freshly
// formatted card), sector access for the card protocol, and the write-back that
// replaces a card file atomically after every sector the guest writes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/sio/memcard.h"
#include "platform/atomic_file.h"

namespace {

// Counts the terminating null, so a stored path has at most 511 characters.
constexpr size_t kPathMax = 512;

// One card: the image in memory that sector reads and writes work on, and what is needed to put it
// back in its file. A zeroed slot is an absent card with no path, which sector access rejects and
// write-back skips.
struct memcard_slot {
    uint8_t image[MEMCARD_SIZE];
    char path[kPathMax];
    uint32_t present;
    // Set by every accepted sector write and cleared by a successful write-back or a new load, so
    // a failed write-back is tried again the next time.
    uint32_t dirty;
    // Heap block owned by the slot. A provider may produce zero bytes, which leaves a block here
    // with length 0, so test trailer_len and not the pointer.
    uint8_t* trailer;
    uint32_t trailer_len;
    uint32_t trailer_blocked;  // not read whole: writing would cut the file short
    // While set, write-back is refused, but sectors can still be read and written in memory.
    uint32_t check_failed;
    // Starts at 0, which equals MEMCARD_WRITTEN, so it means something only after a write-back was
    // attempted.
    int32_t flush_result;
    int logged_failure;        // the failure last reported, so a failing card does not
                               // repeat the same line for every sector
};

struct memcard_files {
    memcard_slot slots[2];
    memcard_load_check_fn load_check;
    memcard_save_trailer_fn save_trailer;
};

memcard_files cards;

memcard_slot* slot_at(int slot) { return (slot == 0 || slot == 1) ? &cards.slots[slot] : nullptr; }

void free_trailer(memcard_slot& s) {
    std::free(s.trailer);
    s.trailer = nullptr;
    s.trailer_len = 0;
}

// Only a negative answer rejects the card; with no provider set, the card passes.
void run_load_check(int slot, memcard_slot& s) {
    s.check_failed = cards.load_check && cards.load_check(slot, s.image, s.trailer, s.trailer_len) < 0;
}

// 0 when the file holds at least a whole image; the bytes after it become the trailer.
int read_file(int slot, memcard_slot& s, std::FILE* file) {
    free_trailer(s);
    s.trailer_blocked = 0;
    s.check_failed = 0;
    if (std::fread(s.image, 1, MEMCARD_SIZE, file) != MEMCARD_SIZE) return -1;
    // One byte past the image tells a plain card file from one with a trailer, so a plain file
    // needs no allocation. EOF may also mean a read error, hence the ferror test.
    const int first = std::fgetc(file);
    if (first == EOF) {
        if (std::ferror(file)) s.trailer_blocked = 1;
        else run_load_check(slot, s);
        return 0;
    }
    // The extra byte exposes a trailer that is too long. One of 0x20000 bytes gives more = 0x1FFFF
    // and length 0x20000, which is kept; one byte more gives length 0x20001, and the trailer is
    // blocked rather than cut.
    auto* trailer = static_cast<uint8_t*>(std::malloc(MEMCARD_TRAILER_MAX + 1));
    if (!trailer) {
        // The image itself is whole, so the card still loads and can be used; only its write-back
        // is refused.
        s.trailer_blocked = 1;
        return 0;
    }
    trailer[0] = static_cast<uint8_t>(first);
    const size_t more = std::fread(trailer + 1, 1, MEMCARD_TRAILER_MAX, file);
    const uint32_t length = static_cast<uint32_t>(1 + more);
    if (length > MEMCARD_TRAILER_MAX || std::ferror(file)) {
        std::free(trailer);
        s.trailer_blocked = 1;
        return 0;
    }
    s.trailer = trailer;
    s.trailer_len = length;
    run_load_check(slot, s);
    return 0;
}

// Fills one slot from its file or creates the file. present is set only once a whole image is in
// memory and on disk, so each early return leaves an absent card.
void load_slot(int slot, const char* path) {
    memcard_slot& s = cards.slots[slot];
    std::snprintf(s.path, sizeof s.path, "%s", path);
    if (std::FILE* file = std::fopen(s.path, "rb")) {
        const int result = read_file(slot, s, file);
        std::fclose(file);
        if (result != 0) {
            std::fprintf(stderr, "morvelant: %s is shorter than a memory card image; card %d stays empty\n", s.path,
                         slot + 1);
            return;
        }
        s.present = 1;
        if (s.trailer_blocked)
            std::fprintf(stderr,
                         "morvelant: the bytes after the card image in %s could not be read whole; card %d will "
                         "not be written back\n",
                         s.path, slot + 1);
        return;
    }
    // Only a file that does not exist is created. After another error, such as denied access, a
    // card may still be there, and formatting would replace it.
    if (errno != ENOENT) {
        std::fprintf(stderr, "morvelant: cannot open memory card %s: %s; card %d stays empty\n", s.path,
                     std::strerror(errno), slot + 1);
        return;
    }
    // A new card file appears whole or not at all.
    memcard_format(s.image);
    const platform_bytes image = {s.image, MEMCARD_SIZE};
    const int error = platform_atomic_replace(s.path, &image, 1);
    if (error != 0) {
        std::fprintf(stderr, "morvelant: cannot create memory card %s: %s; card %d stays empty\n", s.path,
                     std::strerror(error), slot + 1);
        return;
    }
    s.present = 1;
    s.check_failed = cards.load_check && cards.load_check(slot, s.image, nullptr, 0) < 0;
}

// What a failed write-back is remembered by: an errno value, or one of the refusals.
enum : int { kNoFailure = 0, kRefusedTrailer = -1, kRefusedCheck = -2, kRefusedProvider = -3, kNoMemory = ENOMEM };

// Prints a failure only when it differs from the last one reported. The refusal codes are negative
// so that they cannot collide with errno values, and a successful write-back resets the memory, so
// the same failure is reported again after it.
void report(int slot, memcard_slot& s, int failure, const char* what, const char* why) {
    if (s.logged_failure == failure) return;
    s.logged_failure = failure;
    std::fprintf(stderr, "morvelant: memory card %d: write-back to %s %s (%s); the file keeps its old contents\n",
                 slot + 1, s.path, what, why);
}

void refuse(int slot, memcard_slot& s, int failure, const char* why) {
    s.flush_result = MEMCARD_REFUSED;
    report(slot, s, failure, "refused", why);
}

}  // namespace

extern "C" {

// Starts both slots afresh, then loads those that are enabled; null paths means both are. The
// providers live outside the slots and survive, so set them before this call if they are to check
// the files.
void memcard_load(const char* folder, const memcard_paths* paths) {
    for (memcard_slot& s : cards.slots) {
        // Must come before the memset, which would wipe the only pointer to the block.
        free_trailer(s);
        std::memset(&s, 0, sizeof s);
    }
    memcard_make_dirs(folder);
    for (int slot = 0; slot < 2; ++slot) {
        const char* explicit_path = nullptr;
        if (paths) {
            // A skipped slot keeps an empty path and present = 0.
            if (!(slot == 0 ? paths->card1_enabled : paths->card2_enabled)) continue;
            explicit_path = slot == 0 ? paths->card1_path : paths->card2_path;
        }
        char joined[kPathMax];
        if (explicit_path && *explicit_path) {
            load_slot(slot, explicit_path);
        } else if (folder) {
            std::snprintf(joined, sizeof joined, "%s/card%d.mcd", folder, slot + 1);
            load_slot(slot, joined);
        }
    }
}

uint32_t memcard_present(int slot) { return slot_at(slot) ? slot_at(slot)->present : 0; }

int32_t memcard_read_sector(int slot, uint32_t sector, uint8_t out[MEMCARD_SECTOR_SIZE]) {
    memcard_slot* s = slot_at(slot);
    if (!s || !s->present || sector >= MEMCARD_SECTORS) return -1;
    std::memcpy(out, s->image + sector * MEMCARD_SECTOR_SIZE, MEMCARD_SECTOR_SIZE);
    return 0;
}

// Changes the image in memory only; the file follows when memcard_write_back is called. The last
// valid sector, 1023, starts at offset 0x1FF80.
int32_t memcard_write_sector(int slot, uint32_t sector, const uint8_t data[MEMCARD_SECTOR_SIZE]) {
    memcard_slot* s = slot_at(slot);
    if (!s || !s->present || sector >= MEMCARD_SECTORS) return -1;
    std::memcpy(s->image + sector * MEMCARD_SECTOR_SIZE, data, MEMCARD_SECTOR_SIZE);
    s->dirty = 1;
    return 0;
}

// Writes the image and its trailer to the card file as one replacement. Each failure leaves dirty
// set and the old trailer in place, and is kept in flush_result for memcard_write_result.
void memcard_write_back(int slot) {
    memcard_slot* s = slot_at(slot);
    // Nothing to write leaves flush_result as the last attempt set it.
    if (!s || !s->dirty || !s->path[0]) return;
    if (s->trailer_blocked) return refuse(slot, *s, kRefusedTrailer, "the bytes after its image were not read whole");
    if (s->check_failed) return refuse(slot, *s, kRefusedCheck, "the extended-card check rejected it");

    uint8_t* produced = nullptr;
    const uint8_t* trailer = s->trailer;
    uint32_t trailer_len = s->trailer_len;
    if (cards.save_trailer) {
        produced = static_cast<uint8_t*>(std::malloc(MEMCARD_TRAILER_MAX));
        if (!produced) {
            s->flush_result = MEMCARD_IO_FAILED;
            return report(slot, *s, kNoMemory, "failed", std::strerror(ENOMEM));
        }
        // The provider's bytes replace the loaded trailer entirely. Zero is a valid answer and
        // stores a file without a trailer; a negative count or one above the capacity refuses the
        // write.
        const int n = cards.save_trailer(slot, s->image, produced, MEMCARD_TRAILER_MAX);
        if (n < 0 || n > static_cast<int>(MEMCARD_TRAILER_MAX)) {
            std::free(produced);
            return refuse(slot, *s, kRefusedProvider, "the extended-card provider gave no trailer");
        }
        trailer = produced;
        trailer_len = static_cast<uint32_t>(n);
    }

    const platform_bytes pieces[2] = {{s->image, MEMCARD_SIZE}, {trailer, trailer_len}};
    const int error = platform_atomic_replace(s->path, pieces, trailer_len ? 2 : 1);
    if (error != 0) {
        std::free(produced);
        s->flush_result = MEMCARD_IO_FAILED;
        return report(slot, *s, error, "failed", std::strerror(error));
    }
    s->flush_result = MEMCARD_WRITTEN;
    s->dirty = 0;
    s->logged_failure = kNoFailure;
    // The slot takes over the produced block only now that the file holds it, so memory and file
    // keep the same trailer.
    if (produced) {
        std::free(s->trailer);
        s->trailer = produced;
        s->trailer_len = trailer_len;
    }
}

// For a slot other than 0 or 1 the answer equals MEMCARD_IO_FAILED.
int32_t memcard_write_result(int slot) { return slot_at(slot) ? slot_at(slot)->flush_result : -1; }

void memcard_flush_on_exit(void) {
    for (int slot = 0; slot < 2; ++slot) {
        // A last attempt: a clean card is skipped, and one still dirty afterwards could not be
        // saved.
        memcard_write_back(slot);
        const memcard_slot& s = cards.slots[slot];
        if (s.dirty && s.path[0])
            std::fprintf(stderr, "morvelant: memory card %d: changes since the last good write-back are lost (%s)\n",
                         slot + 1, s.path);
    }
}

// The providers work as a pair: if either is null, both are removed and the check marks are
// cleared. Setting both marks each loaded card as failed, which refuses its write-back until
// memcard_load runs the check on it.
void memcard_set_extension(memcard_load_check_fn load_check, memcard_save_trailer_fn save_trailer) {
    const bool both = load_check && save_trailer;
    cards.load_check = both ? load_check : nullptr;
    cards.save_trailer = both ? save_trailer : nullptr;
    // A card loaded before the providers came was never checked by them.
    for (memcard_slot& s : cards.slots) s.check_failed = both && s.present;
}

uint32_t memcard_extension_active(void) { return cards.load_check != nullptr; }

int memcard_slot_info(int slot, const char** path, uint8_t first_bytes[2], uint32_t* present, uint32_t* dirty) {
    const memcard_slot* s = slot_at(slot);
    if (!s) return -1;
    // Points into the slot itself, so the text changes with the next memcard_load.
    if (path) *path = s->path;
    if (first_bytes) std::memcpy(first_bytes, s->image, 2);
    if (present) *present = s->present;
    if (dirty) *dirty = s->dirty;
    return 0;
}

uint32_t memcard_peek(int slot, uint32_t offset, uint32_t length, uint8_t* out) {
    const memcard_slot* s = slot_at(slot);
    if (!s || !s->present || !out || length == 0 || offset >= MEMCARD_SIZE) return 0;
    // Subtracting from the size avoids an overflow in offset + length. Offset 0x1FFF0 with length
    // 0x40 copies 0x10 bytes.
    const uint32_t n = length < MEMCARD_SIZE - offset ? length : MEMCARD_SIZE - offset;
    std::memcpy(out, s->image + offset, n);
    return n;
}

}  // extern "C"
