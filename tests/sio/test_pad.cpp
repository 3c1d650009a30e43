// Pad transactions byte for byte, with the timing of every byte checked by the bus helper.
#include <gtest/gtest.h>

#include "devices/sio/pad.h"
#include "devices/sio/sio.h"
#include "sio_bus.h"

namespace {

using sio_test::format;
using sio_test::parse;
using sio_test::run;

// The answers the pad gave, in the same notation as the expected bytes.
std::string answers(int port, const std::string& expected) { return format(run(port, parse(expected))); }

// One transaction in its own selection, answered byte for byte as written.
void expect_pad(int port, const char* bytes) { EXPECT_EQ(answers(port, bytes), bytes); }

// One named transaction of a sequence. The bytes serve twice: the guest half is sent and the
// answer half is what the pad must return.
struct Step {
    const char* name;
    const char* bytes;
};
// Steps run in order, each in a selection of its own, and the pad keeps its mode and motor map
// between them. A step can therefore depend on those before it.
void expect_steps(int port, std::initializer_list<Step> steps) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        expect_pad(port, step.bytes);
    }
}

// A held button is a 0 bit. The poll sends the low byte first, so 0xBBEF appears as EF and then
// BB.
constexpr uint16_t kHeld = 0xFFFF & ~(PAD_CROSS | PAD_UP | PAD_L1);  // 0xBBEF

class Pad : public ::testing::Test {
protected:
    void SetUp() override {
        sio_test::power_on();
        sio_set_pad_buttons(0, kHeld);
        // Four different values make the reply order visible: an analog poll returns them as 33 44
        // 11 22.
        sio_set_pad_sticks(0, 0x11, 0x22, 0x33, 0x44);
    }
};

