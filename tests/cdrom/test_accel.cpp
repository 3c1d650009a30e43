// Load acceleration of the drive's delays: the divisor and the instant budget on sector
// and command delays, the XA modes that keep the drive's real speed, the divisor that
// waits for the game's code, and the post-load boost.
#include <cstdlib>

#include "cdrom_driver.h"
#include "core/dispatch/site_tables.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_accel.h"

namespace cdrom_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The divisor in force and the budget, as the game layer or a latched start-up sets them.
void use_divisor(int32_t divisor, int32_t budget = 32) {
    // The budget sets the pace when the divisor is 0, the instant setting: 32 gives 17,640 cycles
    // a sector and 4096 gives 500.
    cdrom_set_delay_cap(budget);
    cdrom_force_speed_divisor(divisor);
}

struct SectorCase {
    const char* name;
    int32_t divisor, budget;
    uint8_t mode;
    uint32_t first, per_sector;
    bool held;  // the next sector waits while INT1 is unacknowledged
};

class SectorDelay : public CdromTest, public ::testing::WithParamInterface<SectorCase> {};

TEST_P(SectorDelay, FollowsTheDivisorUnlessXaAudioIsOn) {
    const SectorCase& c = GetParam();
    use_divisor(c.divisor, c.budget);
    const uint64_t t0 = start_read(c.mode, 16);
    // A held read also waits while ReadN's own answer is unacknowledged.
    uint64_t due = t0 + (c.held ? CDROM_IRQ_DELAY : 0) + c.first;
    for (uint32_t k = 0; k < 3; ++k) {
        const Answer a = next();
        ASSERT_EQ(a.code, 1);
        EXPECT_EQ(a.at, due + CDROM_IRQ_DELAY) << "sector " << k;
        // next() acknowledges an interrupt at the cycle it comes. A held read counts on from that
        // acknowledge, so divisor2_normal expects its next INT1 225,792 + CDROM_IRQ_DELAY cycles
        // after the last. A free-running read counts from due to due, so real_speed has sectors
        // due at t0 + 903,168 and then t0 + 1,354,752.
        due = (c.held ? a.at : due) + c.per_sector;
    }
    // What the guest reads stays the same.
    const size_t at = (c.mode & CDROM_MODE_RAW_SIZE) ? 12 : 0;
    // With CDROM_MODE_RAW_SIZE set the FIFO starts with 12 bytes of header and subheader, ahead of
    // the user data that carries the stamp.
    const Bytes b = drain(at + 4);
    // The read began at LBA 16, so the third sector is 18 and its first word 18 << 16: the bytes
    // 00 00 12 00, lowest first.
    EXPECT_EQ(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24,
              stamp(18, 0));
}

