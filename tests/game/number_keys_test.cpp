// Number keys and psionic keys over the controls' record, the test's host and a level in
// play on the test's guest: which key chooses what, when a choice waits as pending, and the
// square presses of a psionic key's use.
#include <gtest/gtest.h>

#include "controls_fake.h"
#include "game/combat/combat.h"
#include "game/controls/controls.h"
#include "game/selection/selection.h"
#include "view_fake.h"

namespace {

namespace c = vantorque::controls;
namespace sel = vantorque::selection;
using controls_fake::held;
using controls_fake::keys;

constexpr uint32_t kShownWeapon = 0x80071484u, kShownPower = 0x800715C0u;
constexpr int kKey1 = 30, kKey3 = 32, kKeypad1 = 89, kLeftAlt = 226, kF1 = 58, kF2 = 59;

struct NumberKeys : ::testing::Test {
    c::ControlsState& s = c::state();
    void SetUp() override {
        controls_fake::reset();
        view_fake::reset();
        sel::reset_change_notice();
        vantorque::melee_choice::reset();
        c::set_number_keys(1);
        for (int i = 0; i < 10; ++i) fake::write32(sel::kWeaponOwned + 4u * uint32_t(i), 1);
        for (int i = 0; i < 5; ++i) fake::write32(sel::kPowerOwned + 4u * uint32_t(i), 1);
        weapon(3, 3);
        power(0, 0);
        fake::write32(sel::kPlayerObject, 0x80100000u);
    }
    void TearDown() override {
        c::set_psionic_keys_use(0);
        c::set_number_keys(0);
    }
    static void weapon(uint8_t current, uint8_t shown) {
        fake::write8(sel::kWeaponSlot, current);
        fake::write8(kShownWeapon, shown);
    }
    static void power(uint8_t current, uint8_t shown) {
        fake::write8(sel::kPsionicSlot, current);
        fake::write8(kShownPower, shown);
    }
    // One host frame with these keys held; the square presses it made.
    bool frame(std::initializer_list<int> down, bool focused = true) {
        std::fill(std::begin(keys), std::end(keys), uint8_t(0));
        for (int k : down) keys[k] = 1;
        held.clear();
        c::number_keys_step(keys, 512, focused);
        return !held.empty() && (held.back() & sel::kSquare) != 0;
    }
    // The game's bytes agree again after a change: the notice's frame counter unused here.
    static int notice_at_pause() {
        cpu_state ctx = fake::context();
        ctx.r[4] = 0;
        vantorque_countdown_hook(&ctx, 0x8003D840u, 0x93840310u, 1);
        return int(ctx.r[4]);
    }
};

TEST_F(NumberKeys, AKeyWritesItsSlotArmsTheMeleeChoiceAndStartsANotice) {
    frame({kKey1});
    EXPECT_EQ(fake::read8(sel::kWeaponSlot), 0u);
    EXPECT_TRUE(vantorque::melee_choice::in_force());
    EXPECT_EQ(notice_at_pause(), 2);
}

TEST_F(NumberKeys, WhichPressesChoose) {
    const struct {
        const char* what;
        std::vector<std::vector<int>> frames;  // keys held, frame by frame
        uint8_t current_after_first;           // 0xEE: put back to 3 after the first frame
        uint32_t weapon;
    } cases[] = {
        {"1", {{kKey1}}, 0xEE, 0},
        {"keypad 1", {{kKeypad1}}, 0xEE, 0},
        {"Alt+1", {{kKey1, kLeftAlt}}, 0xEE, 3},
        {"3", {{kKey3}}, 0xEE, 2},
        {"holding 1 does not repeat", {{kKey1}, {kKey1}}, 3, 3},
        {"1 again after a release", {{kKey1}, {}, {kKey1}}, 3, 0},
        {"Alt then 1 held on", {{kKey1, kLeftAlt}, {kKey1}}, 0xEE, 3},
    };
    for (const auto& k : cases) {
        SetUp();
        bool first = true;
        for (const auto& f : k.frames) {
            std::vector<int> down(f);
            std::fill(std::begin(keys), std::end(keys), uint8_t(0));
            for (int key : down) keys[key] = 1;
            c::number_keys_step(keys, 512, true);
            if (first && k.current_after_first != 0xEE) weapon(k.current_after_first, k.current_after_first);
            first = false;
        }
        EXPECT_EQ(fake::read8(sel::kWeaponSlot), k.weapon) << k.what;
        TearDown();
    }
}

TEST_F(NumberKeys, AChoiceWaitsWhileTheShownWeaponLags) {
    weapon(1, 2);
    frame({kKey3});
    EXPECT_EQ(fake::read8(sel::kWeaponSlot), 1u);
    EXPECT_EQ(s.pending_weapon_slot, 2);
    EXPECT_EQ(notice_at_pause(), 2) << "the notice starts at the press";
    frame({});
    EXPECT_EQ(fake::read8(sel::kWeaponSlot), 1u);
    weapon(1, 1);
    frame({});
    EXPECT_EQ(fake::read8(sel::kWeaponSlot), 2u);
    EXPECT_EQ(s.pending_weapon_slot, -1);
}

TEST_F(NumberKeys, RestrictedLevelsAndUnownedChoices) {
    const struct {
        const char* what;
        uint8_t type, current;
        int key;
        bool unowned;
        uint32_t weapon;
    } cases[] = {
        {"type 6, slot 0", 6, 3, kKey1, false, 3},   {"type 12, slot 0", 12, 3, kKey1, false, 3},
        {"type 6, slot 2", 6, 3, kKey3, false, 2},   {"type 6, no weapon", 6, 0xFF, kKey3, false, 0xFF},
        {"type 12, no weapon", 12, 0xFF, kKey3, false, 0xFF}, {"type 5, no weapon", 5, 0xFF, kKey3, false, 2},
        {"unowned", 0, 3, kKey3, true, 3},
    };
    for (const auto& k : cases) {
        SetUp();
        fake::write8(sel::kLevelType, k.type);
        weapon(k.current, k.current);
        if (k.unowned) fake::write32(sel::kWeaponOwned + 8, 0);
        frame({k.key});
        EXPECT_EQ(fake::read8(sel::kWeaponSlot), k.weapon) << k.what;
        EXPECT_EQ(s.pending_weapon_slot, -1) << k.what;
        TearDown();
    }
}

TEST_F(NumberKeys, APowerKeyDuringAPendingWeaponChangeWaits) {
    int32_t codes[30] = {};
    for (int i = 0; i < 10; ++i) codes[i] = 30 + i;
    codes[10] = kF1, codes[11] = kF2;
    c::set_number_key_bindings(codes, 30);
    weapon(1, 2);
    frame({kKey3});
    EXPECT_EQ(s.pending_weapon_slot, 2);
    // The weapon goes in on the frame of the power key; the power waits a frame more.
    weapon(1, 1);
    frame({kF2});
    EXPECT_EQ(fake::read8(sel::kWeaponSlot), 2u);
    EXPECT_EQ(s.pending_psionic_slot, 1);
    EXPECT_EQ(fake::read8(sel::kPsionicSlot), 0u);
    frame({});
    EXPECT_EQ(fake::read8(sel::kPsionicSlot), 1u);
    EXPECT_EQ(s.pending_psionic_slot, -1);
    // An unowned power leaves nothing pending.
    fake::write32(sel::kPowerOwned + 0, 0);
    power(1, 2);
    frame({kF1});
    EXPECT_EQ(s.pending_psionic_slot, -1);
}

TEST_F(NumberKeys, APsionicKeyUsesTheCurrentPower) {
    int32_t codes[30] = {};
    codes[10] = kF1;
    c::set_number_key_bindings(codes, 30);
    c::set_psionic_keys_use(1);
    // A tap: square on that frame and the next, not the third.
    EXPECT_TRUE(frame({kF1}));
    EXPECT_TRUE(frame({}));
    EXPECT_FALSE(frame({}));
    // Held: every frame.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(frame({kF1})) << i;
    EXPECT_FALSE(frame({})) << "let go";
}

}  // namespace
