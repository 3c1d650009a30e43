// Where capsules live, the settings copied at a recording's start, and the writing of a
// finished recording: input.bin, the picture logs, pages.bin and capsule.toml last.
#include <cstring>
#include <system_error>

#include "config/settings/settings_reader.h"
#include "config/settings/settings_writer.h"
#include "game/capsule/capsule_state.h"
#include "host/host_services.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/diag/gl_diag.h"

namespace vantorque::capsule {
namespace {

// No recompiled game code is compiled into this build: its identity is 0.
constexpr uint32_t kCodegenHash = 0;

bool write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) { return write_file(path, bytes); }

}  // namespace

// The renderer's log records hold a presented picture's fields at fixed offsets.
PresentedPicture picture_of(const GlShownRecord& r) {
    // Bytes 17 to 23 belong to no field and are skipped, since micros starts at 24. The offsets
    // must stay the same as in shown_record, which does the reverse.
    PresentedPicture p;
    std::memcpy(&p.sequence, r.bytes + 0, 4);
    std::memcpy(&p.frame, r.bytes + 4, 4);
    std::memcpy(&p.alpha, r.bytes + 8, 4);
    std::memcpy(&p.width, r.bytes + 12, 2);
    std::memcpy(&p.height, r.bytes + 14, 2);
    p.kind = r.bytes[16];
    std::memcpy(&p.micros, r.bytes + 24, 8);
    return p;
}

GlShownRecord shown_record(const PresentedPicture& p) {
    // Zeroing the record first gives the bytes between kind and micros a defined value.
    GlShownRecord r{};
    std::memcpy(r.bytes + 0, &p.sequence, 4);
    std::memcpy(r.bytes + 4, &p.frame, 4);
    std::memcpy(r.bytes + 8, &p.alpha, 4);
    std::memcpy(r.bytes + 12, &p.width, 2);
    std::memcpy(r.bytes + 14, &p.height, 2);
    r.bytes[16] = p.kind;
    std::memcpy(r.bytes + 24, &p.micros, 8);
    return r;
}

// With settings at /a/settings.toml the result is /a/capsules; without a settings path it lies
// under the working directory. If no absolute path can be formed, the path is returned as built.
// Nothing is created here.
std::filesystem::path folder() {
    std::error_code ec;
    const char* settings = host_settings_path();
    const std::filesystem::path base =
        settings ? std::filesystem::u8path(settings).parent_path() / "capsules" : std::filesystem::path("capsules");
    const std::filesystem::path whole = std::filesystem::absolute(base, ec);
    return ec ? base : whole;
}

// The copy is amended to match what the session really uses, and the player's own file is only
// read. False means that the copy is absent or could not be rewritten, which write_capsule later
// counts against the capsule through settings_copied.
bool copy_settings() {
    const CapsuleState& s = state();
    const char* settings = host_settings_path();
    std::error_code ec;
    if (!settings || !std::filesystem::exists(std::filesystem::u8path(settings), ec)) return false;
    const std::filesystem::path copy = s.recording_folder / "settings.toml";
    if (!std::filesystem::copy_file(std::filesystem::u8path(settings), copy,
                                    std::filesystem::copy_options::overwrite_existing, ec) ||
        ec)
        return false;
    user_settings record = load_settings_toml(copy);
    // A copy the loader cannot read is kept unamended and still counts as made.
    if (record.load_failed) return true;
    game_settings& g = record.game;
    bool changed = false;
    if (!g.camera_sway.set) {
        g.camera_sway.choose(links().retail_option(2));
        changed = true;
    }
    const bool fade = gl_renderer_get_smooth_fade() != 0;
    // A fade the player never set stays unset; only a set value that differs from the renderer's
    // is corrected.
    if (g.smooth_fade.set && g.smooth_fade.value != fade) {
        g.smooth_fade.choose(fade);
        changed = true;
    }
    const bool shadows = gl_renderer_get_ddgi_shadows() != 0, sun = gl_renderer_get_ddgi_sun() != 0;
    if (!g.dynamic_shadows.set || g.dynamic_shadows.value != shadows || !g.sun_lighting.set ||
        g.sun_lighting.value != sun)
        changed = true;
    // Without a difference the copy keeps the exact text of the original file.
    if (!changed) return true;
    // Both are chosen even when another setting caused the rewrite. That does no harm, as values
    // that already agreed are chosen again unchanged.
    g.dynamic_shadows.choose(shadows);
    g.sun_lighting.choose(sun);
    return write_user_settings(copy, record);
}

