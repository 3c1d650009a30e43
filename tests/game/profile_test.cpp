// The geometry profile: registered for the supported serial only, its refusals, and the
// check of the game's two screen warps against words laid out in guest RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/bus/mem.h"
#include "devices/gte/pgxp/pgxp_sites_lists.h"
#include "game/glue/wake.h"
#include "game/profile/geometry_profile.h"

using vantorque::profile::SiteLists;

namespace {

// The length travels beside the pointer, so "SLUS-09921 " with its trailing space and the empty
// serial each arrive as they were written.
int reg(const std::string& serial) { return vantorque_register_geometry_profile(serial.data(), serial.size()); }

// The return value is 1 for another disc as well as for the supported one, so it cannot tell them
// apart. What tells them apart is the printed line, the site list and the wake state. The lists
// live outside the call: the refused serials must come first, while nothing has been registered by
// this test.
TEST(GeometryProfile, OnlyTheSupportedSerialRegistersIt) {
    const char* const others[] = {"slus-09921", "SLUS-09921 ", "SLUS-099211", "SLUS-0992", "", "SLUS-99999"};
    for (const char* serial : others) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(reg(serial), 1) << serial;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << serial;
        // The same PC answers 1 once the supported serial has registered, so a 0 here means an
        // empty list and not a badly chosen PC.
        EXPECT_EQ(pgxp_site_maybe(2, 0x8004633C), 0) << serial << ": nothing listed";
        EXPECT_FALSE(vantorque::wake::awake()) << serial;
    }
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(reg("SLUS-09921"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "morvelant: registered 2 MFC2 captures, 6 main-RAM projection stores, 1 scratchpad projection store and "
              "24 packet-copy routes\n");
    EXPECT_EQ(pgxp_site_maybe(2, 0x8004633C), 1);
    EXPECT_TRUE(vantorque::wake::awake());
    // A serial that is not supported still does work: it clears the sites the call before it
    // listed.
    EXPECT_EQ(reg("SLUS-99999"), 1);
    EXPECT_EQ(pgxp_site_maybe(2, 0x8004633C), 0) << "cleared for another disc";
}

// The precise-geometry lists with one site refused.
uint32_t refused_pc = 0;
// Starts from the real lists and swaps four of the add functions for wrappers that answer 0 for
// one PC and pass the rest on. The wrappers read refused_pc when they are called, so a single
// SiteLists serves every case while the loop changes the PC.
SiteLists refusing() {
    SiteLists l = vantorque::profile::precise_geometry_lists();
    l.add_mfc2 = [](uint32_t pc, uint32_t w, uint32_t r) { return pc == refused_pc ? 0 : pgxp_add_mfc2_capture(pc, w, r); };
    l.add_ram_store = [](uint32_t pc, uint32_t w, uint32_t r) { return pc == refused_pc ? 0 : pgxp_add_ram_store(pc, w, r); };
    l.add_scratch_route = [](uint32_t pc, uint32_t w, uint32_t r, uint32_t b, uint32_t s, uint32_t n) {
        return pc == refused_pc ? 0 : pgxp_add_scratch_store_route(pc, w, r, b, s, n);
    };
    // A copy route has two PCs, and the wrapper compares the first. That is why the case with the
    // line "0x80047D78 -> 0x80047D84" is chosen by 0x80047D78.
    l.add_copy_route = [](uint32_t lp, uint32_t lw, uint32_t sp, uint32_t sw, uint32_t r) {
        return lp == refused_pc ? 0 : pgxp_add_copy_route(lp, lw, sp, sw, r);
    };
    return l;
}

TEST(GeometryProfile, ARefusedSiteEndsTheRegistrationWithItsLine) {
    struct Case {
        uint32_t pc;
        const char* line;
    };
    // One case for each wrapper in refusing().
    const Case cases[] = {
        {0x8004795C, "morvelant: failed to register Vantorque SXY2 MFC2 PC 0x8004795C\n"},
        {0x800465D8, "morvelant: failed to register Vantorque SXY2 store PC 0x800465D8\n"},
        {0x80047A0C, "morvelant: failed to register Vantorque scratchpad SXY2 store route 0x80047A0C\n"},
        {0x80047D78, "morvelant: failed to register Vantorque projection-copy route 0x80047D78 -> 0x80047D84\n"},
    };
    const SiteLists lists = refusing();
    for (const Case& c : cases) {
        refused_pc = c.pc;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(vantorque::profile::register_profile("SLUS-09921", 10, lists), 0) << c.line;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.line;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    }
    // The empty serial is not the supported one, so this call leaves no sites from a registration
    // that stopped halfway to the tests after it.
    reg("");
}

class ProjectionCheck : public ::testing::Test {
protected:
    // The mask turns a guest address into an offset in 2 MiB of RAM: 0x80071368 becomes 0x71368.
    // The address must leave room for the whole value, as nothing checks the end.
    static void put32(uint32_t address, uint32_t v) { std::memcpy(mem_ram() + (address & 0x1FFFFF), &v, 4); }
    static void put16(uint32_t address, uint16_t v) { std::memcpy(mem_ram() + (address & 0x1FFFFF), &v, 2); }
    // Going through uint16_t keeps a negative x out of the upper half: xy(-1, 2) is 0x0002FFFF.
    static uint32_t xy(int x, int y) { return (uint32_t(uint16_t(y)) << 16) | uint16_t(x); }
    void SetUp() override { std::memset(mem_ram(), 0, 0x200000); }
};

// With dx = 160 - x and dy = 120 - y, the numbers below follow tx = ((160 - |dx|) * dx * strength)
// >> 14 and ty = ((120 - |dy|) * dy * strength) >> 14. The shift rounds down, so 65.9 becomes 65
// but -65.9 becomes -66.
TEST_F(ProjectionCheck, TheBarrelWarpBendsAllButTheCentre) {
    put32(0x80071368, 1);
    // The strength in this mode; the lens test uses the same word for its centre.
    put32(0x800717D8, 300);
    // At the centre nothing moves, whatever the strength.
    EXPECT_EQ(vantorque_geometry_projection_check(xy(160, 120), xy(160, 120)), 1);
    // (100, 60): ty = (60 * 60 * 300) >> 14 = 65, tx = (100 * 60 * 300) >> 14 = 109.
    EXPECT_EQ(vantorque_geometry_projection_check(xy(100, 60), xy(209, 125)), 1);
    // One pixel off in x is enough for a refusal: the comparison is exact.
    EXPECT_EQ(vantorque_geometry_projection_check(xy(100, 60), xy(208, 125)), 0);
    // Left of the centre: (200, 180) gives ty = (60 * -60 * 300) >> 14 = -66, tx = (120 * -40 * 300) >> 14 = -88.
    EXPECT_EQ(vantorque_geometry_projection_check(xy(200, 180), xy(112, 114)), 1);
    // Out of its range even when the words agree.
    EXPECT_EQ(vantorque_geometry_projection_check(xy(0, 100), xy(0, 100)), 0);
    EXPECT_EQ(vantorque_geometry_projection_check(xy(100, 240), xy(100, 240)), 0);
}

TEST_F(ProjectionCheck, TheLensWarpPullsOnlyOutsideItsRadius) {
    put32(0x80071368, 3);
    put32(0x800717D8, 100);
    put32(0x800712FC, 100);
    put32(0x80071304, 50);
    // d = 30 + (0 * 3 >> 3) = 30, inside the radius: the word must stay.
    EXPECT_EQ(vantorque_geometry_projection_check(xy(70, 100), xy(70, 100)), 1);
    EXPECT_EQ(vantorque_geometry_projection_check(xy(70, 100), xy(71, 100)), 0);
    // P = (20, 100): dx = 80, d = 80, l = -30, m = table[80] = 1000, k = -30000;
    // x moves by (k * 80) >> 17 = -19, y by 0.
    put16(0x80057E98 + 160, 1000);
    // The table holds 16-bit entries, so entry 80 is at byte 160. The radius 50 less d gives l =
    // 50 - 80 = -30. Then -2400000 / 131072 is -18.3, which the shift rounds down to -19, and x
    // goes from 20 to 1.
    EXPECT_EQ(vantorque_geometry_projection_check(xy(20, 100), xy(1, 100)), 1);
    EXPECT_EQ(vantorque_geometry_projection_check(xy(20, 100), xy(20, 100)), 0);
    // A centre outside 16 bits turns the lens off.
    put32(0x800717D8, 0x10000);
    // This unmoved word matched above, so a lens that is off answers 0 and does not count as a
    // warp that moves nothing.
    EXPECT_EQ(vantorque_geometry_projection_check(xy(70, 100), xy(70, 100)), 0);
}

TEST_F(ProjectionCheck, AnotherWarpModeMatchesNothing) {
    // Mode 0 is also what the RAM cleared in SetUp holds. The centre is used because the barrel
    // warp accepts it unmoved.
    for (uint32_t mode : {0u, 2u, 4u}) {
        put32(0x80071368, mode);
        EXPECT_EQ(vantorque_geometry_projection_check(xy(160, 120), xy(160, 120)), 0) << mode;
    }
}

}  // namespace
