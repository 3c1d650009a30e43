// The current renderer table, its selection, and the forwarders of the slots that
// every instance fills. The optional slots and the notices live in
// renderer_optional.cpp and renderer_notices.cpp.
#include <stdio.h>

#include "gpu/renderer/renderer.h"
#include "gpu/renderer/renderer_internal.h"
#include "gpu/renderer/texpack_services.h"

// Copies of draw state that the texture-replacement notices need. The setters here write them
// beside the forwarded call, and renderer_draw.cpp reads the texture window and the
// semi-transparency flag back from them.
RendererNoticeState renderer_notice;

namespace {

// This pointer is never null: every assignment below either checks the table or puts the software
// one in its place. The forwarders rely on that and call through it untested. It changes together
// with current_kind, which the notices consult to tell OpenGL apart.
const RendererOps* current_ops = &sw_renderer_ops;
int current_kind = RENDERER_KIND_SOFTWARE;
renderer_table_provider gl_provider = nullptr;

void fall_back_to_software() {
    current_ops = &sw_renderer_ops;
    current_kind = RENDERER_KIND_SOFTWARE;
}

}  // namespace

const RendererOps* renderer_ops(void) { return current_ops; }

extern "C" {

void renderer_set_gl_provider(renderer_table_provider provider) { gl_provider = provider; }

// Only swaps the table and the kind; it does not call the new table's init.
void gpu_select_renderer(int kind) {
    if (kind == RENDERER_KIND_OPENGL) {
        // No registered provider and a provider that returns null are treated alike: both end in
        // the software fallback.
        const RendererOps* ops = gl_provider ? gl_provider() : nullptr;
        if (ops) {
            current_ops = ops;
            current_kind = RENDERER_KIND_OPENGL;
            printf("morvelant: renderer = opengl (%s)\n", ops->name ? ops->name : "");
            return;
        }
        printf(
            "morvelant: renderer = opengl requested but unavailable — falling back to "
            "software\n");
    } else if (kind == RENDERER_KIND_VULKAN) {
        printf(
            "morvelant: renderer = vulkan requested but unavailable — falling back to "
            "software\n");
    }
    // A request for software and an unknown kind also land here, without a message.
    fall_back_to_software();
}

int gpu_renderer_kind(void) { return current_kind; }

// Asks the provider again, because the table it hands out may differ from the one taken at
// selection. A null answer keeps the present table, and the kind stays OpenGL either way.
void gpu_refresh_renderer(void) {
    if (current_kind != RENDERER_KIND_OPENGL || !gl_provider) return;
    if (const RendererOps* ops = gl_provider()) current_ops = ops;
}

const RendererOps* renderer_current(void) { return current_ops; }

// A null table selects software whatever kind is passed: (nullptr, 1) leaves the kind at 0.
void renderer_set_current(const RendererOps* ops, int kind) {
    current_ops = ops ? ops : &sw_renderer_ops;
    current_kind = ops ? kind : RENDERER_KIND_SOFTWARE;
}

void renderer_init(uint16_t* vram) {
    texpack_set_vram(vram);
    current_ops->init(vram);
    // Cleared last, so nothing noted before or during the table's init leaks into later notices.
    renderer_notice = RendererNoticeState{};
}

void renderer_set_scale(int scale) { current_ops->set_scale(scale); }
int renderer_scale(void) { return current_ops->scale(); }
void renderer_set_texture_filter(int mode) { current_ops->set_texture_filter(mode); }
int renderer_texture_filter(void) { return current_ops->texture_filter(); }

void renderer_set_semi_transparency(int on, int mode) {
    // Only the switch is kept for the notices; the blend mode goes to the table alone.
    renderer_notice.semi = on;
    current_ops->set_semi_transparency(on, mode);
}

void renderer_set_mask(int set_bit, int check_bit) { current_ops->set_mask(set_bit, check_bit); }

void renderer_set_texture_window(uint32_t word) {
    renderer_notice.texture_window = word;
    current_ops->set_texture_window(word);
}

void renderer_set_color(int r, int g, int b, int raw) { current_ops->set_color(r, g, b, raw); }

void renderer_fill_rect(int x, int y, int w, int h, uint16_t color) {
    current_ops->fill_rect(x, y, w, h, color);
    if (texpack_upload_hook_active()) texpack_note_vram_write(x, y, w, h);
}

// With the hook active the copy is bracketed by two notices. The first must come before the copy,
// since overlapping rectangles can overwrite the source. One test guards both, so an end notice
// never goes out without its begin.
void renderer_copy_rect(int sx, int sy, int dx, int dy, int w, int h) {
    if (!texpack_upload_hook_active()) {
        current_ops->copy_rect(sx, sy, dx, dy, w, h);
        return;
    }
    texpack_note_vram_copy_begin(sx, sy, dx, dy, w, h);
    current_ops->copy_rect(sx, sy, dx, dy, w, h);
    texpack_note_vram_copy_end();
}

int renderer_render_display(uint32_t* out, int stride, int x, int y, int w, int h) {
    return current_ops->render_display(out, stride, x, y, w, h);
}

int renderer_render_display_hires(uint32_t* out, int stride, int x, int y, int w, int h) {
    return current_ops->render_display_hires(out, stride, x, y, w, h);
}

void renderer_vram_write_pixel(int x, int y, uint16_t value) {
    current_ops->vram_write_pixel(x, y, value);
    if (texpack_upload_hook_active()) texpack_note_vram_write(x, y, 1, 1);
}

uint16_t renderer_vram_read(int x, int y) { return current_ops->vram_read(x, y); }

void renderer_vram_upload(int x, int y, int w, int h, const uint16_t* src) {
    current_ops->vram_upload(x, y, w, h, src);
    if (texpack_upload_hook_active()) texpack_note_vram_upload(x, y, w, h);
}

// Sends no pixels. It opens the transfer, which stays marked active until
// renderer_vram_upload_end, so the two calls must be paired.
void renderer_vram_transfer_begin(int x, int y, int w, int h) {
    renderer_set_transfer_active(1);
    if (texpack_upload_hook_active()) texpack_note_vram_write(x, y, w, h);
}

void renderer_vram_upload_end(int x, int y, int w, int h, const uint16_t* src) {
    // Goes through the forwarder to get the upload notice too; the active mark is dropped only
    // after that.
    renderer_vram_upload(x, y, w, h, src);
    renderer_set_transfer_active(0);
}

void renderer_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst) {
    current_ops->vram_transfer_out(x, y, w, h, dst);
}

void renderer_set_draw_area(int x1, int y1, int x2, int y2) {
    current_ops->set_draw_area(x1, y1, x2, y2);
}

void renderer_get_draw_area(int* x1, int* y1, int* x2, int* y2) {
    current_ops->get_draw_area(x1, y1, x2, y2);
}

void renderer_set_draw_offset(int x, int y) {
    renderer_notice.offset_x = x;
    renderer_notice.offset_y = y;
    current_ops->set_draw_offset(x, y);
}

int vk_perf_list_json(char* buffer, int size, int) {
    // The two brackets and the terminator need 3 bytes. With less room nothing is written and 0 is
    // returned; otherwise the result is 2, the length without the terminator.
    if (!buffer || size < 3) return 0;
    buffer[0] = '[';
    buffer[1] = ']';
    buffer[2] = '\0';
    return 2;
}

}  // extern "C"
