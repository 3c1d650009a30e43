// What the glue switches: HD movies at start, and the pictures stopped after a state load.
#include "game/hd/hd_playback.h"
#include "game/settings/player_folder.h"

namespace vantorque::movies {

void set_hd_movies(bool on) {
    if (on) open_hd_movies(player_folder::path_of("hd-movies"), player_folder::program_folder());
    else close_hd_movies();
}

void stop_hd_pictures() {
    if (HdPlayback* p = hd_playback()) {
        p->stop_intro();
        p->stop_movie();
    }
}

}  // namespace vantorque::movies
