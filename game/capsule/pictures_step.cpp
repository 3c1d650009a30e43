// A recording's pictures, taken from the renderer's one snapshot slot: a small preview
// every 30 frames for the capsule list, a full-size mark when the player asks; and the
// frames a replay dumps.
#include <cstdio>
#include <cstdlib>

#include "game/capsule/capsule_state.h"
#include "gpu/display/gpu_display.h"
#include "renderer_gl/diag/gl_default_queries.h"
#include "renderer_gl/diag/gl_diag.h"

namespace vantorque::capsule {
namespace {

// Moves pictures from the renderer to files. mark_key asks for a mark; recording_pictures, run
// once per recorded vblank, collects what was asked for and requests the next preview. Both use
// the same snapshot slot, so the two pending flags are never meant to be set together and a mark
// goes before a preview. dump_frame stands apart and writes replayed frames as BMP.
constexpr uint32_t kPreviewWidth = 240, kMarkWidth = 3840, kPreviewsKept = 80;
constexpr uint64_t kMarkWaits = 120;
constexpr size_t kHiresPixels = 33554432;

bool write_picture(const std::filesystem::path& path, const uint8_t* rgb, int w, int h) {
    return write_file(path, encode_ppm(rgb, uint32_t(w), uint32_t(h)));
}

void write_dump(CapsuleState& s, size_t position, const std::vector<uint8_t>& rgb, int w, int h) {
    char name[32];
    std::snprintf(name, sizeof name, "%05zu.bmp", position);
    if (!write_file(s.dump_folder / name, encode_bmp(rgb.data(), uint32_t(w), uint32_t(h)))) ++s.failed_files;
}

}  // namespace

void take_preview(bool final) {
    CapsuleState& s = state();
    if (!s.preview_pending) return;
    int w = 0, h = 0;
    // Not ready yet: the pending flag stays set and the next call tries again.
    if (!gl_renderer_snap_taken_capsule(s.preview.data(), int(s.preview.size()), &w, &h, final ? 1 : 0)) return;
    s.preview_pending = false;
    // Once 80 previews are kept, each new one overwrites the last file, preview_079.ppm.
    const uint32_t index = s.previews >= kPreviewsKept ? kPreviewsKept - 1 : s.previews;
    if (write_picture(s.recording_folder / preview_name(index), s.preview.data(), w, h)) ++s.previews;
}

void take_mark_picture() {
    CapsuleState& s = state();
    if (!s.mark_pending) return;
    int w = 0, h = 0;
    if (gl_renderer_snap_taken(s.mark_picture.data(), int(s.mark_picture.size()), &w, &h)) {
        s.mark_pending = false;
        char name[32];
        // A pending mark was pushed by mark_key, so the list is not empty and its last entry is
        // the one waited for.
        std::snprintf(name, sizeof name, "mark_%03zu.ppm", s.marks.size() - 1);
        if (write_picture(s.recording_folder / name, s.mark_picture.data(), w, h)) {
            Mark& m = s.marks.back();
            // Filled in only after the file is written; a mark whose picture failed keeps -1 and
            // zero sizes.
            m.picture = gl_renderer_snap_frame();
            m.width = uint32_t(w);
            m.height = uint32_t(h);
            set_status("MARK");
        } else {
            set_status("MARK NOT saved");
        }
        return;
    }
    // Counts calls without a picture. At the 120th the request is cancelled, which frees the slot
    // for previews again.
    if (++s.mark_wait >= kMarkWaits) {
        gl_renderer_snap_cancel();
        s.mark_pending = false;
        set_status("MARK NOT saved");
    }
}

void recording_pictures() {
    CapsuleState& s = state();
    take_mark_picture();
    // While a mark is waiting, the slot's content belongs to it and must not be taken as a
    // preview.
    if (!s.mark_pending) take_preview(false);
    const size_t n = s.frames.size();
    // Previews are asked for at 60, 90, 120 frames and so on. The test for 60 comes first, as the
    // unsigned subtraction would wrap below it.
    if (!s.mark_pending && !s.preview_pending && n >= 60 && (n - 60) % 30 == 0 &&
        gl_renderer_snap_shown_capsule(int(kPreviewWidth)))
        s.preview_pending = true;
}

int mark_key(bool repeat) {
    CapsuleState& s = state();
    // 0 tells the caller that the key did nothing here; 1 means it was used up, even when no mark
    // came of it.
    if (s.recording != Rec::recording) return 0;
    if (repeat || s.mark_pending) return 1;
    // The slot has to be free for the mark: the preview gets one last try and is then given up,
    // whether it was ready or not.
    if (s.preview_pending) {
        take_preview(true);
        s.preview_pending = false;
    }
    s.mark_picture.resize(kMarkBytes);
    if (!gl_renderer_snap_shown(int(kMarkWidth))) return 1;
    // The current frame's record is not pushed yet, so the record count is that frame's index.
    s.marks.push_back(Mark{uint32_t(s.frames.size()), -1, 0, 0});
    s.mark_pending = true;
    s.mark_wait = 0;
    return 1;
}

void dump_frame(size_t position) {
    CapsuleState& s = state();
    GpuDisplayInfo info{};
    gpu_display_info(&info);
    if (info.width <= 0 || info.visible_height <= 0) return;
    // A negative value means the environment variable has not been read; after this it is 0 or
    // more and is not read again.
    if (s.hires_every < 0) {
        const char* v = std::getenv("PSX_VANTORQUE_CAPSULE_FRAMES_HIRES");
        s.hires_every = v ? std::atoi(v) : 0;
        if (s.hires_every < 0) s.hires_every = 0;
    }
    if (s.hires_every <= 0) {
        if (info.depth24)
            gl_renderer_flush_cpu_uploads();
        else
            gl_renderer_sync_cpu();
        std::vector<uint8_t> rgb(size_t(info.width) * info.visible_height * 3);
        for (int y = 0; y < info.visible_height; ++y)
            for (int x = 0; x < info.width; ++x) {
                uint8_t* p = &rgb[(size_t(y) * info.width + x) * 3];
                gpu_display_pixel(&info, x, y, &p[0], &p[1], &p[2]);
            }
        return write_dump(s, position, rgb, info.width, info.visible_height);
    }
    // With a value of 10, positions 0, 10 and 20 are dumped and the others skipped.
    if (position % size_t(s.hires_every) != 0) return;
    if (s.hires.empty()) s.hires.resize(kHiresPixels);
    // This renderer offers no high-resolution capture: the query answers nothing.
    int w = 0, h = 0;
    if (null_hires_capture(s.hires.data(), &w, &h) <= 0 || w <= 0 || h <= 0 || size_t(w) * h > kHiresPixels) return;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        // Each pixel is a word with red in bits 16 to 23: 0x112233 gives the bytes 11, 22, 33.
        rgb[3 * i] = uint8_t(s.hires[i] >> 16);
        rgb[3 * i + 1] = uint8_t(s.hires[i] >> 8);
        rgb[3 * i + 2] = uint8_t(s.hires[i]);
    }
    write_dump(s, position, rgb, w, h);
}

}  // namespace vantorque::capsule
