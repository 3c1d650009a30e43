// Screenshot and image capture commands: the displayed area at native and internal
// scale, the wide pictures, a raw window of VRAM, the menu overlays, the presented
// window and VRAM words as text. Every file lies in the debug output folder.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "debug/pictures/image_files.h"
#include "debug/pictures/picture_view.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_files.h"
#include "debug/server/debug_text.h"
#include "gpu/display/gpu_display.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/ws_model.h"
#include "state/menu/savestate_menu.h"
#include "state/rewind/rewind.h"

using namespace debug_detail;

namespace {

constexpr size_t kPathMax = 512;

// The request's path (or the default) and whether it may be used; false after the
// error reply.
bool request_path(int32_t id, const char* request, const char* fallback, char (&path)[kPathMax]) {
    // path is a reference to an array, so sizeof gives the full 512 bytes; as a plain pointer it
    // would give the pointer's size.
    if (!debug_arg_str(request, "path", path, sizeof path)) std::snprintf(path, sizeof path, "%s", fallback);
    // The default name goes through the same check as a given one. The error reply is sent here,
    // so a caller that gets false must return without replying again.
    if (const char* refusal = debug_path_refusal(path)) return debug_reply_error(id, refusal), false;
    return true;
}

// The path as the reply echoes it.
std::string shown(const char* path) {
    // Twice the path's size leaves room for each character to become a two-character escape.
    char text[2 * kPathMax];
    debug_json_escape(path, text, sizeof text);
    return text;
}

// 32-bit pixels written as RGB; false after the error reply.
bool write_pixels(int32_t id, const char* path, const uint32_t* pixels, int width, int height, bool alpha = false) {
    std::vector<uint8_t> rgb;
    // The size is multiplied as size_t, since width times height at a high scale may not fit an
    // int.
    if (!argb_to_rgb(pixels, size_t(width) * size_t(height), &rgb, alpha)) return debug_reply_error(id, "alloc failed"), false;
    if (const char* error = write_rgb_png(path, rgb.data(), uint32_t(width), uint32_t(height)))
        return debug_reply_error(id, error), false;
    return true;
}

// A scale of zero or less counts as 1, so sizes multiplied by it do not collapse to nothing.
int current_scale() { return renderer_scale() > 0 ? renderer_scale() : 1; }

bool display_shown(const GpuDisplayInfo& info) {
    return !info.display_off && info.width > 0 && info.visible_height > 0;
}

// The displayed area through the screen model, at native size; null on success.
const char* native_shot(const char* path, uint32_t* width, uint32_t* height) {
    GpuDisplayInfo info{};
    gpu_display_info(&info);
    if (!display_shown(info)) return "display disabled";
    // A 24-bit picture is the CPU's own; a 15-bit one may have been drawn on the card.
    if (!info.depth24) {
        sync_cpu_vram();
        // The info is read and tested again after the sync, so the size and the pixels below come
        // from the state that follows it.
        gpu_display_info(&info);
        if (!display_shown(info)) return "display disabled";
    }
    *width = uint32_t(std::min(info.width, 640));
    *height = uint32_t(std::min(info.visible_height, 512));
    // The caps of 640 by 512 bound this at 983,040 bytes.
    std::vector<uint8_t> rgb;
    try {
        rgb.resize(size_t(*width) * *height * 3);
    } catch (const std::bad_alloc&) {
        return "alloc failed";
    }
    for (uint32_t y = 0; y < *height; ++y)
        for (uint32_t x = 0; x < *width; ++x) {
            uint8_t* p = &rgb[(size_t(y) * *width + x) * 3];
            gpu_display_pixel(&info, int(x), int(y), p, p + 1, p + 2);
        }
    return write_rgb_png(path, rgb.data(), *width, *height);
}

void reply_native_shot(int32_t id, const char* path) {
    uint32_t width = 0, height = 0;
    // native_shot returns its error text instead of replying, so the one reply for the request is
    // sent here.
    if (const char* error = native_shot(path, &width, &height)) return debug_reply_error(id, error);
    debug_reply("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"width\":%u,\"height\":%u}", id, shown(path).c_str(), width,
                height);
}

void reply_wide_shot(int32_t id, const char* path) {
    int width = 0, height = 0;
    // capture_wide_png syncs VRAM and checks the display itself; the size it hands back is already
    // scaled.
    if (const char* error = capture_wide_png(path, &width, &height)) return debug_reply_error(id, error);
    debug_reply("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"width\":%d,\"height\":%d}", id, shown(path).c_str(), width,
                height);
}

// The rectangle of vram_peek and gl_fbo_peek: w and h held to 1..128, x and y to a range
// well past VRAM's edges (outside VRAM every halfword reads 0), so the loops cannot overflow.
struct PeekRect {
    int32_t x, y, w, h;
};
// Values left out give a strip of eight halfwords in one row at the origin.
PeekRect peek_rect(const char* request) {
    return {debug_arg_range(request, "x", 0, -32768, 32767), debug_arg_range(request, "y", 0, -32768, 32767),
            debug_arg_range(request, "w", 8, 1, 128), debug_arg_range(request, "h", 1, 1, 128)};
}

// Halfwords as hex text, row after row; false when the text cannot be had.
template <typename Pixel>
bool hex_of(const PeekRect& r, Pixel pixel, std::string* hex) {
    try {
        // The largest rectangle, 128 by 128, needs 65,536 characters. With all of it reserved up
        // front the appends below do not allocate, so this is the one place that has to catch a
        // failure.
        hex->reserve(size_t(r.w) * size_t(r.h) * 4 + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t row = r.y; row < r.y + r.h; ++row)
        for (int32_t col = r.x; col < r.x + r.w; ++col) {
            char word[8];
            // Four digits per halfword and no separators, so a reader finds halfword i of the
            // rectangle at character 4 * i.
            std::snprintf(word, sizeof word, "%04x", pixel(col, row));
            hex->append(word);
        }
    return true;
}

uint16_t cpu_vram_pixel(int32_t x, int32_t y) {
    // The bounds test comes before the read, because peek_rect lets coordinates lie outside the
    // 1024 by 512 area.
    return x >= 0 && x < 1024 && y >= 0 && y < 512 ? renderer_vram_read(x, y) : 0;
}

// An overlay's picture; false while it is not open or its size is not a picture's.
bool overlay_picture(bool save_states, const uint32_t** pixels, int* width, int* height) {
    const int shown = save_states ? savestate_menu_image(pixels, width, height) : rewind_overlay_image(pixels, width, height);
    // The 2048 limit on each side keeps the RGB copy made from this picture to 12,582,912 bytes at
    // most.
    return shown && *pixels && *width > 0 && *height > 0 && *width <= 2048 && *height <= 2048;
}

}  // namespace

void cmd_screenshot_file(int32_t id, const char* request) {
    char path[kPathMax];
    if (request_path(id, request, "psx_screenshot.png", path)) reply_native_shot(id, path);
}

// Without a wide frame the screenshot is the native one, its default name included.
void cmd_screenshot(int32_t id, const char* request) {
    // The request is passed on before any path is read from it, so the native command applies its
    // own default and path check.
    if (!renderer_has_wide_display() || native_wide_extra() <= 0) return cmd_screenshot_file(id, request);
    char path[kPathMax];
    if (request_path(id, request, "psx_wide.png", path)) reply_wide_shot(id, path);
}

// Unlike cmd_screenshot this does not fall back to the native picture; with no wide frame the
// caller gets the error from capture_wide_png.
void cmd_wide_shot(int32_t id, const char* request) {
    char path[kPathMax];
    if (request_path(id, request, "psx_wide.png", path)) reply_wide_shot(id, path);
}

void cmd_screenshot_hires(int32_t id, const char* request) {
    char path[kPathMax];
    if (!request_path(id, request, "psx_screenshot_hires.png", path)) return;
    GpuDisplayInfo info{};
    gpu_display_info(&info);
    if (!display_shown(info)) return debug_reply_error(id, "display disabled");
    if (info.depth24) return debug_reply_error(id, "24bpp scanout (unsupported)");
    // Not const, because the native-size fallback below sets it to 1.
    int scale = current_scale();
    const int width = std::min(info.width, 640), height = std::min(info.visible_height, 512);
    std::vector<uint32_t> pixels;
    try {
        // Scale counts twice, once per axis: 320 by 240 at scale 4 is 1,228,800 pixels.
        pixels.assign(size_t(width) * height * scale * scale, 0);
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "alloc failed");
    }
    // The second argument is the row pitch in bytes, hence the 4, while the position and size stay
    // in native pixels.
    const int got = renderer_render_display_hires(pixels.data(), width * scale * 4, info.start_x, info.start_y, width,
                                                  height);
    // Anything short of a full picture is discarded and the display is drawn again at native size
    // into the same buffer, which is large enough because scale is at least 1. That result has to
    // be complete as well, or the command fails.
    if (got < int(pixels.size())) {
        if (renderer_render_display(pixels.data(), width * 4, info.start_x, info.start_y, width, height) < width * height)
            return debug_reply_error(id, "no display surface");
        // The file's size and the reply are both computed from scale, so it must drop to 1 along
        // with the picture.
        scale = 1;
    }
    if (!write_pixels(id, path, pixels.data(), width * scale, height * scale)) return;
    debug_reply("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"width\":%u,\"height\":%u,\"scale\":%d}", id,
                shown(path).c_str(), unsigned(width * scale), unsigned(height * scale), scale);
}

