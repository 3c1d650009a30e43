// The selection wheels' record on the test's guest (pointing, stepping, the game's bytes,
// equipping, buttons held back), the selection notice at the pause routine's sites, and
// quick power's CD-ROM divisor.
#include <gtest/gtest.h>

#include <cmath>

#include "controls_fake.h"
#include "devices/cdrom/cdrom_accel.h"
#include "game/combat/combat.h"
#include "game/controls/controls.h"
#include "game/selection/selection.h"
#include "host/frame/host_frame.h"
#include "view_fake.h"

namespace {

namespace sel = vantorque::selection;

constexpr uint32_t kTick = sel::kTickRoutine;
// Hook sites come in pairs, an address and the instruction word there; the hook is handed both.
constexpr uint32_t kPauseStart = 0x8003D840u, kPauseStartWord = 0x93840310u;
constexpr uint32_t kKindLoad = 0x8003E0F8u, kKindLoadWord = 0x93830310u;
constexpr uint32_t kPauseEnd = 0x8003E8C8u, kPauseEndWord = 0x8FBF00DCu;
// Indices of the MIPS registers v0, v1 and a0 in `ctx.r`.
enum { kV0 = 2, kV1 = 3, kA0 = 4 };

// Starts with the wheels off, no overlay, no notice waiting and nothing equipped. Tests on this
// fixture work on the wheel's record directly; those that need the shoulder buttons and whole
// frames use `Wheel` below.
struct Selection : ::testing::Test {
    cpu_state ctx{};
    void SetUp() override {
        controls_fake::reset();
        ctx = fake::context();
        sel::set_wheels(false);
        sel::set_wheel_overlay_ready(0);
        sel::reset_change_notice();
        vantorque::melee_choice::reset();
        // 0xFF stands for no slot. Zero would not do, since it is the number of the first one.
        fake::write8(sel::kWeaponSlot, 0xFF);
        fake::write8(sel::kPsionicSlot, 0xFF);
    }
    void TearDown() override { sel::cancel_wheel(); }
    // Adds to what is owned and clears nothing; a test that needs fewer slots writes the zeros
    // itself.
    static void own_weapons(std::initializer_list<int> slots) {
        for (int i : slots) fake::write32(sel::kWeaponOwned + 4u * uint32_t(i), 1);
    }
    static void own_powers(std::initializer_list<int> slots) {
        for (int i : slots) fake::write32(sel::kPowerOwned + 4u * uint32_t(i), 1);
    }
    // Fills the record as an opened wheel would have it, with no button held. The reference is to
    // the one shared record, so a second `open` changes what an earlier reference shows.
    static sel::WheelState& open(int kind) {
        sel::WheelState& w = sel::wheel_record();
        w.kind = kind;
        sel::fill_wheel();
        return w;
    }
};

TEST_F(Selection, ThePointerPicksTheSectorClockwiseFromTheTop) {
    own_weapons({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    own_powers({0, 1, 2, 3, 4});
    // Sectors are centred on their angles, 36 degrees apart for weapons and 72 for powers. (-0.05,
    // -1) is 2.9 degrees left of the top and still sector 0; (-0.5, -1) is 26.6 degrees left and
    // falls in sector 9. For powers, (-1, 0) is 270 / 72 = 3.75, nearest to 4. A pointer 0.22 long
    // or one with NaN picks nothing.
    const struct {
        int kind;
        float x, y;
        int32_t selected;  // with 7 before
    } cases[] = {
        {sel::kPowers, 0, -1, 0},     {sel::kPowers, 1, 0, 1},      {sel::kWeapons, 0, -1, 0},
        {sel::kWeapons, -0.05f, -1, 0}, {sel::kWeapons, -0.5f, -1, 9}, {sel::kWeapons, 0, 1, 5},
        {sel::kWeapons, 0.2f, 0.1f, 7}, {sel::kWeapons, NAN, 1, 7},   {sel::kPowers, -1, 0, 4},
    };
    for (const auto& k : cases) {
        sel::WheelState& w = open(k.kind);
        // 7 is no power's index, so a selection left alone shows in the five-entry wheel as well.
        w.selected = 7;
        w.pointer_x = k.x;
        w.pointer_y = k.y;
        sel::select_by_pointer();
        EXPECT_EQ(w.selected, k.selected) << k.kind << " (" << k.x << ", " << k.y << ")";
        sel::close_wheel(0);
    }
}

TEST_F(Selection, SteppingSkipsUnavailableEntriesAndWraps) {
    own_weapons({1, 4, 8});
    // With 1, 4 and 8 owned, stepping on from 8 wraps to 1. From -1, nothing selected, a step
    // forward takes the first available entry and a step back the last.
    const struct {
        int32_t from;
        int dir;
        int32_t to;
    } cases[] = {{1, 1, 4}, {4, 1, 8}, {8, 1, 1}, {1, -1, 8}, {8, -1, 4}, {-1, 1, 1}, {-1, -1, 8}};
    for (const auto& k : cases) {
        sel::WheelState& w = open(sel::kWeapons);
        w.selected = k.from;
        sel::step_selection(k.dir);
        EXPECT_EQ(w.selected, k.to) << k.from << " by " << k.dir;
    }
    // Offsets 4, 16 and 32 are the ownership words of slots 1, 4 and 8, which leaves no weapon at
    // all.
    fake::write32(sel::kWeaponOwned + 4, 0);
    fake::write32(sel::kWeaponOwned + 16, 0);
    fake::write32(sel::kWeaponOwned + 32, 0);
    sel::WheelState& w = open(sel::kWeapons);
    w.selected = 3;
    // The search has to end after one round even when it finds no entry to stop at.
    sel::step_selection(1);
    EXPECT_EQ(w.selected, 3) << "nothing available keeps the selection";
}

TEST_F(Selection, TheEntriesFollowTheGamesBytes) {
    own_weapons({0, 1, 2});
    own_powers({0, 3});
    // A weapon has two pool bytes, each an index into the ammunition words. Slot 1 names pools 2
    // and 5, at byte offsets 8 and 20, so its count is 30 + 12 = 42. A weapon without a pool shows
    // -1, not 0.
    fake::write8(sel::kPoolA + 1, 2);
    fake::write8(sel::kPoolB + 1, 5);
    fake::write32(sel::kPoolAmmo + 8, 30);
    fake::write32(sel::kPoolAmmo + 20, 12);
    fake::write8(sel::kPoolA + 2, 8);  // no pool
    // One energy value serves the whole power wheel, so entry 2 shows 77 although that power is
    // not owned.
    fake::write32(sel::kPsionicEnergy, 77);
    fake::write8(sel::kWeaponSlot, 1);
    fake::write8(sel::kPsionicSlot, 3);
    // The weapon checks must come before the power wheel is opened below, because `w` and `p` are
    // the same record.
    const sel::WheelState& w = open(sel::kWeapons);
    EXPECT_EQ(w.entry_count, 10);
    EXPECT_EQ(w.entries[0].name, "Weapon 1");
    EXPECT_EQ(w.entries[9].name, "Weapon 10");
    EXPECT_TRUE(w.entries[0].available);
    EXPECT_FALSE(w.entries[3].available);
    EXPECT_TRUE(w.entries[1].equipped);
    EXPECT_EQ(w.entries[1].count, 42);
    EXPECT_EQ(w.entries[2].count, -1);
    EXPECT_EQ(w.entries[0].count, -1);
    // A wheel starts on the equipped entry, here slot 1.
    EXPECT_EQ(sel::first_choice(), 1);
    const sel::WheelState& p = open(sel::kPowers);
    EXPECT_EQ(p.entry_count, 5);
    EXPECT_EQ(p.entries[4].name, "Power 5");
    EXPECT_TRUE(p.entries[3].equipped);
    EXPECT_EQ(p.entries[2].count, 77);
    EXPECT_FALSE(p.entries[1].available);
}

TEST_F(Selection, RestrictedLevelsTakeTheMeleeSlotAndAllWeaponsWithoutOne) {
    own_weapons({0, 1, 2});
    own_powers({0});
    // Level types 6 and 12 take away slot 0 while another weapon is current, and the other weapon
    // too when the current byte is 0xFF. Type 5 with the same 0xFF restricts nothing, and the
    // power stays available throughout.
    const struct {
        uint8_t type, current;
        bool slot0, slot1, power0;
    } cases[] = {{6, 1, false, true, true},    {12, 1, false, true, true}, {6, 0xFF, false, false, true},
                 {12, 0xFF, false, false, true}, {5, 0xFF, true, true, true}, {0, 0, true, true, true}};
    for (const auto& k : cases) {
        fake::write8(sel::kLevelType, k.type);
        fake::write8(sel::kWeaponSlot, k.current);
        const sel::WheelState& w = open(sel::kWeapons);
        EXPECT_EQ(w.entries[0].available, k.slot0) << int(k.type) << " " << int(k.current);
        EXPECT_EQ(w.entries[1].available, k.slot1) << int(k.type) << " " << int(k.current);
        // Opening the power wheel refills the record `w` refers to, so this check has to be the
        // last of the row.
        EXPECT_EQ(open(sel::kPowers).entries[0].available, k.power0) << int(k.type);
    }
}

TEST_F(Selection, EquippingWritesOnlyWhatTheGameWouldTake) {
    own_weapons({0, 1, 2});
    own_powers({0, 1});
    const struct {
        const char* what;
        int kind;
        uint8_t current;
        int32_t selected;
        bool written, melee;
    } cases[] = {
        {"melee slot again", sel::kWeapons, 0, 0, true, true},
        {"another current slot", sel::kWeapons, 2, 2, false, false},
        {"a new slot", sel::kWeapons, 0, 1, true, false},
        {"from none", sel::kWeapons, 0xFF, 2, true, false},
        {"current byte out of range", sel::kWeapons, 12, 1, false, false},
        {"not owned", sel::kWeapons, 1, 5, false, false},
        {"nothing selected", sel::kWeapons, 1, -1, false, false},
        {"power", sel::kPowers, 0, 1, true, false},
        {"current power", sel::kPowers, 0, 0, false, false},
        {"power byte beyond five", sel::kPowers, 7, 1, false, false},
    };
    for (const auto& k : cases) {
        // The first row leaves the melee choice in force, which would make the later rows fail.
        vantorque::melee_choice::reset();
        const uint32_t address = k.kind == sel::kWeapons ? sel::kWeaponSlot : sel::kPsionicSlot;
        fake::write8(address, k.current);
        sel::WheelState& w = open(k.kind);
        w.selected = k.selected;
        EXPECT_EQ(sel::equip_selected(), k.written) << k.what;
        // A refused choice must leave the byte exactly as it was, including values out of range.
        EXPECT_EQ(fake::read8(address), k.written ? uint32_t(k.selected) : k.current) << k.what;
        EXPECT_EQ(vantorque::melee_choice::in_force(), k.melee) << k.what;
        sel::close_wheel(0);
    }
}

TEST_F(Selection, HeldButtonsAndShouldersAreKeptFromTheGame) {
    sel::set_wheels(true);
    sel::set_wheel_overlay_ready(1);
    // Having the wheels on and the overlay ready holds nothing back yet; arming does.
    EXPECT_EQ(sel::filter_buttons(0xFFFF), 0xFFFF);
    sel::set_armed(true);
    // The missing bits are 0x0C00, L1 at 0x0400 and R1 at 0x0800.
    EXPECT_EQ(sel::filter_buttons(0xFFFF), 0xF3FF);
    sel::set_armed(false);
    own_weapons({1});
    sel::WheelState& w = open(sel::kWeapons);
    EXPECT_TRUE(sel::wheel_open());
    // Closing with circle, square, cross, L1 and the d-pad held keeps the face and shoulder
    // buttons back, not the d-pad.
    sel::close_wheel(sel::kCircle | sel::kL1 | sel::kUp | sel::kSquare);
    EXPECT_FALSE(sel::wheel_open());
    // `w` still refers to the shared record, so it shows what closing reset.
    EXPECT_EQ(w.entry_count, 0);
    EXPECT_EQ(w.selected, -1);
    EXPECT_EQ(sel::held_back(), sel::kCircle | sel::kL1 | sel::kSquare);
    // Circle was down when the wheel closed and is removed. Cross was not in the mask given to
    // `close_wheel`, so it passes, and the d-pad is not kept back at all.
    EXPECT_EQ(sel::filter_buttons(sel::kCircle | sel::kCross | sel::kUp), sel::kCross | sel::kUp);
    // The wheels turned off give everything back.
    sel::set_wheels(false);
    EXPECT_EQ(sel::held_back(), 0);
    EXPECT_EQ(sel::filter_buttons(sel::kCircle), sel::kCircle);
}

// The wheels on, a level in play, weapons 0, 1 and 3 owned with 1 current.
struct Wheel : Selection {
    // The base `SetUp` turns the wheels off and sets the weapon byte to 0xFF, so the settings here
    // have to follow it.
    void SetUp() override {
        Selection::SetUp();
        view_fake::reset();
        sel::set_wheels(true);
        sel::set_wheel_overlay_ready(1);
        own_weapons({0, 1, 3});
        fake::write8(sel::kWeaponSlot, 1);
        sel::take_release_pending();  // an earlier test's wheel closed outside a step
        sel::snapshot() = {};
    }
    // Tests leave the menu flag, the mouse, the keys and the sticks set, and those fakes are
    // shared by the later tests.
    void TearDown() override {
        controls_fake::reset();
        Selection::TearDown();
    }
    // One host frame with these pad buttons (pressed-is-1): the pre-step, then the step.
    static int frame(uint16_t pressed) {
        // Emptying the overrides first means that `pad()` shows what this frame alone asked for.
        host_pad_overrides() = {};
        // The port's word is active low: L1 alone, 0x0400, becomes 0xFBFF.
        controls_fake::port_word = uint16_t(~pressed);
        sel::wheel_pre_step();
        // Returns 1 on a frame the wheel takes for itself, which includes the one on which it
        // closes.
        return sel::wheel_step();
    }
    // Pad 1's override: `release` lists buttons to show as up, and `buttons` replaces the whole
    // active-low word when `override_buttons` is set.
    static const pad_override_slot& pad() { return host_pad_overrides().slots[0]; }
};

TEST_F(Wheel, HoldingL1OpensAndReleasingEquipsThePointedSlot) {
    // A frame with both shoulders up has to come first; an L1 already down at the start opens
    // nothing, as `BothShouldersOpenNothing` shows.
    EXPECT_EQ(frame(0), 0);
    EXPECT_EQ(pad().release, sel::kL1 | sel::kR1);  // the shoulders never reach the game
    EXPECT_EQ(frame(sel::kL1 | sel::kCross), 1);
    EXPECT_EQ(sel::wheel_state().kind, sel::kWeapons);
    EXPECT_EQ(sel::wheel_state().selected, 1);  // the current weapon
    EXPECT_TRUE(pad().override_buttons);
    // In the active-low word 0xFFFF is nothing pressed, so the held cross does not reach the game
    // behind the wheel.
    EXPECT_EQ(pad().buttons, 0xFFFF);
    // Slot 3 lies 108 degrees clockwise from the top.
    controls_fake::motion_x = 95, controls_fake::motion_y = 31;
    // The movement is 95 right and 31 down, 90 + 18 = 108 degrees from the top, and 108 / 36 = 3.
    EXPECT_EQ(frame(sel::kL1 | sel::kCross), 1);
    EXPECT_EQ(sel::wheel_state().selected, 3);
    // Pointing changes the selection alone; the game's byte waits for the release.
    EXPECT_EQ(fake::read8(sel::kWeaponSlot), 1u);
    // The releasing frame equips, closes and is still taken by the wheel. The frame after it goes
    // back to the game.
    EXPECT_EQ(frame(0), 1);
    EXPECT_FALSE(sel::wheel_open());
    EXPECT_EQ(fake::read8(sel::kWeaponSlot), 3u);
    EXPECT_EQ(frame(0), 0);
}

TEST_F(Wheel, TheDpadStepsOverUnownedSlotsAndTheStickPoints) {
    // Both shoulders up, then L1, opens the wheel on the current weapon, slot 1.
    frame(0);
    frame(sel::kL1);
    EXPECT_EQ(frame(sel::kL1 | sel::kDown), 1);
    EXPECT_EQ(sel::wheel_state().selected, 3);  // slot 2 is not owned
    EXPECT_EQ(frame(sel::kL1 | sel::kDown), 1);
    EXPECT_EQ(sel::wheel_state().selected, 3);  // held, not pressed again
    // Letting the d-pad go makes the next direction a new press; a held one steps once.
    frame(sel::kL1);
    EXPECT_EQ(frame(sel::kL1 | sel::kRight), 1);
    // From slot 3 the search passes 4 to 9, none of them owned, and arrives at 0.
    EXPECT_EQ(sel::wheel_state().selected, 0);  // wrapped
    // The left stick straight down points at slot 5, which is not owned: the selection stays.
    controls_fake::port_sticks[1] = 255;
    frame(sel::kL1);
    // Straight down is 180 / 36 = 5. Unlike stepping, pointing can land on an unavailable entry,
    // and it is the equipping that refuses it.
    EXPECT_EQ(sel::wheel_state().selected, 5);
    EXPECT_FALSE(sel::wheel_state().entries[5].available);
    frame(0);
    EXPECT_EQ(fake::read8(sel::kWeaponSlot), 1u);  // nothing to equip there
}

TEST_F(Wheel, BothShouldersOpenNothing) {
    // Opening takes one shoulder going down alone after both were up. In the last row R1 comes up
    // again while L1 stays down, and that must not count as a fresh press of L1.
    const struct {
        const char* what;
        std::vector<uint16_t> frames;
    } cases[] = {
        {"both on the same frame", {0, sel::kL1 | sel::kR1}},
        {"R1 while L1 is held from before", {sel::kL1, sel::kL1 | sel::kR1, sel::kL1 | sel::kR1}},
        {"R1 added to a held L1 after both were up", {0, sel::kL1 | sel::kR1, sel::kL1}},
    };
    for (const auto& c : cases) {
        // What the previous frames held carries over between rows, so each row gets a full set-up
        // of its own.
        SetUp();
        for (uint16_t pressed : c.frames) EXPECT_EQ(frame(pressed), 0) << c.what;
        EXPECT_FALSE(sel::wheel_open()) << c.what;
        TearDown();
    }
}

TEST_F(Wheel, CancellingEquipsNothingAndTheButtonWaitsForItsRelease) {
    // `pad`, `mouse` and `key` are what cancels, and `kept` is what stays hidden from the game
    // while it is still held. A right click keeps back circle and square together, and Escape
    // keeps back no pad button.
    const struct {
        const char* what;
        uint16_t pad;
        uint32_t mouse;
        int key;
        uint16_t kept;
    } cases[] = {
        {"Escape", 0, 0, 41, 0},
        {"circle", sel::kCircle, 0, 0, sel::kCircle},
        {"a right click", 0, 4u, 0, sel::kCircle | sel::kSquare},
    };
    for (const auto& c : cases) {
        SetUp();
        frame(0);
        frame(sel::kL1);
        // The pointer moves to slot 3 on the cancelling frame, so a byte still at 1 shows that
        // nothing was equipped, not merely that nothing was chosen.
        controls_fake::motion_x = 95, controls_fake::motion_y = 31;
        controls_fake::buttons = c.mouse;
        if (c.key) controls_fake::keys[c.key] = 1;
        EXPECT_EQ(frame(uint16_t(sel::kL1 | c.pad)), 1) << c.what;
        EXPECT_FALSE(sel::wheel_open()) << c.what;
        EXPECT_EQ(fake::read8(sel::kWeaponSlot), 1u) << c.what;
        // L1 is up now but the cancelling button is still down, so the frame goes to the game with
        // that button taken out.
        EXPECT_EQ(frame(c.pad), 0) << c.what;
        EXPECT_EQ(pad().release, c.kept | sel::kL1 | sel::kR1) << c.what;
        controls_fake::buttons = 0;
        controls_fake::keys[c.key] = 0;
        // One frame with the button up ends the hold, and the next press of it is the game's own.
        frame(0);
        frame(c.pad);
        EXPECT_EQ(pad().release, sel::kL1 | sel::kR1) << c.what;
        EXPECT_FALSE(sel::wheel_open()) << c.what;
        TearDown();
    }
}

TEST_F(Wheel, NotInPlayOrAMenuOpenClosesTheWheel) {
    frame(0);
    frame(sel::kL1);
    controls_fake::menu_open = true;
    // A menu closes the wheel even though L1 is still held, and the closing frame still counts as
    // the wheel's.
    EXPECT_EQ(frame(sel::kL1), 1);
    EXPECT_FALSE(sel::wheel_open());
    sel::set_wheel_overlay_ready(1);  // a close outside the step still takes the next frame
    controls_fake::menu_open = false;
    frame(0);
    frame(sel::kL1);
    sel::cancel_wheel();
    // No wheel is open by now, but the cancel above happened between steps, so its release is
    // still pending and takes this frame.
    EXPECT_EQ(frame(0), 1);
    controls_fake::menu_open = true;
    // With a menu open the wheels stand aside, so L1 neither opens one nor is withheld.
    EXPECT_EQ(frame(sel::kL1), 0);
    EXPECT_EQ(pad().release, 0);  // the game's own shoulders again
}

TEST_F(Selection, TheMenuAxesAreClampedToTheUnitRange) {
    // Values are divided by 32768, so 16384 is 0.5 and -32768 is exactly -1. 40000 would give 1.22
    // and is cut to 1, 32767 stays just below 1, and axis 2 changes nothing.
    const struct {
        int axis, value;
        float x, y;
    } cases[] = {{0, 16384, 0.5f, 0}, {1, -32768, 0, -1}, {0, 40000, 1, 0}, {2, 16384, 0, 0}, {1, 32767, 0, 32767 / 32768.0f}};
    for (const auto& k : cases) {
        // Turning the overlay off clears both axes; the zeros expected for the other axis in the
        // later rows depend on that.
        sel::set_wheel_overlay_ready(0);
        sel::set_wheel_axis(k.axis, k.value);
        EXPECT_FLOAT_EQ(sel::menu_axis(0), k.x) << k.axis << " " << k.value;
        EXPECT_FLOAT_EQ(sel::menu_axis(1), k.y) << k.axis << " " << k.value;
    }
}

// The pause routine's start with a0 and the game's frame: the a0 it goes on with.
uint32_t pause_at(cpu_state& ctx, uint32_t frame, uint32_t a0) {
    // The hook reads the frame counter from guest memory, so it must be written before the call.
    // The result is 2 for a weapon notice, 3 for a power notice, or the a0 passed in.
    fake::write32(sel::kFrameCounter, frame);
    ctx.r[kA0] = a0;
    vantorque_countdown_hook(&ctx, kPauseStart, kPauseStartWord, 1);
    return ctx.r[kA0];
}

TEST_F(Selection, TheNoticeShowsForSixtyFramesFromThePauseRoutinesFirstRun) {
    sel::note_weapon_change();
    // Frame 0 is a valid start, so a stored start of 0 cannot stand for "no notice".
    EXPECT_EQ(pause_at(ctx, 0, 0), 2u) << "frame 0 is where the notice starts";
    EXPECT_EQ(pause_at(ctx, 1000, 0), 0u) << "long after";
    sel::note_weapon_change();
    fake::write32(sel::kFrameCounter, 500);
    EXPECT_FALSE(sel::change_notice_recent()) << "not taken before the routine runs";
    // The notice starts at frame 100 and covers 60 frames, both ends included: 160 still shows it
    // and 161 does not. At 130 the game asks for its own kind 5, which is kept, while the notice
    // goes on running.
    const struct {
        uint32_t frame, a0, result;
        int recent;
    } runs[] = {{100, 0, 2, 1}, {130, 5, 5, 1}, {160, 0, 2, 1}, {161, 0, 0, 0}, {162, 0, 0, 0}};
    for (const auto& r : runs) {
        EXPECT_EQ(pause_at(ctx, r.frame, r.a0), r.result) << r.frame;
        EXPECT_EQ(sel::change_notice_recent(), r.recent != 0) << r.frame;
    }
    // One the game's own kind kept back waits for a run with a0 = 0 within its frames.
    sel::note_psionic_change();
    // The frames count from this blocked run at 200, not from the first showing: 240 is 40 on and
    // shows 3. In the second round 361 is 61 after 300, and the notice has run out unseen.
    EXPECT_EQ(pause_at(ctx, 200, 4), 4u);
    EXPECT_EQ(pause_at(ctx, 240, 0), 3u);
    sel::note_psionic_change();
    EXPECT_EQ(pause_at(ctx, 300, 4), 4u);
    EXPECT_EQ(pause_at(ctx, 361, 0), 0u);
    // A shadow pass leaves everything as it is.
    sel::note_weapon_change();
    // The run at 400 must not use up the waiting notice, which the real run at 410 still shows.
    fake::shadow = true;
    EXPECT_EQ(pause_at(ctx, 400, 0), 0u);
    fake::shadow = false;
    EXPECT_EQ(pause_at(ctx, 410, 0), 2u);
    // Other phases and no context do nothing.
    sel::reset_change_notice();
    // With a notice waiting, a real run would set a0 to 2, so an a0 still at 0 proves that both
    // calls did nothing. The second must not touch the null context.
    sel::note_weapon_change();
    ctx.r[kA0] = 0;
    vantorque_countdown_hook(&ctx, kPauseStart, kPauseStartWord, 0);
    vantorque_countdown_hook(nullptr, kPauseStart, kPauseStartWord, 1);
    EXPECT_EQ(ctx.r[kA0], 0u);
}

TEST_F(Selection, APowerNoticeKeepsThePlayersByteAndZeroesItsOwnLoads) {
    // The player object is reached through a pointer in guest memory, and the byte at offset 98 is
    // the one a power notice has to preserve.
    constexpr uint32_t kObject = 0x80100000u;
    fake::write32(sel::kPlayerObject, kObject);
    fake::write8(kObject + 98, 0x5C);
    // `kind` is the notice for which the load at that address must read as zero: two sites belong
    // to weapons and two to powers.
    const struct {
        uint32_t pc, word;
        int reg, kind;
    } loads[] = {{0x8003E014u, 0x8C637670u, kV1, 2},
                 {0x8003E098u, 0x8C427670u, kV0, 2},
                 {0x8003E7B8u, 0x8C637670u, kV1, 3},
                 {0x8003E84Cu, 0x8C427670u, kV0, 3}};
    for (int kind : {2, 3}) {
        if (kind == 2) sel::note_weapon_change();
        else sel::note_psionic_change();
        // The start site has to run first: it takes the waiting notice and settles the kind that
        // the sites below act on.
        ASSERT_EQ(pause_at(ctx, 10, 0), uint32_t(kind));
        ctx.r[kV1] = 9;
        vantorque_countdown_hook(&ctx, kKindLoad, kKindLoadWord, 1);
        // A power notice replaces the loaded kind with 3, while a weapon notice leaves the 9
        // alone.
        EXPECT_EQ(ctx.r[kV1], kind == 3 ? 3u : 9u) << kind;
        for (const auto& l : loads) {
            // A value that is not zero tells a load left alone from one that was zeroed.
            ctx.r[l.reg] = 0x1234;
            vantorque_countdown_hook(&ctx, l.pc, l.word, 1);
            EXPECT_EQ(ctx.r[l.reg], l.kind == kind ? 0u : 0x1234u) << kind << " at " << std::hex << l.pc;
        }
        fake::write8(kObject + 98, 0x01);  // the pause routine changes it
        vantorque_countdown_hook(&ctx, kPauseEnd, kPauseEndWord, 1);
        // After a power notice the end site puts back the 0x5C from before the routine's change. A
        // weapon notice lets the 0x01 stand.
        EXPECT_EQ(fake::read8(kObject + 98), kind == 3 ? 0x5Cu : 0x01u) << kind;
        fake::write8(kObject + 98, 0x5C);
        sel::reset_change_notice();
    }
}

// Quick power needs number keys and the psionic keys' use both on, so the set-up turns them on and
// single tests take one away.
struct QuickPower : Selection {
    void SetUp() override {
        Selection::SetUp();
        sel::reset_quick_power();
        vantorque::controls::set_number_keys(1);
        vantorque::controls::set_psionic_keys_use(1);
    }
    void TearDown() override {
        vantorque::controls::set_psionic_keys_use(0);
        vantorque::controls::set_number_keys(0);
        // Registering again with nothing refused and no value clears an "off" left by a test. The
        // divisor is shared by the whole program, so it goes back to 1 as well.
        sel::register_quick_power(fake::Refusing::registry(-1), nullptr);
        cdrom_force_speed_divisor(1);
        Selection::TearDown();
    }
    // The divisor after a tick with the psionic state byte.
    int32_t tick(uint8_t state) {
        // The state byte has to be in guest memory before the tick reads it.
        fake::write8(sel::kPsionicState, state);
        sel::quick_power_tick(&ctx, kTick);
        return cdrom_speed_divisor();
    }
};

TEST_F(QuickPower, TheChangeRunsFasterAndTheConfiguredDivisorComesBack) {
    ASSERT_TRUE(sel::register_quick_power(fake::Refusing::registry(-1), nullptr));
    // The feature hooks one address, the tick routine.
    ASSERT_EQ(fake::Refusing::pcs, std::vector<uint32_t>{kTick});
    // A change raises the divisor to at least 4: 1 and 2 become 4, and 8 is fast enough already. 0
    // stays 0.
    const struct {
        int32_t configured;
        int32_t during;
    } cases[] = {{2, 4}, {1, 4}, {4, 4}, {8, 8}, {0, 0}};
    for (const auto& k : cases) {
        cdrom_force_speed_divisor(k.configured);
        EXPECT_EQ(tick(0), k.configured) << "outside a change the divisor stays";
        EXPECT_EQ(tick(1), k.configured);
        EXPECT_EQ(tick(2), k.during) << k.configured;
        // The second tick in state 2 must not take the raised divisor for the configured one, or
        // state 3 would put back 4 instead of 2.
        EXPECT_EQ(tick(2), k.during) << k.configured;
        EXPECT_EQ(tick(3), k.configured) << "put back";
        // Changed by someone else after: left alone.
        cdrom_force_speed_divisor(k.configured == 2 ? 1 : 2);
        // Putting back happens once, when the change ends. Later ticks outside a change must not
        // write the old value over a newer one.
        EXPECT_EQ(tick(0), k.configured == 2 ? 1 : 2);
    }
}

TEST_F(QuickPower, TheSwitchOrTheKeysOffLeaveTheDivisorAlone) {
    // The string "0ff", with a zero, turns the feature off just as "0" does.
    const struct {
        const char* what;
        const char* value;
        bool number_keys, psionic_use;
    } cases[] = {{"switch 0", "0", true, true}, {"switch 0ff", "0ff", true, true},
                 {"number keys off", nullptr, false, true}, {"psionic keys unused", "1", true, false}};
    for (const auto& k : cases) {
        // Registration succeeds with the switch off too; false is for a refused hook.
        ASSERT_TRUE(sel::register_quick_power(fake::Refusing::registry(-1), k.value));
        vantorque::controls::set_number_keys(k.number_keys);
        vantorque::controls::set_psionic_keys_use(k.psionic_use);
        // At 2 a speed-up would show as 4, so an unchanged 2 is meaningful through the whole
        // change.
        cdrom_force_speed_divisor(2);
        for (uint8_t state : {0, 2, 2, 0}) EXPECT_EQ(tick(state), 2) << k.what;
    }
    cdrom_force_speed_divisor(2);
    EXPECT_FALSE(sel::register_quick_power(fake::Refusing::registry(0), nullptr));
    EXPECT_TRUE(sel::quick_power_off());
    // The last row left the psionic keys unused. With both settings on again, the refusal is the
    // one thing that can hold the divisor at 2.
    vantorque::controls::set_number_keys(1);
    vantorque::controls::set_psionic_keys_use(1);
    EXPECT_EQ(tick(2), 2) << "a refused hook leaves quick power off";
}

}  // namespace
