// The disc roster and its changes. A change opens the new image first and only then opens
// the lid and closes the disc in the drive, so an image that does not open leaves the
// guest its disc and the game in progress.
#include "devices/cdrom/cdrom_roster.h"

#include <cstring>

#include "devices/cdrom/cdrom_internal.h"

namespace {

struct Roster {
    char paths[DISC_ROSTER_MAX][DISC_ROSTER_PATH_MAX] = {};
    int count = 0, index = 0;
    disc_change_fn callback = nullptr;
    void* user = nullptr;
    int auto_last = 0, auto_latch = 0;
    disc_change_record history[DISC_CHANGE_HISTORY] = {};
    uint64_t written = 0;
    disc_roster_links links{};
} R;

// A roster of one disc counts as none here, so selections and records use 0 for it. With three
// paths this gives 3, with one path 0.
int multi() { return R.count >= 2 ? R.count : 0; }

// A refused or failed change records to = from: the drive kept its disc.
void record(int reason, int requested, int from, int status, int dropped) {
    const int to = status == DISC_CHANGE_OK ? (R.count >= 2 ? R.index : 0) : from;
    // The slot is the record number modulo the history size: record 33 lands in slot 1 and
    // overwrites record 1. The full number stays in the record itself, which is how a reader tells
    // the two apart.
    disc_change_record& r = R.history[R.written % DISC_CHANGE_HISTORY];
    r = disc_change_record{R.written, cdrom_now(), reason, requested, from, to, status, dropped};
    ++R.written;
}

// The drive forgets what it read from the disc it had.
void forget_reads() {
    // A sector left in the FIFO or the ring would otherwise reach the guest as data of the new
    // disc, and a route in progress would go on matching against it.
    cdrom_fifo_clear();
    cdrom.request &= 0x7F;
    std::memset(cdrom.ring, 0, sizeof cdrom.ring);
    cdrom.ring_read = cdrom.ring_write = 0;
    cdrom.last_sector.lba = -1;
    cdrom.last_sector.size = 0;
    cdrom.setloc_lba = -1;
    cdrom_route_matcher_reset();
}

// Steps 2 to 4 of a selection once the request is known to be in range.
int change(int n, int from, int* dropped) {
    // Netplay is asked before anything is touched, so a refusal leaves the lid shut.
    if (R.links.netplay_active && R.links.netplay_active()) return DISC_CHANGE_NETPLAY;
    // Disc 0 only opens the lid: the image in the drive and the roster index stay as they are, and
    // the record shows to equal to from.
    if (n == 0) {
        cdrom_open_lid();
        return DISC_CHANGE_OK;
    }
    if (!disc_roster_insert(n)) return DISC_CHANGE_OPEN_FAILED;
    // The snapshots go only after the insert has succeeded, and only for a different disc.
    // Reinserting disc 2 over disc 2 keeps them and does not run the callback, but still
    // invalidates the menu picture.
    if (n != from && R.links.rewind_clear) *dropped = R.links.rewind_clear();
    if (R.links.menu_invalidate) R.links.menu_invalidate();
    if (n != from && R.callback) R.callback(R.user, n, R.paths[n - 1]);
    return DISC_CHANGE_OK;
}

// Returns -1 when the request may go ahead, since the status codes start at 0. With two discs, 0
// to 2 pass and 3 is out of range; with no roster only 0 passes.
int refusal(int n, int c) {
    if (n != 0 && c == 0) return DISC_CHANGE_NO_ROSTER;
    if (n < 0 || n > c) return DISC_CHANGE_OUT_OF_RANGE;
    return -1;
}

}  // namespace