void cmd_screenshot_wide_hires(int32_t id, const char* request) {
    char path[kPathMax];
    if (!request_path(id, request, "psx_screenshot_wide_hires.png", path)) return;
    GpuDisplayInfo info{};
    gpu_display_info(&info);
    // info.width is not tested, because the picture takes its width from the wide surface, not
    // from the display.
    if (info.display_off || info.visible_height <= 0) return debug_reply_error(id, "display disabled");
    const int scale = current_scale();
    const int base_x = debug_arg_range(request, "base_x", info.start_x, -32768, 32767);
    // A negative width is raised to 0 first, since converting it to unsigned would make the
    // product enormous.
    const uint64_t needed = uint64_t(std::max(ws_wide_width(), 0)) * uint64_t(info.start_y + info.visible_height) *
                            uint64_t(scale * scale);
    // The buffer has at least 0x4000000 (67,108,864) pixels and grows when more is needed. A width
    // of 640 and 512 rows at scale 4 need 5,242,880 and get the minimum; at scale 16 they need
    // 83,886,080 and get just that. Above 268,435,455 it returns to the minimum. Each of these
    // counts fits the int passed to the dump.
    const size_t capacity = needed >= 67108865u && needed <= 268435455u ? size_t(needed) : size_t(0x4000000);
    std::vector<uint32_t> pixels;
    try {
        pixels.resize(capacity);
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "alloc failed");
    }
    int sw = 0, sh = 0;
    if (renderer_wide_dump_full(pixels.data(), int(capacity), &sw, &sh, base_x) <= 0)
        return debug_reply_error(id, "no wide surface (native-wide not engaged?)");
    const int top = std::max(scale * info.start_y, 0);
    // Cuts the displayed rows out of the full surface and stops at its bottom edge. At scale 4
    // with start_y 16, 240 visible rows and a surface 1000 rows high, top is 64 and band is 936
    // instead of 960.
    const int band = std::min(scale * info.visible_height, sh - top);
    if (band <= 0) return debug_reply_error(id, "display band outside the surface");
    // Rows in the dump are sw pixels apart, so skipping top rows means top * sw pixels.
    if (!write_pixels(id, path, pixels.data() + size_t(top) * sw, sw, band)) return;
    debug_reply("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"width\":%d,\"height\":%d,\"scale\":%d}", id,
                shown(path).c_str(), sw, band, scale);
}

