// The countdown line on a synthetic layout: the message record kept across the pause
// routine, the pause routine's message drawn into the message image with the game's font,
// and its sprite packet appended after the game's.
#include <gtest/gtest.h>

#include "fake_guest.h"
#include "game/screens/countdown_line.h"

namespace {

namespace cl = vantorque::countdown_line;
// Addresses in the guest's RAM. The words named packet, image and font hold pointers, which SetUp
// aims at the three buffers below.
constexpr uint32_t kMessage = 0x80077694u, kCountdown = 0x80071418u, kX = 0x8007147Cu, kY = 0x80071480u,
                   kPacketWord = 0x800714DCu, kImageWord = 0x800776D8u, kFontWord = 0x80071398u,
                   kPauseByte = 0x8007145Cu, kLevelType = 0x80071518u, kLevelCountdown = 0x8007143Cu;
constexpr uint32_t kPacket = 0x80030000u, kImage = 0x80040000u, kFont = 0x80050000u;

struct CountdownLine : ::testing::Test {
    // Tests with a table of cases also call this directly to start each case from a clean guest.
    void SetUp() override {
        fake::reset();
        cl::reset();
        // Type 7 with a level countdown other than 0 is what makes the pause hooks keep the
        // message; the first test changes one of the two at a time.
        fake::write8(kLevelType, 7);
        fake::write32(kLevelCountdown, 100);
        fake::put(kMessage, "GO GO GO");
        fake::write32(kCountdown, 50);
        fake::write32(kX, 12);
        fake::write32(kY, 34);
        // Every glyph 8 wide and filled with its own byte; the game's packet and image.
        for (uint32_t b = 0; b < 256; ++b)
            for (uint32_t base : {0x80056DDFu, 0x80056E19u, 0x80056E44u}) fake::write8(base + b, 8);
        // Covers 0x8004DE00 up to 0x80055E00, which lies above the message image and below the
        // width tables, so the fill damages neither.
        for (uint32_t i = 0; i < 0x8000; ++i) fake::write8(kFont - 0x2200 + i, 0x5A);
        fake::write32(kFontWord, kFont);
        fake::write32(kImageWord, kImage);
        fake::write32(kPacketWord, kPacket);
        // The top byte of a packet's first word counts the words that follow, and the low 24 bits
        // link to the next packet.
        fake::write32(kPacket, 0x03123456u);
        fake::write32(kPacket + 4, 0x64000000u);
        fake::write32(kPacket + 12, 0xABCD1122u);
        fake::write32(kPacket + 16, 0x000B0100u);
    }
    // The pause routine puts up its own message and moves the line.
    static void pause_routine(const char* text, uint32_t x) {
        // pause_enter must run before the message is overwritten and pause_leave after it, since
        // the first sees the countdown's record and the second the pause routine's. The text is
        // padded with zeros to the record's 68 bytes, so nothing of the old message remains behind
        // it.
        cl::pause_enter(0);
        fake::put(kMessage, std::string(text) + std::string(68 - std::strlen(text), '\0'));
        fake::write32(kCountdown, 0);
        fake::write32(kX, x);
        fake::write32(kY, 200);
        fake::write8(kPauseByte, 2);
        cl::pause_leave(0);
    }
    static void hook(void (*fn)(cpu_state*, uint32_t), uint32_t ra, uint32_t s0 = 0) {
        cpu_state c = fake::context(ra);
        // Register 16 is s0 in the MIPS convention; the loads hook takes the horizontal position
        // in the image from it.
        c.r[16] = s0;
        fn(&c, 0);
    }
    // The message routine's three hooks in their order.
    static void message_routine(uint32_t s0 = 0) {
        hook(cl::draw_hook, 0);
        hook(cl::loads_hook, 0x80042858u, s0);
        hook(cl::sent_hook, 0x800429BCu);
    }
};

TEST_F(CountdownLine, APauseWithoutACountdownChangesNothing) {
    for (const auto& [type, countdown] : {std::pair{6, 100}, std::pair{7, 0}}) {
        SetUp();
        fake::write8(kLevelType, type);
        fake::write32(kLevelCountdown, countdown);
        pause_routine("PAUSED", 40);
        // The length of 7 takes in the terminating zero, so a longer text left behind PAUSED would
        // fail.
        EXPECT_EQ(fake::get(kMessage, 7), std::string("PAUSED\0", 7)) << type << " " << countdown;
        EXPECT_EQ(fake::read32(kX), 40u);
        EXPECT_FALSE(cl::save_must_wait());
    }
}

TEST_F(CountdownLine, TheMessageSurvivesThePauseByteForByte) {
    std::string before = fake::get(kMessage, 68);
    pause_routine("PAUSED", 40);
    EXPECT_EQ(fake::get(kMessage, 68), before);
    EXPECT_EQ(fake::read32(kCountdown), 50u);
    EXPECT_EQ(fake::read32(kX), 12u);
    EXPECT_EQ(fake::read32(kY), 34u);
}

TEST_F(CountdownLine, ASaveWaitsFromThePauseStartToTheNextTick) {
    EXPECT_FALSE(cl::save_must_wait());
    cl::pause_enter(0);
    EXPECT_TRUE(cl::save_must_wait()) << "inside the pause routine";
    cl::pause_leave(0);
    EXPECT_TRUE(cl::save_must_wait()) << "restored, not yet placed";
    // A tick ends the wait even when no message routine ran to place the line.
    hook(cl::tick_hook, 0);
    EXPECT_FALSE(cl::save_must_wait());
}

TEST_F(CountdownLine, ALineBeyondTheImageIsNotDrawn) {
    struct Case {
        uint32_t s0, width;
    };
    // The text starts at s0 + 8 and PAUSED is 6 glyphs of 8, so 48 wide. The image is 256 wide:
    // 200 + 8 + 48 = 256 just fits, 201 gives 257 and is not drawn, and 250 starts beyond the edge
    // already.
    for (const Case& c : {Case{250, 0}, Case{0, 48}, Case{200, 48}, Case{201, 0}}) {
        SetUp();
        pause_routine("PAUSED", 40);
        message_routine(c.s0);
        const uint32_t x0 = c.s0 + 8;
        EXPECT_EQ(fake::read8(kImage + x0), c.width ? 0x5Au : 0u) << c.s0;
        // The last column of the text in row 10, at 256 bytes a row. The check after it looks at
        // the first byte past the text; for s0 = 200 that is the start of the next row, so a
        // wrapped line would be seen.
        EXPECT_EQ(fake::read8(kImage + x0 + 47 + 256 * 10), c.width ? 0x5Au : 0u) << c.s0;
        EXPECT_EQ(fake::read8(kImage + x0 + 48), 0u) << c.s0;
        // Either the game's packet now links to the new one, which sits in the image at 0xB00, the
        // start of row 11, or it keeps its old link.
        const uint32_t tag = fake::read32(kPacket);
        EXPECT_EQ(tag & 0xFFFFFFu, c.width ? (kImage + 0xB00) & 0xFFFFFFu : 0x123456u) << c.s0;
    }
}

TEST_F(CountdownLine, TheAppendedPacketFollowsTheGamesPacket) {
    struct Case {
        const char* what;
        uint8_t pause_byte;
        int32_t level_countdown;
        uint32_t countdown, x;
        uint32_t words[5], game_colour;
    };
    const uint32_t e = kImage + 0xB00;
    // The new packet has 4 words and takes over the game's old link. Its position is y << 16 | x,
    // its texture word keeps the game's upper bytes with the column set to 8, and its size is 11
    // high by 0x30 = 48 wide. Centred, x is (320 - 48) / 2 = 136.
    const Case cases[] = {
        {"grey at level countdown 54", 2, 54, 665, 40,
         {0x04123456u, 0x64000000u, 200u << 16 | 40, 0xABCD1108u, 0x000B0030u}, 0x808080u},
        {"red at 55", 3, 55, 665, 40, {0x04123456u, 0x64000000u, 200u << 16 | 40, 0xABCD1108u, 0x000B0030u}, 0x0000FFu},
        {"not the flashing countdown", 2, 55, 664, 40,
         {0x04123456u, 0x64000000u, 200u << 16 | 40, 0xABCD1108u, 0x000B0030u}, 0x808080u},
        {"after the pause, centred", 0, 55, 665, 0,
         {0x04123456u, 0x64808080u, 200u << 16 | 136, 0xABCD1108u, 0x000B0030u}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        pause_routine("PAUSED", c.x);
        fake::write8(kPauseByte, c.pause_byte);
        fake::write32(kLevelCountdown, uint32_t(c.level_countdown));
        hook(cl::draw_hook, 0);
        hook(cl::loads_hook, 0x80042858u);
        // Written between the hooks, so the sent hook finds this value. The game's sprite turns
        // red only with 665 here and a level countdown of 55; 664 or 54 gives grey.
        fake::write32(kCountdown, c.countdown);
        hook(cl::sent_hook, 0x800429BCu);
        for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(fake::read32(e + 4 * i), c.words[i]) << c.what << " word " << i;
        // The chain now runs from the game's packet, still 3 words long, through the new one to
        // the old link.
        EXPECT_EQ(fake::read32(kPacket), 0x03000000u | (e & 0xFFFFFFu)) << c.what;
        EXPECT_EQ(fake::read32(kPacket + 4) & 0xFFFFFFu, c.game_colour) << c.what;
        // Placing the line ends the wait for a save as well, without a tick.
        EXPECT_FALSE(cl::save_must_wait()) << c.what << ": placed";
    }
}

TEST_F(CountdownLine, AChangedPauseKindHidesTheGamesSpriteForAFrame) {
    fake::write32(kLevelCountdown, 0);  // nothing kept: the game's own message stands
    fake::write8(kPauseByte, 2);
    cl::pause_leave(0);
    // The pause byte goes from 2 to 3 between two leaves, and that change is what hides the
    // sprite.
    fake::write8(kPauseByte, 3);
    cl::pause_leave(0);
    message_routine();
    // Only the word count is cleared. The link stays, so the rest of the chain is still drawn.
    EXPECT_EQ(fake::read32(kPacket), 0x00123456u) << "no words: the game skips its sprite";
    // The hook changed the packet in RAM, so the count is put back the way a new frame's packet
    // would have it.
    fake::write32(kPacket, 0x03123456u);
    message_routine();
    EXPECT_EQ(fake::read32(kPacket), 0x03123456u) << "the next frame shows it again";
}

TEST_F(CountdownLine, TheSwitchAndAStateLoadStopIt) {
    cl::read_switch("0");
    EXPECT_TRUE(cl::off());
    // With the switch off the pause hooks keep nothing, so the pause routine's own message stays
    // in the record.
    pause_routine("PAUSED", 40);
    EXPECT_EQ(fake::get(kMessage, 6), "PAUSED");
    cl::reset();
    cl::read_switch("1");
    EXPECT_FALSE(cl::off());
    // Leaves a kept message and a waiting save behind, which a state load has to drop: they belong
    // to the game before the load.
    cl::pause_enter(0);
    cl::reset_after_load();
    EXPECT_FALSE(cl::save_must_wait());
}

TEST(CountdownLineHooks, ARefusalTurnsTheLineOff) {
    for (int at = 0; at < 4; ++at) {
        cl::reset();
        ::testing::internal::CaptureStderr();
        // The registry refuses the registration with index at, and -1 refuses none. The refused
        // one is recorded too, hence at + 1 entries.
        EXPECT_FALSE(cl::register_hooks(fake::Refusing::registry(at)));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vantorque: failed to register the countdown line hooks\n");
        EXPECT_EQ(fake::Refusing::pcs.size(), size_t(at + 1)) << "stops at the first refusal";
        EXPECT_TRUE(cl::off());
    }
    cl::reset();
    EXPECT_TRUE(cl::register_hooks(fake::Refusing::registry(-1)));
    // The comparison is by order as well as by address, so moving a registration changes this
    // list.
    EXPECT_EQ(fake::Refusing::pcs, (std::vector<uint32_t>{0x800427D0u, 0x8004D348u, 0x8004D684u, 0x80039450u}));
}

}  // namespace
