// The HD pack held for the run and its movies through the test plug-in that paints each
// frame with its index: the refusals at start, the frame handed only for the index asked,
// decoding ahead within one movie, a step back reopening the file, damaged files.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "game/hd/hd_playback.h"
#include "hd_lock_holder.h"
#include "hd_pack.h"

using namespace vantorque::movies;
using hd_test::HdPack;

namespace {

constexpr int kWidth = 320, kHeight = 180, kFrameHeight = 240, kTop = 30;

// The first picture pixel: the file's tag and the frame's index as the plug-in painted them.
uint32_t painted(const MovieFrameOut& frame) { return frame.pixels[size_t(kTop) * frame.width]; }

// The index shown once the worker has the frame, -1 when none came in that time.
int64_t shown_index(MovieFrameOut* out = nullptr, int ms = 5000) {
    MovieFrameOut frame;
    for (int i = 0; i < ms; ++i) {
        if (current_movie_frame(&frame)) {
            if (out) *out = frame;
            return painted(frame) & 0xFFFFu;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}
constexpr int kBriefly = 300;

// What the worker wrote to standard error since the capture began, once it ends with the
// line (or after five seconds); the capture goes on.
std::string stderr_until(const std::string& last_line) {
    std::string err;
    for (int i = 0; i < 500; ++i) {
        err += testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        if (err.size() >= last_line.size() && err.compare(err.size() - last_line.size(), last_line.size(), last_line) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return err;
}

struct HdMovies : ::testing::Test {
    HdPack pack;
    void SetUp() override { pack.plugin(VT_HD_FAKE_DECODER); }
    void TearDown() override { close_hd_movies(); }

    void open() {
        open_hd_movies(pack.store, pack.program);
        ASSERT_TRUE(hd_movies_active());
    }
    void step(uint32_t movie, uint32_t frame, const std::string& language = "English") {
        hd_playback()->movie_step(movie, frame, language);
    }
};

TEST(HdPackState, RefusalsAtStart) {
    const struct {
        const char* what;
        int form;  // 0 no active pack, 1 lock held, 2 movie without plug-in, 3 intro only, 4 no store, 5 linked store
        const char* err;
        bool active;
    } cases[] = {
        {"no pack installed", 0, "vantorque: HD movies: HD movie pack is not installed\n", false},
        {"the launcher removes the pack", 1, "vantorque: HD movies: HD movies are being removed\n", false},
        {"a movie and no plug-in", 2, "vantorque: HD movies: HD movie decoder is unavailable\n", false},
        {"intro pictures and no plug-in", 3, "", true},
        {"no store", 4, "", false},
        {"the store a link", 5, "", false},
    };
    for (const auto& c : cases) {
        HdPack pack;
        if (c.form == 2) pack.install({hd_test::movie_file(3, "English", 10)});
        if (c.form == 1 || c.form == 3 || c.form == 5) pack.install({hd_test::intro_file(0, "all", 320, 240)});
        std::filesystem::path store = pack.store;
        if (c.form == 4) store = pack.root / "missing";
        if (c.form == 5) {
            store = pack.root / "linked";
            std::filesystem::create_directory_symlink(pack.store, store);
        }
        std::unique_ptr<vt_test::HdLockHolder> holder;
        if (c.form == 1) {
            holder = std::make_unique<vt_test::HdLockHolder>(pack.store / kHdPlaybackLock, HdLockMode::exclusive);
            ASSERT_TRUE(holder->taken());
        }
        testing::internal::CaptureStderr();
        open_hd_movies(store, pack.program);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.what;
        EXPECT_EQ(hd_movies_active(), c.active) << c.what;
        close_hd_movies();
    }
}

TEST(HdPackState, TheLauncherWaitsWhileTheGameHoldsThePack) {
    HdPack pack;
    pack.install({hd_test::intro_file(0, "all", 320, 240)});
    open_hd_movies(pack.store, pack.program);
    ASSERT_TRUE(hd_movies_active());
    EXPECT_FALSE(vt_test::HdLockHolder(pack.store / kHdPlaybackLock, HdLockMode::exclusive).taken());
    close_hd_movies();
    EXPECT_TRUE(vt_test::HdLockHolder(pack.store / kHdPlaybackLock, HdLockMode::exclusive).taken())
        << "the lock goes with the playback";
}

TEST_F(HdMovies, TheFrameOfTheGamesFrameInsideItsFourByThreeFrame) {
    pack.install({hd_test::movie_file(3, "English", 40, 1)});
    open();
    testing::internal::CaptureStderr();
    step(3, 5);
    MovieFrameOut out;
    EXPECT_EQ(shown_index(&out), 4) << "asset frame 5 is index 4";
    EXPECT_EQ(out.width, uint32_t(kWidth));
    EXPECT_EQ(out.height, uint32_t(kFrameHeight));
    EXPECT_EQ(out.top, uint32_t(kTop));
    EXPECT_EQ(out.picture_height, uint32_t(kHeight));
    EXPECT_EQ(out.pixels[0], 0xFF000000u) << "black above the picture";
    EXPECT_EQ(out.pixels[size_t(kWidth) * (kTop + kHeight) - 1], 0xFF4D0004u) << "the file's 'M', frame 4";
    EXPECT_EQ(out.pixels[size_t(kWidth) * (kTop + kHeight)], 0xFF000000u) << "and below";
    // The game repeating its frame: the same frame again.
    const uint32_t* first = out.pixels;
    step(3, 5);
    EXPECT_EQ(shown_index(&out), 4);
    EXPECT_EQ(out.pixels, first);
    // Outside the file, and another movie the pack lacks: the game's picture.
    for (const uint32_t frame : {0u, 41u}) {
        step(3, frame);
        EXPECT_FALSE(current_movie_frame(&out)) << frame;
        EXPECT_FALSE(hd_playback()->playing());
    }
    step(7, 5);
    EXPECT_FALSE(current_movie_frame(&out));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantorque: HD movie 3 ready (320x180, 40 frames at 30 FPS)\n");
}

TEST_F(HdMovies, GoingOnKeepsTheFileAStepBackReopensIt) {
    pack.install({hd_test::movie_file(3, "English", 100, 0), hd_test::movie_file(4, "English", 100, 0)});
    open();
    testing::internal::CaptureStderr();
    for (const uint32_t frame : {0u, 1u, 2u, 3u, 10u, 11u}) {
        step(3, frame);
        EXPECT_EQ(shown_index(), int64_t(frame));
    }
    step(3, 10);  // one step back
    EXPECT_EQ(shown_index(), 10);
    step(4, 10);  // another movie
    EXPECT_EQ(shown_index(), 10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vantorque: HD movie 3 ready (320x180, 100 frames at 30 FPS)\n"
              "vantorque: HD movie 3 ready (320x180, 100 frames at 30 FPS)\n"
              "vantorque: HD movie 4 ready (320x180, 100 frames at 30 FPS)\n");
}

TEST_F(HdMovies, NeverAFrameOfAnotherIndex) {
    pack.install({hd_test::movie_file(3, "English", 300, 0, std::string(64, '3')),
                  hd_test::movie_file(4, "English", 300, 0, std::string(64, '4'))});
    open();
    testing::internal::CaptureStderr();
    std::mt19937 random(7);
    uint32_t movie = 3, frame = 0;
    for (int i = 0; i < 2000; ++i) {
        const uint32_t r = random() % 100;
        if (r < 80) frame = (frame + 1) % 300;
        else if (r < 90) frame = random() % 300;
        else movie = movie == 3 ? 4 : 3;
        step(movie, frame);
        MovieFrameOut out;
        // Whatever is ready is the frame asked for; often nothing is yet.
        if (current_movie_frame(&out)) {
            ASSERT_EQ(painted(out), 0xFF000000u | ('0' + movie) << 16 | frame) << i;
        }
        if (r % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(shown_index(), int64_t(frame));
    stop_hd_pictures();
    EXPECT_FALSE(hd_playback()->playing());
    testing::internal::GetCapturedStderr();
}

TEST_F(HdMovies, DamagedFilesShowTheGamesPicture) {
    pack.install({hd_test::movie_file(3, "English", 40, 0), hd_test::movie_file(5, "English", 40, 0, "broken at 6")});
    HdPack::write(pack.folder / "movie-English-3.mp4", std::string(64, 'X'));
    open();
    testing::internal::CaptureStderr();
    step(3, 1);
    const std::string unavailable = "vantorque: HD movie 3 unavailable, using the original\n";
    EXPECT_EQ(stderr_until(unavailable), unavailable);
    EXPECT_EQ(shown_index(nullptr, kBriefly), -1);
    step(5, 4);
    EXPECT_EQ(shown_index(), 4);
    step(5, 5);
    EXPECT_EQ(shown_index(), 5);
    const std::string frame_lost = "vantorque: HD movie 5 frame 6 unavailable, using the original\n";
    EXPECT_EQ(stderr_until(frame_lost), "vantorque: HD movie 5 ready (320x180, 40 frames at 30 FPS)\n" + frame_lost);
    step(5, 6);
    EXPECT_EQ(shown_index(nullptr, kBriefly), -1) << "decoding stops until the request changes";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