void cmd_wide_full(int32_t id, const char* request) {
    char path[kPathMax];
    if (!request_path(id, request, "psx_wide_full.png", path)) return;
    sync_cpu_vram();
    const int base_x = debug_arg_range(request, "base_x", 0, -32768, 32767);
    // With alpha set, argb_to_rgb writes each pixel's top byte as a grey level in place of its
    // colour.
    const bool alpha = debug_arg_int(request, "alpha", 0) != 0;
    std::vector<uint32_t> pixels;
    try {
        // A fixed 4,194,304 pixels, 16 MiB; the count goes to the dump as its capacity.
        pixels.resize(4194304);
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "alloc failed");
    }
    int sw = 0, sh = 0;
    if (renderer_wide_dump_full(pixels.data(), int(pixels.size()), &sw, &sh, base_x) <= 0)
        return debug_reply_error(id, "no wide surface (SW backend? native-wide engaged?)");
    if (!write_pixels(id, path, pixels.data(), sw, sh, alpha)) return;
    debug_reply("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"width\":%d,\"height\":%d}", id, shown(path).c_str(), sw, sh);
}

void cmd_dump_buffer(int32_t id, const char* request) {
    char path[kPathMax];
    if (!request_path(id, request, "psx_buffer.png", path)) return;
    // Rows past VRAM's bottom wrap; y is held well inside int range for the row sums.
    const int32_t y = debug_arg_range(request, "y", 0, -32768, 32767);
    sync_cpu_vram();
    // A made-up display description, zero apart from the row and size, lets gpu_display_pixel read
    // any part of VRAM as if it were on screen. The real display's state plays no part.
    GpuDisplayInfo info{};
    info.start_y = y;
    info.width = 512;
    info.visible_height = info.output_height = 240;
    std::vector<uint8_t> rgb;
    try {
        // 512 by 240 pixels of three bytes.
        rgb.resize(368640);
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "alloc failed");
    }
    for (int row = 0; row < 240; ++row)
        for (int col = 0; col < 512; ++col) {
            uint8_t* p = &rgb[(size_t(row) * 512 + col) * 3];
            gpu_display_pixel(&info, col, row, p, p + 1, p + 2);
        }
    if (const char* error = write_rgb_png(path, rgb.data(), 512, 240)) return debug_reply_error(id, error);
    // y is echoed after clamping, so the caller sees the row really used.
    debug_reply("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"y\":%d}", id, shown(path).c_str(), y);
}

