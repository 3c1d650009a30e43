// The gamepad's hooks on the layout's guest bytes (the two trigonometric tables, the speed
// word, the yaw byte) and its rumble over the test's host: strengths and lengths, what a
// weaker request leaves, and everything that stops a rumble.
#include <gtest/gtest.h>

#include <cstdlib>

#include "controls_fake.h"
#include "game/controls/controls.h"
#include "game/gamepad/gamepad.h"
#include "game/neighbours/neighbours.h"

namespace {

namespace c = vantorque::controls;
namespace g = vantorque::gamepad;
using controls_fake::RumbleRequest;
using controls_fake::rumbles;

constexpr uint32_t kSine = 0x80057798u, kCosine = 0x80057998u, kSpeed = 0x800715D4u, kOwnArgs = 0x80077610u;
constexpr uint32_t kSp = 0x80100000u;
enum { kA1 = 5, kA2 = 6, kS0 = 16, kS4 = 20, kS6 = 22, kS7 = 23, kSpReg = 29 };

struct Gamepad : ::testing::Test {
    cpu_state ctx{};
    void SetUp() override {
        controls_fake::reset();
        g::rumble() = {};
        c::PadLookSettings p;
        p.vibration = true;
        c::set_pad_look(p);
        controls_fake::pad_instance = 7;
        ctx = fake::context();
        ctx.r[kSpReg] = kSp;
    }
    void hurt(int32_t damage) {
        ctx.r[kS0] = uint32_t(damage);
        g::on_health_store(&ctx, 0x80020E54u);
    }
    // n host frames; what they asked of the host.
    std::vector<RumbleRequest> steps(int n) {
        rumbles.clear();
        for (int i = 0; i < n; ++i) g::rumble_step();
        return rumbles;
    }
};

std::vector<RumbleRequest> repeated(RumbleRequest r, int n) { return std::vector<RumbleRequest>(size_t(n), r); }

TEST_F(Gamepad, DamageGivesAStrengthForEightFramesAHitEightyFiveForFour) {
    const struct {
        int32_t damage;  // 0: a hit
        int32_t strength, frames;
    } cases[] = {{3, 115, 8}, {40, 225, 8}, {25, 225, 8}, {1, 105, 8}, {0, 85, 4}};
    for (const auto& k : cases) {
        SetUp();
        if (k.damage) hurt(k.damage);
        else g::on_hit(&ctx, 0x80032980u);
        std::vector<RumbleRequest> expected = repeated({0, k.strength}, k.frames);
        expected.push_back({0, 0});
        EXPECT_EQ(steps(k.frames + 3), expected) << k.damage;
        EXPECT_EQ(g::rumble().strength, 0);
        EXPECT_EQ(g::rumble().device, -1);
    }
}

TEST_F(Gamepad, NoRumbleStarts) {
    const struct {
        const char* what;
        void (*set)();
        int32_t damage;
    } cases[] = {
        {"no damage", [] {}, 0},
        {"healed", [] {}, -4},
        {"no gamepad", [] { controls_fake::pad_instance = -1; }, 5},
        {"vibration off", [] { c::set_pad_look(c::PadLookSettings{}); }, 5},
        {"a shadow pass", [] { fake::shadow = true; }, 5},
        {"no window", [] { controls_fake::window = false; }, 5},
        {"no focus", [] { controls_fake::focused = false; }, 5},
        {"the settings menu", [] { controls_fake::menu_open = true; }, 5},
        {"paused", [] { fake::write8(c::kPauseAddress, 1); }, 5},
        {"mode 3", [] { fake::write8(c::kModeAddress, 3); }, 5},
    };
    for (const auto& k : cases) {
        SetUp();
        k.set();
        hurt(k.damage);
        EXPECT_EQ(g::rumble().strength, 0) << k.what;
        EXPECT_TRUE(steps(2).empty()) << k.what;
    }
}

TEST_F(Gamepad, AWeakerRequestLeavesAStrongerRumble) {
    hurt(40);
    steps(2);
    g::on_hit(&ctx, 0x80032BA0u);  // 85 during 225: nothing changes
    EXPECT_EQ(g::rumble().strength, 225);
    EXPECT_EQ(g::rumble().frames_left, 6);
    hurt(40);  // as strong: starts again
    EXPECT_EQ(g::rumble().frames_left, 8);
    steps(9);
    g::on_hit(&ctx, 0x80032BC0u);  // after it ended
    EXPECT_EQ(g::rumble().strength, 85);
    EXPECT_EQ(g::rumble().frames_left, 4);
    controls_fake::pad_instance = 9;  // another gamepad: any request restarts
    hurt(1);
    EXPECT_EQ(g::rumble().strength, 105);
    EXPECT_EQ(g::rumble().device, 9);
}

TEST_F(Gamepad, ARunningRumbleStopsTheNextFrame) {
    const struct {
        const char* what;
        void (*set)();
    } cases[] = {
        {"another gamepad", [] { controls_fake::pad_instance = 8; }},
        {"the gamepad gone", [] { controls_fake::pad_instance = -1; }},
        {"focus lost", [] { controls_fake::focused = false; }},
        {"the settings menu", [] { controls_fake::menu_open = true; }},
        {"a pause", [] { fake::write8(c::kPauseAddress, 1); }},
        {"a state load", [] { vantorque::gamepad::rumble_reset(); }},
    };
    for (const auto& k : cases) {
        SetUp();
        hurt(10);
        EXPECT_EQ(steps(2), repeated({0, 150}, 2)) << k.what;
        rumbles.clear();
        k.set();
        g::rumble_step();
        EXPECT_EQ(rumbles, (std::vector<RumbleRequest>{{0, 0}})) << k.what;
        EXPECT_TRUE(steps(2).empty()) << k.what;
    }
    g::rumble_reset();  // nothing running: nothing asked
    EXPECT_TRUE(rumbles.empty());
}

TEST(GamepadDeathTest, ACapsuleReplayNeverRumbles) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process: the switch is looked at once, on first use.
    EXPECT_EXIT(
        {
            setenv("PSX_VANTORQUE_CAPSULE_REPLAY", "", 1);
            controls_fake::reset();
            c::PadLookSettings p;
            p.vibration = true;
            c::set_pad_look(p);
            std::exit(g::rumble_allowed() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Gamepad, MovementFromTheStickTheYawAndTheSpeed) {
    struct Case {
        const char* what;
        uint32_t word, s4, own_args;
        uint8_t yaw, own_byte;
        bool shadow;
        int32_t s6, s7;  // 111 and 222: the game's own
        bool args;       // a1 and a2 are s6 and s7 afterwards
    };
    const Case cases[] = {
        {"forward at yaw 0", 0x00007FFFu, 0, 0, 0, 0, false, 4096 * 3, 100 * 3, true},
        {"sideways at yaw 64", 0x7FFF0000u, 0, 0, 64, 0, false, -4000 * 3, -30 * 3, true},
        {"a little back truncates towards zero", 0x0000FFFFu, 0, 0, 0, 0, false, 0, 0, true},
        {"no word", 0, 0, 0, 0, 0, false, 111, 222, false},
        {"s4 set", 0x00007FFFu, 1, 0, 0, 0, false, 111, 222, false},
        {"a shadow pass", 0x00007FFFu, 0, 0, 0, 0, true, 111, 222, false},
        {"the game's own arguments word", 0x00007FFFu, 0, 1, 0, 0, false, 4096 * 3, 100 * 3, false},
        {"the game's own arguments byte", 0x00007FFFu, 0, 0, 0, 1, false, 4096 * 3, 100 * 3, false},
    };
    for (const Case& k : cases) {
        SetUp();
        fake::write16(kSine, 100), fake::write16(kCosine, 4096);
        fake::write16(kSine + 128, uint32_t(-4000)), fake::write16(kCosine + 128, 30);
        fake::write32(kSpeed, 3);
        fake::write8(c::kYawAddress, k.yaw);
        fake::write32(kOwnArgs, k.own_args);
        fake::write8(kSp + 48, k.own_byte);
        fake::shadow = k.shadow;
        c::set_move_stick_word(k.word);
        ctx.r[kS4] = k.s4;
        ctx.r[kS6] = 111, ctx.r[kS7] = 222, ctx.r[kA1] = 1, ctx.r[kA2] = 2;
        g::on_move_vector(&ctx, 0x80038704u);
        EXPECT_EQ(int32_t(ctx.r[kS6]), k.s6) << k.what;
        EXPECT_EQ(int32_t(ctx.r[kS7]), k.s7) << k.what;
        g::on_move_args(&ctx, 0x80038950u);
        EXPECT_EQ(ctx.r[kA1], k.args ? ctx.r[kS6] : 1u) << k.what;
        EXPECT_EQ(ctx.r[kA2], k.args ? ctx.r[kS7] : 2u) << k.what;
    }
    c::set_move_stick_word(0);
}

TEST(GamepadHooks, AllSixAreAskedAndARefusalIsSaidOnce) {
    const std::vector<uint32_t> pcs = {0x80038704u, 0x80038950u, 0x80032980u, 0x80032BA0u, 0x80032BC0u, 0x80020E54u};
    for (const int refuse : {-1, 0, 3}) {
        testing::internal::CaptureStderr();
        const bool ok = g::register_hooks(fake::Refusing::registry(refuse));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, refuse < 0);
        EXPECT_EQ(fake::Refusing::pcs, pcs);
        EXPECT_EQ(err, refuse < 0 ? "" : "vantorque: failed to register gamepad hooks\n");
    }
}

}  // namespace
