// The movie-sound hook's two steps in the running language.
#include "game/hd/hd_playback.h"
#include "game/neighbours/neighbours.h"

namespace vantorque::movies {

void intro_step(int slot, uint8_t fade) {
    if (HdPlayback* p = hd_playback()) p->show_intro(slot, fade, language::current_language());
}

void movie_step(uint32_t movie, uint32_t game_frame) {
    if (HdPlayback* p = hd_playback()) p->movie_step(movie, game_frame, language::current_language());
}

}  // namespace vantorque::movies