// Mode bit 0x80 halves the delays and the divisor then splits them: divisor4_double has 903,168 /
// 2 / 4 = 112,896 for its first sector. The last three rows set an XA bit (0x40 or 0x08) and keep
// the undivided delays whatever the divisor. The whole-sector row (0x20) is hurried but not held.
INSTANTIATE_TEST_SUITE_P(
    Accel, SectorDelay,
    ::testing::Values(SectorCase{"real_speed", 1, 32, 0x00, 903168, 451584, false},
                      SectorCase{"divisor2_normal", 2, 32, 0x00, 451584, 225792, true},
                      SectorCase{"divisor2_double", 2, 32, 0x80, 225792, 112896, true},
                      SectorCase{"divisor4_double", 4, 32, 0x80, 112896, 56448, true},
                      SectorCase{"instant_budget32", 0, 32, 0x80, 17640, 17640, true},
                      SectorCase{"instant_budget4096_floor", 0, 4096, 0x00, 500, 500, true},
                      SectorCase{"instant_whole_sectors_not_held", 0, 32, 0xA0, 17640, 17640, false},
                      SectorCase{"xa_adpcm_instant", 0, 32, 0x40, 903168, 451584, false},
                      SectorCase{"xa_adpcm_double_divisor2", 2, 32, 0xC0, 451584, 225792, false},
                      SectorCase{"xa_filter_divisor4", 4, 32, 0x88, 451584, 225792, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CommandCase {
    const char* name;
    int32_t divisor, budget;
    std::vector<std::pair<uint8_t, Bytes>> before;  // commands run first, their answers taken
    uint8_t cmd;
    uint32_t delay;  // from the command to the second answer being due
};

class CommandDelay : public CdromTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandDelay, ScaledOnlyForMotorStopAndSeek) {
    const CommandCase& c = GetParam();
    use_divisor(c.divisor, c.budget);
    for (const auto& [cmd, params] : c.before) {
        const Answer a = run(cmd, params);
        // Stop owes a second answer, which the next command would cancel. Setloc has a single
        // answer, so waiting for another here would fail.
        if (a.code == 3 && cmd == 0x08) {
            ASSERT_EQ(next().code, 2);
        }
    }
    const uint64_t t0 = now();
    ASSERT_EQ(run(c.cmd).code, 3);
    const Answer second = next();
    EXPECT_EQ(second.code, 2);
    // The first answer is acknowledged CDROM_IRQ_DELAY after the command, and the second cannot be
    // made before that; its interrupt then takes a further CDROM_IRQ_DELAY.
    EXPECT_EQ(second.at - t0, std::max<uint64_t>(c.delay, CDROM_IRQ_DELAY) + CDROM_IRQ_DELAY);
}

// MotorOn answers with an error while the motor runs, so its row has to stop the drive first.
const std::pair<uint8_t, Bytes> kStop{0x08, {}};
// 00:02:10 in BCD is LBA 10, as LBA 0 lies at 00:02:00. The target is near the start of the disc,
// yet the first seek after a reset takes the long delay.
const std::pair<uint8_t, Bytes> kFarSetloc{0x02, {0x00, 0x02, 0x10}};

// Undivided, Stop and MotorOn take 30,000 cycles and a long seek 1,806,336, so divisor 4 leaves
// 7,500 and divisor 2 leaves 903,168. Pause, Init, GetID and ReadTOC keep their full delays even
// at the largest budget.
INSTANTIATE_TEST_SUITE_P(Accel, CommandDelay,
                         ::testing::Values(CommandCase{"stop_instant", 0, 32, {}, 0x08, 17640},
                                           CommandCase{"stop_divisor2", 2, 32, {}, 0x08, 15000},
                                           CommandCase{"motoron_divisor4", 4, 32, {kStop}, 0x07, 7500},
                                           CommandCase{"long_seek_instant", 0, 32, {kFarSetloc}, 0x15, 17640},
                                           CommandCase{"long_seek_divisor2", 2, 32, {kFarSetloc}, 0x15, 903168},
                                           CommandCase{"pause_instant", 0, 4096, {}, 0x09, 5000},
                                           CommandCase{"init_instant", 0, 4096, {}, 0x0A, 131072},
                                           CommandCase{"getid_instant", 0, 4096, {}, 0x1A, 33868},
                                           CommandCase{"readtoc_instant", 0, 4096, {}, 0x1E, 30000000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CapCase {
    int32_t given, kept;
};

TEST(DelayCap, ClampedToOneTo4096) {
    const CapCase cases[] = {{0, 1}, {-7, 1}, {1, 1}, {64, 64}, {4096, 4096}, {5000, 4096}};
    for (const CapCase& c : cases) {
        cdrom_set_delay_cap(c.given);
        EXPECT_EQ(cdrom_delay_cap(), c.kept) << c.given;
    }
    // The cap outlives this test and a controller reset keeps it, so it goes back to 32, the
    // budget use_divisor takes by default.
    cdrom_set_delay_cap(32);
}

class GameEntry : public CdromTest {
protected:
    // The first sector's delay of a double-speed read at `lba`; the read ends after it.
    uint64_t first_sector_delay(uint32_t lba) {
        const uint64_t t0 = start_read(0x80, lba);
        const Answer a = next();
        EXPECT_EQ(a.code, 1);
        halt();
        // Taking off the interrupt's own delay leaves the time to the sector being due. For a held
        // read that still includes the wait for ReadN's acknowledge.
        return a.at - t0 - CDROM_IRQ_DELAY;
    }
    void TearDown() override {
        site_tables_reset();
        CdromTest::TearDown();
    }
};

TEST_F(GameEntry, PendingDivisorWaitsForTheGamesCode) {
    // This divisor stays pending until game_entry_check is given the target address; the BIOS
    // address leaves the first sector at 451,584 cycles.
    cdrom_set_speed_divisor(2);
    cdrom_set_delay_cap(64);
    mount(disc);
    game_entry_set_target(0x80010000);
    game_entry_check(nullptr, 0xBFC00000);  // the BIOS runs at the drive's real speed
    EXPECT_EQ(cdrom_speed_divisor(), 1);
    EXPECT_EQ(first_sector_delay(16), 451584u);

    game_entry_check(nullptr, 0x80010000);
    EXPECT_EQ(cdrom_speed_divisor(), 2);
    EXPECT_EQ(first_sector_delay(20), CDROM_IRQ_DELAY + 225792u) << "held while ReadN's answer waits";

    // A reset goes back to real speed and keeps the pending divisor and the budget.
    mount(disc);
    EXPECT_EQ(cdrom_speed_divisor(), 1);
    EXPECT_EQ(cdrom_delay_cap(), 64);
    game_entry_set_target(0x80010000);
    game_entry_check(nullptr, 0x80010000);
    EXPECT_EQ(cdrom_speed_divisor(), 2);
    // Forcing needs no game entry: 4 replaces the 2 in force at once, and 451,584 / 4 gives
    // 112,896.
    cdrom_force_speed_divisor(4);
    EXPECT_EQ(first_sector_delay(30), CDROM_IRQ_DELAY + 112896u);
}

// Post-load boost.

class Boost : public CdromTest {
protected:
    void TearDown() override {
        unsetenv("PSX_POST_LOAD_PROBE");
        CdromTest::TearDown();
    }
    // ReadTOC's first answer taken: its second is 30,000,000 cycles away.
    void start_readtoc() { ASSERT_EQ(run(0x1E).code, 3); }
    // The second answer is made exactly `within` cycles from now.
    void expect_second_after(uint64_t within) {
        // flag() shows the code as soon as the answer is made, while interrupt 2 follows
        // CDROM_IRQ_DELAY later, so that delay is not added here.
        pass(within - 1);
        EXPECT_EQ(flag(), 0);
        pass(1);
        EXPECT_EQ(flag(), 2);
    }
};

TEST_F(Boost, PendingAnswerComesWithinTheCap) {
    start_readtoc();
    cdrom_arm_savestate_boost();
    EXPECT_EQ(cdrom_boost_remaining(), CDROM_BOOST_FRAMES);
    EXPECT_EQ(cdrom_boost_active(), 1);
    expect_second_after(CDROM_BOOST_CAP);
    ack();
    // Being active takes both frames left and drive work to hurry, so the answer's arrival ends
    // the activity but not the frame count.
    EXPECT_EQ(cdrom_boost_active(), 0) << "nothing left to hurry";
    EXPECT_EQ(cdrom_boost_remaining(), CDROM_BOOST_FRAMES);
}

TEST_F(Boost, ReadingKeepsTheBoostActiveAndItsSectorComesSoon) {
    const uint64_t t0 = start_read(0x00, 16);
    cdrom_arm_savestate_boost();
    EXPECT_EQ(cdrom_boost_active(), 1);
    const Answer a = next();
    EXPECT_EQ(a.code, 1);
    EXPECT_EQ(a.at, t0 + CDROM_IRQ_DELAY + CDROM_BOOST_CAP + CDROM_IRQ_DELAY) << "clamped once ReadN was answered";
}

struct ProbeCase {
    const char* name;
    const char* value;  // null: unset
    bool verbose;
};

class BoostProbe : public Boost, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(BoostProbe, ReportsWhatItClamped) {
    const ProbeCase& c = GetParam();
    const uint64_t t0 = start_read(0x00, 16);
    ASSERT_EQ(run(0x1A).code, 3);  // GetID's second answer is due 33,868 cycles after it
    // The read still runs beside GetID, so arming finds two delays to clamp; this is what remains
    // of the first sector's.
    const uint64_t read_left = 903168 - (now() - t0);
    if (c.value) setenv("PSX_POST_LOAD_PROBE", c.value, 1);
    testing::internal::CaptureStderr();
    cdrom_arm_savestate_boost();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string lines = "cdrom: savestate clamped pending cmd=0x1A delay " +
                              std::to_string(33868 - CDROM_IRQ_DELAY) +
                              " -> 4096\ncdrom: savestate clamped read_delay " + std::to_string(read_left) +
                              " -> 4096\ncdrom: savestate boost armed for 180 vblanks (delay cap 4096)\n";
    EXPECT_EQ(err, c.verbose ? lines : "");
    EXPECT_EQ(cdrom_boost_remaining(), CDROM_BOOST_FRAMES);
}

INSTANTIATE_TEST_SUITE_P(Boost, BoostProbe,
                         ::testing::Values(ProbeCase{"unset", nullptr, false}, ProbeCase{"zero", "0", false},
                                           ProbeCase{"one", "1", true}, ProbeCase{"ten", "10", true},
                                           ProbeCase{"yes", "yes", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Boost, SuppressionRefusesTheBoostAndEndsARunningOne) {
    cdrom_arm_savestate_boost();
    cdrom_set_boost_suppressed(1);
    EXPECT_EQ(cdrom_boost_remaining(), 0);
    start_readtoc();
    cdrom_arm_savestate_boost();
    EXPECT_EQ(cdrom_boost_remaining(), 0);
    EXPECT_EQ(cdrom_boost_active(), 0);
    cdrom_boost_tick();
    pass(CDROM_BOOST_CAP);
    EXPECT_EQ(flag(), 0) << "not hurried";
    cdrom_set_boost_suppressed(0);
    // Lifting the suppression does not bring back the refused boost. Once armed again, it hurries
    // the same ReadTOC answer.
    cdrom_arm_savestate_boost();
    expect_second_after(CDROM_BOOST_CAP);
}

TEST_F(Boost, EachFrameHurriesNewDelaysUntil180FramesPassed) {
    cdrom_arm_savestate_boost();
    EXPECT_EQ(cdrom_boost_active(), 0) << "the drive is idle";
    start_readtoc();
    // ReadTOC started after the arming, so its delay stays long until this tick clamps it.
    cdrom_boost_tick();
    EXPECT_EQ(cdrom_boost_remaining(), CDROM_BOOST_FRAMES - 1);
    expect_second_after(CDROM_BOOST_CAP);
    ack();
    // One tick has been spent, and these 178 bring the total to 179 of 180.
    for (int i = 1; i < CDROM_BOOST_FRAMES - 1; ++i) cdrom_boost_tick();
    EXPECT_EQ(cdrom_boost_remaining(), 1);
    cdrom_boost_tick();
    EXPECT_EQ(cdrom_boost_remaining(), 0);
    start_readtoc();
    EXPECT_EQ(cdrom_boost_active(), 0);
    cdrom_boost_tick();
    // A million cycles is far past the 4096 cap and far short of ReadTOC's 30,000,000, so silence
    // shows that the delay was not clamped.
    pass(1000000);
    EXPECT_EQ(flag(), 0) << "the boost is over";
}

}  // namespace
}  // namespace cdrom_test
