// Opening: parameters out of range are refused before the file is looked at, and every
// property of the file that differs from the parameters refuses it.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "movie_decoder/hd_decoder_api.h"
#include "movie_fixture.h"
#include "tool_run.h"

namespace {

using vt_test::MovieFolder;
using vt_test::MovieSpec;
using vt_test::params_of;

const hd_decoder_api& api() { return *vantorque_hd_decoder(); }

// Whether opening the path with the parameters opened the file at all.
bool touches_file(const std::string& path, const hd_decoder_params& params) {
    // Non-blocking, because the read below finds an empty queue whenever the decoder left the file
    // alone, and a blocking read would then hang the test.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch has to stand before open_decoder runs, since inotify reports nothing that happened
    // earlier.
    if (fd < 0 || inotify_add_watch(fd, path.c_str(), IN_OPEN) < 0) {
        ADD_FAILURE() << "no inotify watch";
        return false;
    }
    hd_decoder* d = api().open_decoder(path.c_str(), &params);
    // Callers must pass parameters that do not fit the movie, so that a refusal is expected
    // whether or not the file was opened.
    EXPECT_EQ(d, nullptr);
    api().close_decoder(d);
    alignas(inotify_event) char events[4096];
    // One queued IN_OPEN event makes the read return a positive size; with none it returns -1. The
    // content of the event does not matter.
    const bool opened = read(fd, events, sizeof events) > 0;
    close(fd);
    return opened;
}

TEST(MovieOpen, TableIsTheSameOnEveryCall) {
    ASSERT_EQ(vantorque_hd_decoder(), vantorque_hd_decoder());
    EXPECT_EQ(api().version, 1u);
    EXPECT_EQ(api().zero, 0u);
    EXPECT_TRUE(api().open_decoder && api().read_frame && api().close_decoder);
}

// The file is a movie of other properties, so every open fails: the bounds that pass the
// parameter test open the file, the others never do.
TEST(MovieOpen, ParameterBoundsAreTestedBeforeTheFile) {
    MovieFolder movies;
    const std::string path = movies.make("grey.mp4", MovieSpec{});
    ASSERT_FALSE(path.empty());
    // The movie is 64x48 with 20 frames, so a height of 50 and 7 frames are within the limits but
    // wrong for this file.
    const hd_decoder_params base{64, 50, 7, 30, HD_CODEC_H264};
    const struct {
        const char* what;
        hd_decoder_params params;
        bool passes;
    } cases[] = {
        {"width 4", {4, 50, 7, 30, 2}, true},          {"width 1920", {1920, 50, 7, 30, 2}, true},
        {"height 1", {64, 1, 7, 30, 2}, true},         {"height 1440", {64, 1440, 7, 30, 2}, true},
        {"frames 1", {64, 50, 1, 30, 2}, true},        {"frames 54000", {64, 50, 54000, 30, 2}, true},
        {"fps 25", {64, 50, 7, 25, 2}, true},          {"codec 1", {64, 50, 7, 30, 1}, true},
        {"width 3", {3, 50, 7, 30, 2}, false},         {"width 1921", {1921, 50, 7, 30, 2}, false},
        {"height 0", {64, 0, 7, 30, 2}, false},        {"height 1441", {64, 1441, 7, 30, 2}, false},
        {"frames 0", {64, 50, 0, 30, 2}, false},       {"frames 54001", {64, 50, 54001, 30, 2}, false},
        {"fps 24", {64, 50, 7, 24, 2}, false},         {"codec 0", {64, 50, 7, 30, 0}, false},
        {"codec 3", {64, 50, 7, 30, 3}, false},        {"width -1", {-1, 50, 7, 30, 2}, false},
    };
    EXPECT_TRUE(touches_file(path, base));
    // A row marked true has its value at or inside a limit and must reach the file; a row marked
    // false is outside and must not. Widths 4 and 1920 pass, for example, while 3 and 1921 stop
    // before the open.
    for (const auto& c : cases) EXPECT_EQ(touches_file(path, c.params), c.passes) << c.what;
    EXPECT_EQ(api().open_decoder(nullptr, &base), nullptr);
    EXPECT_EQ(api().open_decoder(path.c_str(), nullptr), nullptr);
}

TEST(MovieOpen, MatchingMoviesOpen) {
    MovieFolder movies;
    auto movie = [](int frames, int fps, int codec) {
        MovieSpec spec;
        spec.frames = frames;
        spec.fps = fps;
        spec.codec = codec;
        return spec;
    };
    const MovieSpec specs[] = {movie(20, 30, HD_CODEC_H264), movie(20, 25, HD_CODEC_H264),
                               movie(10, 30, HD_CODEC_AV1), movie(10, 25, HD_CODEC_AV1)};
    // The counter gives every spec its own name, because make() would return the first movie again
    // for a repeated one.
    int n = 0;
    for (const MovieSpec& spec : specs) {
        const std::string path = movies.make("m" + std::to_string(n++) + ".mp4", spec);
        ASSERT_FALSE(path.empty());
        // Parameters and movie come from the same spec, so nothing is left for the decoder to
        // object to.
        const hd_decoder_params p = params_of(spec);
        hd_decoder* d = api().open_decoder(path.c_str(), &p);
        EXPECT_NE(d, nullptr) << "codec " << spec.codec << " fps " << spec.fps;
        api().close_decoder(d);
    }
}

// Takes the parameters by value and changes one field of the copy, so each row below differs from
// the true description in a single property.
hd_decoder_params with(hd_decoder_params p, int hd_decoder_params::*field, int value) {
    p.*field = value;
    return p;
}

TEST(MovieOpen, FilesThatDifferFromTheParametersAreRefused) {
    MovieFolder movies;
    const MovieSpec grey{};
    // The rows that use this path pair a plain movie with one wrong parameter. The remaining rows
    // keep the right parameters and change what the path leads to.
    const std::string h264 = movies.make("grey.mp4", grey);
    const hd_decoder_params p = params_of(grey);
    MovieSpec audio = grey;
    audio.audio = true;
    MovieSpec rotated = grey;
    // The tag goes into the copying pass, which leaves the encoded pictures as they are.
    rotated.copy_options = {"-metadata:s:v:0", "rotate=90"};
    MovieSpec wide = grey;
    // The picture stays 64x48 and only its pixel aspect changes, so the size check cannot be what
    // refuses it.
    wide.options = {"-vf", "setsar=2/1"};
    const struct {
        const char* what;
        std::string path;
        hd_decoder_params params;
    } cases[] = {
        {"30 fps as 25", h264, with(p, &hd_decoder_params::fps, 25)},
        {"one frame more", h264, with(p, &hd_decoder_params::frame_count, grey.frames + 1)},
        {"one frame less", h264, with(p, &hd_decoder_params::frame_count, grey.frames - 1)},
        {"64x48 as 64x50", h264, with(p, &hd_decoder_params::height, 50)},
        {"64x48 as 66x48", h264, with(p, &hd_decoder_params::width, 66)},
        {"H.264 as AV1", h264, with(p, &hd_decoder_params::codec, HD_CODEC_AV1)},
        {"an audio stream", movies.make("audio.mp4", audio), p},
        {"rotate=90", movies.make("rotated.mp4", rotated), p},
        {"SAR 2:1", movies.make("wide.mp4", wide), p},
        {"an empty file", movies.write("empty.mp4", ""), p},
        {"a missing file", movies.path() + "/none.mp4", p},
        {"a folder", movies.path(), p},
    };
    for (const auto& c : cases) {
        // make() returns an empty path when ffmpeg fails. Opening that would be refused as well
        // and the row would pass for the wrong reason.
        ASSERT_FALSE(c.path.empty()) << c.what;
        hd_decoder* d = api().open_decoder(c.path.c_str(), &c.params);
        EXPECT_EQ(d, nullptr) << c.what;
        api().close_decoder(d);
    }
    // The plain movie opens with its own parameters, which shows that the refusals above came from
    // the differences and not from the file.
    hd_decoder* d = api().open_decoder(h264.c_str(), &p);
    EXPECT_NE(d, nullptr);
    api().close_decoder(d);
}

TEST(MovieOpen, APictureNamedMp4IsRefused) {
    MovieFolder movies;
    const std::string png = movies.path() + "/picture.mp4";
    // The muxer and codec are named outright, because the .mp4 ending would otherwise make ffmpeg
    // choose a movie format.
    ASSERT_EQ(vt_test::run_tool({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                 "color=c=red:s=64x48", "-frames:v", "1", "-f", "image2", "-c:v", "png", png}),
              0);
    // Size and frame count are those of the picture, so they give no reason to refuse it.
    const hd_decoder_params p{64, 48, 1, 30, HD_CODEC_H264};
    EXPECT_EQ(api().open_decoder(png.c_str(), &p), nullptr);
}

// The name is taken as it is: a movie whose name is not UTF-8 is refused although it is
// there, and the same bytes under a UTF-8 name open.
TEST(MovieOpen, PathsMustBeUtf8) {
    MovieFolder movies;
    const MovieSpec grey{};
    const std::string good = movies.make("grey.mp4", grey);
    const hd_decoder_params p = params_of(grey);
    // The bytes c3 a9 are a valid two-byte UTF-8 character, and the q after them ends the hex
    // escape.
    const std::string accented = movies.path() + "/fr\xc3\xa9quence.mp4";
    std::filesystem::copy_file(good, accented);
    hd_decoder* d = api().open_decoder(accented.c_str(), &p);
    EXPECT_NE(d, nullptr);
    api().close_decoder(d);
    // In order: a byte that UTF-8 never uses, an overlong form of a dot, a surrogate (U+D800), a
    // value above U+10FFFF, and a three-byte character cut off after two bytes.
    const char* bad_names[] = {"/\xff.mp4", "/\xc0\xae.mp4", "/\xed\xa0\x80.mp4", "/\xf4\x90\x80\x80.mp4",
                               "/\xe2\x82.mp4"};
    for (const char* name : bad_names) {
        const std::string path = movies.path() + name;
        // copy_file throws if the file system will not take the name, so a movie that was never
        // written cannot pass as a refused one.
        std::filesystem::copy_file(good, path);
        EXPECT_EQ(api().open_decoder(path.c_str(), &p), nullptr) << path;
    }
}

}  // namespace