// The file is opened here, through the same confined open that checks the path, and
// handed to the host, which writes the presented window into it at its next present.
void cmd_present_shot(int32_t id, const char* request) {
    char path[kPathMax];
    if (!request_path(id, request, "psx_present_shot.png", path)) return;
    static const char kUnavailable[] =
        "present_shot unavailable (headless, or the Vulkan backend which has no present readback)";
    const PictureView& v = picture_view();
    // The hooks may be unset, so each is tested before it is called. This comes before the open
    // because mode "wb" empties an existing file, which a refused request should leave as it was.
    if (!v.shot_request || !v.shot_available || !v.shot_available()) return debug_reply_error(id, kUnavailable);
    const char* error = nullptr;
    FILE* file = debug_file_open(path, "wb", &error);
    if (!file) return debug_reply_error(id, error);
    if (!v.shot_request(file)) {
        // A refused request leaves the file ours to close. Once shot_request accepts it the host
        // owns it, and closing it here would pull it from under the later write.
        std::fclose(file);
        return debug_reply_error(id, kUnavailable);
    }
    // The reply goes out before the picture is written. cmd_present_shot_seq reports the same
    // counter along with the write result, so a client can poll it to follow the shot.
    debug_reply("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"staged\":true,\"seq\":%u}", id, shown(path).c_str(),
                v.shot_count ? v.shot_count() : 0u);
}

void cmd_present_shot_seq(int32_t id, const char*) {
    const PictureView& v = picture_view();
    debug_reply("{\"id\":%d,\"ok\":true,\"seq\":%u,\"wrote\":%d}", id, v.shot_count ? v.shot_count() : 0u,
                v.shot_wrote ? v.shot_wrote() : 0);
}

void cmd_host_osd_shot(int32_t id, const char* request) {
    char path[kPathMax];
    // The path is required and checked first, so a missing or refused path gets its own error; any
    // other request ends in the fixed error below.
    if (!debug_arg_str(request, "path", path, sizeof path)) return debug_reply_error(id, "need path");
    if (const char* refusal = debug_target_refusal(path)) return debug_reply_error(id, refusal);
    debug_reply_error(id, "no host OSD text image");
}

void cmd_overlay_image(int32_t id, const char* request) {
    char panel[32], path[1024];
    // There is no default name here, and panel is read before path, so both must be present.
    if (!debug_arg_str(request, "panel", panel, sizeof panel) || !debug_arg_str(request, "path", path, sizeof path))
        return debug_reply_error(id, "panel and path required");
    const bool save_states = std::strcmp(panel, "save_states") == 0;
    if (!save_states && std::strcmp(panel, "rewind") != 0)
        return debug_reply_error(id, "panel must be save_states or rewind");
    if (const char* refusal = debug_target_refusal(path)) return debug_reply_error(id, refusal);
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    // The size limits are part of this test too, so an open overlay with an unusable size gets the
    // same error as a closed one.
    if (!overlay_picture(save_states, &pixels, &width, &height)) return debug_reply_error(id, "overlay is not open");
    std::vector<uint8_t> rgb;
    if (!argb_to_rgb(pixels, size_t(width) * size_t(height), &rgb)) return debug_reply_error(id, "overlay allocation failed");
    // The writer's own error text is replaced by a fixed one, so a failed open and a failed encode
    // look alike to the client.
    if (write_rgb_png(path, rgb.data(), uint32_t(width), uint32_t(height)))
        return debug_reply_error(id, "overlay PNG write failed");
    debug_reply("{\"id\":%d,\"ok\":true,\"width\":%d,\"height\":%d}", id, width, height);
}

