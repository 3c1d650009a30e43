// The recorder: a recording starts with a save of slot 0 into a new capsule folder, waits
// for it, then records one frame record per vblank until a key, its length or a state load
// ends it.
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "core/bus/mem.h"
#include "core/time/sched.h"
#include "devices/cdrom/cdrom_accel.h"
#include "devices/sio/pad.h"
#include "game/capsule/capsule_state.h"
#include "host/host_services.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/diag/gl_diag.h"
#include "state/savestate.h"

namespace vantorque::capsule {
namespace {

// Drives a recording through idle, waiting and recording, all held in the shared capsule state.
// toggle_recording makes the folder and asks for the save; record_vblank then moves things on once
// per vblank. Within a recording, begin_frame opens a record with the RAM hash and record_frame
// closes it with the inputs, so the two must alternate. Save states are redirected to the capsule
// folder only for the save and have to be restored on every way out.
constexpr uint64_t kLongestRecording = 36000;
constexpr const char* kNoFolder = "the folder or the save states are not there";

// The notes describe one frame only, so they are wiped once its record is pushed and again when a
// frame begins.
void clear_noted(CapsuleState& s) {
    s.write1_address = s.write2_address = 0;
    s.write1_value = s.write2_value = s.event = 0;
    s.fine_yaw = 0;
}

// A new folder named by the second, "-2" to "-99" after it when that second is taken.
bool make_recording_folder(CapsuleState& s) {
    const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    std::error_code ec;
    const std::filesystem::path capsules = folder();
    std::filesystem::create_directories(capsules, ec);
    if (ec) return false;
    for (int n = 1; n <= 99; ++n) {
        const std::string name = std::to_string(seconds) + (n >= 2 ? "-" + std::to_string(n) : "");
        // For a directory that already exists this returns false without an error, and the next
        // suffix is tried. So 1700000000 is followed by 1700000000-2.
        if (std::filesystem::create_directory(capsules / name, ec)) {
            s.recording_folder = capsules / name;
            return true;
        }
        if (ec) return false;
    }
    return false;
}

void begin_recording(CapsuleState& s) {
    log("recording into %s\n", path_text(s.recording_folder).c_str());
    // Drops a snapshot asked for earlier, which would otherwise end up among this recording's
    // pictures.
    gl_renderer_snap_cancel();
    s.previews = 0;
    s.mark_pending = s.preview_pending = false;
    s.presented.clear();
    s.marks.clear();
    s.lost = 0;
    s.settings_copied = copy_settings();
    s.language = links().current_language();
    if (s.language.empty()) s.language = "English";
    int32_t n = 0, d = 0;
    host_mod_display_aspect(&n, &d);
    s.aspect_numerator = n < 0 ? 0 : n;
    s.aspect_denominator = d < 0 ? 0 : d;
    s.recording = Rec::recording;
    set_status("REC");
    s.recording_start = sched_now();
    gl_renderer_shown_log_start(s.recording_start, kCyclesPerVblank);
    // Kept as the base that record_frame subtracts, so records count from the start of the
    // recording.
    s.interp_start = gl_renderer_get_interp_count();
    // Has to come before the weapon note below, because begin_frame clears the noted writes.
    begin_frame();
    if (links().weapon_hold_active()) note_guest_write(kWeaponByte, 0);
    links().reset_change_requests();
}

void waiting_vblank(CapsuleState& s) {
    if (savestate_pending()) return;
    cdrom_set_boost_suppressed(0);
    if (!s.from_boot) {
        // Asked while the slots still point at the capsule folder; after the restore the answer
        // would be about the player's own slot 0.
        const bool written = savestate_slot_exists(0) != 0;
        restore_save_states();
        if (!written) return refuse_recording("the state was not written");
    }
    begin_recording(s);
}

void recording_vblank(CapsuleState& s) {
    // Also honours a key pressed while the save was still pending, at the first vblank after
    // recording has begun.
    if (s.stop_requested) return stop_recording("the key");
    const uint64_t limit = s.asked_length ? s.asked_length : kLongestRecording;
    // Stopping adds two records, the running frame and the closing one: with a limit of 600 it
    // stops at 598 and ends with exactly 600.
    if (s.frames.size() + 2 >= limit) return stop_recording(s.asked_length ? "the asked length" : "the longest recording");
    recording_pictures();
    // Closes the frame that just ran; only then may begin_frame replace the current record with a
    // new one.
    record_frame();
    begin_frame();
}

}  // namespace

void toggle_recording() {
    CapsuleState& s = state();
    if (s.ended) return;
    if (s.recording == Rec::recording) return stop_recording("the key");
    if (s.recording == Rec::waiting) {
        // The save cannot be broken off here, so the wish is only noted and recording_vblank acts
        // on it.
        s.stop_requested = true;
        return;
    }
    if (s.replay == Replay::waiting || s.replay == Replay::loading || !s.viewing.empty() || savestate_pending()) return;
    // No network game exists in this program, so none is ever refused for one.
    if (!make_recording_folder(s)) return refuse_recording(kNoFolder);
    if (!s.from_boot) {
        // Must come before the save request, so that slot 0 lands in the new folder.
        if (!redirect_save_states(s.recording_folder)) return refuse_recording(kNoFolder);
        cdrom_set_boost_suppressed(1);
        if (!savestate_request_save(0)) {
            // A refused request never reaches waiting_vblank, so the boost and the slot folder are
            // put back here.
            cdrom_set_boost_suppressed(0);
            restore_save_states();
            return refuse_recording("a save state is refused now");
        }
    }
    // Cleared before the state changes, as begin_frame will add the first page hashes to an empty
    // list.
    s.pages.clear();
    s.frames.clear();
    s.stop_requested = false;
    s.recording = Rec::waiting;
    end_with_the_program();
}

void record_vblank() {
    CapsuleState& s = state();
    if (s.ended) return;
    switch (s.recording) {
    case Rec::idle:
        // With an asked length the recording starts by itself, at the first idle vblank from boot
        // or at the 120th otherwise. Vblanks spent on a waiting or loading replay are not counted.
        if (s.asked_length && s.replay != Replay::waiting && s.replay != Replay::loading &&
            ++s.auto_start >= (s.from_boot ? 1u : 120u))
            toggle_recording();
        break;
    case Rec::waiting: waiting_vblank(s); break;
    case Rec::recording: recording_vblank(s); break;
    }
}

void record_frame() {
    CapsuleState& s = state();
    FrameRecord& r = s.current;
    r.pad0 = sio_pad_buttons(0);
    r.pad1 = sio_pad_buttons(1);
    const uint32_t stick = links().mouse_stick();
    // Both halves are signed: a word of 0xFFFF0001 gives 1 for the low and -1 for the high half.
    r.stick_low = int16_t(stick & 0xFFFF);
    r.stick_high = int16_t(stick >> 16);
    r.write1_address = s.write1_address, r.write1_value = s.write1_value;
    r.write2_address = s.write2_address, r.write2_value = s.write2_value;
    r.event = s.event;
    r.end_pitch = float(links().look_pitch());
    // Without a pitch noted during the frame, the first pitch is taken to be the end pitch.
    r.first_pitch = s.pitch_noted ? s.first_pitch : r.end_pitch;
    s.pitch_noted = false;
    r.fine_yaw = s.fine_yaw;
    r.interpolated = int32_t(uint32_t(gl_renderer_get_interp_count() - s.interp_start));
    drain_presented();
    s.frames.push_back(r);
    clear_noted(s);
}

void begin_frame() {
    CapsuleState& s = state();
    s.current = FrameRecord{};
    s.current.ram_hash = ram_hash(mem_ram());
    // Page hashes are kept for the first frames only, up to the count that decode_pages accepts;
    // the whole-RAM hash goes into each record.
    if (s.frames.size() < kMaxPageEntries) s.pages.push_back(page_hashes(mem_ram(), kHashedRam));
    clear_noted(s);
}

void stop_recording(const char* reason) {
    CapsuleState& s = state();
    // Pushes the frame in progress, so the list cannot be empty when its last record is read
    // below.
    record_frame();
    // The closing record carries no input, only the pitch and the RAM hash left by the last frame,
    // so that frame's result can be compared too.
    FrameRecord closing;
    closing.first_pitch = closing.end_pitch = s.frames.back().end_pitch;
    closing.ram_hash = ram_hash(mem_ram());
    s.frames.push_back(closing);
    write_capsule(reason);
}

void refuse_recording(const char* reason) {
    CapsuleState& s = state();
    log("no recording, %s\n", reason);
    // The shown log is started in begin_recording, so a refusal while still waiting has none to
    // stop.
    if (s.recording == Rec::recording) gl_renderer_shown_log_stop();
    s.recording = Rec::idle;
    s.recording_folder.clear();
    set_status("REC refused");
    if (s.asked_length) end_now(2);
}

bool redirect_save_states(const std::filesystem::path& capsule) {
    CapsuleState& s = state();
    const char* dir = savestate_slot_dir();
    uint32_t bios = 0, entry = 0;
    savestate_identity(&bios, &entry);
    if (capsule.empty() || entry == 0) return false;
    // Only the first redirect stores the player's folder; a second one before a restore would
    // store the capsule folder in its place.
    if (!s.redirected) s.saved_slot_dir = dir ? dir : "";
    s.saved_bios = bios;
    s.saved_entry = entry;
    // The capsule folder itself holds the slots: no BIOS subfolder, so no legacy word.
    savestate_configure(path_text(capsule).c_str(), bios, entry, nullptr, 0);
    s.redirected = true;
    return true;
}

void restore_save_states() {
    CapsuleState& s = state();
    // Makes a second call harmless, and program_ending relies on that when nothing was redirected.
    if (!s.redirected) return;
    savestate_configure(s.saved_slot_dir.c_str(), s.saved_bios, s.saved_entry, nullptr, 0);
    s.redirected = false;
}

void program_ending() {
    CapsuleState& s = state();
    if (s.ended) return;
    if (s.recording == Rec::recording) {
        s.asked_length = 0;  // the program is ending anyway
        write_capsule("the program ended");
    }
    restore_save_states();
}

// Registered at the first recording, after the host's own end: so it runs before it.
void end_with_the_program() {
    static bool registered = false;
    // Stays false when atexit fails, so the next recording tries again; after a success the
    // handler is not registered twice.
    if (!registered) registered = std::atexit(program_ending) == 0;
}

}  // namespace vantorque::capsule
