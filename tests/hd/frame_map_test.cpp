// Which movie file and frame the game's movie frame shows: the language's own file, else
// for a 50 Hz disc the English file through the PAL frame map, for the Japanese disc the
// English file frame for frame.
#include <gtest/gtest.h>

#include "game/hd/hd_movies.h"
#include "manifest_text.h"

using namespace vantorque::movies;

namespace {

vt_test::AssetKeys movie(int id, const std::string& language, int frames, int first_frame = 1, int fps = 30) {
    vt_test::AssetKeys a = vt_test::movie_keys(id, language);
    a["frames"] = std::to_string(frames);
    a["first_frame"] = std::to_string(first_frame);
    a["fps"] = std::to_string(fps);
    return a;
}

TEST(FrameMap, TheLanguagesFileOrTheEnglishOneMapped) {
    const Manifest m = parse_hd_pack_manifest(vt_test::manifest_text(
        {movie(3, "English", 3681), movie(4, "English", 1761), movie(14, "English", 761), movie(5, "French", 10, 0),
         movie(8, "English", 2834, 1, 25), movie(9, "English", 3000)}));
    const struct {
        uint32_t movie;
        const char* language;
        uint32_t game_frame;
        int asset_frame;  // -1: none
        const char* asset_language;
    } cases[] = {
        {3, "French", 1, 1, "English"},
        {3, "French", 3070, 3680, "English"},  // (3069 x 1200 + 500) / 1001 + 1
        {3, "French", 3071, -1, ""},           // past the last PAL frame
        {3, "French", 0, -1, ""},
        {14, "German", 1, 1, "English"},  // -2 clamped to 0
        {14, "German", 635, 760, "English"},
        {4, "French", 1471, 1761, "English"},  // the last NTSC frame
        {3, "Japanese", 3681, 3681, "English"},
        {3, "Japanese", 3682, -1, ""},
        {3, "English", 3681, 3681, "English"},
        {3, "English", 3682, -1, ""},
        {3, "English", 0, -1, ""},
        {5, "French", 0, 0, "French"},  // its own file
        {5, "French", 10, -1, ""},
        {6, "French", 1, -1, ""},   // no file at all
        {8, "French", 1, -1, ""},   // the English file is not at 30 a second
        {9, "German", 1, -1, ""},   // nor of the NTSC frame count
        {3, "Spanish", 1, -1, ""},
    };
    for (const auto& c : cases) {
        const MovieChoice choice = choose_movie_asset(m, c.movie, c.language, c.game_frame);
        EXPECT_EQ(choice.found, c.asset_frame >= 0) << c.movie << " " << c.language << " " << c.game_frame;
        if (!choice.found) continue;
        EXPECT_EQ(int(choice.asset_frame), c.asset_frame) << c.movie << " " << c.language << " " << c.game_frame;
        EXPECT_EQ(choice.asset->language, c.asset_language) << c.movie << " " << c.language;
    }
}

TEST(FrameMap, EveryRowStaysInsideItsFileAndNeverStepsBack) {
    for (uint32_t id = 0; id < 20; ++id) {
        const PalFrameRow* row = pal_frame_map(id);
        if (!row) continue;
        const Manifest m = parse_hd_pack_manifest(vt_test::manifest_text({movie(int(id), "English", int(row->ntsc_frames))}));
        uint32_t last = 0;
        for (uint32_t b = 1; b <= row->pal_frames; ++b) {
            const MovieChoice c = choose_movie_asset(m, id, "German", b);
            ASSERT_TRUE(c.found) << id << " " << b;
            EXPECT_GE(c.asset_frame, last) << "never back: movie " << id << " frame " << b;
            EXPECT_GE(c.asset_frame, 1u);
            EXPECT_LE(c.asset_frame, row->ntsc_frames);
            last = c.asset_frame;
        }
    }
}

}  // namespace
