// The replayer: the capsule's start state is loaded (or power-on reaches its start cycle),
// then every frame compares guest RAM with the recording and applies the recorded input.
#include <cstring>

#include "core/bus/mem.h"
#include "core/time/sched.h"
#include "core/time/vblank.h"
#include "devices/cdrom/cdrom_accel.h"
#include "game/capsule/capsule_state.h"
#include "host/frame/host_frame.h"
#include "host/host_services.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/present/gl_present.h"
#include "state/savestate.h"

namespace vantorque::capsule {
namespace {

// Advances a replay by one step per call of replay_step, with the stage kept in the shared
// CapsuleState. From boot, waiting passes straight to replaying; otherwise a save state is
// requested and loading is polled until it finishes. after_state_load sets the flags that tell
// those polls whether a load really took effect, so it has to run before replay_step sees the load
// as no longer pending. A start that fails ends the run with status 2.
constexpr const char* kRefused = "was refused: it is of another build or disc";

// The flag is set before anything is tried, so a refused aspect is not offered again. The renderer
// is told only once the host has accepted, which keeps the two on the same ratio.
void offer_aspect(CapsuleState& s) {
    s.aspect_applied = true;
    if (s.replay_aspect_numerator == 0) return;
    if (host_mod_set_display_aspect(s.replay_aspect_numerator, s.replay_aspect_denominator))
        gl_renderer_set_display_aspect(int(s.replay_aspect_numerator), int(s.replay_aspect_denominator));
    else
        log("the recorded aspect %u:%u is refused, the replay keeps this session's\n", s.replay_aspect_numerator,
            s.replay_aspect_denominator);
}

// viewing_done is set by after_state_load, so a load that ended without reaching it is reported as
// refused and the pitch is left alone. Clearing the path at the end stops replay_step from coming
// back here.
void finish_viewing(CapsuleState& s) {
    restore_save_states();
    if (s.viewing_done) links().set_look_pitch(s.viewing_pitch);
    log("the state of %s %s\n", path_text(s.viewing).c_str(), s.viewing_done ? "is loaded" : kRefused);
    set_status(s.viewing_done ? "capsule loaded" : "capsule NOT loaded");
    s.viewing.clear();
}

void start_replaying(CapsuleState& s) {
    s.replay = Replay::replaying;
    s.interp_start = gl_renderer_get_interp_count();
}

// Waiting: from power-on until the start cycle, or the start state asked for.
bool replay_waiting(CapsuleState& s) {
    if (s.from_boot) {
        if (sched_now() < s.replay_start) return false;
        start_replaying(s);
        // Only replay_loading hands the presenter a script, so a replay from boot drops the wish
        // and end_report skips the script's verdict.
        s.as_shown = false;
        return true;
    }
    cdrom_set_boost_suppressed(1);
    if (redirect_save_states(s.replay_folder) && savestate_request_load(0)) {
        s.replay = Replay::loading;
        return false;
    }
    restore_save_states();
    log("the state of %s cannot be loaded\n", path_text(s.replay_folder).c_str());
    end_now(2);
    return false;
}

bool replay_loading(CapsuleState& s) {
    if (savestate_pending()) return false;
    cdrom_set_boost_suppressed(0);
    // The save states are put back before the verdict, so a refused state leaves them restored
    // too.
    restore_save_states();
    if (!s.replay_state_loaded) {
        log("the state of %s %s\n", path_text(s.replay_folder).c_str(), kRefused);
        end_now(2);
        return false;
    }
    start_replaying(s);
    if (s.as_shown) {
        std::vector<GlShownRecord> script;
        script.reserve(s.replay_presented.size());
        for (const PresentedPicture& p : s.replay_presented) script.push_back(shown_record(p));
        if (!gl_renderer_shown_script_set(script.data(), int(script.size()), int64_t(s.replay_start),
                                          int64_t(kCyclesPerVblank))) {
            log("the presenter takes no script, the replay presents its own pictures\n");
            // With the flag cleared, end_report does not ask about a script that was never taken.
            s.as_shown = false;
        }
    }
    return true;
}

void apply_write(uint32_t address, uint8_t value) {
    // Address 0 marks a write slot the record does not use.
    if (address == 0) return;
    mem_host_write8(address, value);
    note_guest_write(address, value);
    if (address == kWeaponByte) links().weapon_written(value);
}

void apply_record(const FrameRecord& r) {
    host_pad_override_buttons(0, r.pad0);
    host_pad_override_buttons(1, r.pad1);
    // Each half goes through uint16_t so that a negative low half cannot spread its sign into the
    // high one: low -1 and high 2 give 0x0002FFFF.
    links().set_mouse_stick(uint32_t(uint16_t(r.stick_low)) | (uint32_t(uint16_t(r.stick_high)) << 16));
    apply_write(r.write1_address, r.write1_value);
    apply_write(r.write2_address, r.write2_value);
    if (r.event == 1) links().weapon_change_requested();
    if (r.event == 2) links().power_change_requested();
    links().set_look_pitch(r.first_pitch);
}

}  // namespace

void replay_step() {
    CapsuleState& s = state();
    if (s.ended) return;
    if (s.replay == Replay::waiting && !s.language_checked) {
        s.language_checked = true;
        if (!language_matches(s.replay_folder)) return end_now(2);
    }
    if (s.replay != Replay::none && !s.aspect_applied) offer_aspect(s);
    if (!s.viewing.empty() && !savestate_pending()) finish_viewing(s);
    // A true result falls through to the last line, so the frame that reaches the start cycle is
    // itself replayed in this call.
    if (s.replay == Replay::waiting && !replay_waiting(s)) return;
    if (s.replay == Replay::loading && !replay_loading(s)) return;
    if (s.replay == Replay::replaying && !s.ended) replay_frame();
}

void replay_frame() {
    CapsuleState& s = state();
    const size_t p = size_t(s.position);
    if (!s.pose_file.empty()) pose_line();
    if (p == 0 && s.replay_aspect_numerator != 0) {
        int32_t n = 0, d = 0;
        host_mod_display_aspect(&n, &d);
        log("the replay shows %d:%d\n", n, d);
    }
    // The hash has to be taken before apply_record, whose writes change the same RAM: a record
    // holds the memory as its frame found it, then the input to apply.
    const uint64_t h = ram_hash(mem_ram());
    s.replay_hashes.push_back(h);
    // Folds each frame's hash and the scheduler's counter into one value that depends on their
    // order, so a single number stands for the whole run.
    s.run_hash = ((s.run_hash ^ h) * kFnvPrime ^ sched_state.counter) * kFnvPrime;
    const FrameRecord& r = s.replay_records[p];
    if (r.ram_hash == h) {
        ++s.matched;
        s.last_matched = p;
    } else if (r.ram_hash != 0 && !s.page_report_done && p < s.replay_pages.size()) {
        page_report(p);
        s.page_report_done = true;
    }
    if (!s.dump_folder.empty()) dump_frame(p);
    s.position = p + 1;
    // The last record is compared but its input is not applied: of three records, only the first
    // two drive the game.
    if (s.position == s.replay_records.size()) return end_report();
    apply_record(r);
}

void after_state_load() {
    CapsuleState& s = state();
    if (s.ended) return;
    if (!s.viewing.empty()) s.viewing_done = true;
    if (s.recording == Rec::recording) {
        if (s.frames.empty())
            refuse_recording("a state was loaded before its first frame");
        else
            write_capsule("a state was loaded");
    }
    if (s.replay != Replay::loading) return;
    s.replay_state_loaded = true;
    const uint64_t c = timers_cycles_to_vblank(), now = sched_now(), start = s.replay_start;
    // The test start > now keeps the unsigned difference from wrapping. The advance is c less the
    // distance to the start: with c = 500000 and a start 100000 cycles ahead, it is 400000.
    if (c != 0 && start > now && start - now <= kCyclesPerVblank)
        vblank_advance(uint32_t(c + now - start));
    else
        log("the first VBlank is not within a period of the state, so the replay keeps this session's\n");
}

}  // namespace vantorque::capsule
