// A facing sprite's projection from its object record: the record's box (x centre, width
// and height, 16.16) and lean offset (fixed_a, 16.16) turn a textured quad toward the
// view about the horizon line; the renderer gets the corners through its transform slot.
#include <math.h>

#include "gpu/meta/gpu_meta.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"

namespace {

double fixed(int32_t v) { return v / 65536.0; }

}  // namespace

extern "C" {

int gpu_object_project(const GpuObjectRecord* r, double x, double y, double qw, double qh, double squash,
                       double horizon, float out[8]) {
    if (!r || !r->first_flag || qw <= 0 || qh <= 0 || squash <= 0) return 0;
    const double h = r->second_flag ? 0.5 : 1.5;  // a mirrored record leans less
    if (fabs(fixed(r->box_h) - qh) > 1.0 || fabs(fixed(r->box_x) - (x + qw / 2)) > 3.0) return 0;
    double lean = (0.35 - fixed(r->fixed_a)) / 0.19999999;
    lean = lean < 0 ? 0 : (lean > 1 ? 1 : lean);
    const double angle = atan((x - 160.0) / (160.0 * squash)) * lean;
    if (angle == 0.0) return 0;
    // The near side grows and the far side shrinks about the horizon.
    const double k = h * sin(angle) * qw / 320.0, c = x + qw / 2, half = qw / 2 * cos(angle);
    const double top = y - horizon, bottom = y + qh - horizon;
    out[0] = float(horizon + top * (1 - k));
    out[1] = float(horizon + top * (1 + k));
    out[2] = float(horizon + bottom * (1 - k));
    out[3] = float(horizon + bottom * (1 + k));
    out[4] = float(c - half);
    out[5] = float(c + half);
    out[6] = float(angle);
    out[7] = float(h);
    return 1;
}

int gpu_object_transform(const GpuObjectRecord* r, int x, int y, int w, int h, int u, int v, double squash,
                         float out[10]) {
    const double horizon = gpu_horizon_y();
    if (!gpu_object_project(r, x, y, w, h, squash, horizon, out)) return 0;
    const double s = gpu_view_scale(), half_w = ws_display_width() / 2.0;
    if (s != 1.0) {
        for (int i = 0; i < 4; ++i) out[i] = float(s * out[i] + (s - 1) * ((i < 2 ? y : y + h) - horizon));
        out[4] = float(s * out[4] + (s - 1) * (x - half_w));
        out[5] = float(s * out[5] + (s - 1) * (x + w - half_w));
    }
    out[8] = float(u);
    out[9] = float(v);
    return 1;
}

int gpu_object_sprite_plane(const GpuObjectRecord* r, int x, int y, int w, int h, float out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = 0.0f;
    if (!r || !r->first_flag || r->box_w <= 0 || w <= 0 || h <= 0) return 0;
    const double left = fixed(r->box_x) - fixed(r->box_w) / 2 - x, right = fixed(r->box_x) + fixed(r->box_w) / 2 - (x + w);
    const double top = fixed(r->fixed_b) - y, bottom = fixed(r->fixed_b) + fixed(r->box_h) - (y + h);
    const double v_limit = h / 4.0;
    if (fabs(left) > 3 || fabs(right) > 3 || fabs(top) > v_limit || fabs(bottom) > v_limit) return 0;
    out[0] = float(left);
    out[1] = float(right);
    out[2] = float(top);
    out[3] = float(bottom);
    return 1;
}

}  // extern "C"