void cmd_vram_peek(int32_t id, const char* request) {
    // The sync has to come before the reads, which go to the CPU's copy of VRAM.
    sync_cpu_vram();
    const PeekRect r = peek_rect(request);
    std::string hex;
    if (!hex_of(r, cpu_vram_pixel, &hex)) return debug_reply_error(id, "alloc failed");
    debug_reply("{\"id\":%d,\"ok\":true,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"hex\":\"%s\"}", id, r.x, r.y, r.w, r.h,
                hex.c_str());
}

// The OpenGL renderer's VRAM framebuffer, read back as it holds it, with where its
// pending draws and its drawn rectangle stand.
void cmd_gl_fbo_peek(int32_t id, const char* request) {
    const PictureView& v = picture_view();
    const PeekRect r = peek_rect(request);
    std::vector<uint16_t> words;
    try {
        words.resize(size_t(r.w) * size_t(r.h));
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "alloc failed");
    }
    // The hook fills words row by row, and a zero result covers both an inactive pipeline and a
    // refused rectangle. Unlike cmd_vram_peek, no sync is asked for here.
    if (!v.fbo_peek || !v.fbo_peek(r.x, r.y, r.w, r.h, words.data()))
        return debug_reply_error(id, "GL pipeline inactive or rect out of range");
    int dirty = 0, pending[5] = {}, pack[5] = {};
    // Diagnostics are optional; without the hook the reply carries zeros.
    if (v.gl_diag) v.gl_diag(&dirty, pending, pack);
    // hex_of passes VRAM coordinates, so they are brought back to the rectangle's origin: with x
    // 100, y 50 and w 8, pixel (103, 51) is word 1 * 8 + 3 = 11.
    const auto read_back = [&](int32_t x, int32_t y) { return words[size_t(y - r.y) * size_t(r.w) + size_t(x - r.x)]; };
    std::string hex;
    if (!hex_of(r, read_back, &hex)) return debug_reply_error(id, "alloc failed");
    debug_reply("{\"id\":%d,\"ok\":true,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"gpu_dirty\":%d,\"pending\":[%d,%d,%d,%d,%d],"
                "\"pack\":[%d,%d,%d,%d,%d],\"hex\":\"%s\"}",
                id, r.x, r.y, r.w, r.h, dirty, pending[0], pending[1], pending[2], pending[3], pending[4], pack[0],
                pack[1], pack[2], pack[3], pack[4], hex.c_str());
}

void cmd_gl_vram_diff(int32_t id, const char*) {
    const PictureView& v = picture_view();
    uint32_t mismatches = 0;
    // The box starts inverted, its minimum past its maximum, and is reported that way if the hook
    // leaves it untouched.
    int box[4] = {1024, 512, -1, -1}, xy[16] = {};
    uint16_t values[16] = {};
    const int got = v.vram_diff ? v.vram_diff(&mismatches, box, xy, values) : 0;
    // The result is one more than the number of samples, so 1 is a success with none and zero or
    // less is a failure.
    if (got <= 0) return debug_reply_error(id, "GL pipeline inactive");
    int dirty = 0, pending[5] = {}, pack[5] = {};
    if (v.gl_diag) v.gl_diag(&dirty, pending, pack);
    char samples[512] = "";
    size_t n = 0;
    // Eight samples fill the 16 entries of xy and of values, two per sample, so the loop must not
    // go past eight.
    for (int i = 0; i < got - 1 && i < 8; ++i) {
        const int k = std::snprintf(samples + n, sizeof samples - n, "%s[%d,%d,\"0x%04X\",\"0x%04X\"]", i ? "," : "",
                                    xy[2 * i], xy[2 * i + 1], values[2 * i], values[2 * i + 1]);
        // A sample that does not fit is dropped whole: n stays at the end of the last complete
        // one, and the terminator written after the loop cuts off the partial text.
        if (k < 0 || n + size_t(k) >= sizeof samples) break;
        n += size_t(k);
    }
    samples[n] = '\0';
    debug_reply("{\"id\":%d,\"ok\":true,\"mismatches\":%u,\"bbox\":[%d,%d,%d,%d],\"gpu_dirty\":%d,"
                "\"samples_xy_fbo_cpu\":[%s]}",
                id, mismatches, box[0], box[1], box[2], box[3], dirty, samples);
}
