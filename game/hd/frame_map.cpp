/*
 * Picks the pack's asset, and for movies the frame in it, that matches what the game is showing.
 * The running language's own file comes first; French, German and Japanese may fall back to the
 * English one. For a movie that fallback goes through the frame table, since the two files differ
 * in length. A choice with found false means no HD frame fits.
 */
#include <algorithm>
#include <array>

#include "game/hd/hd_movies.h"

namespace vantorque::movies {
namespace {

// The English file runs at 30 frames a second; the 50 Hz discs show fewer frames.
constexpr std::array<PalFrameRow, 15> kPalFrames{{{0, 361, 361, 0, 1, 1},
                                                  {3, 3681, 3070, 0, 1200, 1001},
                                                  {4, 1761, 1471, -1, 1200, 1001},
                                                  {5, 2274, 1897, -1, 1200, 1001},
                                                  {6, 2398, 2003, -1, 1200, 1001},
                                                  {7, 4304, 3587, -1, 1200, 1001},
                                                  {8, 2834, 2365, 0, 1200, 1001},
                                                  {9, 3569, 2976, -1, 1200, 1001},
                                                  {10, 1501, 1249, -1, 1200, 1001},
                                                  {11, 2260, 1881, 0, 1200, 1001},
                                                  {12, 3415, 2852, -1, 1200, 1001},
                                                  {13, 4409, 3679, 0, 1200, 1001},
                                                  {14, 761, 635, -2, 6, 5},
                                                  {15, 765, 643, -1, 6, 5},
                                                  {16, 957, 796, 0, 1200, 1001}}};

bool language_disc_language(const std::string& language) {
    return language == "French" || language == "German" || language == "Japanese";
}

}  // namespace

const PalFrameRow* pal_frame_map(uint32_t movie) {
    for (const PalFrameRow& row : kPalFrames)
        if (row.movie == movie) return &row;
    // A movie without a row, such as 1 or 2, gets no English fallback.
    return nullptr;
}

const Asset* choose_intro_asset(const Manifest& manifest, int slot, const std::string& language) {
    if (slot < 0 || slot > 2) return nullptr;
    const Asset* a = find_hd_asset(manifest, hd_intro, uint32_t(slot), language);
    if (!a && language_disc_language(language)) a = find_hd_asset(manifest, hd_intro, uint32_t(slot), "English");
    return a;
}

MovieChoice choose_movie_asset(const Manifest& manifest, uint32_t movie, const std::string& language, uint32_t b) {
    MovieChoice c;
    // A file in the running language settles the answer: a frame outside its range is not found,
    // with no second try in English.
    if (const Asset* a = find_hd_asset(manifest, hd_movie, movie, language)) {
        const int64_t first = a->first_frame;
        if (first <= int64_t(b) && int64_t(b) < first + a->frames) c = {a, b, true};
        return c;
    }
    if (!language_disc_language(language)) return c;
    const PalFrameRow* row = pal_frame_map(movie);
    const Asset* english = row ? find_hd_asset(manifest, hd_movie, movie, "English") : nullptr;
    // The table's numbers hold only for an English file of exactly this rate, start and length.
    // Frame 0 is refused because b - 1 would wrap.
    if (!english || english->fps != 30 || english->first_frame != 1 || uint32_t(english->frames) != row->ntsc_frames ||
        b < 1)
        return c;
    if (language == "Japanese") {
        if (b <= row->ntsc_frames) c = {english, b, true};
        return c;
    }
    if (b > row->pal_frames) return c;
    // Scales from 0 with rounding, then shifts and clamps. Movie 4, frame 2: (1200 + 500) / 1001 =
    // 1, minus 1 gives index 0, so frame 1. Movie 15, frame 643: 3854 / 5 = 770, minus 1 gives
    // 769, held to 764, so frame 765.
    const int64_t scaled = (int64_t(b - 1) * row->numerator + row->denominator / 2) / row->denominator + row->offset;
    const int64_t index = std::min<int64_t>(std::max<int64_t>(scaled, 0), int64_t(row->ntsc_frames) - 1);
    return {english, uint32_t(index + 1), true};
}

}  // namespace vantorque::movies
