// Far rendering's links with save states: a save waits while a frame holds patched words,
// the words go back just before a write, and a load forgets everything without writing.
#include "game/far/edge_pass.h"
#include "game/far/far_internal.h"
#include "game/far/far_rendering.h"

namespace vantorque::far_rendering {

bool save_must_wait() {
    std::lock_guard<std::mutex> hold(lock());
    return state().frame.active && state().frame.pending;
}

void before_state_save() {
    std::lock_guard<std::mutex> hold(lock());
    restore_all(screens::memory());
}

// The loaded state holds the game's own words already.
void state_loaded() {
    std::lock_guard<std::mutex> hold(lock());
    State& s = state();
    s.patch = DistancePatch{};
    s.frame = Frame{};
    s.band = FadeBand{};
    for (RestoreList* l : {&s.sector_words, &s.sector_marks, &s.object_words, &s.single_mark}) l->words.clear();
    forget_sector_work();
    clear_edge_pass();
    empty_cache();
    s.room_objects = s.registration_end = s.vista_cursor = 0;
    s.vista_open = false;
}

}  // namespace vantorque::far_rendering
