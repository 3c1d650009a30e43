// The vertical camera's links with save states. Its change lives inside the frame render
// routine: a save waits for the routine's return, one forced past the wait gets the
// game's OFY and H, and after a load neither record may write into the loaded machine.
#include "game/camera/camera_internal.h"
#include "game/camera/vertical_camera.h"
#include "game/far/view_runtime.h"

namespace vantorque::vertical_camera {

bool save_must_wait() { return state().shift || state().saved_h != 0; }

// Each goes back only while the GTE still holds the value written in the game's place.
void before_state_save() {
    State& s = state();
    if (!s.ctx) return;
    const view::Runtime& rt = view::runtime();
    if (s.shift && s.ctx->gte_ctrl[25] == s.offset) rt.gte_ctc2(s.ctx, 25, kCentre);
    if (s.saved_h != 0 && (s.ctx->gte_ctrl[26] & 0xFFFF) == s.applied_h) rt.gte_ctc2(s.ctx, 26, s.saved_h);
}

void note_state_loaded() {
    State& s = state();
    ++s.load_generation;
    s.saved_h = s.applied_h = 0;
    s.shift = false;
    s.offset = kCentre;
    s.slope = 0.0;
    s.horizon = 120;
    s.ctx = nullptr;
}

}  // namespace vantorque::vertical_camera
