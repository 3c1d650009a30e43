/*
 * Gives false and an emptied result when the layer is not awake or nothing is showing; otherwise
 * it passes on a pointer to pixels that the movie or intro code keeps.
 */
#include "game/hd/hd_picture.h"

#include "game/glue/wake.h"
#include "game/hd/hd_movies.h"

extern "C" bool vantorque_hd_picture(host_hd_picture* out) {
    namespace m = vantorque::movies;
    *out = {};
    if (!vantorque::wake::awake()) return false;
    m::MovieFrameOut frame;
    if (m::current_movie_frame(&frame)) {
        *out = {frame.pixels, int(frame.width), int(frame.height)};
        return true;
    }
    m::IntroPictureOut intro;
    if (!m::current_intro_picture(&intro)) return false;
    *out = {intro.pixels, int(intro.width), int(intro.height)};
    return true;
}
