// The screen FIFO shadow: a precise record made at every RTPS/RTPT vertex beside the
// integer SXY push, with the extended position that keeps a vertex the integer screen
// range clamped (or one too near to divide) where its projection really falls.
#include <algorithm>

#include "devices/gte/gte_project_internal.h"
#include "devices/gte/pgxp/pgxp_vertex.h"

namespace {

// SXY0, SXY1, SXY2 as a ring from SXY0's slot; SXYP is always SXY2's record. A push
// takes the oldest slot, so no record is copied along the FIFO.
precise_vertex screen[3];
uint32_t head;

constexpr int64_t kRoom = 0x3FFFFFFF;

template <typename T>
T magnitude(T v) {
    return v < 0 ? -v : v;
}

bool mac3_in_range(int32_t mac3) { return mac3 >= 1 && mac3 <= 0xFFFF; }

// The position a vertex would have without the screen's clamp, kept within +-0x3FFFFFFF
// of the origin by scaling it towards the screen centre when it does not fit.
void extend(precise_vertex& r) {
    r.ext_state = PGXP_EXT_NONE;
    r.ext_x = r.ext_y = 0;
    if (r.depth == 0 || !r.unscaled) return;
    if (!r.saturated && uint32_t(r.h) < 2u * r.depth) return;
    const int64_t q = int64_t(r.h) * 0x10000 / r.depth;
    const __int128 xe = __int128(q) * r.ir1 * r.aspect_num / r.aspect_den;
    const __int128 ye = __int128(q) * r.ir2;
    const int64_t room_x = kRoom - magnitude(int64_t(r.ofx)), room_y = kRoom - magnitude(int64_t(r.ofy));
    if (room_x <= 0 || room_y <= 0) return;
    double s = 1.0;
    if (magnitude(xe) > room_x) s = std::min(s, double(room_x) / double(magnitude(xe)));
    if (magnitude(ye) > room_y) s = std::min(s, double(room_y) / double(magnitude(ye)));
    if (s < 1.0) {
        r.ext_x = int32_t(r.ofx + int64_t(double(xe) * s));
        r.ext_y = int32_t(r.ofy + int64_t(double(ye) * s));
    } else {
        r.ext_x = int32_t(r.ofx + int64_t(xe));
        r.ext_y = int32_t(r.ofy + int64_t(ye));
    }
    r.ext_state = s == 1.0 && r.h != 0 && mac3_in_range(r.mac3) ? PGXP_EXT_EXACT : PGXP_EXT_SCALED;
}

}  // namespace

extern "C" {

void pgxp_record_vertex(const gte_work* w, int vertex, const gte_projection* p) {
    precise_vertex& r = screen[head];
    head = head == 2 ? 0 : head + 1;
    r = precise_vertex{};
    const int16_t sx = w->sxy[2][0], sy = w->sxy[2][1];
    r.screen_word = (uint32_t(uint16_t(sy)) << 16) | uint16_t(sx);
    r.x = int32_t(p->x);
    r.y = int32_t(p->y);
    r.depth = w->sz[3];
    r.valid = 1;
    r.saturated = sx != (p->x >> 16) || sy != (p->y >> 16);
    r.h = p->h;
    r.ir1 = w->ir[1];
    r.ir2 = w->ir[2];
    r.mac3 = w->mac[3];
    r.ofx = w->ofx;
    r.ofy = w->ofy;
    r.in_range = r.h != 0 && mac3_in_range(r.mac3) && uint32_t(r.h) < 2u * r.depth;
    r.aspect_num = p->factor.aspect ? p->factor.num : 1;
    r.aspect_den = p->factor.aspect ? p->factor.den : 1;
    r.unscaled = !p->factor.far;
    const int16_t* v = w->v[vertex];
    r.source = uint64_t(uint16_t(v[0])) | (uint64_t(uint16_t(v[1])) << 16) | (uint64_t(uint16_t(v[2])) << 32) |
               (uint64_t(1) << 63);
    r.view_key = gte_current_view_key();
    extend(r);
}

const precise_vertex* pgxp_screen_record(uint32_t index) {
    return index < 4 ? &screen[(head + std::min(index, 2u)) % 3] : nullptr;
}

void pgxp_screen_shadow_reset(void) {
    for (precise_vertex& r : screen) r.valid = 0;
}

gte_view_desc gte_view_from_precise(const precise_vertex* v) {
    gte_view_desc d{};
    d.x_num = double(v->ir1) * v->h * v->aspect_num / v->aspect_den;
    d.y_num = double(v->ir2) * v->h;
    d.ofx = v->ofx / 65536.0;
    d.ofy = v->ofy / 65536.0;
    d.depth = v->mac3;
    d.h = v->h;
    d.view_key = v->view_key;
    return d;
}

}  // extern "C"
