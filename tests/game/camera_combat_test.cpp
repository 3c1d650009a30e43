// The vertical camera's combat hooks on hand-made records: the target band and aim gap,
// the elevation index chosen by walking the shot's path (the first guess or a search),
// and the close hit sampled along one step.
#include <gtest/gtest.h>

#include "view_fake.h"

namespace {

namespace vc = vantorque::vertical_camera;
constexpr uint32_t kShot = 0x80030000u, kTarget = 0x80031000u, kClass = 0x80032000u, kWeapon = 0x80033000u,
                   kTable = 0x80057E58u, kBand = 0x80034000u;

struct CameraCombat : ::testing::Test {
    cpu_state ctx{};
    void SetUp() override {
        view_fake::reset();
        ctx = fake::context();
    }
    void pitch(double p) {
        vc::set_pitch(p);
        vc::renderer_hook(&ctx, 0x80040E68u);
    }
};

TEST_F(CameraCombat, TheTargetBandFollowsThePitch) {
    fake::write32(kBand + 40, 10);
    ctx.r[22] = kBand;
    ctx.r[20] = 100;
    ctx.r[5] = 20;
    ctx.r[7] = 99;
    vc::target_band_hook(&ctx, 0x8003CE3Cu);
    EXPECT_EQ(ctx.r[7], 99u) << "level look";
    pitch(22);  // 100 * 0.5994 = 60, 60 - 20 = 40, 40 - 5 + 1
    vc::target_band_hook(&ctx, 0x8003CE3Cu);
    EXPECT_EQ(ctx.r[7], 36u);
    vc::set_free_aim(1);
    ctx.r[7] = 99;
    vc::target_band_hook(&ctx, 0x8003CE3Cu);
    EXPECT_EQ(ctx.r[7], 99u) << "free aim";
}

TEST_F(CameraCombat, TheAimGapTakesTheSmaller) {
    ctx.r[2] = 5, ctx.r[3] = 9;
    vc::aim_gap_hook(&ctx, 0x8002EB58u);
    EXPECT_EQ(ctx.r[3], 5u);
    fake::write8(0x8007145Cu, 2);  // paused: no combat
    ctx.r[3] = 9;
    vc::aim_gap_hook(&ctx, 0x8002EB58u);
    EXPECT_EQ(ctx.r[3], 9u);
}

// A shot from (0, 0) at height 0 moving one unit a step along x, a target 40 units away
// at height 20 (half height 5, radius 3), a weapon of 100 steps with w 4, and a falling
// elevation table: 4000 at 33, 10 less each index.
struct Elevation : CameraCombat {
    void SetUp() override {
        CameraCombat::SetUp();
        fake::write16(kShot + 16, 512);
        fake::write16(kTarget + 22, 40);
        fake::write16(kTarget + 26, 20);
        fake::write32(0x80071560u, kTarget);
        fake::write32(0x80076E3Cu, kClass);
        fake::write32(kClass + 40, 10);
        fake::write32(kClass + 36, 3);
        fake::write8(kWeapon + 33, 100);
        fake::write8(kWeapon + 34, 4);
        for (uint32_t i = 33; i < 4128; ++i) fake::write16(kTable + 2 * i, i < 433 ? 4000 - 10 * (i - 33) : 0);
        ctx.r[16] = kShot;
        ctx.r[19] = kWeapon;
    }
    uint32_t choose(uint32_t game_index, uint32_t pc = 0x8002E31Cu) {
        ctx.r[2] = game_index;
        vc::elevation_hook(&ctx, pc);
        return ctx.r[2];
    }
};

TEST_F(Elevation, TheFirstGuessWhenItMeetsTheTarget) {
    fake::write16(kTable + 2 * 112, 900);  // steps 80 + 32: climb 4 a step, 19 high at 38
    EXPECT_EQ(choose(200), 112u);
}

TEST_F(Elevation, ASearchWhenTheFirstGuessFliesOver) {
    // The lowest index whose climb (5 a step) stays under the target's top: 1220 at 311.
    EXPECT_EQ(choose(200), 311u);
}

TEST_F(Elevation, TheGamesOwnChoiceWhenItHits) { EXPECT_EQ(choose(311), 311u); }

TEST_F(Elevation, NothingWithoutAUsableAim) {
    struct Case {
        const char* what;
        void (*setup)();
    };
    const Case cases[] = {
        {"free aim", [] { vc::set_free_aim(1); }},
        {"the target behind", [] { fake::write32(kShot + 4, 400); }},
        {"no direction", [] { fake::write16(kShot + 16, 0); }},
        {"one step", [] { fake::write8(kWeapon + 33, 1); }},
        {"a weapon kind above 8", [] { fake::write8(kWeapon + 32, 9); }},
        {"no target", [] { fake::write32(0x80071560u, 0); }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.setup();
        EXPECT_EQ(choose(200), 200u) << c.what;
    }
}

TEST_F(Elevation, TheTargetsOffsetMovesTheAimPoint) {
    fake::write32(kClass + 124, 2);  // within the half height: A = 22, C = 22
    fake::write16(kTable + 2 * 112, 900);
    ctx.lo = 5;
    EXPECT_EQ(choose(200), 112u);
    EXPECT_EQ(ctx.lo, 5u) << "A equals C";
    SetUp();
    fake::write32(kClass + 124, 8);        // beyond it: A = 20, C = 28
    fake::write16(kTable + 2 * 672, 110);  // lobbed, w 32: steps 640 + 32, climb 4 a step
    ctx.r[4] = 100;
    EXPECT_EQ(choose(200, 0x8002DFE0u), 672u);
    EXPECT_EQ(ctx.r[4], uint32_t(100 - 8));
}

// A shot stepping 16 along x from 80 (units of 1/8) at height 20, a target at x 11.
struct CloseHit : CameraCombat {
    static constexpr uint32_t kRecord = 0x80035000u, kWorld = 0x80036000u, kRadius = 0x80037000u;
    void SetUp() override {
        CameraCombat::SetUp();
        fake::write8(kShot + 26, 14);
        fake::write16(kShot + 16, 1024);
        fake::write32(kShot + 4, 96);
        fake::write32(kShot + 12, 160);
        fake::write8(kWorld + 32, 11);
        fake::write16(kRecord + 22, 11);
        fake::write16(kRecord + 26, 20);
        fake::write32(kRadius + 36, 1);
        ctx.r[17] = kShot, ctx.r[18] = kWorld, ctx.r[16] = kRecord, ctx.r[6] = kRadius;
    }
    uint32_t run(uint32_t pc, uint32_t a0, uint32_t v0, uint32_t a1, uint32_t v1) {
        ctx.r[4] = a0, ctx.r[2] = v0, ctx.r[5] = a1, ctx.r[3] = v1;
        vc::close_hit_hook(&ctx, pc);
        return ctx.r[4];
    }
};

TEST_F(CloseHit, TheFirstSampleThatHitsGivesItsValue) {
    EXPECT_EQ(run(0x80022934u, 100, 0, 0, 4), 20u) << "the sample's height";
    EXPECT_EQ(run(0x80022918u, 50, 10, 0, 4), 0u) << "its distance";
}

TEST_F(CloseHit, NothingWhenTheStepMissesOrTheSiteDoesNotApply) {
    EXPECT_EQ(run(0x80022918u, 200, 10, 0, 4), 200u) << "a0 - v0 above 88";
    EXPECT_EQ(run(0x80022934u, 2, 0, 0, 4), 2u) << "|a0 - a1| below v1";
    fake::write16(kRecord + 22, 30);
    EXPECT_EQ(run(0x80022934u, 100, 0, 0, 4), 100u) << "the target out of reach";
    SetUp();
    fake::write16(kRecord + 26, 40);
    EXPECT_EQ(run(0x80022934u, 100, 0, 0, 4), 100u) << "the step wholly below";
    SetUp();
    fake::write8(kWorld + 32, 10);
    EXPECT_EQ(run(0x80022934u, 100, 0, 0, 4), 100u) << "another record kind";
}

}  // namespace
