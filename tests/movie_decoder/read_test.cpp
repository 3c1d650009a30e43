// Reading frames: the frame asked for, into BGRA, seeking only where decoding on would
// cost more, in the colours the stream's tags say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "movie_decoder/movie_decoder_internal.h"
#include "movie_fixture.h"

namespace {

using vt_test::MovieFolder;
using vt_test::MovieSpec;
using vt_test::params_of;

const hd_decoder_api& api() { return *vantorque_hd_decoder(); }

// An open movie with a picture buffer; closed at the end.
struct Open {
    // Null when the open was refused; tests that read check it first.
    hd_decoder* d = nullptr;
    std::vector<uint32_t> pixels;
    Open(const std::string& path, const MovieSpec& spec) {
        const hd_decoder_params p = params_of(spec);
        d = api().open_decoder(path.c_str(), &p);
        // Exactly width x height pixels, the size that read() passes on; tests for short buffers
        // call the API directly with a smaller count.
        pixels.assign(size_t(spec.width) * size_t(spec.height), 0);
    }
    ~Open() { api().close_decoder(d); }
    // Returns the decoder's own result: 1 for a frame delivered, 0 for a failed read.
    int read(uint32_t frame) { return api().read_frame(d, frame, pixels.data(), pixels.size()); }
    // Every pixel grey within 2 of the level, opaque.
    bool grey(int level) const {
        // The tolerance of 2 takes up the rounding from grey to limited-range luma and back. Alpha
        // has none and must be 255.
        for (uint32_t p : pixels)
            if (std::abs(vt_test::red(p) - level) > 2 || std::abs(vt_test::green(p) - level) > 2 ||
                std::abs(vt_test::blue(p) - level) > 2 || vt_test::alpha(p) != 255)
                return false;
        return true;
    }
};

MovieSpec frames(int count, std::vector<std::string> options = {}) {
    MovieSpec spec;
    spec.frames = count;
    spec.options = std::move(options);
    return spec;
}

TEST(MovieRead, BadArgumentsReadNothing) {
    MovieFolder movies;
    const MovieSpec spec = frames(20);
    Open m(movies.make("grey.mp4", spec), spec);
    ASSERT_NE(m.d, nullptr);
    // The movie has frames 0 to 19, so 20 is the first number past the end.
    EXPECT_EQ(m.read(20), 0);
    // One pixel short of the 3072 that a 64x48 picture needs.
    EXPECT_EQ(api().read_frame(m.d, 0, m.pixels.data(), m.pixels.size() - 1), 0);
    EXPECT_EQ(api().read_frame(m.d, 0, nullptr, m.pixels.size()), 0);
    EXPECT_EQ(api().read_frame(nullptr, 0, m.pixels.data(), m.pixels.size()), 0);
    // The decoder's counters show that the refusals came before any decoding or seeking, which the
    // return values alone would not.
    EXPECT_EQ(m.d->frames_decoded, 0u);
    EXPECT_EQ(m.d->seeks, 0u);
    api().close_decoder(nullptr);
}

TEST(MovieRead, SequentialReadsNeverSeek) {
    MovieFolder movies;
    const MovieSpec spec = frames(40);
    Open m(movies.make("grey.mp4", spec), spec);
    ASSERT_NE(m.d, nullptr);
    for (uint32_t n = 0; n < 40; ++n) {
        ASSERT_EQ(m.read(n), 1) << n;
        EXPECT_TRUE(m.grey(vt_test::grey_level(n))) << n;
        // Exactly one more decoded frame per read: nothing is decoded twice or ahead of the
        // request.
        EXPECT_EQ(m.d->frames_decoded, n + 1);
    }
    EXPECT_EQ(m.d->seeks, 0u);
    // Past the drained end, forward fails; an earlier frame seeks back.
    EXPECT_EQ(m.read(39), 1);
    // The last frame was already handed out, so reading it again counts as going back.
    EXPECT_EQ(m.d->seeks, 1u);
    EXPECT_TRUE(m.grey(vt_test::grey_level(39)));
}

TEST(MovieRead, SkipsOfTwelveDecodeOnAndLongerOnesSeek) {
    MovieFolder movies;
    const MovieSpec spec = frames(120);
    const std::string path = movies.make("grey.mp4", spec);
    {
        Open m(path, spec);
        ASSERT_EQ(m.read(12), 1);
        EXPECT_EQ(m.d->seeks, 0u);
        // A fresh decoder stands at frame 0, so reaching frame 12 decodes 0 to 12, which is 13
        // frames.
        EXPECT_EQ(m.d->frames_decoded, 13u);
        EXPECT_TRUE(m.grey(48));
    }
    {
        Open m(path, spec);
        // One frame further than the block above, and the decoder seeks instead of decoding on.
        ASSERT_EQ(m.read(13), 1);
        EXPECT_EQ(m.d->seeks, 1u);
        EXPECT_TRUE(m.grey(52));
    }
    {
        Open m(path, spec);
        ASSERT_EQ(m.read(100), 1);
        EXPECT_TRUE(m.grey(vt_test::grey_level(100)));
        // The count so far is kept, so the checks below measure the step back alone: one seek for
        // frame 5, none for frame 6 right after it.
        const uint64_t seeks = m.d->seeks;
        ASSERT_EQ(m.read(5), 1);
        EXPECT_EQ(m.d->seeks, seeks + 1);
        EXPECT_TRUE(m.grey(20));
        ASSERT_EQ(m.read(6), 1);
        EXPECT_EQ(m.d->seeks, seeks + 1);
    }
}

// One key frame in 2,000: frame 1,500 is out of one read's reach, but not of 1,500 reads.
TEST(MovieRead, OneReadDecodesAtMost512Frames) {
    MovieFolder movies;
    // These options leave frame 0 as the one key frame, so a seek towards frame 1500 cannot land
    // any nearer than the start.
    const MovieSpec spec = frames(2000, {"-g", "2000", "-keyint_min", "2000", "-sc_threshold", "0"});
    const std::string path = movies.make("long.mp4", spec);
    {
        Open m(path, spec);
        EXPECT_EQ(m.read(1500), 0);
        EXPECT_LE(m.d->frames_decoded, 512u);
    }
    {
        Open m(path, spec);
        // Every read here needs one new frame, so the limit per read never comes into play.
        for (uint32_t n = 0; n <= 1500; ++n) ASSERT_EQ(m.read(n), 1) << n;
        // 1500 * 4 = 6000, which wraps to level 112.
        EXPECT_TRUE(m.grey(vt_test::grey_level(1500)));
        EXPECT_EQ(m.d->seeks, 0u);
    }
}

TEST(MovieRead, FullRangeAndTenBitFramesConvert) {
    MovieFolder movies;
    const struct {
        const char* what;
        MovieSpec spec;
    } cases[] = {
        {"yuv420p", frames(12)},
        {"yuvj420p", frames(12, {"-pix_fmt", "yuvj420p"})},
        {"full range tag", frames(12, {"-vf", "scale=out_range=pc", "-pix_fmt", "yuv420p", "-color_range", "pc"})},
        {"10-bit", frames(12, {"-pix_fmt", "yuv420p10le"})},
        {"AV1 10-bit", [] {
             // The codec is not a parameter of frames(), so this row builds its spec in a lambda.
             MovieSpec s = frames(12, {"-pix_fmt", "yuv420p10le"});
             s.codec = HD_CODEC_AV1;
             return s;
         }()},
    };
    int n = 0;
    for (const auto& c : cases) {
        Open m(movies.make("c" + std::to_string(n++) + ".mp4", c.spec), c.spec);
        ASSERT_NE(m.d, nullptr) << c.what;
        ASSERT_EQ(m.read(10), 1) << c.what;
        // Frame 10 has level 40. Confusing the ranges would show: limited-range luma 50 taken as
        // full range gives 50, and full-range 40 taken as limited gives about 28.
        EXPECT_TRUE(m.grey(40)) << c.what << ": " << std::hex << m.pixels[0];
    }
}

// Red under each matrix's tag comes back red: the other matrix would put green near 25.
TEST(MovieRead, ColourMatricesFollowTheTags) {
    MovieFolder movies;
    const struct {
        const char* what;
        std::vector<std::string> options;
    } cases[] = {
        {"BT.470BG", {"-vf", "scale=out_color_matrix=bt601:out_range=tv", "-colorspace", "bt470bg"}},
        {"SMPTE170M", {"-vf", "scale=out_color_matrix=bt601:out_range=tv", "-colorspace", "smpte170m"}},
        {"BT.709", {"-vf", "scale=out_color_matrix=bt709:out_range=tv", "-colorspace", "bt709"}},
        {"untagged as BT.709", {"-vf", "scale=out_color_matrix=bt709:out_range=tv"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        MovieSpec spec = frames(3, c.options);
        spec.red = true;
        // The input is rgb24, so the output format must be named for the encoder to store the
        // yuv420p that the matrix applies to.
        spec.options.insert(spec.options.end(), {"-pix_fmt", "yuv420p"});
        Open m(movies.make("r" + std::to_string(n++) + ".mp4", spec), spec);
        ASSERT_NE(m.d, nullptr) << c.what;
        ASSERT_EQ(m.read(1), 1) << c.what;
        // Half of 3072 pixels is the start of row 24, and 32 more is the middle of that row, well
        // away from the edges.
        const uint32_t p = m.pixels[size_t(m.pixels.size() / 2 + 32)];
        EXPECT_NEAR(vt_test::red(p), 255, 2) << c.what;
        EXPECT_NEAR(vt_test::green(p), 0, 2) << c.what;
        EXPECT_NEAR(vt_test::blue(p), 0, 2) << c.what;
    }
}

// Failed reads leave the position as it was, and nothing behind at close (the leak
// checker of the checked builds).
TEST(MovieRead, FailedReadsKeepThePositionAndCloseCleanly) {
    MovieFolder movies;
    const MovieSpec spec = frames(20);
    const std::string path = movies.make("grey.mp4", spec);
    // The start, the middle and the last but one frame. With 18 the read that follows the failures
    // is frame 19, the final one.
    for (uint32_t last : {0u, 5u, 18u}) {
        Open m(path, spec);
        for (uint32_t n = 0; n <= last; ++n) ASSERT_EQ(m.read(n), 1);
        EXPECT_EQ(m.read(20), 0);
        // A valid frame number with room for a single pixel, so the buffer size is the reason for
        // the failure.
        EXPECT_EQ(api().read_frame(m.d, last + 1, m.pixels.data(), 1), 0);
        EXPECT_EQ(m.d->next_frame, last + 1);
        ASSERT_EQ(m.read(last + 1), 1);
        EXPECT_TRUE(m.grey(vt_test::grey_level(last + 1)));
        // Without this a decoder that lost its place and sought back to it would pass as well.
        EXPECT_EQ(m.d->seeks, 0u);
    }
    // Open and close with no read at all.
    Open unread(path, spec);
    EXPECT_NE(unread.d, nullptr);
}

}  // namespace
