// HD intro pictures and HD movies from the installed pack: what the movie-sound hook
// reports each VBlank, what the start-up and state-load glue switch, and what the host
// frame shows in place of the game's picture. Emulation thread, except the decode worker
// of movie_player.h.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "launcher/shared/hd/hd_manifest.h"

namespace vantorque::movies {

// 0xAARRGGBB pixels that stay valid until the next call of the same kind.
struct IntroPictureOut {
    const uint32_t* pixels = nullptr;
    uint32_t width = 0, height = 0;
};
struct MovieFrameOut {
    const uint32_t* pixels = nullptr;
    uint32_t width = 0, height = 0;       // the whole 4:3 frame
    uint32_t top = 0, picture_height = 0;  // the movie's rows inside it
};

// The store folder "hd-movies" of the player data folder, at start; off closes it.
void set_hd_movies(bool on);
// Step 1.2 of switching on: the pack of this store with the plug-in of this program folder.
void open_hd_movies(const std::filesystem::path& store, const std::filesystem::path& program_folder);
bool hd_movies_active();
void stop_hd_pictures();
void intro_step(int slot, uint8_t fade);
void movie_step(uint32_t movie, uint32_t game_frame);
bool current_movie_frame(MovieFrameOut* out);
bool current_intro_picture(IntroPictureOut* out);
void clear_intro_picture();

// The running language's intro picture, else the English one for a language disc.
const Asset* choose_intro_asset(const Manifest& manifest, int slot, const std::string& language);

struct MovieChoice {
    const Asset* asset = nullptr;
    uint32_t asset_frame = 0;
    bool found = false;
};
// A 50 Hz language without its own file shows the English one through pal_frame_map.
MovieChoice choose_movie_asset(const Manifest& manifest, uint32_t movie, const std::string& language,
                               uint32_t game_frame);

struct PalFrameRow {
    uint32_t movie, ntsc_frames, pal_frames;
    int32_t offset, numerator, denominator;
};
const PalFrameRow* pal_frame_map(uint32_t movie);

}  // namespace vantorque::movies
