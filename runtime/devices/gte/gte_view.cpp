// The view capture ring: the camera (rotation, translation, offsets, aspect, H and the
// capture callback's bytes) under which the vertices of one world draw were projected,
// so the GPU and probe lighting can look it up by key.
#include <cstring>

#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_internal.h"

namespace {

struct ViewState {
    gte_view ring[GTE_VIEW_RING];
    uint32_t key;
    bool pending;
    gte_view_capture_fn callback;
};
ViewState views;

}  // namespace

extern "C" {

void gte_capture_next_view(void) {
    if (gte_hook_tracking_suspended()) return;
    if (++views.key == 0) views.key = 1;
    views.ring[views.key & (GTE_VIEW_RING - 1)].key = 0;
    views.pending = true;
}

void gte_set_view_capture_callback(gte_view_capture_fn callback) { views.callback = callback; }

uint32_t gte_current_view_key(void) { return views.key; }

void gte_view_ring_reset(uint32_t key) {
    std::memset(views.ring, 0, sizeof views.ring);
    views.key = key;
    views.pending = false;
}

int gte_vertex_result(uint32_t key, gte_view* out) {
    const gte_view& slot = views.ring[key & (GTE_VIEW_RING - 1)];
    if (key == 0 || !out || slot.key != key) return 0;
    *out = slot;
    return 1;
}

void gte_view_capture(const gte_work* w, int aspect_applied, int32_t num, int32_t den) {
    if (!views.pending) return;
    gte_view& v = views.ring[views.key & (GTE_VIEW_RING - 1)];
    for (int k = 0; k < 9; ++k) v.rt[k] = w->mtx[GTE_MTX_RT][k / 3][k % 3];
    for (int i = 0; i < 3; ++i) v.tr[i] = w->tr[i];
    std::memset(v.user, 0, sizeof v.user);
    if (views.callback) views.callback(v.user, aspect_applied);
    v.ofx = w->ofx;
    v.ofy = w->ofy;
    v.aspect_num = aspect_applied ? num : 1;
    v.aspect_den = aspect_applied ? den : 1;
    v.h = w->h;
    v.key = views.key;
    views.pending = false;
}

}  // extern "C"