// Takes batches until one comes back empty: 600 waiting records can arrive as 256, 256 and 88,
// followed by an empty take that ends the loop. The lost count is replaced at each take, not
// summed, so the last one stands.
void drain_presented() {
    CapsuleState& s = state();
    GlShownRecord records[256];
    for (;;) {
        uint64_t lost = 0;
        const int n = gl_renderer_shown_log_take(records, 256, &lost);
        s.lost = uint32_t(lost);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) s.presented.push_back(picture_of(records[i]));
    }
}

// Ends the recording whether or not its files could be written: the state returns to idle either
// way, and only the messages and the exit status differ.
void write_capsule(const char* reason) {
    CapsuleState& s = state();
    take_mark_picture();
    if (!s.mark_pending) take_preview(true);
    gl_renderer_snap_cancel();
    s.mark_pending = s.preview_pending = false;
    // The log is stopped before it is drained, so the drain empties a log that has stopped growing
    // and the count in the description fits the CSV.
    gl_renderer_shown_log_stop();
    drain_presented();
    if (s.lost) log("%u shown pictures were lost, a full log could not keep them\n", s.lost);

    const std::filesystem::path& f = s.recording_folder;
    // The description's strings are freed here: an asked recording ends the process
    // below without unwinding this frame.
    bool whole = false;
    {
        Description d;
        d.frames = s.frames.size();
        d.codegen_hash = kCodegenHash;
        d.entry_pc = s.saved_entry;
        d.ended = reason;
        d.presented = s.presented.size();
        d.lost = s.lost;
        d.marks = s.marks.size();
        d.from_boot = s.from_boot;
        d.language = s.language;
        d.aspect_numerator = uint32_t(s.aspect_numerator);
        d.aspect_denominator = uint32_t(s.aspect_denominator);

        whole = write_bytes(f / "input.bin", encode_input(s.frames, s.recording_start));
        // An empty log leaves no file and counts as success. After one log fails, those behind it
        // are not tried.
        bool logs = true;
        if (!s.presented.empty()) logs = write_text(f / "presented.csv", encode_presented(s.presented));
        if (logs && !s.marks.empty()) logs = write_text(f / "marks.csv", encode_marks(s.marks));
        if (logs && !s.pages.empty()) logs = write_bytes(f / "pages.bin", encode_pages(s.pages));
        // The write comes first in the chain, so the description is written even when input.bin or
        // a log failed; the capsule is then still reported as not whole.
        whole = write_text(f / "capsule.toml", compose_description(d)) && whole && logs && s.settings_copied;
    }
    if (whole)
        log("%zu frames in %s (%s)\n", s.frames.size(), path_text(f).c_str(), reason);
    else
        log("the capsule in %s could NOT be written whole (%s)\n", path_text(f).c_str(), reason);

    // The clearing waits until here because the counts, and f, which refers to recording_folder
    // itself, are used by the messages above.
    s.frames.clear();
    s.pages.clear();
    s.presented.clear();
    s.marks.clear();
    s.recording = Rec::idle;
    s.recording_folder.clear();
    s.pitch_noted = false;
    set_status(whole ? "REC saved" : "REC NOT saved");
    if (s.asked_length) end_now(whole ? 0 : 2);
}

}  // namespace vantorque::capsule
