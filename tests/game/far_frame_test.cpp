// Far rendering's frame cycle on a synthetic layout: the distances written at the frame
// render routine's entry and put back at its return, the save links, the settings and the
// level-in-play test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/far/far_internal.h"
#include "game/glue/site_rows.h"
#include "view_fake.h"

namespace {

namespace fr = vantorque::far_rendering;
constexpr uint32_t kFar = 0x800715ECu, kFog = 0x800715E0u, kRecord = 0x80010000u, kArea = 0x80100000u;

struct FarFrame : ::testing::Test {
    void SetUp() override {
        view_fake::reset();
        fake::write32(kRecord + 112, kArea);
        distances(2000, 1500);
    }
    static void distances(int far, int fog) {
        fake::write32(kFar, uint32_t(far));
        fake::write32(kFog, uint32_t(fog));
    }
    static cpu_state frame_context() {
        cpu_state c = fake::context();
        c.r[4] = kRecord;
        return c;
    }
    static void begin() {
        cpu_state c = frame_context();
        fr::renderer_hook(&c, 0x80040E68u);
    }
    static void site(uint32_t pc, uint32_t word, int32_t phase = 1) {
        cpu_state c = frame_context();
        vantorque_far_rendering_hook(&c, pc, word, phase);
    }
    static void finish() { site(0x8004279Cu, 0x8FBF016Cu); }
    static int far() { return int32_t(fake::read32(kFar)); }
    static int fog() { return int32_t(fake::read32(kFog)); }
};

// Steps 1, 2 and 3 scale the far distance e by 1.25, 1.5 and 2, up to 3688, and the fog word keeps
// its old gap e - f. In the second row 2000 * 2 = 4000 is cut to 3688, and the fog becomes 3688 -
// 500 = 3188.
TEST_F(FarFrame, TheStepsExtendTheDistanceAndKeepTheFogBand) {
    struct Case {
        const char* what;
        int step, smooth, e, f, far, fog, band_start, band_length;
    };
    // With the smooth fade the band starts at the game's own fog distance. In the third row it
    // runs from 2500 to 3432, which is 256 short of the written 3688, and the fog word is 3432 -
    // 500 = 2932. Distances above the cap, out of range or in the wrong order stay as they are.
    const Case cases[] = {
        {"step 0 writes nothing", 0, 0, 2000, 1500, 2000, 1500, 1500, 768},
        {"step 3 caps at 3688", 3, 0, 2000, 1500, 3688, 3188, 3188, 768},
        {"step 1 with the smooth fade", 1, 1, 3000, 2500, 3688, 2932, 2500, 932},
        {"step 2 without the cap", 2, 0, 1000, 600, 1500, 1100, 1100, 768},
        {"e above the cap stays", 3, 0, 4000, 3000, 4000, 3000, 3000, 768},
        {"e above the cap, smooth fade", 1, 1, 4000, 3000, 4000, 3000, 3000, 1000},
        {"far distance out of range", 3, 0, 9000, 1500, 9000, 1500, 1500, 768},
        {"fog beyond the far distance", 3, 0, 2000, 2500, 2000, 2500, 2500, 768},
    };
    for (const Case& c : cases) {
        SetUp();
        view_fake::smooth = c.smooth;
        ASSERT_EQ(fr::set_draw_distance(c.step), 1);
        distances(c.e, c.f);
        begin();
        EXPECT_EQ(far(), c.far) << c.what;
        EXPECT_EQ(fog(), c.fog) << c.what;
        // A save has to wait exactly when begin() changed one of the two words, so the rows that
        // write nothing must answer false.
        EXPECT_EQ(fr::save_must_wait(), c.far != c.e || c.fog != c.f) << c.what;
        int start = 0, length = 0, shape = 0;
        fr::fade_band(&start, &length, &shape);
        EXPECT_EQ(start, c.band_start) << c.what;
        EXPECT_EQ(length, c.band_length) << c.what;
        finish();
        EXPECT_EQ(far(), c.e) << c.what;
        EXPECT_EQ(fog(), c.f) << c.what;
        EXPECT_FALSE(fr::save_must_wait()) << c.what;
    }
}

TEST_F(FarFrame, TheRendererSeesTheFadeEndWhileTheGameKeepsTheFartherDistance) {
    view_fake::smooth = 1;
    fr::set_draw_distance(0);
    begin();  // e 2000, f 1500: t 2000, written 2512 with the smooth fade's margin
    EXPECT_EQ(far(), 2512);
    int f = 0, g = 0;
    // The renderer is told where the fade ends, 2000, and not the 2512 in memory, which includes
    // the margin.
    fr::distances_for_renderer(&f, &g);
    EXPECT_EQ(f, 2000);
    EXPECT_EQ(g, 1500);
    EXPECT_EQ(view_fake::range_frames, 1) << "the GPU's packet ranges start a frame";
}

TEST_F(FarFrame, AFinishPutsBackOnlyTheWordsStillWritten) {
    fr::set_draw_distance(3);
    begin();
    // begin() wrote 3188 here. finish() compares each word with what was written, so the far word,
    // still 3688, goes back to 2000 while this 77 stays.
    fake::write32(kFog, 77);  // the game's own store meanwhile
    finish();
    EXPECT_EQ(far(), 2000);
    EXPECT_EQ(fog(), 77);
}

TEST_F(FarFrame, ASaveWaitsOnlyWhileAFrameHoldsPatchedWords) {
    EXPECT_FALSE(fr::save_must_wait()) << "between frames";
    fr::set_draw_distance(3);
    begin();
    EXPECT_TRUE(fr::save_must_wait());
    fr::before_state_save();
    EXPECT_EQ(far(), 2000) << "the game's own words for the state";
    EXPECT_EQ(fog(), 1500);
    finish();
    EXPECT_FALSE(fr::save_must_wait());
    fr::set_draw_distance(0);
    begin();
    EXPECT_FALSE(fr::save_must_wait()) << "a frame that patched nothing";
}

TEST_F(FarFrame, AStateLoadForgetsEverythingWithoutWriting) {
    fr::set_draw_distance(3);
    begin();
    // The remembered distances are dropped without touching memory, because the words now belong
    // to the loaded state. The finish() below then has nothing to put back, even though the far
    // word equals what begin() wrote.
    fr::state_loaded();
    EXPECT_EQ(far(), 3688) << "the loaded state's own words stay";
    EXPECT_FALSE(fr::save_must_wait());
    finish();
    EXPECT_EQ(far(), 3688);
}

TEST_F(FarFrame, AFrameThatNeverFinishedIsClosedUnextended) {
    fr::set_draw_distance(3);
    begin();
    // The first frame is still open here. This call puts the old far distance back and extends
    // nothing; taking 3688 for the game's own distance would lose the 2000.
    begin();
    EXPECT_EQ(far(), 2000);
    EXPECT_FALSE(fr::save_must_wait());
    begin();
    EXPECT_EQ(far(), 3688) << "the one after is extended again";
}

TEST_F(FarFrame, AShadowPassClosesTheFrameAtAnySite) {
    fr::set_draw_distance(3);
    begin();
    fake::shadow = true;
    // This site is not the frame's return; with the shadow flag set, a call here is enough to put
    // the words back.
    site(0x8003A390u, 0xA082001Fu);
    EXPECT_EQ(far(), 2000);
    EXPECT_FALSE(fr::save_must_wait());
    EXPECT_EQ(fr::set_draw_distance(2), 0) << "refused in a shadow pass";
    EXPECT_EQ(fr::set_draw_distance(0), 1);
}

TEST_F(FarFrame, TheHookActsOnlyAtPhaseOneWithItsWord) {
    fr::set_draw_distance(3);
    begin();
    // Neither call may end the frame: the first comes at phase 0, the second carries 0x8FBF0168
    // instead of 0x8FBF016C. Had either been taken, the far word would already read 2000.
    site(0x8004279Cu, 0x8FBF016Cu, 0);
    site(0x8004279Cu, 0x8FBF0168u);
    EXPECT_EQ(far(), 3688);
    finish();
    EXPECT_EQ(far(), 2000);
}

// A step outside the range is refused and the old one kept, while a fog shape is pulled to the
// nearest of 1 to 3: 0 becomes 1 and 7 becomes 3.
TEST_F(FarFrame, TheSettingsKeepTheirRanges) {
    EXPECT_EQ(fr::set_draw_distance(4), 0);
    EXPECT_EQ(fr::set_draw_distance(-1), 0);
    EXPECT_EQ(fr::draw_distance(), 0);
    EXPECT_EQ(fr::draw_distance_locked(), 0);
    for (const auto& [given, kept] : {std::pair{0, 1}, {7, 3}, {2, 2}}) {
        fr::set_fog_shape(given);
        EXPECT_EQ(fr::fog_shape(), kept) << given;
    }
    struct Env {
        const char* value;
        int step;
    };
    // The order of the rows matters: "300", "2oo" and the empty string are not accepted and must
    // leave the step 2 that "150" set before them.
    for (const Env& e :
         {Env{"200", 3}, Env{"125", 1}, Env{"150", 2}, Env{"300", 2}, Env{"2oo", 2}, Env{"", 2}, Env{"100", 0}}) {
        fr::apply_draw_distance_env(e.value);
        EXPECT_EQ(fr::draw_distance(), e.step) << e.value;
    }
}

TEST_F(FarFrame, PortalReachIsOffOnlyForZero) {
    struct Case {
        const char* value;  // null: unset
        bool on;
    };
    for (const Case& c : {Case{"0", false}, Case{"00", true}, Case{"off", true}, Case{"", true}, Case{nullptr, true}}) {
        if (c.value)
            setenv("PSX_VANTORQUE_PORTAL_REACH", c.value, 1);
        else
            unsetenv("PSX_VANTORQUE_PORTAL_REACH");
        // The answer is remembered after the first look at the environment, so a changed variable
        // shows only once it has been forgotten.
        fr::forget_portal_reach();
        EXPECT_EQ(fr::portal_reach_enabled(), c.on) << (c.value ? c.value : "unset");
        EXPECT_EQ(fr::portal_reach(), c.on);
    }
    unsetenv("PSX_VANTORQUE_PORTAL_REACH");
    fr::forget_portal_reach();
}

TEST_F(FarFrame, TheDeveloperResetClosesTheFrameAndTheBand) {
    view_fake::smooth = 1;
    fr::set_fog_shape(3);
    fr::set_draw_distance(0);
    begin();
    // The reset works in mid-frame: the written 2512 goes back to 2000, the shape to 1, and the
    // smooth band, 2000 - 1500 = 500 long, gives way to the length 768.
    fr::reset_caches();
    EXPECT_EQ(far(), 2000);
    EXPECT_EQ(fr::fog_shape(), 1);
    int start = 0, length = 0, shape = 0;
    fr::fade_band(&start, &length, &shape);
    EXPECT_EQ(shape, 1);
    EXPECT_EQ(length, 768);
}

TEST_F(FarFrame, ALevelIsInPlayByTheGamesOwnWords) {
    struct Case {
        const char* what;
        void (*setup)();
        bool in_play;
    };
    // SetUp leaves a level in play through the mode byte at 0x80071324, as the first row shows.
    // The rows about rooms and views change that byte first, because otherwise it would give the
    // answer by itself.
    const Case cases[] = {
        {"the play mode byte", [] {}, true},
        {"before the game's entry", [] { view_fake::entry_reached = 0; }, false},
        {"in a shadow pass", [] { fake::shadow = true; }, false},
        {"count 0", [] { fake::write32(0x80077664u, 0); }, false},
        {"count above 10000", [] { fake::write32(0x80077664u, 10001); }, false},
        {"count below the first", [] { fake::write32(0x80077660u, 6); }, false},
        {"first 0", [] { fake::write32(0x80077660u, 0); }, false},
        {"paused by the game", [] { fake::write8(0x8007145Cu, 1); }, false},
        {"a room record with its byte clear",
         [] {
             fake::write8(0x80071324u, 2);
             fake::write32(0x80071714u, 0x80020000u);
         },
         true},
        {"a marked room, views differ",
         [] {
             fake::write8(0x80071324u, 0);
             fake::write32(0x80071714u, 0x80020000u);
             fake::write8(0x80020000u + 127, 1);
             fake::write8(0x80077627u, 3);
         },
         true},
        {"a marked room, views alike",
         [] {
             // Neither view byte is written here, so the row relies on the reset leaving the two
             // equal. The row before differs only in setting one of them to 3, and that makes it
             // count as in play.
             fake::write8(0x80071324u, 0);
             fake::write32(0x80071714u, 0x80020000u);
             fake::write8(0x80020000u + 127, 1);
         },
         false},
        {"no room, both views 255, quiet words",
         [] {
             // Equal views of 255 without a room still count as in play, unlike equal views of 0
             // in the last row. The next row adds only a 1 at 0x80077118, and the answer turns to
             // false.
             fake::write8(0x80071324u, 0);
             fake::write8(0x80077627u, 255);
             fake::write8(0x80071484u, 255);
         },
         true},
        {"no room, both views 255, a word set",
         [] {
             fake::write8(0x80071324u, 0);
             fake::write8(0x80077627u, 255);
             fake::write8(0x80071484u, 255);
             fake::write32(0x80077118u, 1);
         },
         false},
        {"no room, views 0", [] { fake::write8(0x80071324u, 0); }, false},
    };
    for (const Case& c : cases) {
        SetUp();
        c.setup();
        EXPECT_EQ(fr::in_level_play(), c.in_play) << c.what;
    }
}

TEST_F(FarFrame, NoLevelInPlayOrABadRecordLeavesTheFrameUnextended) {
    fr::set_draw_distance(3);
    struct Case {
        const char* what;
        void (*setup)();
    };
    const Case cases[] = {
        {"no level", [] { fake::write8(0x80071324u, 0); }},
        {"packet area outside RAM", [] { fake::write32(kRecord + 112, 0x1F800000u); }},
    };
    for (const Case& c : cases) {
        SetUp();
        // The step is set again after SetUp, so that an unchanged 2000 means a refused frame and
        // not step 0.
        fr::set_draw_distance(3);
        c.setup();
        begin();
        EXPECT_EQ(far(), 2000) << c.what;
    }
    SetUp();
    fr::set_draw_distance(3);
    cpu_state c = fake::context();
    // The packet area's address is kept at +112 of the record, and 0x801FFFA0 + 112 = 0x80200010
    // lies past the end of the 2 MB of RAM at 0x80200000.
    c.r[4] = 0x801FFFA0u;  // no room for the record
    fr::renderer_hook(&c, 0x80040E68u);
    EXPECT_EQ(far(), 2000);
}

TEST_F(FarFrame, RegistrationStopsAtTheFirstRefusal) {
    // The registry refuses the attempt numbered at, so at + 1 recorded addresses show that
    // install_hooks tried nothing after it. The list of addresses starts empty for each registry,
    // or its size would add up over the loop.
    for (int at = 0; at < 3; ++at) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(fr::install_hooks(fake::Refusing::registry(at)));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantorque: failed to register far-rendering hook\n");
        EXPECT_EQ(fake::Refusing::pcs.size(), size_t(at + 1));
    }
    EXPECT_TRUE(fr::install_hooks(fake::Refusing::registry(-1)));
    EXPECT_EQ(fake::Refusing::pcs, (std::vector<uint32_t>{0x80040E68u, 0x80046134u, 0x8003B78Cu}));
}

// Far rendering's 31 sites and the camera's 21 are compiled-in rows; at the frame render
// routine's return the camera takes its change back before far rendering restores.
TEST(FarSites, EveryFarAndCameraSiteIsARowAndTheReturnRunsTheCameraFirst) {
    int far_rows = 0, camera_rows = 0;
    std::vector<game_instruction_hook_fn> at_return;
    for (const auto& row : vantorque::sites::rows()) {
        far_rows += row.hook == vantorque_far_rendering_hook;
        camera_rows += row.hook == vantorque_vertical_camera_hook;
        if (row.pc == 0x8004279Cu) {
            EXPECT_EQ(row.word, 0x8FBF016Cu);
            at_return.push_back(row.hook);
        }
    }
    EXPECT_EQ(far_rows, 31);
    EXPECT_EQ(camera_rows, 21);
    // Comparing the whole list checks two things at once: exactly two rows share this address, and
    // the camera's comes first in the table.
    EXPECT_EQ(at_return,
              (std::vector<game_instruction_hook_fn>{vantorque_vertical_camera_hook, vantorque_far_rendering_hook}));
}

}  // namespace
