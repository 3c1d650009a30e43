// The game program's sector interface over a runtime disc image: the physical disc's own
// sectors, whatever the read hooks serve in their place.
#include <gtest/gtest.h>

#include <cstring>

#include "devices/disc/disc_api.h"
#include "disc_fixture.h"
#include "game/language/disc/iso_root.h"
#include "game/language/iso_image.h"

using namespace language_test;

namespace {

// Fills the whole raw sector with one byte that the fixture disc would not give there, so hooked
// data is recognised at once.
int hook_read(cd_image*, uint32_t, uint8_t* buffer) {
    std::memset(buffer, 0xC3, vantorque::kRawSectorBytes);
    return 1;
}
// Far from the fixture's 40 sectors, so a sector count taken through the hooks would show.
uint32_t hook_leadout(cd_image*) { return 9999; }
const cd_image_hooks kHooks = {hook_read, hook_leadout, nullptr};

TEST(IsoImage, ReadsTheImagePastTheReadHooks) {
    const std::string iso = IsoBuilder(40).file("wad.in;1", 24, pattern(5000, 0x44)).iso();
    vt_test::TempDir dir;
    cd_image* image = disc_open(write_bin_cue(dir, iso).c_str());
    ASSERT_NE(image, nullptr);
    disc_set_hooks(&kHooks);

    // The chain the guest reads through now serves the hook's bytes.
    uint8_t hooked[vantorque::kRawSectorBytes];
    ASSERT_EQ(disc_read_raw(image, 24, hooked, sizeof hooked), 1);
    // In a Mode 2 sector the user data starts at byte 24, after 12 sync, 4 header and 8 subheader
    // bytes.
    ASSERT_EQ(hooked[24], 0xC3);

    vantorque::IsoImage disc(image);
    EXPECT_EQ(disc.sector_count(), 40u);
    MemoryDisc memory(iso);
    uint8_t got[vantorque::kRawSectorBytes], want[vantorque::kRawSectorBytes];
    // The first and last sectors, the volume descriptor at 16, the root directory at 18 and the
    // file's first sector.
    for (uint32_t sector : {0u, 16u, 18u, 24u, 39u}) {
        ASSERT_TRUE(disc.read(sector, got)) << sector;
        ASSERT_TRUE(memory.read(sector, want));
        EXPECT_EQ(0, std::memcmp(got, want, sizeof got)) << sector;
    }
    EXPECT_FALSE(disc.read(40, got));
    vantorque::RootDirectory root;
    ASSERT_TRUE(vantorque::read_root_directory(disc, root));
    std::vector<uint8_t> bytes;
    // 5000 bytes span three sectors, so this also checks that the user data is joined without the
    // raw headers.
    ASSERT_TRUE(vantorque::read_disc_bytes(disc, 24, 5000, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), pattern(5000, 0x44));

    // The hooks are set for the whole process and would otherwise still serve later tests.
    disc_set_hooks(nullptr);
    disc_close(image);
}

TEST(IsoImage, ANullImageReadsNothing) {
    // A null image counts as a disc of no sectors, so the directory read fails at its first
    // sector.
    vantorque::IsoImage disc(nullptr);
    uint8_t buffer[vantorque::kRawSectorBytes];
    EXPECT_FALSE(disc.read(0, buffer));
    EXPECT_EQ(disc.sector_count(), 0u);
    vantorque::RootDirectory root;
    EXPECT_FALSE(vantorque::read_root_directory(disc, root));
}

}  // namespace