TEST_F(Pad, PollRepliesForEachKind) {
    struct Case {
        const char* name;
        void (*arrange)();
        const char* bytes;
    };
    // The low digit of the pad's ID byte counts the byte pairs after 5A: 0x41 is followed by two
    // bytes, while 0x73, 0xE3 and 0x23 are followed by six. The last byte of a reply has no ACK,
    // and a byte sent past it gets 0xFF.
    const Case cases[] = {
        {"digital", [] {}, "01/FF+ 42/41+ 00/5A+ 00/EF+ 00/BB-"},
        {"digital, a byte past the reply", [] {}, "01/FF+ 42/41+ 00/5A+ 00/EF+ 00/BB- 00/FF-"},
        {"analog", [] { sio_set_pad_kind(0, SIO_PAD_ANALOG); },
         "01/FF+ 42/73+ 00/5A+ 00/EF+ 00/BB+ 00/33+ 00/44+ 00/11+ 00/22-"},
        {"JogCon at rest", [] { sio_set_pad_kind_and_sticks(0, SIO_PAD_JOGCON, 0x80, 0x80, 0x80, 0x80); },
         "01/FF+ 42/E3+ 00/5A+ 00/EF+ 00/BB+ 00/00+ 00/00+ 00/00+ 00/00-"},
        {"NeGcon-type",
         [] {
             // The reply carries the buttons, the first stick value 0x11 and then these three
             // values in the order given.
             sio_set_pad_kind(0, SIO_PAD_NEGCON);
             sio_set_pad_negcon(0, 0xA1, 0xB2, 0xC3);
         },
         "01/FF+ 42/23+ 00/5A+ 00/EF+ 00/BB+ 00/11+ 00/A1+ 00/B2+ 00/C3-"},
        {"NeGcon-type knows only the poll", [] { sio_set_pad_kind(0, SIO_PAD_NEGCON); }, "01/FF+ 43/23- 00/FF-"},
        {"unplugged", [] { sio_set_pad_present(0, 0); }, "01/FF- 42/FF- 00/FF-"},
        {"digital without the configuration commands", [] { sio_set_pad_dualshock(0, 0); }, "01/FF+ 43/41- 00/FF-"},
        {"analog without the configuration commands",
         [] {
             sio_set_pad_kind(0, SIO_PAD_ANALOG);
             sio_set_pad_dualshock(0, 0);
         },
         "01/FF+ 43/FF-"},
        {"unknown command", [] {}, "01/FF+ 4E/FF- 00/FF-"},
        {"configuration command outside configuration mode", [] {}, "01/FF+ 45/FF-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kind, presence and the configuration setting would carry over from the previous case, so
        // the power-on state is restored first.
        SetUp();
        c.arrange();
        expect_pad(0, c.bytes);
    }
}

TEST_F(Pad, SecondPortAnswersWithItsOwnPadOnly) {
    // A different button value from port 0, so an answer taken from the wrong pad would show.
    sio_set_pad_buttons(1, 0x7FFF);
    expect_pad(1, "01/FF+ 42/41+ 00/5A+ 00/FF+ 00/7F-");
    sio_set_pad_present(1, 0);
    expect_pad(1, "01/FF- 42/FF-");
    expect_pad(0, "01/FF+ 42/41+ 00/5A+ 00/EF+ 00/BB-");
}

TEST_F(Pad, ConfigurationSequenceLocksAnalogAndMapsMotors) {
    // The second map command proves that the first was stored: it is answered 00 01 FF FF FF FF
    // instead of six FF bytes. The map ties the first byte after 5A to the small motor and the
    // second to the large one, so the last poll's 40 and C0 reach them. Polls in configuration
    // mode use ID F3 and the long reply, although the pad was still digital when it entered.
    expect_steps(0, {
        {"enter configuration", "01/FF+ 43/41+ 00/5A+ 01/EF+ 00/BB-"},
        {"poll in configuration mode", "01/FF+ 42/F3+ 00/5A+ 00/EF+ 00/BB+ 00/33+ 00/44+ 00/11+ 00/22-"},
        {"analog and lock", "01/FF+ 44/F3+ 00/5A+ 01/00+ 03/00+ 00/00+ 00/00+ 00/00+ 00/00-"},
        {"status", "01/FF+ 45/F3+ 00/5A+ 00/03+ 00/01+ 00/01+ 00/02+ 00/01+ 00/00-"},
        {"motor map answers the old map", "01/FF+ 4D/F3+ 00/5A+ 00/FF+ 01/FF+ FF/FF+ FF/FF+ FF/FF+ FF/FF-"},
        {"motor map again", "01/FF+ 4D/F3+ 00/5A+ 00/00+ 01/01+ FF/FF+ FF/FF+ FF/FF+ FF/FF-"},
        {"info tables", "01/FF+ 46/F3+ 00/5A+ 00/00+ 00/00+ 00/01+ 00/02+ 00/00+ 00/0A-"},
        {"", "01/FF+ 47/F3+ 00/5A+ 00/00+ 00/00+ 00/02+ 00/00+ 00/01+ 00/00-"},
        {"", "01/FF+ 4C/F3+ 00/5A+ 00/00+ 00/00+ 00/00+ 00/04+ 00/00+ 00/00-"},
        {"", "01/FF+ 4F/F3+ 00/5A+ 00/00+ 00/00+ 00/00+ 00/00+ 00/00+ 00/00-"},
        {"exit configuration", "01/FF+ 43/F3+ 00/5A+ 00/00+ 00/00+ 00/00+ 00/00+ 00/00+ 00/00-"},
        {"analog poll drives the motors", "01/FF+ 42/73+ 00/5A+ 40/EF+ C0/BB+ 00/33+ 00/44+ 00/11+ 00/22-"},
    });
    // Leaving configuration mode keeps what command 44 set: parameter 01 chose analog and 03
    // locked it.
    EXPECT_EQ(sio_pad_kind(0), SIO_PAD_ANALOG);
    EXPECT_EQ(sio_pad_mode_locked(0), 1);
    uint8_t small_motor = 0, large_motor = 0;
    sio_pad_motors(0, &small_motor, &large_motor);
    EXPECT_EQ(small_motor, 0x40);
    EXPECT_EQ(large_motor, 0xC0);

    // The lock holds against the host's digital request but not against NeGcon-type.
    sio_request_pad_kind(0, SIO_PAD_DIGITAL);
    expect_pad(0, "01/FF+ 42/73+ 00/5A+ 00/EF+ 00/BB+ 00/33+ 00/44+ 00/11+ 00/22-");
    // The request is only noted here. The next transaction applies it, answers with ID 0x23 and
    // drops the lock.
    sio_request_pad_kind(0, SIO_PAD_NEGCON);
    EXPECT_EQ(sio_pad_kind(0), SIO_PAD_ANALOG) << "a request waits for the next transaction";
    // The 11 is the first stick value again; the other three were never set and read 0.
    expect_pad(0, "01/FF+ 42/23+ 00/5A+ 00/EF+ 00/BB+ 00/11+ 00/00+ 00/00+ 00/00-");
    EXPECT_EQ(sio_pad_mode_locked(0), 0);
    sio_pad_motors(0, &small_motor, &large_motor);
    EXPECT_EQ(small_motor | large_motor, 0) << "entering NeGcon-type stops the motors";
}

TEST_F(Pad, MotorBytesNeedAMotorMap) {
    sio_set_pad_kind(0, SIO_PAD_ANALOG);
    // Sends 7F in every data position, so a motor driven from any of them without a map would show
    // up below.
    run(0, parse("01/FF+ 42/73+ 00/5A+ 7F/EF+ 7F/BB+ 7F/33+ 7F/44+ 7F/11+ 7F/22-"));
    uint8_t small_motor = 1, large_motor = 1;
    sio_pad_motors(0, &small_motor, &large_motor);
    EXPECT_EQ(small_motor, 0);
    EXPECT_EQ(large_motor, 0);
    // Port 5 does not exist and one output is null; the call still has to return with the other
    // output at 0.
    sio_pad_motors(5, &small_motor, nullptr);
    EXPECT_EQ(small_motor, 0);
}

TEST_F(Pad, DigitalEntersAndLeavesAnalogThroughModeCommand) {
    // Parameter 02 after 01 selects analog without the lock, where 03 sets it. The second byte
    // after 5A in the status reply tells the modes apart: 01 for analog, 00 for digital.
    expect_steps(0, {
        {"enter", "01/FF+ 43/41+ 00/5A+ 01/EF+ 00/BB-"},
        {"analog, unlocked", "01/FF+ 44/F3+ 00/5A+ 01/00+ 02/00+ 00/00+ 00/00+ 00/00+ 00/00-"},
        {"status of an analog pad", "01/FF+ 45/F3+ 00/5A+ 00/03+ 00/01+ 00/01+ 00/02+ 00/01+ 00/00-"},
        {"digital again", "01/FF+ 44/F3+ 00/5A+ 00/00+ 00/00+ 00/00+ 00/00+ 00/00+ 00/00-"},
        {"status of a digital pad", "01/FF+ 45/F3+ 00/5A+ 00/03+ 00/00+ 00/01+ 00/02+ 00/01+ 00/00-"},
        {"exit", "01/FF+ 43/F3+ 00/5A+ 00/00+ 00/00+ 00/00+ 00/00+ 00/00+ 00/00-"},
        {"digital poll", "01/FF+ 42/41+ 00/5A+ 00/EF+ 00/BB-"},
    });
    // An unlocked pad follows the host's requests at the next transaction.
    sio_request_pad_kind(0, SIO_PAD_ANALOG);
    expect_pad(0, "01/FF+ 42/73+ 00/5A+ 00/EF+ 00/BB+ 00/33+ 00/44+ 00/11+ 00/22-");
}

TEST_F(Pad, JogConDialDirectionAndForceFeedback) {
    // The dial position is the stick byte minus 0x80, sent as a signed 16-bit value with the low
    // byte first: -3 becomes FD FF and +5 becomes 05 00.
    sio_set_pad_kind_and_sticks(0, SIO_PAD_JOGCON, 0x80 - 3, 0x80, 0x80, 0x80);
    run(0, parse("01/FF+ 43/E3+ 00/5A+ 01/EF+ 00/BB+ 00/FD+ 00/FF+ 00/02+ 00/00-"));
    // Maps the first byte after 5A to a motor, as the force commands below need. It is accepted
    // only between entering and leaving configuration mode, so the three transactions must keep
    // this order.
    run(0, parse("01/FF+ 4D/F3+ 00/5A+ 00/FF+ FF/FF+ FF/FF+ FF/FF+ FF/FF+ FF/FF-"));
    run(0, parse("01/FF+ 43/F3+ 00/5A+ 00/00+ 00/00+ 00/00+ 00/00+ 00/00+ 00/00-"));

    struct Poll {
        uint8_t dial;      // stick byte the host sets
        const char* bytes; // the poll, with the motor byte sent as byte 3
    };
    // The byte after the dial value joins two things. Its low digit is the movement since the last
    // poll: 1 upward, 2 downward, 0 for none. Its high digit repeats the command of the poll
    // before, so the 3A sent first shows as 32 in the second poll, and the 00 sent there gives 00
    // in the third.
    const Poll polls[] = {
        {0x80 + 5, "01/FF+ 42/E3+ 00/5A+ 3A/EF+ 00/BB+ 00/05+ 00/00+ 00/01+ 00/00-"},
        {0x80 - 3, "01/FF+ 42/E3+ 00/5A+ 00/EF+ 00/BB+ 00/FD+ 00/FF+ 00/32+ 00/00-"},
        {0x80 - 3, "01/FF+ 42/E3+ 00/5A+ 00/EF+ 00/BB+ 00/FD+ 00/FF+ 00/00+ 00/00-"},
    };
    for (const Poll& p : polls) {
        SCOPED_TRACE(p.bytes);
        sio_set_pad_sticks(0, p.dial, 0x80, 0x80, 0x80);
        expect_pad(0, p.bytes);
    }
    // Preset to 9 so that the zeros must come from the call. The last poll sent 00, which ended
    // the force.
    uint8_t cmd = 9, strength = 9;
    sio_pad_jogcon_ffb(0, &cmd, &strength);
    EXPECT_EQ(cmd, 0);
    EXPECT_EQ(strength, 0);
    // 0x3A splits into command 3, the high digit, and strength 0xA = 10, the low digit.
    run(0, parse("01/FF+ 42/E3+ 00/5A+ 3A/EF+ 00/BB+ 00/FD+ 00/FF+ 00/00+ 00/00-"));
    sio_pad_jogcon_ffb(0, &cmd, &strength);
    EXPECT_EQ(cmd, 3);
    EXPECT_EQ(strength, 10);
}

TEST_F(Pad, JogConInfoTablesFollowTheirParameter) {
    sio_set_pad_kind_and_sticks(0, SIO_PAD_JOGCON, 0x80, 0x80, 0x80, 0x80);
    // Enters configuration mode first; the table commands below are answered there, and the mode
    // lasts across selections.
    expect_pad(0, "01/FF+ 43/E3+ 00/5A+ 01/EF+ 00/BB+ 00/00+ 00/00+ 00/00+ 00/00-");
    // The first byte after 5A picks the table. Command 46 ends in 0A for parameter 00 and in 14
    // for 01, and gives all zeros for 02.
    const char* tables[] = {
        "01/FF+ 45/F3+ 00/5A+ 00/01+ 00/02+ 00/01+ 00/01+ 00/01+ 00/00-",
        "01/FF+ 46/F3+ 00/5A+ 00/00+ 00/00+ 00/01+ 00/02+ 00/00+ 00/0A-",
        "01/FF+ 46/F3+ 00/5A+ 01/00+ 00/00+ 00/01+ 00/01+ 00/01+ 00/14-",
        "01/FF+ 46/F3+ 00/5A+ 02/00+ 00/00+ 00/00+ 00/00+ 00/00+ 00/00-",
        "01/FF+ 47/F3+ 00/5A+ 00/00+ 00/00+ 00/02+ 00/00+ 00/01+ 00/00-",
        "01/FF+ 47/F3+ 00/5A+ 01/00+ 00/00+ 00/00+ 00/00+ 00/00+ 00/00-",
        "01/FF+ 4C/F3+ 00/5A+ 00/00+ 00/00+ 00/00+ 00/04+ 00/00+ 00/00-",
        "01/FF+ 4C/F3+ 00/5A+ 01/00+ 00/00+ 00/03+ 00/00+ 00/00+ 00/00-",
    };
    for (const char* t : tables) expect_pad(0, t);
}

TEST_F(Pad, LegacyConfigAnswersFixedTablesWithoutConfigurationMode) {
    sio_set_legacy_pad_config(1);
    sio_set_pad_kind(0, SIO_PAD_ANALOG);
    // Commands 45, 43 and 4D answer at once with ID F3, while 44 and 4F are not known. The 43 with
    // parameter 01 does not enter configuration mode, as the last poll still has ID 73. The motor
    // map is answered with zeros, not with the old map.
    const char* steps[] = {
        "01/FF+ 45/F3+ 00/5A+ 00/03+ 00/01+ 00/01+ 00/02+ 00/01+ 00/00-",
        "01/FF+ 43/F3+ 00/5A+ 01/00+ 00/00+ 00/00+ 00/00+ 00/00+ 00/00-",
        "01/FF+ 44/FF-",
        "01/FF+ 4F/FF-",
        "01/FF+ 4D/F3+ 00/5A+ 00/00+ 01/00+ FF/00+ FF/00+ FF/00+ FF/00-",
        "01/FF+ 42/73+ 00/5A+ 40/EF+ C0/BB+ 00/33+ 00/44+ 00/11+ 00/22-",
    };
    for (const char* s : steps) expect_pad(0, s);
    uint8_t small_motor = 0, large_motor = 0;
    sio_pad_motors(0, &small_motor, &large_motor);
    EXPECT_EQ(small_motor, 0x40) << "the legacy motor map still takes effect";
    EXPECT_EQ(large_motor, 0xC0);
}

TEST_F(Pad, UnpluggingMidTransaction) {
    // Selection and bytes are handled separately here, because the pad has to vanish between two
    // bytes of one transaction.
    sio_test::select(0);
    EXPECT_EQ(format(sio_test::more(parse("01/FF+"))), "01/FF+");
    sio_set_pad_present(0, 0);
    // Only the address byte had been answered, so the command byte already finds no pad and gets
    // no ACK.
    EXPECT_EQ(format(sio_test::more(parse("42/FF-"))), "42/FF-");
    sio_test::deselect();

    sio_set_pad_present(0, 1);
    sio_test::select(0);
    sio_test::more(parse("01/FF+ 42/41+"));
    sio_set_pad_present(0, 0);
    EXPECT_EQ(format(sio_test::more(parse("00/5A+ 00/EF+ 00/BB-"))), "00/5A+ 00/EF+ 00/BB-")
        << "a transaction past its command byte runs to its end";
    sio_test::deselect();
}

TEST_F(Pad, SettersAndGettersIgnoreOtherPorts) {
    // Values just outside the two ports on both sides, and one further away. Setters must change
    // nothing, and getters return a pad at rest: no buttons held, kind 0, not connected, sticks
    // centred at 0x80.
    for (int port : {-1, 2, 7}) {
        sio_set_pad_buttons(port, 0x1234);
        sio_set_pad_kind(port, SIO_PAD_ANALOG);
        EXPECT_EQ(sio_pad_buttons(port), 0xFFFF);
        EXPECT_EQ(sio_pad_kind(port), 0);
        EXPECT_EQ(sio_pad_connected(port), 0u);
        uint8_t sticks[4] = {};
        sio_pad_sticks(port, sticks);
        EXPECT_EQ(sticks[3], 0x80);
    }
    // Port 0 still has the buttons from SetUp, so none of the writes above landed on it.
    EXPECT_EQ(sio_pad1_buttons(), kHeld);
    sio_request_pad_kind(0, 9);  // out of range: digital, which it already is
    expect_pad(0, "01/FF+ 42/41+ 00/5A+ 00/EF+ 00/BB-");
}

}  // namespace
