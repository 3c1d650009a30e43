// A movie the ffmpeg tool makes, played through the real plug-in of the program folder:
// the game's frame 10 shows the file's frame 10.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "files.h"
#include "game/hd/hd_playback.h"
#include "hd_pack.h"
#include "loaded_libraries.h"
#include "movie_fixture.h"

using namespace vantorque::movies;

namespace {

// Encodes 20 frames of known grey levels, installs them as a pack beside a copy of the real
// plug-in, and asks the playback for one frame. The frame arrives some time after the request, so
// the test polls for it before looking at the centre pixel.
TEST(RealDecoder, TheGamesFrameTenIsTheFilesFrameTen) {
    vt_test::MovieFolder movies;
    vt_test::MovieSpec spec;
    spec.width = 320, spec.height = 240, spec.frames = 20;
    const std::string file = movies.make("intro.mp4", spec);
    ASSERT_FALSE(file.empty()) << "ffmpeg made no movie";
    hd_test::HdPack pack;
    pack.plugin(VT_PROGRAM_FOLDER "/hd-codec/VantorqueMovieDecoder.so");
    // The file starts at game frame 0, so frame 10 is also index 10. The size is passed because
    // movie_file assumes 320x180.
    pack.install({hd_test::movie_file(2, "English", 20, 0, vt_test::read_file(file), 320, 240)});
    const std::set<std::string> before = vt_test::loaded_libraries();
    testing::internal::CaptureStderr();
    open_hd_movies(pack.store, pack.program);
    ASSERT_TRUE(hd_movies_active());
    hd_playback()->movie_step(2, 10, "English");
    MovieFrameOut out;
    bool shown = false;
    // Waits 1 ms between tries, at least ten seconds in all before giving up.
    for (int i = 0; i < 10000 && !shown; ++i) {
        shown = current_movie_frame(&out);
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(out.width, 320u);
    EXPECT_EQ(out.height, 240u);
    // A 4:3 movie fills the frame, so there is no black bar above it.
    EXPECT_EQ(out.top, 0u);
    const uint32_t p = out.pixels[size_t(120) * 320 + 160];
    // One level of tolerance leaves room for rounding in the lossy encoding and the colour
    // conversion.
    for (const int c : {vt_test::red(p), vt_test::green(p), vt_test::blue(p)})
        EXPECT_NEAR(c, vt_test::grey_level(10), 1) << std::hex << p;
    EXPECT_EQ(vt_test::alpha(p), 255);
    vt_test::keep_loaded_since(before, (pack.program / "hd-codec" / "VantorqueMovieDecoder.so").string());
    close_hd_movies();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantorque: HD movie 2 ready (320x240, 20 frames at 30 FPS)\n");
}

}  // namespace
