// The GTE's two questions of the GPU, asked at every projected vertex: is the frame 2D
// (no aspect squeeze then), and is the widescreen margin active (the NCLIP winding memo
// is kept then). The answers are worked out once per frame, and again when the
// widescreen configuration changes, so a vertex costs a compare.
#include <cstring>

#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_internal.h"
#include "gpu/wide/ws_model.h"

namespace {

// What the answers depend on beyond the frame's own state.
struct Key {
    uint32_t frame;
    int mode, num, den, sq_num, sq_den, margin_override, suppressed, precise_nclip, gte_game_mode, full_2d;
};

struct Answers {
    bool valid = false;
    Key key{};
    int is_2d = 0, margin_active = 0;
};
Answers answers;

Key current_key() {
    const WsModel& s = ws_model;
    return Key{s.frame,           s.mode,       s.num,           s.den,           s.sq_num, s.sq_den, s.margin_override,
               s.suppressed,      s.precise_nclip, s.gte_game_mode, s.full_2d};
}

const Answers& refreshed() {
    const Key k = current_key();
    if (!answers.valid || std::memcmp(&k, &answers.key, sizeof k) != 0) {
        answers.valid = true;
        answers.key = k;
        answers.is_2d = gpu_frame_is_2d();
        answers.margin_active = gpu_widescreen_margin_active();
    }
    return answers;
}

}  // namespace

extern "C" {

int ws_gte_frame_is_2d(void) { return refreshed().is_2d; }
int ws_gte_margin_active(void) { return refreshed().margin_active; }
void ws_gte_answers_forget(void) { answers.valid = false; }

}  // extern "C"
