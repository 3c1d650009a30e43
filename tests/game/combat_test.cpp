// God mode's damage hook and the melee choice's weapon hook on the test's guest: which
// damage is zeroed, the developer switch, and when the melee choice holds and ends.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_guest.h"
#include "game/combat/combat.h"
#include "view_fake.h"

namespace {

namespace gm = vantorque::god_mode;
namespace mc = vantorque::melee_choice;

// The hooks read these from guest RAM: two neighbouring words for health and its maximum, and one
// byte for the current weapon slot.
constexpr uint32_t kHealth = 0x80077660u, kMax = 0x80077664u, kSlot = 0x80077627u;
// Register 4 is a0, which carries a routine's first argument on MIPS.
enum { kA0 = 4 };

struct Combat : ::testing::Test {
    cpu_state ctx{};
    // Both hooks keep their state outside the fixture, so it is cleared here along with the guest.
    // The table-driven test below also calls this between its rows.
    void SetUp() override {
        view_fake::reset();
        ctx = fake::context();
        mc::reset();
        gm::turn_off();
    }
    // Unsetting the variable is not enough, since god mode keeps the value it last read; reading
    // the switch again brings it back to off.
    void TearDown() override {
        unsetenv("PSX_VANTORQUE_GOD_MODE");
        gm::read_switch();
        mc::reset();
    }
    // Returns the argument register as the hook leaves it, which is the damage the guest's routine
    // would go on to use.
    uint32_t damage(uint32_t a0, uint32_t pc = gm::kDamageRoutine) {
        ctx.r[kA0] = a0;
        gm::on_damage(&ctx, pc);
        return ctx.r[kA0];
    }
    uint32_t weapon(uint32_t a0, uint32_t pc = mc::kWeaponRoutine) {
        ctx.r[kA0] = a0;
        mc::on_weapon_set(&ctx, pc);
        return ctx.r[kA0];
    }
};

TEST_F(Combat, TheSwitchTurnsGodModeOn) {
    // A leading 0 decides, so \"0yes\" is off like \"0\", while other text such as \"yes\" turns
    // it on.
    const struct {
        const char* value;  // null: unset
        bool on;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"0yes", false}, {"1", true}, {"yes", true}};
    for (const auto& k : cases) {
        if (k.value) setenv("PSX_VANTORQUE_GOD_MODE", k.value, 1);
        else unsetenv("PSX_VANTORQUE_GOD_MODE");
        gm::read_switch();
        EXPECT_EQ(gm::on(), k.on) << (k.value ? k.value : "unset");
    }
    // The variable still holds \"yes\" from the last row, so this shows that turning off wins
    // until the switch is read again.
    gm::turn_off();
    EXPECT_FALSE(gm::on());
}

TEST_F(Combat, GodModeZeroesOnlyALivingPlayersDamage) {
    struct Case {
        const char* what;
        bool on;
        int entry;
        uint32_t health, max, a0, pc, result;
    };
    // Damage is zeroed when health lies from 1 to the maximum, the maximum is at most 10000 and
    // the damage is positive as a signed number. That is why uint32_t(-3) comes back unchanged.
    const Case cases[] = {
        {"living player", true, 1, 50, 100, 5, gm::kDamageRoutine, 0},
        {"god mode off", false, 1, 50, 100, 5, gm::kDamageRoutine, 5},
        {"health 0", true, 1, 0, 100, 5, gm::kDamageRoutine, 5},
        {"maximum above 10000", true, 1, 50, 10001, 5, gm::kDamageRoutine, 5},
        {"maximum 10000", true, 1, 50, 10000, 5, gm::kDamageRoutine, 0},
        {"health above the maximum", true, 1, 101, 100, 5, gm::kDamageRoutine, 5},
        {"health at the maximum", true, 1, 100, 100, 5, gm::kDamageRoutine, 0},
        {"damage 0", true, 1, 50, 100, 0, gm::kDamageRoutine, 0},
        {"damage below 0", true, 1, 50, 100, uint32_t(-3), gm::kDamageRoutine, uint32_t(-3)},
        {"before the game's entry", true, 0, 50, 100, 5, gm::kDamageRoutine, 5},
        {"another pc", true, 1, 50, 100, 5, 0x80020DDCu, 5},
    };
    for (const Case& k : cases) {
        SetUp();
        // Has to follow SetUp, which turns god mode off and resets the entry flag and guest memory
        // that the next lines fill in.
        setenv("PSX_VANTORQUE_GOD_MODE", k.on ? "1" : "0", 1);
        gm::read_switch();
        view_fake::entry_reached = k.entry;
        fake::write32(kHealth, k.health);
        fake::write32(kMax, k.max);
        EXPECT_EQ(damage(k.a0, k.pc), k.result) << k.what;
    }
    gm::on_damage(nullptr, gm::kDamageRoutine);  // no context: nothing
}

TEST_F(Combat, TheMeleeChoiceHoldsUntilAnotherWeaponIsCurrent) {
    EXPECT_EQ(weapon(255), 255u) << "not armed";
    mc::arm(0);
    EXPECT_TRUE(mc::in_force());
    // While the choice holds, 255 is replaced by the armed slot 0; another weapon number such as 3
    // passes through.
    EXPECT_EQ(weapon(255), 0u);
    EXPECT_EQ(weapon(3), 3u);
    EXPECT_EQ(weapon(255, 0x80032518u), 255u) << "another pc";
    fake::shadow = true;
    EXPECT_EQ(weapon(255), 255u) << "a shadow pass";
    fake::shadow = false;
    fake::write8(kSlot, 2);
    // The byte in guest RAM is compared at the time of asking, so the choice stops being in force
    // as soon as the slot differs.
    EXPECT_FALSE(mc::in_force());
    EXPECT_EQ(weapon(255), 255u) << "the first call with another slot disarms";
    fake::write8(kSlot, 0);
    EXPECT_EQ(weapon(255), 255u) << "and it stays disarmed";
    EXPECT_FALSE(mc::in_force());

    // The guest's slot byte is 0 throughout. Slot 256 holds as 0 does, its low byte being 0, while
    // 1 and 255 don't match the byte.
    const struct {
        uint32_t slot;
        bool armed;
    } arms[] = {{0, true}, {1, false}, {256, true}, {255, false}};
    for (const auto& k : arms) {
        mc::arm(k.slot);
        EXPECT_EQ(mc::in_force(), k.armed) << k.slot;
    }
    mc::arm(0);
    mc::reset();  // a state load
    EXPECT_EQ(weapon(255), 255u);
}

TEST(CombatHooks, RegistrationsAndTheirRefusal) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gm::register_hook(fake::Refusing::registry(0)));
    EXPECT_FALSE(mc::register_hook(fake::Refusing::registry(0)));
    // Both refusals happened under the capture, so the single line also shows that the melee hook
    // reports its refusal through the return value alone.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantorque: failed to register God-mode damage hook\n");
    EXPECT_TRUE(gm::register_hook(fake::Refusing::registry(-1)));
    EXPECT_EQ(fake::Refusing::pcs, (std::vector<uint32_t>{gm::kDamageRoutine}));
    EXPECT_TRUE(mc::register_hook(fake::Refusing::registry(-1)));
    EXPECT_EQ(fake::Refusing::pcs, (std::vector<uint32_t>{mc::kWeaponRoutine}));
}

}  // namespace
