// HD intro pictures: only a 4:3 PNG 240 to 2160 pixels high whose bytes are the asset's,
// laid over black, darkened by the game's fade; chosen per slot and language from the pack.
#include <gtest/gtest.h>

#include <string>

#include "game/hd/hd_playback.h"
#include "game/hd/intro_picture.h"
#include "hd_pack.h"

using namespace vantorque::movies;
using hd_test::HdPack;

namespace {

// Feeds picture files to the HD intro code and compares the first pixel and the text on standard
// error with what each file should give. The IntroPicture tests drive the class directly, mostly
// through load(), which writes the bytes to a temporary file, selects it and reads back what is
// shown. The IntroPack tests install a whole pack and go through the playback, which has to be
// opened before a slot is shown and is closed after each test. A wrong shape is reported with this
// line, while bytes that differ from the asset's are refused without a word.
const char* const kShape = "vantorque: HD intro slot 0: expected a 4:3 PNG, 240-2160 pixels high\n";

// The asset of these bytes, of any size.
Asset asset_of(const std::string& bytes) {
    Asset a;
    // Width and height keep their defaults, under which both 320x240 and 1920x1440 are accepted
    // below.
    a.bytes = bytes.size();
    a.sha256 = hd_test::digest_of(bytes);
    return a;
}

struct Loaded {
    bool shown;
    uint32_t width, height, first;
    std::string err;
};

// Without an asset the bytes are described by their own size and digest, so only the picture's
// shape or format can refuse them. The result holds plain values, since the picture and its folder
// are gone on return.
Loaded load(const std::string& bytes, uint8_t fade = 0, const Asset* asset = nullptr) {
    vt_test::TempDir dir;
    const std::string path = dir.write("intro.png", bytes);
    IntroPicture picture;
    testing::internal::CaptureStderr();
    picture.select(0, fade, path, asset ? *asset : asset_of(bytes));
    Loaded l{};
    l.err = testing::internal::GetCapturedStderr();
    IntroPictureOut out;
    l.shown = picture.current(&out);
    l.width = out.width, l.height = out.height;
    // A refused file leaves no pixels to read, so its first pixel counts as 0.
    l.first = out.pixels ? out.pixels[0] : 0;
    return l;
}

TEST(IntroPicture, OnlyA43PngOfTheRightHeight) {
    // Each refused picture breaks one rule only. 312x234 and 2884x2163 are exactly 4:3 (312 * 3 =
    // 234 * 4 = 936) and fail by height alone, and the 640x480 JPEG has a good shape and fails by
    // its format.
    const struct {
        const char* what;
        std::string bytes;
        bool shown;
        const char* err;
    } cases[] = {
        {"1920 x 1440", hd_test::png_of(1920, 1440), true, "vantorque: HD intro slot 0: 1920x1440\n"},
        {"320 x 240", hd_test::png_of(320, 240), true, "vantorque: HD intro slot 0: 320x240\n"},
        {"1920 x 1080: not 4:3", hd_test::png_of(1920, 1080), false, kShape},
        {"312 x 234: too low", hd_test::png_of(312, 234), false, kShape},
        {"2884 x 2163: too high", hd_test::png_of(2884, 2163), false, kShape},
        {"a JPEG of the right size", hd_test::jpeg_of(640, 480), false, kShape},
        {"not a picture", std::string(100, 'x'), false, kShape},
    };
    for (const auto& c : cases) {
        const Loaded l = load(c.bytes);
        EXPECT_EQ(l.shown, c.shown) << c.what;
        EXPECT_EQ(l.err, c.err) << c.what;
    }
}

TEST(IntroPicture, TheAssetsSizeAndDigestOnTheBytesDecoded) {
    const std::string png = hd_test::png_of(320, 240);
    Asset sized = asset_of(png);
    sized.width = 320, sized.height = 240;
    Asset other_size = sized;
    // 640x480 is itself an allowed shape, so the refusal comes from the file being 320x240 and not
    // what the manifest says.
    other_size.width = 640, other_size.height = 480;
    Asset longer = sized;
    longer.bytes += 1;
    Asset other_digest = sized;
    // Swaps the first hex digit for one that is sure to differ, keeping the digest's length and
    // form.
    other_digest.sha256[0] = other_digest.sha256[0] == '0' ? '1' : '0';
    const struct {
        const char* what;
        const Asset* asset;
        bool shown;
        const char* err;
    } cases[] = {
        {"the asset's", &sized, true, "vantorque: HD intro slot 0: 320x240\n"},
        {"another width in the manifest", &other_size, false, kShape},
        {"another size of file", &longer, false, ""},
        {"another digest", &other_digest, false, ""},
    };
    for (const auto& c : cases) {
        const Loaded l = load(png, 0, c.asset);
        EXPECT_EQ(l.shown, c.shown) << c.what;
        EXPECT_EQ(l.err, c.err) << c.what;
    }
}

// Input is RGBA and output is ARGB with full alpha. The fade is subtracted from each colour
// channel and stops at 0: with fade 16, 20 10 08 becomes 10 00 00 in hex. Alpha is blended over
// black first, so white at alpha 0x80 gives 0x80 in each channel.
TEST(IntroPicture, LaidOverBlackAndDarkenedByTheFade) {
    const struct {
        const char* what;
        uint32_t rgba;
        uint8_t fade;
        uint32_t shown;
    } cases[] = {
        {"full brightness", 0x201008FFu, 0, 0xFF201008u},
        {"fade 16", 0x201008FFu, 16, 0xFF100000u},
        {"fade 255", 0xFFFFFFFFu, 255, 0xFF000000u},
        {"half-transparent white", 0xFFFFFF80u, 0, 0xFF808080u},
        {"transparent", 0x12345600u, 0, 0xFF000000u},
    };
    for (const auto& c : cases) {
        const Loaded l = load(hd_test::png_of(320, 240, c.rgba), c.fade);
        ASSERT_TRUE(l.shown) << c.what;
        EXPECT_EQ(l.first, c.shown) << c.what << std::hex << " " << l.first;
    }
}

TEST(IntroPicture, TheFadeChangesWithoutALoad) {
    vt_test::TempDir dir;
    const std::string png = hd_test::png_of(320, 240, 0x402010FFu);
    const std::string path = dir.write("intro.png", png);
    IntroPicture picture;
    testing::internal::CaptureStderr();
    // The repeated 8 must change nothing, 64 takes even the brightest channel (0x40) to 0, and the
    // return to 0 must bring the full colours back. That works only if the fade is applied to the
    // picture as loaded and not to pixels already darkened. Fade 8 gives 0xFF381808.
    for (const uint8_t fade : {0, 8, 8, 64, 0}) {
        picture.select(1, fade, path, asset_of(png));
        IntroPictureOut out;
        ASSERT_TRUE(picture.current(&out));
        // The values are unsigned, so a plain subtraction would wrap round below 0 instead of
        // stopping there.
        const uint32_t c = 0x40u > fade ? 0x40u - fade : 0;
        const uint32_t want = 0xFF000000u | c << 16 | (0x20u > fade ? 0x20u - fade : 0) << 8 | (0x10u > fade ? 0x10u - fade : 0);
        EXPECT_EQ(out.pixels[0], want) << int(fade);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantorque: HD intro slot 1: 320x240\n") << "loaded once";
    picture.select(3, 0, path, asset_of(png));
    IntroPictureOut out;
    EXPECT_FALSE(picture.current(&out)) << "slot 3 clears";
    EXPECT_EQ(out.pixels, nullptr);
}

// The pack's pictures through the playback, as the intro's hook reports its slots.
struct IntroPack : ::testing::Test {
    HdPack pack;
    // Runs before the pack member is destroyed, so the playback is closed while its folder still
    // exists, and the next test starts with none open.
    void TearDown() override { close_hd_movies(); }

    // Returns 0 when nothing is shown. A shown pixel has alpha 0xFF, so even a black picture
    // cannot be mistaken for that.
    uint32_t shown(int slot, const std::string& language) {
        hd_playback()->show_intro(slot, 0, language);
        IntroPictureOut out;
        return current_intro_picture(&out) ? out.pixels[0] : 0;
    }
};

TEST_F(IntroPack, EachSlotInItsLanguageOrEnglish) {
    pack.install({hd_test::intro_file(0, "English", 320, 240, 0x100000FFu),
                  hd_test::intro_file(0, "German", 320, 240, 0x200000FFu),
                  hd_test::intro_file(1, "all", 320, 240, 0x300000FFu)});
    testing::internal::CaptureStderr();
    open_hd_movies(pack.store, pack.program);
    ASSERT_TRUE(hd_movies_active()) << "intro pictures need no plug-in";
    // The red channel tells the files apart. French and Japanese have no file for slot 0 and fall
    // back to English, slot 1 has one file for all languages, and slots 2 and 3 have none. The
    // last row checks that slot 0 comes back after slots that showed nothing.
    const struct {
        int slot;
        const char* language;
        uint32_t shown;
    } cases[] = {
        {0, "", 0xFF100000u},        {0, "French", 0xFF100000u},  {0, "German", 0xFF200000u},
        {0, "Japanese", 0xFF100000u}, {1, "French", 0xFF300000u},  {2, "English", 0},
        {3, "English", 0},            {0, "English", 0xFF100000u},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.slot, c.language), c.shown) << c.slot << " " << c.language;
    // A movie step ends the intro's picture.
    hd_playback()->movie_step(0, 1, "English");
    IntroPictureOut out;
    EXPECT_FALSE(current_intro_picture(&out));
    EXPECT_EQ(hd_playback()->intro_slot(), -1);
    testing::internal::GetCapturedStderr();
}

TEST_F(IntroPack, ADamagedFileShowsTheGamesPicture) {
    pack.install({hd_test::intro_file(0, "all", 320, 240)});
    // The replacement is a valid PNG of the right shape, so only the comparison with the manifest
    // can refuse it. If it were shown, its pixel would read 0xFF000000 and not 0.
    HdPack::write(pack.folder / "intro-all-0.png", hd_test::png_of(320, 240, 0x000000FFu));
    open_hd_movies(pack.store, pack.program);
    testing::internal::CaptureStderr();
    EXPECT_EQ(shown(0, "English"), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    stop_hd_pictures();
    EXPECT_EQ(hd_playback()->intro_slot(), -1);
}

}  // namespace
