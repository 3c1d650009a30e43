// Forwarders of the slots that not every renderer fills: each tests its slot and
// does nothing when it is empty.
#include "gpu/renderer/renderer.h"
#include "gpu/renderer/renderer_internal.h"

extern "C" {

// Passes calls for optional renderer features to the current table and turns an empty slot into no
// effect or a result of 0. The table is fetched on every call instead of being kept here, so a
// call goes to whatever renderer_ops() returns at that moment. Two functions do more than forward:
// renderer_set_perspective_w also records a flag in the shared renderer_notice, and
// renderer_set_object_transform_8 widens its input and goes through the ten-value forwarder. The
// two renderer_has_ queries let a caller find out beforehand whether a slot is filled.
void renderer_set_geometry_correction(int on) {
    // The slot is read once into fn, so the pointer tested is the pointer called. The forwarders
    // below follow the same form.
    if (const auto fn = renderer_ops()->set_geometry_correction) fn(on);
}

void renderer_set_prim_class(int prim_class) {
    if (const auto fn = renderer_ops()->set_prim_class) fn(prim_class);
}

// The call gives no sign of whether it had an effect; a caller that depends on the band asks
// renderer_has_draw_band() first.
void renderer_set_draw_band(int lo, int hi, int flag) {
    if (const auto fn = renderer_ops()->set_draw_band) fn(lo, hi, flag);
}

void renderer_set_sky_map(int rows, int columns, uint32_t steps, int angle, int height,
                          const void* cells, int flag) {
    if (const auto fn = renderer_ops()->set_sky_map)
        fn(rows, columns, steps, angle, height, cells, flag);
}

void renderer_set_sky_texture(int width, int height, int horizon_row, const void* pixels) {
    if (const auto fn = renderer_ops()->set_sky_texture) fn(width, height, horizon_row, pixels);
}

void renderer_set_sprite_depth(float tag) {
    if (const auto fn = renderer_ops()->set_sprite_depth) fn(tag);
}

void renderer_set_sky_period(int ms, int mode) {
    if (const auto fn = renderer_ops()->set_sky_period) fn(ms, mode);
}

void renderer_set_vertex_depths(int kind, float d0, float d1, float d2) {
    if (const auto fn = renderer_ops()->set_vertex_depths) fn(kind, d0, d1, d2);
}

void renderer_set_vertex_aux(float a0, float a1, float a2) {
    if (const auto fn = renderer_ops()->set_vertex_aux) fn(a0, a1, a2);
}

void renderer_set_vertex_tags(uint64_t t0, uint64_t t1, uint64_t t2) {
    if (const auto fn = renderer_ops()->set_vertex_tags) fn(t0, t1, t2);
}

void renderer_set_object_plane(float value, float a, float b, float c, float d) {
    if (const auto fn = renderer_ops()->set_object_plane) fn(value, a, b, c, d);
}

void renderer_set_object_scale(float a, float b) {
    if (const auto fn = renderer_ops()->set_object_scale) fn(a, b);
}

// A null pointer is passed on unchanged here, whereas the eight-value variant below stops it.
void renderer_set_object_transform(const float* ten_values, int kind) {
    if (const auto fn = renderer_ops()->set_object_transform) fn(ten_values, kind);
}

void renderer_set_object_pose(const float* eight_values) {
    if (const auto fn = renderer_ops()->set_object_pose) fn(eight_values);
}

void renderer_set_object_tilt(float a, float b) {
    if (const auto fn = renderer_ops()->set_object_tilt) fn(a, b);
}

// No length travels with the pointer, so the caller must supply as many floats as the renderer
// behind the slot reads.
void renderer_set_vertex_positions(const float* nine_values) {
    if (const auto fn = renderer_ops()->set_vertex_positions) fn(nine_values);
}

void renderer_set_view_tilt(double angle, double period, double centre_x, double centre_y,
                            double focal_x, double focal_y) {
    if (const auto fn = renderer_ops()->set_view_tilt)
        fn(angle, period, centre_x, centre_y, focal_x, focal_y);
}

void renderer_set_precise_xy(int on, int x0, int y0, int x1, int y1, int x2, int y2) {
    if (const auto fn = renderer_ops()->set_precise_xy) fn(on, x0, y0, x1, y1, x2, y2);
}

void renderer_set_dither(int on) {
    if (const auto fn = renderer_ops()->set_dither) fn(on);
}

void renderer_set_wide_width(int width, int margin) {
    if (const auto fn = renderer_ops()->set_wide_width) fn(width, margin);
}

void renderer_set_wide_source(int on, int shift, int left_clip, int right_clip) {
    if (const auto fn = renderer_ops()->set_wide_source) fn(on, shift, left_clip, right_clip);
}

void renderer_begin_wide_target(int display_x) {
    if (const auto fn = renderer_ops()->begin_wide_target) fn(display_x);
}

void renderer_end_wide_target(void) {
    if (const auto fn = renderer_ops()->end_wide_target) fn();
}

void renderer_wide_fill_rows(int display_x, int y, int h, uint16_t value) {
    if (const auto fn = renderer_ops()->wide_fill_rows) fn(display_x, y, h, value);
}

void renderer_wide_fill_bands(int display_x, int y, int h, uint16_t value, int flags) {
    if (const auto fn = renderer_ops()->wide_fill_bands) fn(display_x, y, h, value, flags);
}

void renderer_capture_copy_rows(int sx, int sy, int dx, int dy, int h) {
    if (const auto fn = renderer_ops()->capture_copy_rows) fn(sx, sy, dx, dy, h);
}

void renderer_capture_copy_rect(int origin, int sx, int sy, int dx, int dy, int w, int h) {
    if (const auto fn = renderer_ops()->capture_copy_rect) fn(origin, sx, sy, dx, dy, w, h);
}

void renderer_set_vertex_pairs(int a0, int b0, int a1, int b1, int a2, int b2) {
    if (const auto fn = renderer_ops()->set_vertex_pairs) fn(a0, b0, a1, b1, a2, b2);
}

// Informs the renderer only; the texpack_note_ functions are not called from here.
void renderer_note_vram_write(int kind, int x, int y, int w, int h, int sx, int sy) {
    if (const auto fn = renderer_ops()->note_vram_write) fn(kind, x, y, w, h, sx, sy);
}

void renderer_set_transfer_active(int on) {
    if (const auto fn = renderer_ops()->set_transfer_active) fn(on);
}

void renderer_set_perspective_w(int on, float w0, float w1, float w2) {
    // Stored before the slot is tested, so the flag follows the latest call even when the renderer
    // has no set_perspective_w. The result is 0 or 1: on = 5 with w values 1, 2 and 3 stores 1,
    // while a single w of 0, below 0 or NaN stores 0.
    renderer_notice.perspective = on && w0 > 0 && w1 > 0 && w2 > 0;
    // The renderer gets the original on and w values, not the combined flag, so the two can
    // differ: on = 1 with w1 = 0 stores 0 but still sends on = 1.
    if (const auto fn = renderer_ops()->set_perspective_w) fn(on, w0, w1, w2);
}

void renderer_set_object_transform_8(const float* eight_values) {
    // Null returns before the renderer is called, so whatever transform it holds is left as it
    // was.
    if (!eight_values) return;
    // The empty braces zero all ten elements; the loop fills 0 to 7, so elements 8 and 9 arrive as
    // 0.
    float ten[10] = {};
    for (int i = 0; i < 8; ++i) ten[i] = eight_values[i];
    // The array ends with this function, so the renderer may use the pointer only during the call.
    // An empty slot is handled by the forwarder called here.
    renderer_set_object_transform(ten, 0);
}

int renderer_render_wide_display(uint32_t* out, int stride, int display_x, int y, int h) {
    const auto fn = renderer_ops()->render_wide_display;
    // With an empty slot nothing is written to out, and the 0 is the caller's only sign of it.
    return fn ? fn(out, stride, display_x, y, h) : 0;
}

int renderer_wide_dump_full(uint32_t* out, int capacity, int* width_out, int* height_out,
                            int display_x) {
    const auto fn = renderer_ops()->wide_dump_full;
    // The size outputs also stay untouched when the slot is empty, so they hold a result only if
    // the renderer was called and wrote them.
    return fn ? fn(out, capacity, width_out, height_out, display_x) : 0;
}

// Tests the pointer without calling it, so asking has no effect on the renderer.
int renderer_has_wide_display(void) { return renderer_ops()->render_wide_display != nullptr; }
int renderer_has_draw_band(void) { return renderer_ops()->set_draw_band != nullptr; }

}  // extern "C"