extern "C" {

void disc_roster_set_links(const disc_roster_links* links) { R.links = links ? *links : disc_roster_links{}; }

void disc_roster_set(const char* const* paths, int count, int current) {
    R.count = R.index = 0;
    if (!paths || count <= 0) return;
    for (int i = 0; i < count && i < DISC_ROSTER_MAX; ++i) {
        const char* p = paths[i];
        // A null or over-long path is skipped without leaving a gap, so {a, null, b} makes b disc
        // 2. The length test leaves room for the terminator that strcpy writes.
        if (!p || std::strlen(p) >= DISC_ROSTER_PATH_MAX) continue;
        std::strcpy(R.paths[R.count++], p);
    }
    if (current > 0 && current <= R.count) R.index = current;
}

int disc_roster_raw_count(void) { return R.count; }
int disc_roster_count(void) { return multi(); }

const char* disc_roster_path(int n) { return n >= 1 && n <= R.count ? R.paths[n - 1] : nullptr; }
const char* disc_roster_entry(int n) { return R.count >= 2 ? disc_roster_path(n) : nullptr; }

int disc_roster_index(void) { return R.index; }
int disc_roster_current(void) { return R.count >= 2 ? R.index : 0; }

int disc_roster_insert(int n) {
    const char* path = disc_roster_path(n);
    if (!path || !path[0]) return 0;
    cd_image* old = cdrom.disc;
    cd_image* image = disc_open(path);
    if (!image) return 0;
    cdrom_open_lid();
    // The old image is closed only if the open gave a different one; otherwise the drive would be
    // left holding a closed image.
    if (old && old != image) disc_close(old);
    cdrom.disc = image;
    forget_reads();
    R.index = n;
    if (R.links.set_disc_token) R.links.set_disc_token(R.count >= 2 ? n : 0);
    cdrom_event_record('M', uint32_t(n), 0, 0);
    return 1;
}

int disc_roster_select(int n, int reason) {
    const int c = multi();
    const int from = c > 0 ? R.index : 0;
    int dropped = 0;
    int status = refusal(n, c);
    if (status < 0) status = change(n, from, &dropped);
    record(reason, n, from, status, dropped);
    return status;
}

int disc_roster_auto_select(int n, int requested) {
    // A new n releases the latch even when nothing is requested, so each run of equal values gets
    // one attempt.
    if (n != R.auto_last) {
        R.auto_last = n;
        R.auto_latch = 0;
    }
    if (n <= 0 || !requested || R.auto_latch || (R.count >= 2 && n == R.index)) return -1;
    // Set before the attempt, so a disc that fails to open is not tried again on the next call
    // with the same n.
    R.auto_latch = 1;
    const int c = multi();
    const int from = c > 0 ? R.index : 0;
    int dropped = 0;
    int status = c == 0 ? DISC_CHANGE_NO_ROSTER : refusal(n, c);
    if (status < 0) status = change(n, from, &dropped);
    record(DISC_CHANGE_AUTO, n, from, status, dropped);
    return status;
}

void disc_roster_auto_reset(void) { R.auto_last = R.auto_latch = 0; }

void disc_roster_set_callback(disc_change_fn fn, void* user) {
    R.callback = fn;
    R.user = fn ? user : nullptr;
}

uint64_t disc_roster_history(disc_change_record* out) {
    // The copy is in slot order, not in age order. After 40 records, slots 0 to 7 hold records 32
    // to 39 and slots 8 to 31 hold 8 to 31.
    if (out) std::memcpy(out, R.history, sizeof R.history);
    return R.written;
}

const char* disc_change_reason_name(int reason) {
    switch (reason) {
    case DISC_CHANGE_MENU: return "menu";
    case DISC_CHANGE_HOTKEY_REINSERT: return "hotkey_reinsert";
    case DISC_CHANGE_DEBUG_SELECT: return "debug_select";
    case DISC_CHANGE_DEBUG_REINSERT: return "debug_reinsert";
    case DISC_CHANGE_DEBUG_MENU: return "debug_menu";
    case DISC_CHANGE_AUTO: return "auto";
    default: return "unknown";
    }
}

const char* disc_change_status_name(int status) {
    switch (status) {
    case DISC_CHANGE_OK: return "ok";
    case DISC_CHANGE_NO_ROSTER: return "no_roster";
    case DISC_CHANGE_OUT_OF_RANGE: return "out_of_range";
    case DISC_CHANGE_NETPLAY: return "netplay";
    case DISC_CHANGE_OPEN_FAILED: return "open_failed";
    default: return "unknown";
    }
}

int overlay_menu_image(const uint32_t** pixels, int* width, int* height) {
    if (R.links.menu_image) return R.links.menu_image(pixels, width, height);
    if (pixels) *pixels = nullptr;
    if (width) *width = 0;
    if (height) *height = 0;
    return 0;
}

void disc_roster_reset(void) { R = Roster{}; }

}  // extern "C"
