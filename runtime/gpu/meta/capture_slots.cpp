// The two frame-capture slots: which one a draw-area start picks, whether its frame is
// still waiting for its first real draw, and how VRAM copies carry or mark them.
#include "gpu/display/gpu_display.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/meta_internal.h"

namespace {

// Keeps two VRAM positions in gpu_state.capture and a state for the frame held at each.
// gpu_capture_note_draw_area picks a slot, makes it current and sets its state from the forced
// flag, the hint or the site changes counted since the last draw area. gpu_track_vram_copy then
// carries that state between slots or marks a slot that is copied over, and the frame queries read
// the slot at the display start. The inputs to these choices live in control, outside GpuState,
// and gpu_meta_capture_reset clears them without touching the slots.
struct CaptureControl {
    int forced = 0, forced_value = 0;
    int site_changes = 0;
    uint64_t site_total = 0;
    int hinted = 0, hint = 0;  // the game layer's word once it has spoken
};
CaptureControl control;

bool at(const CaptureSlot& s, int x, int y) { return s.valid && s.x == x && s.y == y; }

// The valid slot at the display start (slot 0 first), or -1.
int shown_slot() {
    const GpuState& g = gpu_state;
    for (int i = 0; i < 2; ++i)
        if (at(g.capture[i], g.display_x, g.display_y)) return i;
    return -1;
}

// Edges that only touch do not overlap: with a slot at x 0 and tw 320, a rectangle at x 320 fails
// 320 < 320.
bool overlaps(const CaptureSlot& s, int x, int y, int w, int h, int tw, int th) {
    return s.valid && x < s.x + tw && s.x < x + w && y < s.y + th && s.y < y + h;
}

bool inside(const CaptureSlot& s, int x, int y, int w, int h, int tw, int th) {
    return s.valid && x >= s.x && y >= s.y && x + w <= s.x + tw && y + h <= s.y + th;
}

}  // namespace

extern "C" {

void gpu_capture_note_draw_area(int x, int y) {
    GpuState& g = gpu_state;
    // An unknown position takes the slot that is not current. A slot already at this position is
    // reused instead, and slot 1 wins if both match.
    int c = (g.capture_current & 1) ^ 1;
    if (g.capture[0].valid && g.capture[0].x == x && g.capture[0].y == y) c = 0;
    if (g.capture[1].valid && g.capture[1].x == x && g.capture[1].y == y) c = 1;
    CaptureSlot& s = g.capture[c];
    // Must be read before x, y and valid are overwritten below, or the position would match every
    // time.
    const bool clean = at(s, x, y) && s.state == 0;
    // Without a hint, 2 site changes since the last draw area give 1 and 3 give 0.
    const int own = control.hinted ? control.hint : (control.site_changes < 3 ? 1 : 0);
    const int flag = control.forced ? control.forced_value : own;
    s.x = x;
    s.y = y;
    s.valid = 1;
    // A slot restarted at the same place with state 0 stays at 0 and is only marked pending. A
    // forced flag, or a slot that is new to this position, takes the flag at once.
    if (flag && !control.forced && clean) {
        s.pending = 1;
        s.state = 0;
    } else {
        s.pending = 0;
        s.state = flag;
    }
    s.kind = 0;
    g.capture_current = c;
    control.site_changes = 0;
}

void gpu_capture_note_site_change(void) {
    ++control.site_changes;
    ++control.site_total;
}

uint64_t gpu_site_change_count(void) { return control.site_total; }

void gpu_set_draw_buffer_hint(int flag) {
    control.hinted = 1;
    control.hint = flag ? 1 : 0;
}

void gpu_capture_force_frame_flag(int forced, int value) {
    control.forced = forced ? 1 : 0;
    control.forced_value = value ? 1 : 0;
}

void gpu_set_frame_capture(int on) { gpu_state.capture_enabled = on ? 1 : 0; }

int gpu_frame_capture_slot_kind(void) {
    const int i = shown_slot();
    return i < 0 ? 0 : gpu_state.capture[i].kind;
}

int gpu_capture_squeezed(void) {
    const CaptureSlot& s = gpu_state.capture[gpu_state.capture_current & 1];
    return s.valid && s.kind == 1;
}

void gpu_capture_mark_squeezed(void) {
    CaptureSlot& s = gpu_state.capture[gpu_state.capture_current & 1];
    if (s.valid) s.kind = 1;
}

int gpu_frame_capture_slot_state(void) {
    const GpuState& g = gpu_state;
    if (!g.capture_enabled) return 0;
    const int i = shown_slot();
    if (i < 0 || g.capture[i].kind != 0) return 0;
    return g.capture[i].state == 1 ? 1 : 0;
}

int gpu_track_vram_copy(int sx, int sy, int dx, int dy, int w, int h, int tw, int th) {
    CaptureSlot* s = gpu_state.capture;
    // A full-size copy from one slot's origin to the other's hands over the whole status, and the
    // source keeps its own.
    if (w == tw && h == th) {
        for (int i = 0; i < 2; ++i) {
            CaptureSlot &from = s[i], &to = s[i ^ 1];
            if (at(from, sx, sy) && at(to, dx, dy)) {
                to.state = from.state;
                to.kind = from.kind;
                to.pending = from.pending;
                return 1;
            }
        }
    }
    // A copy that stays inside one slot with state 0 and kind 0 returns here, before the loop
    // below could mark that slot as changed.
    for (int i = 0; i < 2; ++i)
        if (s[i].state == 0 && s[i].kind == 0 && inside(s[i], sx, sy, w, h, tw, th) &&
            inside(s[i], dx, dy, w, h, tw, th))
            return 2;
    // Any other copy sets state 1 on each slot its destination touches, even partly; pending is
    // left as it was.
    for (int i = 0; i < 2; ++i)
        if (overlaps(s[i], dx, dy, w, h, tw, th)) {
            s[i].state = 1;
            s[i].kind = 0;
        }
    return 0;
}

int gpu_tracked_rect_containing(int x, int y, int w, int h, int tw, int th) {
    for (int i = 0; i < 2; ++i)
        if (inside(gpu_state.capture[i], x, y, w, h, tw, th)) return i;
    return -1;
}

void gpu_meta_capture_reset(void) { control = CaptureControl{}; }

}  // extern "C"
