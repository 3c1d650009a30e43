/*
 * Serves sectors and track geometry for an opened image, letting read hooks and the mod plan
 * override what the image holds. Raw reads go through raw_chain and user reads through user_chain;
 * the served bytes are then patched, and each pass through a chain is timed as a host span.
 * disc_read_user_run tries a multi-sector batch first and drops to single sectors where the batch
 * yields nothing. All state sits in g_disc, including two scratch buffers, so reads have to run
 * one at a time. The disc_track and disc_leadout queries answer from an active mod layout first;
 * the disc_image ones leave it out.
 */
#include "devices/disc/disc_api.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "devices/disc/disc_services.h"

namespace {

struct disc_api_state {
    cd_image* current = nullptr;
    std::vector<cd_image*> secondary;
    const cd_image_hooks* hooks = nullptr;
    uint8_t sector[CD_RAW_SECTOR_BYTES];                     // one chain sector
    uint8_t batch[DISC_BATCH_MAX * CD_RAW_SECTOR_BYTES];     // one batch of raw sectors
    // A secondary image its opener keeps for the whole run (the language disc) is let go
    // here, at exit, after everything that reads it.
    ~disc_api_state() {
        // disc_close takes an image off this list before freeing it, so an image closed earlier is
        // not freed again here.
        for (cd_image* image : secondary) {
            cd_image_destroy(image);
            delete image;
        }
    }
};
disc_api_state g_disc;

enum class Source { none, hook_failed, hook, mod, image };

bool served(Source s) { return s == Source::hook || s == Source::mod || s == Source::image; }

void record_span(uint64_t start, uint32_t lba) { host_span_record(HOST_SPAN_DISC_READ, start, lba); }

/* Hook, then the mod plan's own sector, then the image: one raw sector. */
Source raw_chain(cd_image* image, uint32_t lba, uint8_t* buffer, size_t length) {
    if (disc_hooks_apply(image) && g_disc.hooks->read_raw) {
        const int r = g_disc.hooks->read_raw(image, lba, buffer);
        if (r > 0) return Source::hook;
        // A negative result ends the chain, so neither the mod plan nor the image stands in for a
        // sector the hook claims.
        if (r < 0) return Source::hook_failed;
    }
    if (mod_disc_read_sector(lba, 1, buffer, length)) return Source::mod;
    if (cd_image_read_raw(image, lba, buffer)) return Source::image;
    return Source::none;
}

/* The same chain for 2048 user bytes into slot; hook sectors are Mode 2 Form 1. */
bool user_chain(cd_image* image, uint32_t lba, uint8_t* slot, size_t length) {
    if (disc_hooks_apply(image) && g_disc.hooks->read_raw) {
        // The hook fills a whole 2352-byte sector, which would overrun a 2048-byte slot, so it
        // writes to g_disc.sector and only the user part is copied on.
        const int r = g_disc.hooks->read_raw(image, lba, g_disc.sector);
        if (r > 0) {
            std::memcpy(slot, g_disc.sector + CD_MODE2_USER_OFFSET, CD_USER_SECTOR_BYTES);
            return true;
        }
        if (r < 0) return false;
    }
    if (mod_disc_read_sector(lba, 0, slot, length)) return true;
    return cd_image_read_user(image, lba, slot);
}

/* The user route with its span and patches. */
bool user_read(cd_image* image, uint32_t lba, uint8_t* slot, size_t length) {
    const uint64_t start = host_span_now();
    const bool ok = user_chain(image, lba, slot, length);
    // The span ends before patching, and failed reads are recorded too.
    record_span(start, lba);
    if (ok) mod_disc_patch_sector(lba, 0, slot, CD_USER_SECTOR_BYTES);
    return ok;
}

cd_image* open_image(const char* path) {
    cd_image* image = new (std::nothrow) cd_image;
    if (!image) return nullptr;
    if (!cd_image_open(image, path)) {
        cd_image_destroy(image);
        delete image;
        return nullptr;
    }
    return image;
}

bool has_layout() { return mod_disc_track_count() != 0; }

/* The track that the mod plan appends after the image's own. */
bool appended_track(const cd_image* image, int n) {
    // With one track in the image and appended sectors in the plan, n = 2 is the appended track.
    return image && mod_disc_extra_start() != 0 && n == cd_image_track_count(image) + 1;
}

}  // namespace

