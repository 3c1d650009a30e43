// The strip's bookkeeping and the overlay's control: opening with held buttons ignored,
// edges with a 280 ms then 70 ms auto-repeat, the 180 ms fade and the image hand-over.
#include <cstring>
#include <new>

#include "state/menu/savestate_menu.h"
#include "state/rewind/rewind.h"
#include "state/rewind/rewind_ring.h"

namespace rewind_detail {

// Drives the overlay as a small state machine over the shared ring: toggling opens it, input moves
// the selection or files a restore request for rewind_service to carry out, and the fade turns
// time into alpha. Input and fade take the time from the caller. Changes to the strip's content or
// selection set image_dirty, and rewind_overlay_image repaints once the strip is visible. Keys and
// pictures are parallel arrays, oldest first, so an entry's key and picture have to move together.
bool Ring::strip_alloc(uint32_t depth) {
    try {
        keys.assign(depth, 0);
        pictures.assign(size_t(depth) * kPicturePixels, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    strip_count = selected = 0;
    return true;
}

// Returns the picture buffer for key, for the caller to fill. A known key keeps its entry and
// leaves the selection alone; a new one is appended and selected. When full, the oldest is shifted
// out: at depth 3, keys 10, 20, 30 and a new 40 become 20, 30, 40.
uint32_t* Ring::strip_entry_for(uint32_t key) {
    for (int i = 0; i < strip_count; ++i)
        if (keys[i] == key) return &pictures[size_t(i) * kPicturePixels];
    const int depth = int(keys.size());
    if (strip_count == depth) {
        std::memmove(keys.data(), keys.data() + 1, sizeof(uint32_t) * (depth - 1));
        std::memmove(pictures.data(), pictures.data() + kPicturePixels,
                     sizeof(uint32_t) * size_t(depth - 1) * kPicturePixels);
        --strip_count;
    }
    keys[strip_count] = key;
    selected = strip_count;
    return &pictures[size_t(strip_count++) * kPicturePixels];
}

// Forgets what came after key: of 10, 20, 30, 40 with key 20, the first two stay and 20 is
// selected. Setting frame back to key as well makes the next capture due one interval after it.
void Ring::keep_up_to(uint32_t key) {
    rewind_store_drop_after(store, key);
    int kept = 0;
    for (int i = 0; i < strip_count; ++i) {
        if (keys[i] > key) continue;
        if (kept != i) {
            keys[kept] = keys[i];
            std::memcpy(&pictures[size_t(kept) * kPicturePixels], &pictures[size_t(i) * kPicturePixels],
                        sizeof(uint32_t) * kPicturePixels);
        }
        ++kept;
    }
    strip_count = kept;
    selected = kept ? kept - 1 : 0;
    image_dirty = true;
    frame = key;
    last_key = key;
}

void Ring::close() {
    open = false;
    fade_dir = -1;
    // 0 means not started; the next rewind_overlay_fade call sets the start time.
    fade_start = 0;
}

}  // namespace rewind_detail

using rewind_detail::ring;

namespace {

bool live() { return rewind_enabled() && ring.active; }

void step(int dir) {
    const int next = ring.selected + dir;
    if (next >= 0 && next < ring.strip_count) ring.selected = next;
    ring.image_dirty = true;
}

}  // namespace

extern "C" {

int rewind_menu_toggle(void) {
    if (!live()) return 0;
    if (ring.open) {
        ring.close();
        return 1;
    }
    ring.open = true;
    ring.fade_dir = 1;
    ring.fade_start = 0;
    // Counted as already held, so a button still down from opening must be released before it
    // acts.
    ring.prev_left = ring.prev_right = ring.prev_confirm = ring.prev_cancel = true;
    ring.repeat_dir = 0;
    ring.selected = ring.strip_count ? ring.strip_count - 1 : 0;
    ring.image_dirty = true;
    return 1;
}

int rewind_menu_open(void) { return ring.open; }

void rewind_menu_input(int left, int right, int confirm, int cancel, uint64_t now_ms) {
    if (!ring.open) return;
    const bool l = left, r = right, c = confirm, x = cancel;
    const bool l_edge = l && !ring.prev_left, r_edge = r && !ring.prev_right;
    const bool c_edge = c && !ring.prev_confirm, x_edge = x && !ring.prev_cancel;
    ring.prev_left = l;
    ring.prev_right = r;
    ring.prev_confirm = c;
    ring.prev_cancel = x;
    if (x_edge) {
        ring.close();
        return;
    }
    // Cancel is tested first and wins over confirm; on an empty strip confirm requests nothing and
    // the overlay stays open.
    if (c_edge && ring.strip_count > 0) {
        ring.restore_requested = true;
        ring.restore_key = ring.keys[ring.selected];
        ring.close();
        return;
    }
    if (l_edge || r_edge) {
        ring.repeat_dir = l_edge ? -1 : 1;
        step(ring.repeat_dir);
        // A press at 1000 ms steps at once and, while held, again at 1280, 1350 and 1420 if calls
        // fall on those times.
        ring.repeat_deadline = now_ms + 280;
        return;
    }
    const bool held = ring.repeat_dir < 0 ? l : ring.repeat_dir > 0 ? r : false;
    if (!l && !r) ring.repeat_dir = 0;
    if (held && now_ms >= ring.repeat_deadline) {
        step(ring.repeat_dir);
        ring.repeat_deadline = now_ms + 70;
    }
}

void rewind_overlay_fade(uint64_t now_ms) {
    if (!ring.fade_dir) return;
    if (!ring.fade_start) ring.fade_start = now_ms ? now_ms : 1;
    double t = now_ms > ring.fade_start ? double(now_ms - ring.fade_start) / 180.0 : 0.0;
    if (t > 1.0) t = 1.0;
    // Quadratic ease-out: after 90 of the 180 ms u is 0.25, so alpha is 0.75 when opening and 0.25
    // when closing.
    const double u = (1.0 - t) * (1.0 - t);
    ring.alpha = float(ring.fade_dir > 0 ? 1.0 - u : u);
    if (ring.fade_dir > 0 && ring.alpha >= 0.999f) {
        ring.alpha = 1.0f;
        ring.fade_dir = 0;
    } else if (ring.fade_dir < 0 && ring.alpha <= 0.001f) {
        ring.alpha = 0.0f;
        ring.fade_dir = 0;
    }
}

float rewind_overlay_alpha(void) { return ring.alpha; }
int rewind_snapshot_count(void) { return ring.strip_count; }

int rewind_strip_key(int index, uint32_t* key) {
    if (index < 0 || index >= ring.strip_count) return 0;
    if (key) *key = ring.keys[index];
    return 1;
}

const uint32_t* rewind_strip_picture(int index) {
    return index >= 0 && index < ring.strip_count ? &ring.pictures[size_t(index) * rewind_detail::kPicturePixels]
                                                  : nullptr;
}

int rewind_selected(void) { return ring.selected; }

int rewind_restore_requested(uint32_t* key) {
    if (key) *key = ring.restore_key;
    return ring.restore_requested;
}

int rewind_image_dirty(void) { return ring.image_dirty; }

int rewind_overlay_image(const uint32_t** pixels, int* width, int* height) {
    const bool shown = ring.alpha > 0.01f;
    // A hidden strip is not painted: the flag waits until it shows, and the buffer gets its size
    // at the first painting.
    if (shown && ring.image_dirty) {
        ring.image.resize(size_t(REWIND_STRIP_WIDTH) * REWIND_STRIP_HEIGHT);
        rewind_strip_draw(ring.image.data());
        ring.image_dirty = false;
    }
    if (pixels) *pixels = shown ? ring.image.data() : nullptr;
    if (width) *width = shown ? REWIND_STRIP_WIDTH : 0;
    if (height) *height = shown ? REWIND_STRIP_HEIGHT : 0;
    return shown;
}

}  // extern "C"
