// The vertical camera on a synthetic layout: the projection centre and distance at the
// frame render routine's entry and back at its return, the horizon and culling sites, the
// shot's climb, and the saves around the frame.
#include <gtest/gtest.h>

#include <cmath>

#include "game/glue/entries.h"
#include "view_fake.h"

namespace {

namespace vc = vantorque::vertical_camera;
using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

// Holds one guest context across the hooks of a frame. frame_start changes the GTE's vertical
// centre (control 25) and projection distance H (control 26), the sites in between read that
// change, and frame_return takes it back. A test that starts a frame without returning leaves the
// change in force on purpose.
struct VerticalCamera : ::testing::Test {
    cpu_state ctx{};
    void SetUp() override {
        view_fake::reset();
        ctx = fake::context();
        ctx.gte_ctrl[25] = vc::kCentre;
        ctx.gte_ctrl[26] = 200;
    }
    void frame_start() { vc::renderer_hook(&ctx, 0x80040E68u); }
    // The word is the instruction expected at that address; the hook acts only when the two belong
    // together.
    void site(uint32_t pc, uint32_t word) { vantorque_vertical_camera_hook(&ctx, pc, word, 1); }
    void frame_return() { site(0x8004279Cu, 0x8FBF016Cu); }
};

// Pitch moves the centre and the view scales H. At pitch 22 the centre goes from 120 to 215.9,
// which the integer horizon rounds to 216, and -22 mirrors it to 24.1 and 24. A view of 125 makes
// H 200 * 100 / 125 = 160.
TEST_F(VerticalCamera, PitchAndViewSetTheProjection) {
    struct Case {
        const char* what;
        double pitch;
        int fov, geometry;
        uint32_t h;
        Writes writes;
        int horizon;
        double stretch;
    };
    const Case cases[] = {
        {"level view", 0, 100, 1, 200, {}, 120, 1.0},
        {"looking down", 22, 100, 1, 200, {{25, 0xD7E67Bu}}, 216, 1.0},
        {"looking up", -22, 100, 1, 200, {{25, 0x181985u}}, 24, 1.0},
        {"wider view", 0, 125, 1, 200, {{26, 160}}, 120, 0.8},
        {"narrower view", 0, 85, 1, 200, {{26, 235}}, 120, 1.175},
        {"no H of the game's", 0, 125, 1, 0, {}, 120, 1.0},
        {"precise geometry off", 0, 125, 0, 200, {}, 120, 1.0},
    };
    for (const Case& c : cases) {
        SetUp();
        vc::set_pitch(c.pitch);
        vc::set_field_of_view(c.fov);
        view_fake::geometry = c.geometry;
        ctx.gte_ctrl[26] = c.h;
        frame_start();
        EXPECT_EQ(view_fake::ctc2, c.writes) << c.what;
        EXPECT_EQ(vc::horizon_y(), c.horizon) << c.what;
        EXPECT_NEAR(view_fake::stretch, c.stretch, 1e-12) << c.what;
        if (c.horizon != 120) {
            // The renderer gets the unrounded centre. Indexing the first write is sound because
            // only the two pitch cases move the horizon, and each of them writes once.
            EXPECT_DOUBLE_EQ(view_fake::horizon, double(c.writes[0].second) / 65536.0) << c.what;
        }
    }
}

// The view is held to 85 to 125 and a pitch of 30 is cut to 22. NaN needs its own refusal, as it
// compares false with both limits; the setter then keeps the old pitch, while clamp_pitch turns a
// non-finite value into 0.
TEST_F(VerticalCamera, TheSettersKeepTheirRanges) {
    for (const auto& [given, kept] : {std::pair{200, 125}, {10, 85}, {110, 110}}) {
        vc::set_field_of_view(given);
        EXPECT_EQ(vc::field_of_view(), kept) << given;
    }
    vc::set_pitch(30);
    EXPECT_EQ(vc::pitch(), 22);
    vc::set_pitch(NAN);
    EXPECT_EQ(vc::pitch(), 22) << "a non-finite pitch is refused";
    fake::shadow = true;
    vc::set_pitch(-5);
    vc::reset_pitch();
    EXPECT_EQ(vc::pitch(), 22) << "ignored in a shadow pass";
    EXPECT_EQ(vc::clamp_pitch(INFINITY), 0);
}

// Pitch and view are set before the shadow pass begins, as the setters ignore calls during one.
// The hooks therefore have a real change to hold back.
TEST_F(VerticalCamera, AShadowPassChangesNothing) {
    vc::set_pitch(22);
    vc::set_field_of_view(125);
    fake::shadow = true;
    frame_start();
    ctx.r[2] = 5;
    site(0x8003AD54u, 0x34020078u);
    frame_return();
    EXPECT_TRUE(view_fake::ctc2.empty());
    EXPECT_EQ(ctx.r[2], 5u);
    EXPECT_EQ(vc::renderer_frame_count(), 0u);
    EXPECT_EQ(vc::horizon_y(), 120);
}

TEST_F(VerticalCamera, TheReturnTakesTheChangeBack) {
    vc::set_pitch(22);
    vc::set_field_of_view(125);
    frame_start();
    EXPECT_EQ(view_fake::ctc2,
              (Writes{{26, 160}, {25, 0x780000u + uint32_t(std::llround((0xD7E67B - 0x780000) * 0.8))}}));
    view_fake::ctc2.clear();
    frame_return();
    EXPECT_EQ(view_fake::ctc2, (Writes{{26, 200}, {25, 0x780000u}}));
    EXPECT_EQ(view_fake::stretch_resets, 1);
    EXPECT_EQ(vc::horizon_y(), 120);
    // An H the game wrote itself meanwhile stays.
    frame_start();
    // 180 is neither the saved 200 nor the applied 160, which tells the hook that the game has set
    // H since. Writing 200 back would undo the game's own change, so only the centre is restored.
    ctx.gte_ctrl[26] = 180;
    view_fake::ctc2.clear();
    frame_return();
    EXPECT_EQ(view_fake::ctc2, (Writes{{25, 0x780000u}}));
}

TEST_F(VerticalCamera, NoLevelInPlayKeepsTheCentre) {
    vc::set_pitch(22);
    frame_start();
    // A zero byte here means that no level is in play. The next frame start must then put the
    // centre back, although the pitch is still 22 and the previous frame never returned.
    fake::write8(0x80071324u, 0);
    view_fake::ctc2.clear();
    frame_start();
    EXPECT_EQ(view_fake::ctc2, (Writes{{25, 0x780000u}}));
    EXPECT_EQ(view_fake::horizon, 120.0);
    EXPECT_EQ(vc::in_play(), 0);
}

// At these sites the game loads the constant 120 as its horizon line, and the hook replaces it
// with the shifted one in the register that the word names, r2 or r3.
TEST_F(VerticalCamera, TheHorizonConstantsFollowTheShift) {
    ctx.r[2] = ctx.r[3] = 120;
    site(0x8003AD54u, 0x34020078u);
    EXPECT_EQ(ctx.r[2], 120u) << "no shift";
    vc::set_pitch(-22);
    frame_start();
    site(0x8003AD54u, 0x34020078u);
    site(0x8003D398u, 0x34030078u);
    EXPECT_EQ(ctx.r[2], 24u);
    EXPECT_EQ(ctx.r[3], 24u);
    ctx.r[2] = 120;
    // This word does not belong to this address, so the register keeps its 120 even though a shift
    // is in force.
    site(0x8003B140u, 0x34030078u);
    EXPECT_EQ(ctx.r[2], 120u) << "another word";
}

// The hook redoes the game's comparison with a widened coordinate and puts the result in v0. Pitch
// 22 adds 60 percent: 80 becomes 128, past the bound of 100, and 40 becomes 64, inside it. A view
// of 125 adds a quarter: 80 becomes exactly 100, which is not below the bound.
TEST_F(VerticalCamera, TheCullingTestsWidenWithThePitchAndTheView) {
    struct Case {
        const char* what;
        double pitch;
        int fov;
        uint32_t pc, word, bound_reg, coord_reg;
        int32_t bound, coordinate;
        uint32_t v0;
    };
    const Case cases[] = {
        {"pitch: 80 + 48 is past 100", 22, 100, 0x8003B900u, 0x0205102Au, 5, 16, 100, 80, 0},
        {"pitch: 40 + 24 is inside", 22, 100, 0x8003B900u, 0x0205102Au, 5, 16, 100, 40, 1},
        {"negated bound", 22, 100, 0x8003B90Cu, 0x0202102Au, 5, 16, 100, -200, 0},
        {"s4 with its 64", 22, 100, 0x8003CDB8u, 0x0065102Au, 5, 20, 100, 30, 0},
        {"view: 80 + 20 is not below 100", 0, 125, 0x8003BD14u, 0x0206102Au, 6, 16, 100, 80, 0},
        {"view: 70 + 18 is below 100", 0, 125, 0x8003BD14u, 0x0206102Au, 6, 16, 100, 70, 1},
        {"neither: the game's own", 0, 100, 0x8003B900u, 0x0205102Au, 5, 16, 100, 80, 7},
    };
    for (const Case& c : cases) {
        SetUp();
        vc::set_pitch(c.pitch);
        vc::set_field_of_view(c.fov);
        frame_start();
        ctx.r[c.bound_reg] = uint32_t(c.bound);
        ctx.r[c.coord_reg] = uint32_t(c.coordinate);
        // A comparison gives only 0 or 1, so a 7 that survives shows that the hook left v0 alone.
        ctx.r[2] = 7;
        site(c.pc, c.word);
        EXPECT_EQ(ctx.r[2], c.v0) << c.what;
    }
}

// The climb is the horizontal speed times the slope, 500 * 0.250487 = 125. Without a target it is
// added to the shot's own 10, giving 135; with a target and free aim on it replaces the 10, and
// with free aim off the targeted shot is left alone.
TEST_F(VerticalCamera, AShotClimbsWithThePitch) {
    constexpr uint32_t kShot = 0x80030000u;
    struct Case {
        const char* what;
        double pitch;
        bool free_aim, target;
        int16_t y;
    };
    // hypot(300, 400) = 500; pitch 10 gives the slope 0.250487.
    const Case cases[] = {
        {"no target: the climb added", 10, false, false, 135}, {"a target, free aim off", 10, false, true, 10},
        {"a target, free aim on", 10, true, true, 125},        {"level, free aim off", 0, false, false, 10},
        {"level, free aim on: flat", 0, true, false, 10},
    };
    for (const Case& c : cases) {
        SetUp();
        vc::set_pitch(c.pitch);
        vc::set_free_aim(c.free_aim);
        fake::write32(0x80071560u, c.target ? 0x80031000u : 0);
        fake::write16(kShot + 16, 300);
        fake::write16(kShot + 18, 400);
        fake::write16(kShot + 20, 10);
        ctx.r[16] = kShot;
        site(0x8002E4B8u, 0x92640022u);
        EXPECT_EQ(int16_t(fake::read16(kShot + 20)), c.y) << c.what;
    }
}

// Between entry and return the registers hold the changed projection, which a save would otherwise
// record as the game's own.
TEST_F(VerticalCamera, ASaveInsideTheFrameWaitsForItsReturn) {
    vc::set_pitch(22);
    vc::set_field_of_view(125);
    EXPECT_EQ(vantorque_save_must_wait(), 0);
    frame_start();
    EXPECT_EQ(vantorque_save_must_wait(), 1);
    frame_return();
    EXPECT_EQ(vantorque_save_must_wait(), 0);
}

// The hook puts the saved values back into the context before the state is written, but only where
// a register still holds what the hook applied. In the second half 0x700000 and 190 are not those
// values, so they stay.
TEST_F(VerticalCamera, AStateForcedPastTheWaitHoldsTheGamesProjection) {
    vc::set_pitch(22);
    vc::set_field_of_view(125);
    frame_start();
    vantorque_before_state_save();
    EXPECT_EQ(ctx.gte_ctrl[25], 0x780000u);
    EXPECT_EQ(ctx.gte_ctrl[26], 200u);
    // A value the game wrote itself is its own.
    frame_return();
    frame_start();
    ctx.gte_ctrl[25] = 0x700000u;
    ctx.gte_ctrl[26] = 190;
    vc::before_state_save();
    EXPECT_EQ(ctx.gte_ctrl[25], 0x700000u);
    EXPECT_EQ(ctx.gte_ctrl[26], 190u);
}

// A load makes the saved 200 meaningless for the new machine. If it were kept, the next frame at
// the normal view would write it over the loaded 160. The load also ends the wait for saves, since
// the interrupted frame will not return.
TEST_F(VerticalCamera, AfterALoadNoStaleHIsWritten) {
    vc::set_field_of_view(125);
    frame_start();  // the game's 200 saved, 160 applied
    const uint32_t generation = vc::state_load_generation();
    vantorque_state_loaded();
    EXPECT_EQ(vc::state_load_generation(), generation + 1);
    ctx.gte_ctrl[26] = 160;  // the loaded machine's own H
    vc::set_field_of_view(100);
    view_fake::ctc2.clear();
    frame_start();
    EXPECT_TRUE(view_fake::ctc2.empty());
    EXPECT_EQ(ctx.gte_ctrl[26], 160u);
    EXPECT_FALSE(vc::save_must_wait());
}

// Hooks 0 to 7 share the combat message and hook 8, the render routine's entry, has its own. One
// refusal fails the install but does not stop the remaining hooks from being tried.
TEST_F(VerticalCamera, RegistrationTellsEachRefusal) {
    struct Case {
        int refuse_at;
        const char* err;
    };
    const Case cases[] = {{0, "vantorque: failed to register combat hooks\n"},
                          {7, "vantorque: failed to register combat hooks\n"},
                          {8, "vantorque: failed to register vertical-camera renderer hook\n"},
                          {-1, ""}};
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(vc::install_hooks(fake::Refusing::registry(c.refuse_at)), c.refuse_at < 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(fake::Refusing::pcs.size(), 9u) << "every hook is tried";
    }
    EXPECT_EQ(fake::Refusing::pcs.back(), 0x80040E68u);
}

}  // namespace