extern "C" {

cd_image* disc_open(const char* path) {
    cd_image* image = open_image(path);
    // Only a successful open replaces the current disc. The former one is not closed here; its
    // holder still has to call disc_close.
    if (image) g_disc.current = image;
    return image;
}

cd_image* disc_open_secondary(const char* path) {
    cd_image* image = open_image(path);
    if (!image) return nullptr;
    try {
        g_disc.secondary.push_back(image);
    } catch (const std::bad_alloc&) {
        // An image missing from the list would count as a primary one and reach the hooks, so
        // failing to list it fails the open.
        cd_image_destroy(image);
        delete image;
        return nullptr;
    }
    return image;
}

void disc_close(cd_image* image) {
    if (!image) return;
    // This test must come before the erase below: once off the list, a secondary image would pass
    // disc_hooks_apply and trigger on_close.
    if (disc_hooks_apply(image) && g_disc.hooks->on_close) g_disc.hooks->on_close(image);
    if (g_disc.current == image) g_disc.current = nullptr;
    auto& sec = g_disc.secondary;
    sec.erase(std::remove(sec.begin(), sec.end(), image), sec.end());
    cd_image_destroy(image);
    delete image;
}

cd_image* disc_current(void) { return g_disc.current; }

void disc_set_hooks(const cd_image_hooks* hooks) { g_disc.hooks = hooks; }

bool disc_hooks_apply(const cd_image* image) {
    if (!g_disc.hooks || !image) return false;
    const auto& sec = g_disc.secondary;
    // Hooks apply to each image not opened as secondary, whether or not it is the current one.
    return std::find(sec.begin(), sec.end(), image) == sec.end();
}

int disc_read_raw(cd_image* image, uint32_t lba, uint8_t* buffer, size_t length) {
    if (!image || !buffer || length < CD_RAW_SECTOR_BYTES) return 0;
    const uint64_t start = host_span_now();
    const Source src = raw_chain(image, lba, buffer, length);
    record_span(start, lba);
    if (!served(src)) return 0;
    mod_disc_patch_sector(lba, 1, buffer, CD_RAW_SECTOR_BYTES);
    return 1;
}

int disc_read_user(cd_image* image, uint32_t lba, uint8_t* buffer, size_t length) {
    if (!image || !buffer || length < CD_USER_SECTOR_BYTES) return 0;
    return user_read(image, lba, buffer, length) ? 1 : 0;
}

uint32_t disc_read_user_batch(cd_image* image, uint32_t lba, uint32_t count, uint8_t* buffer) {
    // Returning 0 sends disc_read_user_run to its single-sector path. Hooked images go there
    // throughout, since a hook may own any sector of the run.
    if (!image || !buffer || count < 2 || disc_hooks_apply(image)) return 0;
    // Appended mod sectors are always read one by one through the chain.
    const uint32_t extra = mod_disc_extra_start();
    if (extra != 0) {
        if (lba >= extra) return 0;
        // With extra = 1000, lba = 990 and count = 40, the run is cut to 10 sectors and ends at
        // LBA 999.
        count = std::min(count, extra - lba);
    }
    // Keeps the run inside g_disc.batch, which has room for 16 raw sectors.
    count = std::min<uint32_t>(count, DISC_BATCH_MAX);
    const uint64_t start = host_span_now();
    const uint32_t n = cd_image_read_raw_run(image, lba, count, g_disc.batch);
    record_span(start, lba);
    const uint32_t offset = cd_image_user_offset(image, lba);  // a run stays in one extent
    for (uint32_t k = 0; k < n; ++k) {
        uint8_t* sector = g_disc.batch + static_cast<size_t>(k) * CD_RAW_SECTOR_BYTES;
        // Patches apply to the raw sector, so they must come before the user bytes are copied out
        // or the caller would not see them.
        mod_disc_patch_sector(lba + k, 1, sector, CD_RAW_SECTOR_BYTES);
        std::memcpy(buffer + static_cast<size_t>(k) * CD_USER_SECTOR_BYTES, sector + offset, CD_USER_SECTOR_BYTES);
    }
    return n;
}

int disc_read_user_run(cd_image* image, uint32_t first, uint32_t count, uint8_t* buffer) {
    if (!image || !buffer) return 0;
    uint32_t i = 0;
    while (i < count) {
        uint8_t* slot = buffer + static_cast<size_t>(i) * CD_USER_SECTOR_BYTES;
        // A run of 40 sectors takes batches of 16, 16 and 8 when each is read in full. After a
        // shorter batch, the next pass resumes behind the sectors it delivered.
        const uint32_t n = disc_read_user_batch(image, first + i, count - i, slot);
        if (n > 0) {
            i += n;
            continue;
        }
        const uint32_t lba = first + i;
        const uint64_t start = host_span_now();
        const Source src = raw_chain(image, lba, g_disc.sector, CD_RAW_SECTOR_BYTES);
        record_span(start, lba);
        if (served(src)) {
            mod_disc_patch_sector(lba, 1, g_disc.sector, CD_RAW_SECTOR_BYTES);
            // Hook and mod sectors are taken as Mode 2 whatever the image's own format; only image
            // sectors use the image's offset for this LBA.
            const uint32_t offset = src == Source::image ? cd_image_user_offset(image, lba) : CD_MODE2_USER_OFFSET;
            std::memcpy(slot, g_disc.sector + offset, CD_USER_SECTOR_BYTES);
        } else if (!user_read(image, lba, slot, CD_USER_SECTOR_BYTES)) {
            // Cooked images arrive here: their raw reads always fail.
            return 0;
        }
        ++i;
    }
    // Reached at once when count is 0. A failure above returns 0 with the earlier slots already
    // filled.
    return 1;
}

int disc_read_audio(cd_image* image, uint32_t lba, uint8_t* buffer, size_t length) {
    if (!image || !buffer || length < CD_RAW_SECTOR_BYTES) return 0;
    if (!has_layout()) return disc_read_raw(image, lba, buffer, length);
    // Layout sectors pass through neither hooks nor patches.
    uint32_t source = 0;
    switch (mod_disc_layout_read(lba, buffer, length, &source)) {
    case 1: return 1;
    // Here the layout only remaps the address: the bytes come from LBA source of the base image.
    case 2: return cd_image_read_raw(image, source, buffer) ? 1 : 0;
    default: return 0;
    }
}

int disc_read_raw_direct(cd_image* image, uint32_t lba, uint8_t* buffer) {
    // Bypasses hooks, mod sectors, patches and the span record. No length is passed, so the caller
    // must provide room for 2352 bytes.
    return image && cd_image_read_raw(image, lba, buffer) ? 1 : 0;
}

uint32_t disc_image_sector_count(const cd_image* image) { return cd_image_sector_count(image); }

uint32_t disc_image_leadout(cd_image* image) {
    if (!image) return 0;
    if (disc_hooks_apply(image) && g_disc.hooks->leadout) {
        const uint32_t v = g_disc.hooks->leadout(image);
        // A hook's lead-out is final; only the image's own end is stretched over the appended
        // sectors.
        if (v != 0) return v;
    }
    return mod_disc_clamp_end(cd_image_sector_count(image));
}

uint32_t disc_leadout(cd_image* image) {
    // Index 0 is the layout's lead-out. The image is not consulted in this case, so it may be
    // null.
    if (has_layout()) return mod_disc_track_start(0);
    return disc_image_leadout(image);
}

int disc_image_track_count(const cd_image* image) {
    if (!image) return 1;
    return cd_image_track_count(image) + (mod_disc_extra_start() != 0 ? 1 : 0);
}

int disc_track_count(const cd_image* image) {
    if (has_layout()) return mod_disc_track_count();
    return disc_image_track_count(image);
}

int disc_track_is_audio(const cd_image* image, int n) {
    // Three layout entries give a track count of 4: tracks 2 to 4 are audio, while track 1 and
    // numbers out of range give 0.
    if (has_layout()) return n >= 2 && n <= mod_disc_track_count() ? 1 : 0;
    return cd_image_track_is_audio(image, n);
}

int32_t disc_track_first_lba(const cd_image* image, int n) {
    // For layout and appended tracks the result equals that of disc_track_start; the two differ
    // only in what they ask the image about its own tracks.
    if (has_layout()) return static_cast<int32_t>(mod_disc_track_start(n));
    if (appended_track(image, n)) return static_cast<int32_t>(mod_disc_extra_start());
    return cd_image_track_first_lba(image, n);
}

int32_t disc_track_start(const cd_image* image, int n) {
    if (has_layout()) return static_cast<int32_t>(mod_disc_track_start(n));
    if (appended_track(image, n)) return static_cast<int32_t>(mod_disc_extra_start());
    return cd_image_track_start(image, n);
}

}  // extern "C"
