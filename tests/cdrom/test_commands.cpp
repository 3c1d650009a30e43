// The command set: answers byte for byte, errors, second responses and their delays,
// drive states and the lid cycle.
#include "cdrom_driver.h"
#include "core/bus/irq.h"
#include "devices/cdrom/cdrom.h"

namespace cdrom_test {
namespace {

using Bytes = std::vector<uint8_t>;

struct AnswerCase {
    const char* name;
    bool disc;
    uint8_t cmd;
    Bytes params;
    uint8_t code;
    Bytes bytes;
};

class FirstAnswer : public CdromTest, public ::testing::WithParamInterface<AnswerCase> {};

// Disc times are BCD and count from 150 frames before LBA 0. GetTD drops the frames: track 2 at
// LBA 150 is frame 300, 00:04, and the lead-out at 230 is frame 380, 00:05:05, answered as 00:05.
// Setloc refuses seconds from 60, frames from 75 and digits above 9 with error 0x10, but given
// just two parameters it accepts a seconds byte of 0x60.
TEST_P(FirstAnswer, MatchesByteForByte) {
    const AnswerCase& c = GetParam();
    if (!c.disc) mount("");
    const Answer a = run(c.cmd, c.params);
    EXPECT_EQ(a.code, c.code);
    EXPECT_EQ(a.bytes, c.bytes);
}

// The standard disc: track 1 data from LBA 0, track 2 audio from LBA 150, lead-out 230.
INSTANTIATE_TEST_SUITE_P(
    Commands, FirstAnswer,
    ::testing::Values(
        AnswerCase{"getstat", true, 0x01, {}, 3, {0x02}},
        AnswerCase{"test_version", true, 0x19, {0x20}, 3, {0x94, 0x09, 0x19, 0xC0}},
        AnswerCase{"test_other", true, 0x19, {0x04}, 3, {0x02}},
        AnswerCase{"test_bare", true, 0x19, {}, 3, {0x02}},
        AnswerCase{"gettn", true, 0x13, {}, 3, {0x02, 0x01, 0x02}},
        AnswerCase{"gettd_bare", true, 0x14, {}, 3, {0x02, 0x00, 0x05}},
        AnswerCase{"gettd_aa", true, 0x14, {0xAA}, 3, {0x02, 0x00, 0x05}},
        AnswerCase{"gettd_00", true, 0x14, {0x00}, 3, {0x02, 0x00, 0x05}},
        AnswerCase{"gettd_1", true, 0x14, {0x01}, 3, {0x02, 0x00, 0x02}},
        AnswerCase{"gettd_2", true, 0x14, {0x02}, 3, {0x02, 0x00, 0x04}},
        AnswerCase{"getparam", true, 0x0F, {}, 3, {0x02, 0x00, 0x00, 0x00, 0x00}},
        AnswerCase{"getlocl_fresh", true, 0x10, {}, 3, {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}},
        AnswerCase{"getlocp_fresh", true, 0x11, {}, 3, {0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        AnswerCase{"mute", true, 0x0B, {}, 3, {0x02}},
        AnswerCase{"demute", true, 0x0C, {}, 3, {0x02}},
        AnswerCase{"setfilter", true, 0x0D, {0x01, 0x02}, 3, {0x02}},
        AnswerCase{"setmode", true, 0x0E, {0x80}, 3, {0x02}},
        AnswerCase{"setloc", true, 0x02, {0x00, 0x02, 0x00}, 3, {0x02}},
        AnswerCase{"setloc_short", true, 0x02, {0x00, 0x60}, 3, {0x02}},
        AnswerCase{"setloc_seconds", true, 0x02, {0x00, 0x60, 0x00}, 5, {0x03, 0x10}},
        AnswerCase{"setloc_nibble", true, 0x02, {0x00, 0x0A, 0x00}, 5, {0x03, 0x10}},
        AnswerCase{"setloc_minutes", true, 0x02, {0xA0, 0x00, 0x00}, 5, {0x03, 0x10}},
        AnswerCase{"setloc_frames", true, 0x02, {0x00, 0x02, 0x75}, 5, {0x03, 0x10}},
        AnswerCase{"motoron_when_on", true, 0x07, {}, 5, {0x03, 0x20}},
        AnswerCase{"play_data_track", true, 0x03, {0x01}, 5, {0x03, 0x10}},
        AnswerCase{"play_past_last_track", true, 0x03, {0x03}, 5, {0x03, 0x10}},
        AnswerCase{"play_setloc_in_data", true, 0x03, {}, 3, {0x82}},
        AnswerCase{"play_audio_track", true, 0x03, {0x02}, 3, {0x82}},
        AnswerCase{"unassigned_00", true, 0x00, {}, 5, {0x03}},
        AnswerCase{"unassigned_12", true, 0x12, {}, 5, {0x03}},
        AnswerCase{"unassigned_1f", true, 0x1F, {}, 5, {0x03}},
        AnswerCase{"unassigned_50", true, 0x50, {}, 5, {0x03}},
        AnswerCase{"nodisc_getstat", false, 0x01, {}, 3, {0x10}},
        AnswerCase{"nodisc_readn", false, 0x06, {}, 5, {0x11}},
        AnswerCase{"nodisc_reads", false, 0x1B, {}, 5, {0x11}},
        AnswerCase{"nodisc_seekl", false, 0x15, {}, 5, {0x15}},
        AnswerCase{"nodisc_seekp", false, 0x16, {}, 5, {0x15}},
        AnswerCase{"nodisc_gettd", false, 0x14, {}, 5, {0x11, 0x80}},
        AnswerCase{"nodisc_gettn", false, 0x13, {}, 3, {0x10, 0x01, 0x01}},
        AnswerCase{"nodisc_play", false, 0x03, {}, 5, {0x11}},
        AnswerCase{"nodisc_getid", false, 0x1A, {}, 3, {0x10}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SecondCase {
    const char* name;
    bool disc;
    std::vector<std::pair<uint8_t, Bytes>> before;  // commands run first, answers taken
    uint8_t cmd;
    Bytes first;
    uint32_t delay;   // from the command to the second answer being due
    uint8_t code;
    Bytes second;
};

class SecondAnswer : public CdromTest, public ::testing::WithParamInterface<SecondCase> {};

TEST_P(SecondAnswer, ComesAfterItsDelay) {
    const SecondCase& c = GetParam();
    if (!c.disc) mount("");
    for (const auto& [cmd, params] : c.before) {
        const Answer a = run(cmd, params);
        // Stop and SeekL owe a second answer, and a command sent before it would cancel it. Taking
        // it also leaves the motor stopped or the head at its new position, which the motoron and
        // seekp_short rows start from. Setloc answers once.
        if (a.code == 3 && (cmd == 0x08 || cmd == 0x15)) {
            ASSERT_NE(next().code, 0);
        }
    }
    const uint64_t t0 = now();
    const Answer first = run(c.cmd);
    EXPECT_EQ(first.code, 3);
    EXPECT_EQ(first.bytes, c.first);
    EXPECT_EQ(first.at - t0, CDROM_IRQ_DELAY);
    const Answer second = next();
    EXPECT_EQ(second.code, c.code);
    EXPECT_EQ(second.bytes, c.second);
    // A second answer due before the first was acknowledged is made at the acknowledge.
    EXPECT_EQ(second.at - t0, std::max<uint64_t>(c.delay, CDROM_IRQ_DELAY) + CDROM_IRQ_DELAY);
    // The wait is longer than the longest delay in the table, 30,000,000 cycles, so a repeated
    // answer would show up.
    EXPECT_FALSE(wait_irq(200000000)) << "one second answer only";
}

// The status bytes show when the drive's state changes. Stop's first answer still has the motor
// bit 0x02 and its second has lost it; a seek answers with 0x40 set, then with 0x20 in its place.
// In seekp_short the 0x20 left by the earlier SeekL makes the first byte 0x62, and the move from
// LBA 10 to 20 takes 2,048 cycles instead of 1,806,336. A target an hour in, beyond the end of the
// disc, still completes with INT2.
INSTANTIATE_TEST_SUITE_P(
    Commands, SecondAnswer,
    ::testing::Values(
        SecondCase{"stop", true, {}, 0x08, {0x02}, 30000, 2, {0x00}},
        SecondCase{"motoron", true, {{0x08, {}}}, 0x07, {0x00}, 30000, 2, {0x02}},
        SecondCase{"init", true, {}, 0x0A, {0x02}, 131072, 2, {0x02}},
        SecondCase{"init_nodisc", false, {}, 0x0A, {0x10}, 131072, 2, {0x10}},
        SecondCase{"getid", true, {}, 0x1A, {0x02}, 33868, 2, {0x02, 0x00, 0x20, 0x00, 'S', 'C', 'E', 'A'}},
        SecondCase{"getid_nodisc", false, {}, 0x1A, {0x10}, 33868, 5, {0x18, 0x80}},
        SecondCase{"readtoc", true, {}, 0x1E, {0x02}, 30000000, 2, {0x02}},
        SecondCase{"pause_idle", true, {}, 0x09, {0x02}, 5000, 2, {0x02}},
        SecondCase{"seekl_long", true, {{0x02, {0x00, 0x02, 0x10}}}, 0x15, {0x42}, 1806336, 2, {0x22}},
        SecondCase{"seekp_short", true, {{0x02, {0x00, 0x02, 0x10}}, {0x15, {}}, {0x02, {0x00, 0x02, 0x20}}}, 0x16,
                   {0x62}, 2048, 2, {0x22}},
        SecondCase{"seekl_beyond_disc", true, {{0x02, {0x60, 0x00, 0x00}}}, 0x15, {0x42}, 1806336, 2, {0x22}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CdromTest, NewCommandCancelsTheSecondAnswer) {
    EXPECT_EQ(run(0x1A).code, 3);  // GetID
    EXPECT_EQ(run(0x01).code, 3);  // Getstat before its INT2
    // GetID's second answer was due 33,868 cycles after the command, so a million cycles without
    // an interrupt shows that Getstat dropped it.
    EXPECT_FALSE(wait_irq(1000000));
}

TEST_F(CdromTest, SecondAnswerWaitsForTheAcknowledge) {
    command(0x0A);  // Init: INT2 due 131,072 cycles later
    ASSERT_TRUE(wait_irq());
    // INT2's due time passes with INT3 still unacknowledged; the flag stays 3 because INT2 is kept
    // back rather than written over it.
    pass(200000);
    EXPECT_EQ(flag(), 3);
    const uint64_t acked = now();
    ack();
    const Answer a = next();
    EXPECT_EQ(a.code, 2);
    // The 131,072 cycles do not start again at the acknowledge: INT2 is made then, and just the
    // interrupt's own delay follows.
    EXPECT_EQ(a.at - acked, CDROM_IRQ_DELAY);
}

TEST_F(CdromTest, LidCycle) {
    cdrom_open_lid();
    Answer a = next();
    EXPECT_EQ(a.code, 5);
    EXPECT_EQ(a.bytes, (Bytes{0x11, 0x08}));
    EXPECT_EQ(cdrom_disc_present(), 0);
    EXPECT_EQ(run(0x01).bytes, Bytes{0x11});
    a = run(0x06);
    EXPECT_EQ(a.code, 5);
    EXPECT_EQ(a.bytes, Bytes{0x11});
    a = run(0x14);
    EXPECT_EQ(a.code, 5);
    EXPECT_EQ(a.bytes, (Bytes{0x11, 0x80}));
    pass(CDROM_LID_CLOSE_CYCLES);
    EXPECT_EQ(cdrom_disc_present(), 1);
    // The first Getstat after the lid closes still has bit 0x10 beside the motor's 0x02, and that
    // read clears it, so the second gets 0x02 alone. While the lid was open, reading the status
    // left the bit set.
    EXPECT_EQ(run(0x01).bytes, Bytes{0x12});
    EXPECT_EQ(run(0x01).bytes, Bytes{0x02});
}

TEST_F(CdromTest, LidNoticeWaitsForTheAcknowledge) {
    command(0x01);
    ASSERT_TRUE(wait_irq());
    cdrom_open_lid();
    // The notice does not replace the INT3 the guest has yet to take; it follows once ack() has
    // cleared that.
    EXPECT_EQ(flag(), 3);
    ack();
    const Answer a = next();
    EXPECT_EQ(a.code, 5);
    EXPECT_EQ(a.bytes, (Bytes{0x11, 0x08}));
}

TEST_F(CdromTest, NoDiscAnswersStayTheSame) {
    mount("");
    // With no disc the 0x10 bit is a lasting state, so reading the status does not clear it as it
    // does after a lid cycle.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(run(0x01).bytes, Bytes{0x10});
}

TEST_F(CdromTest, PlayReportsThePlayingPosition) {
    EXPECT_EQ(run(0x03, {0x02}).bytes, Bytes{0x82});
    const Answer a = run(0x11);  // GetlocP: track 2, index 1, relative 0, absolute LBA 150
    // The absolute time is BCD 00:04:00: LBA 150 plus the 150 frames before LBA 0 makes 300
    // frames, at 75 a second.
    EXPECT_EQ(a.bytes, (Bytes{0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}));
    EXPECT_EQ(run(0x09).bytes, Bytes{0x02});  // Pause stops the audio and clears bit 7
}

struct PauseCase {
    const char* name;
    uint8_t mode;
    Bytes setloc;
    uint32_t delay;
};

class PauseWhileReading : public CdromTest, public ::testing::WithParamInterface<PauseCase> {};

// Pause goes out right after ReadN's answer, before a sector has come, so the position in its
// delay is the Setloc target. 01:02:00 is LBA 4,500, beyond the end of the 230-sector disc, and
// still counts. For LBA 100, h is 946.6 cut to 946, and normal speed doubles it after the cut,
// giving 1,892 rather than 1,893.
TEST_P(PauseWhileReading, TakesItsPositionDelay) {
    const PauseCase& c = GetParam();
    run(0x0E, {c.mode});
    run(0x02, c.setloc);
    EXPECT_EQ(run(0x06).bytes, Bytes{0x22});
    const uint64_t t0 = now();
    // The 0x20 that ReadN's answer carried is already gone in Pause's first answer, long before
    // its INT2.
    EXPECT_EQ(run(0x09).bytes, Bytes{0x02});
    const Answer a = next();
    EXPECT_EQ(a.code, 2);
    EXPECT_EQ(a.bytes, Bytes{0x02});
    EXPECT_EQ(a.at - t0, uint64_t(c.delay) + CDROM_IRQ_DELAY);
}

// h = LBA * 42,596 / 4,500; double speed h + 1,124,584, normal 2h + 2,249,168.
INSTANTIATE_TEST_SUITE_P(Commands, PauseWhileReading,
                         ::testing::Values(PauseCase{"double_at_4500", 0x80, {0x01, 0x02, 0x00}, 42596 + 1124584},
                                           PauseCase{"normal_at_4500", 0x00, {0x01, 0x02, 0x00}, 2 * 42596 + 2249168},
                                           PauseCase{"normal_at_100", 0x00, {0x00, 0x03, 0x25}, 2 * 946 + 2249168}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cdrom_test
