#include "game/achievements/disc_identity.h"

#include <rcheevos/rc_consoles.h>
#include <rcheevos/rc_hash.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "devices/disc/cd_image.h"

namespace vantorque::achievements {

namespace {

constexpr uint32_t kScratchpadBase = 0x200000;
constexpr uint32_t kRamWindow = 0x200000;
constexpr uint32_t kScratchpadWindow = 1024;

// rcheevos has one CD reader for the whole process and hands its callbacks only a path:
// the disc being hashed is this, under the mutex.
std::mutex hash_mutex;
DiscSectors* hashing = nullptr;
// The library hashes what it could read of a file: a sector that failed means no hash.
bool read_failed = false;

void* open_track(const char*, uint32_t track) {
    return track == RC_HASH_CDTRACK_FIRST_DATA || track == 1 ? hashing : nullptr;
}

size_t read_sector(void* handle, uint32_t sector, void* buffer, size_t size) {
    uint8_t user[2048] = {};
    if (!static_cast<DiscSectors*>(handle)->read(sector, user)) {
        read_failed = true;
        return 0;
    }
    const size_t count = std::min<size_t>(size, sizeof user);
    std::memcpy(buffer, user, count);
    return count;
}

// The disc is the runtime's.
void close_track(void*) {}

uint32_t first_track_sector(void* handle) { return static_cast<DiscSectors*>(handle)->first_sector(); }

}  // namespace

bool GameDisc::read(uint32_t sector, uint8_t* buffer) { return cd_image_read_user(image_, sector, buffer); }

uint32_t GameDisc::first_sector() { return static_cast<uint32_t>(cd_image_track_start(image_, 1)); }

std::optional<std::string> disc_hash(DiscSectors& disc) {
    std::lock_guard lock(hash_mutex);
    rc_hash_cdreader reader{open_track, read_sector, close_track, first_track_sector};
    rc_hash_init_custom_cdreader(&reader);
    hashing = &disc;
    read_failed = false;
    char hash[33] = {};
    const int made = rc_hash_generate_from_file(hash, RC_CONSOLE_PLAYSTATION, "disc");
    hashing = nullptr;
    if (!made || read_failed || std::strlen(hash) != 32) return std::nullopt;
    return std::string(hash);
}

uint32_t read_achievement_memory(uint32_t address, uint8_t* buffer, uint32_t count, MemoryRegion ram,
                                 MemoryRegion scratchpad) {
    const uint32_t ram_end = std::min(ram.size, kRamWindow);
    const uint32_t pad_size = std::min(scratchpad.size, kScratchpadWindow);
    uint32_t copied = 0;
    while (copied < count) {
        const uint32_t at = address + copied;
        if (at < address) break;  // wrapped past the top of the address space
        const uint8_t* from;
        uint32_t left;
        if (at < kScratchpadBase) {
            if (at >= ram_end || !ram.data) break;
            from = ram.data + at;
            left = ram_end - at;
        } else {
            const uint32_t offset = at - kScratchpadBase;
            if (offset >= pad_size || !scratchpad.data) break;
            from = scratchpad.data + offset;
            left = pad_size - offset;
        }
        const uint32_t piece = std::min(left, count - copied);
        std::memcpy(buffer + copied, from, piece);
        copied += piece;
    }
    return copied;
}

}  // namespace vantorque::achievements
