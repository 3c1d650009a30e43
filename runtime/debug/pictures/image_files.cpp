/*
 * Shared helpers that turn rendered pixels into PNG files for the image commands. A capture brings
 * the CPU's VRAM up to date, has the renderer draw into a 32-bit buffer, packs that to three bytes
 * per pixel and writes it through the debug server's file opener. Failures travel back as message
 * text, with null meaning success, so the command that called sends the reply.
 */
#include "debug/pictures/image_files.h"

#include <new>

#include "debug/pictures/picture_view.h"
#include "debug/server/debug_files.h"
#include "gpu/display/gpu_display.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"
#include "core/image/png_write.h"

namespace debug_detail {

void sync_cpu_vram() {
    // Does nothing when the host has set no sync hook.
    if (picture_view().sync_vram) picture_view().sync_vram();
}

int native_wide_extra() { return ws_native_wide_extra(); }

const char* write_rgb_png(const char* path, const uint8_t* rgb, uint32_t width, uint32_t height) {
    const char* error = nullptr;
    FILE* file = debug_file_open(path, "wb", &error);
    if (!file) return error;
    const bool ok = write_png(file, rgb, width, height, 3);
    // fclose is evaluated first so the file is closed even after a failed encode, and a failure
    // while flushing counts as an error too.
    return std::fclose(file) == 0 && ok ? nullptr : "png encode failed";
}

bool argb_to_rgb(const uint32_t* pixels, size_t count, std::vector<uint8_t>* rgb, bool alpha) {
    try {
        rgb->resize(count * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        uint8_t* out = rgb->data() + i * 3;
        if (alpha) out[0] = out[1] = out[2] = uint8_t(p >> 24);
        else out[0] = uint8_t(p >> 16), out[1] = uint8_t(p >> 8), out[2] = uint8_t(p);
    }
    return true;
}

const char* capture_wide_png(const char* path, int* width_out, int* height_out) {
    sync_cpu_vram();
    if (!renderer_has_wide_display()) return "active backend has no wide compositor";
    const int extra = native_wide_extra();
    if (extra <= 0) return "native-wide not engaged (extra=0; need a wide game frame)";
    GpuDisplayInfo info{};
    gpu_display_info(&info);
    if (info.display_off || info.width <= 0 || info.visible_height <= 0) return "display disabled";
    // The native-wide crop when one is in force, else the display widened by the extra.
    const bool crop = gpu_native_wide_width() >= 1;
    // Without a crop, an extra of 106 on a 320-pixel display gives 426, and 852 at scale 2.
    const int left = crop ? gpu_native_wide_left() : info.start_x;
    int width = crop ? gpu_native_wide_width() : extra + info.width;
    const int scale = renderer_scale() > 0 ? renderer_scale() : 1;
    width *= scale;
    const int height = info.visible_height * scale;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> rgb;
    try {
        pixels.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        return "alloc failed";
    }
    // The pitch is in scaled bytes, while left, the first row and the row count stay unscaled.
    if (renderer_render_wide_display(pixels.data(), width * 4, left, info.start_y, info.visible_height) <= 0)
        return "no wide surface for displayed buffer";
    if (!argb_to_rgb(pixels.data(), pixels.size(), &rgb)) return "alloc failed";
    if (const char* error = write_rgb_png(path, rgb.data(), uint32_t(width), uint32_t(height))) return error;
    // Reached on success only, so after an error the caller's sizes are unchanged.
    if (width_out) *width_out = width;
    if (height_out) *height_out = height;
    return nullptr;
}

}  // namespace debug_detail
