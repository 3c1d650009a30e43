// The game hash through the runtime's disc images must be the one rcheevos makes from the
// cue sheet itself: the service knows the disc by it.
#include <gtest/gtest.h>

#include <rcheevos/rc_consoles.h>
#include <rcheevos/rc_hash.h>

#include <filesystem>
#include <set>
#include <string>

#include "chd_image.h"
#include "devices/disc/cd_image.h"
#include "game/achievements/disc_identity.h"
#include "temp_dir.h"

using namespace vantorque::achievements;

namespace {

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

// rcheevos's own reading of the cue sheet, with its own CD reader.
std::string library_hash(const std::string& cue) {
    rc_hash_init_default_cdreader();
    char hash[33] = {};
    EXPECT_TRUE(rc_hash_generate_from_file(hash, RC_CONSOLE_PLAYSTATION, cue.c_str())) << cue;
    return hash;
}

std::optional<std::string> image_hash(const std::string& path) {
    cd_image image;
    cd_image_init(&image);
    EXPECT_TRUE(cd_image_open(&image, path.c_str())) << path;
    GameDisc disc(&image);
    auto hash = disc_hash(disc);
    cd_image_close(&image);
    return hash;
}

// A cue sheet of the demo's track file under another layout.
std::string demo_cue_as(const vt_test::TempDir& dir, const std::string& track) {
    return dir.write("layout.cue", "FILE \"" + guest_file("demo.bin") + "\" BINARY\n  TRACK " + track +
                                       " MODE2/2352\n    INDEX 01 00:00:00\n");
}

// The runtime's disc with chosen sectors unreadable, noting the sectors asked.
class Flaky final : public DiscSectors {
  public:
    Flaky(DiscSectors& disc, std::set<uint32_t> bad) : disc_(disc), bad_(std::move(bad)) {}
    bool read(uint32_t sector, uint8_t* buffer) override {
        asked.insert(sector);
        return !bad_.count(sector) && disc_.read(sector, buffer);
    }
    uint32_t first_sector() override { return disc_.first_sector(); }
    std::set<uint32_t> asked;

  private:
    DiscSectors& disc_;
    std::set<uint32_t> bad_;
};

TEST(DiscHash, ImagesHashAsTheLibraryHashesTheCueSheet) {
    vt_test::TempDir dir;
    const std::string chd = dir.path() + "/demo.chd";
    vt_test::make_chd(guest_file("demo.cue"), chd);
    const std::string expected = library_hash(guest_file("demo.cue"));
    ASSERT_EQ(expected.size(), 32u);
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"cue sheet", guest_file("demo.cue")},
        {"CHD", chd},
        // No track 1: the first sector is 0, and the data track numbered 2 starts there.
        {"data track 2", demo_cue_as(dir, "02")},
    };
    for (const Case& c : cases) EXPECT_EQ(image_hash(c.path).value_or("none"), expected) << c.name;
}

TEST(DiscHash, NoTrackOneGivesFirstSectorZero) {
    vt_test::TempDir dir;
    cd_image image;
    cd_image_init(&image);
    ASSERT_TRUE(cd_image_open(&image, demo_cue_as(dir, "02").c_str()));
    GameDisc disc(&image);
    EXPECT_EQ(disc.first_sector(), 0u);
    cd_image_close(&image);
}

TEST(DiscHash, EverySectorTheHashReadsMadeUnreadableGivesNoHash) {
    cd_image image;
    cd_image_init(&image);
    ASSERT_TRUE(cd_image_open(&image, guest_file("demo.cue").c_str()));
    GameDisc disc(&image);
    Flaky whole(disc, {});
    ASSERT_TRUE(disc_hash(whole).has_value());
    ASSERT_FALSE(whole.asked.empty());
    for (const uint32_t sector : whole.asked) {
        Flaky flaky(disc, {sector});
        EXPECT_FALSE(disc_hash(flaky).has_value()) << "sector " << sector;
    }
    cd_image_close(&image);
}

TEST(DiscHash, ClosedImageGivesNoHash) {
    cd_image image;
    cd_image_init(&image);
    GameDisc disc(&image);
    EXPECT_FALSE(disc_hash(disc).has_value());
}

}  // namespace
