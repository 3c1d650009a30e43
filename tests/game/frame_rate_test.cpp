// Frame unlock and stock frames on a synthetic layout: the main loop's wait, the CPU boost
// and the divisor start-up configured, the frame statistics' windows, and what extra frames
// hold back and give up again.
#include <gtest/gtest.h>

#include "game/neighbours/neighbours.h"
#include "game/timing/frame_rate.h"
#include "timing_fake.h"

namespace {

namespace fr = vantorque::frame_rate;
namespace sf = vantorque::stock_frames;
// Feeds the frame-rate and stock-frame hooks hand-made contexts and watches guest RAM, the fake
// CPU divisor and the statistics. A VSync call with a0 = 0 returning to kMainWait is the frame
// boundary: it sets the wait, closes a statistics frame and settles what an extra frame held back.
// Between boundaries the tick counter decides whether a frame is stock or extra, and the effects,
// sounds and message hooks alter guest words in extra ones. The tests write those words as the
// game would, then look at what the next boundary or a save does with them.
constexpr uint32_t kVsync = 0x8004B3D4u, kMainWait = 0x80043E84u, kPoll = 0x80043900u, kVblanks = 0x8005B920u,
                   kTicks = 0x800716F8u, kCountdown = 0x8007763Bu, kTimers = 0x80073DDCu, kMessage = 0x80077694u,
                   kMessageCountdown = 0x80071418u, kSoundsCaller = 0x80043AD8u;

// SetUp also runs inside the case loops, because the divisor, the last boundary and held words
// would otherwise carry from one case into the next.
struct FrameUnlock : ::testing::Test {
    void SetUp() override {
        timing_fake::reset();
        fr::reset();
        sf::reset();
    }
    // One call of the VSync routine: its a0 as the routine then sees it.
    static int32_t vsync(int32_t a0, uint32_t ra, uint32_t start = 0) {
        cpu_state c = fake::context(ra);
        c.r[4] = uint32_t(a0);
        // s6 is the vblank count at which the frame started. Its distance to the counter at
        // kVblanks is the frame's lateness, so a start of 0 with the counter at 601 is 601 vblanks
        // late.
        c.r[22] = start;
        fr::on_vsync(&c, kVsync);
        sf::vsync_hook(&c, kVsync);
        // Both hooks have seen the same context by now, so this is the wait after either may have
        // changed it.
        return int32_t(c.r[4]);
    }
    // Runs one hook as if called from ra. The pc is passed as 0, so these tests tell call sites
    // apart by ra alone.
    static void hook(void (*fn)(cpu_state*, uint32_t), uint32_t ra) {
        cpu_state c = fake::context(ra);
        fn(&c, 0);
    }
    static void main_boundary() { vsync(0, kMainWait); }
    // The unlock on and an even tick counter with no boundary yet: an extra frame.
    static void extra_frame() {
        fr::set_frame_unlock(true);
        fake::write32(kTicks, 2);
    }
};

// The caller passes 0 each time. The main wait turns that into 2 unless the unlock is on and none
// of the three excluded states is set; other callers' waits and polls with -1 keep their a0.
TEST_F(FrameUnlock, TheMainWaitWaitsTwoVblanksUnlessTheUnlockIsInForce) {
    struct Case {
        const char* what;
        bool unlock;
        uint32_t address, value;  // an excluded state, or none at 0
        int32_t a0;
    };
    const Case cases[] = {
        {"unlock off", false, 0, 0, 2},
        {"unlock on", true, 0, 0, 0},
        {"on, word 0x80071438 set", true, 0x80071438u, 1, 2},
        {"on, mode byte 3", true, 0x800716F0u, 3, 2},
        {"on, pause byte 5", true, 0x8007145Cu, 5, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        fr::set_frame_unlock(c.unlock);
        if (c.address) fake::write8(c.address, c.value);
        EXPECT_EQ(vsync(0, kMainWait), c.a0) << c.what;
        EXPECT_EQ(vsync(0, 0x80043E8Cu), 0) << c.what << ": another caller";
        EXPECT_EQ(vsync(-1, kPoll), -1) << c.what << ": a poll";
    }
}

// A poll from kPoll sets the divisor to 8 when the unlock is on or the pause byte is 5. Polls from
// elsewhere neither start nor end the boost, and a wait from any caller ends it. With 3 configured
// and the unlock on, the divisor goes 3, 8, 8, 3.
TEST_F(FrameUnlock, APollBoostsTheCpuAndTheNextWaitPutsTheConfiguredDivisorBack) {
    struct Case {
        const char* what;
        uint32_t configured;
        bool unlock;
        uint8_t pause;
        uint32_t after_poll;
    };
    const Case cases[] = {
        {"off, pause byte 5", 1, false, 5, 8},
        {"off, playing: the poll leaves it", 1, false, 0, 1},
        {"on, playing", 1, true, 0, 8},
        {"a configured divisor 3", 3, true, 0, 8},
        {"a configured divisor 3, off and playing", 3, false, 0, 3},
    };
    for (const Case& c : cases) {
        SetUp();
        timing_fake::divisor = c.configured;
        fr::set_frame_unlock(c.unlock);
        fake::write8(0x8007145Cu, c.pause);
        vsync(-1, kPoll);
        EXPECT_EQ(timing_fake::divisor, c.after_poll) << c.what;
        vsync(-1, 0x80050000u);
        EXPECT_EQ(timing_fake::divisor, c.after_poll) << c.what << ": a poll from elsewhere";
        vsync(0, 0x80050000u);
        EXPECT_EQ(timing_fake::divisor, c.configured) << c.what << ": any wait ends the boost";
    }
}

TEST_F(FrameUnlock, TheCpuSwitchChoosesTheBoost) {
    // Values are held to the range 1 to 8 and rounded down to a power of two: 3 gives 2, 7 gives
    // 4, 100 gives 8 and -5 gives 1.
    const std::pair<const char*, uint32_t> cases[] = {{"3", 2}, {"100", 8}, {"-5", 1}, {"4", 4}, {"7", 4}, {"8", 8}};
    for (const auto& [value, divisor] : cases) {
        fr::reset();
        fr::read_switches("1", value);
        EXPECT_EQ(fr::boost_divisor(), divisor) << value;
        EXPECT_TRUE(fr::frame_unlock());
    }
    fr::read_switches("0", nullptr);
    EXPECT_FALSE(fr::frame_unlock());
    EXPECT_EQ(fr::boost_divisor(), 8u) << "the last switch's boost stays when unset";
}

TEST_F(FrameUnlock, ALateFrameOfMoreThan600VblanksDiscardsTheWindow) {
    timing_fake::left = 1000;
    fake::write32(kVblanks, 601);
    vsync(0, kMainWait, 0);
    fr::FrameRateStats s{};
    EXPECT_FALSE(fr::stats(&s)) << "601 is discarded";
    // Now 1600 - 1000 = 600 is just allowed. The vblank under way counts too, hence 601, and that
    // alone is past the 60 a window needs, so one frame publishes it.
    fake::write32(kVblanks, 1600);
    vsync(0, kMainWait, 1000);
    ASSERT_TRUE(fr::stats(&s)) << "600 counts and spans 601 vblanks";
    // A vblank is 564480 cycles, and work is what 601 of them hold minus the 1000 left over. The
    // statistics give it in thousandths of a vblank: 339251480 * 1000 / 564480 = 600998.
    const uint64_t work = 601ull * 564480 - 1000;
    EXPECT_EQ(s.frames, 1u);
    EXPECT_EQ(s.vblanks, 601u);
    EXPECT_EQ(s.over_one, 1u);
    EXPECT_EQ(s.average_work, work * 1000 / 564480);
    EXPECT_EQ(s.peak_work, work * 1000 / 564480);
}

TEST_F(FrameUnlock, TheFirstWindowIsPublishedAt60VblanksAndAnOpenOneAgesOut) {
    timing_fake::left = 282240;  // half a vblank left: half of one worked
    fr::FrameRateStats s{};
    for (uint32_t k = 0; k < 60; ++k) {
        fake::write32(kVblanks, k);
        vsync(0, kMainWait, k);
        // Repeating the call with the same start must not add a frame, or the count below would be
        // 120 and not 60.
        vsync(0, kMainWait, k);  // the same frame again: counted once
        EXPECT_EQ(fr::stats(&s), k == 59) << k;
    }
    EXPECT_EQ(s.frames, 60u);
    EXPECT_EQ(s.vblanks, 60u);
    EXPECT_EQ(s.over_one, 0u);
    EXPECT_EQ(s.average_work, 500u);
    EXPECT_EQ(s.peak_work, 500u);

    fr::reset();
    fake::write32(kVblanks, 0);
    vsync(0, kMainWait, 0);
    // The window opened at 0 now spans 122 vblanks, over the limit of 120.
    fake::write32(kVblanks, 121);
    vsync(0, kMainWait, 121);
    EXPECT_FALSE(fr::stats(&s)) << "a window open past 120 vblanks is dropped with its frame";
    fake::write32(kVblanks, 122);
    vsync(0, kMainWait, 122);
    EXPECT_FALSE(fr::stats(&s)) << "a new window starts";
    // The new window runs from 122 to 181, both included, which is exactly 60 vblanks with two
    // frames in them.
    fake::write32(kVblanks, 181);
    vsync(0, kMainWait, 181);
    ASSERT_TRUE(fr::stats(&s));
    EXPECT_EQ(s.frames, 2u);
    EXPECT_EQ(s.vblanks, 60u);
}

TEST_F(FrameUnlock, AnExtraFrameBumpsTheCountdownOncePerCallSiteUpToSix) {
    extra_frame();
    fake::write8(kCountdown, 10);
    // Each distinct ra adds one: sites 1 to 6 take 10 to 16, and site 7 finds no room left.
    for (uint32_t ra = 1; ra <= 7; ++ra) hook(sf::effects_hook, ra);
    hook(sf::effects_hook, 1);
    EXPECT_EQ(fake::read8(kCountdown), 16u) << "a seventh site and a repeated one are ignored";

    // The two ends of the byte are left alone. One more on 255 would wrap to 0, and one more on 0
    // would set a finished countdown going again.
    for (uint8_t held : {uint8_t(0), uint8_t(255)}) {
        SetUp();
        extra_frame();
        fake::write8(kCountdown, held);
        hook(sf::effects_hook, 1);
        EXPECT_EQ(fake::read8(kCountdown), held);
    }
}

// Two ticks since the last boundary make a stock frame. With one tick, or with no boundary
// recorded yet, the counter's parity decides: even is extra, odd is stock. A bumped countdown is
// the sign of an extra frame.
TEST_F(FrameUnlock, TheFrameDecisionFollowsTheTicks) {
    struct Case {
        const char* what;
        uint32_t at_boundary, now;
        bool bumped;
    };
    const Case cases[] = {
        {"no boundary yet, even counter", 0, 2, true},
        {"one tick after, even", 1, 2, true},
        {"one tick after, odd", 2, 3, false},
        {"two ticks after", 1, 3, false},
    };
    for (const Case& c : cases) {
        SetUp();
        fr::set_frame_unlock(true);
        // 0 stands for no boundary, so the main wait is not called for that row.
        if (c.at_boundary) {
            fake::write32(kTicks, c.at_boundary);
            main_boundary();
        }
        fake::write32(kTicks, c.now);
        fake::write8(kCountdown, 10);
        hook(sf::effects_hook, 1);
        EXPECT_EQ(fake::read8(kCountdown), c.bumped ? 11u : 10u) << c.what;
    }
    SetUp();
    extra_frame();
    fake::write8(kCountdown, 10);
    sf::read_switch("0");
    hook(sf::effects_hook, 1);
    EXPECT_EQ(fake::read8(kCountdown), 10u) << "switched off";
}

TEST_F(FrameUnlock, SoundTimersComeBackOnlyWhenTheGameAdvancedThemByOne) {
    extra_frame();
    // Twenty-two timers, 24 bytes apart, start at 100 to 121, so each has its own expected value.
    for (uint32_t i = 0; i < 22; ++i) fake::write32(kTimers + 24 * i, 100 + i);
    hook(sf::sounds_hook, 0x80043AD0u);
    hook(sf::sounds_hook, kSoundsCaller);
    EXPECT_TRUE(vantorque::stock_frames::save_must_wait());
    fake::write32(kTimers, 101);          // by one: held back
    fake::write32(kTimers + 24, 103);     // by two: stays
    // 48 * 10 is 480 bytes, which is timer 20. It went from 120 to 0, not up by one, so the
    // boundary leaves it.
    fake::write32(kTimers + 48 * 10, 0);  // otherwise: stays
    main_boundary();
    EXPECT_EQ(fake::read32(kTimers), 100u);
    EXPECT_EQ(fake::read32(kTimers + 24), 103u);
    EXPECT_EQ(fake::read32(kTimers + 480), 0u);
    EXPECT_EQ(fake::read32(kTimers + 24 * 21), 121u);
    EXPECT_FALSE(vantorque::stock_frames::save_must_wait());
}

TEST_F(FrameUnlock, AnExtraFrameShowsTheStockLineUnlessTheGameChangedIt) {
    struct Case {
        const char* what;
        std::string text;
        uint32_t countdown, text_after, countdown_after;
    };
    const Case cases[] = {
        {"counted down", "HELLO", 4, 'H', 4},
        {"untouched", "HELLO", 5, 'H', 4},
        {"a new text", "BYE", 5, 'B', 5},
    };
    for (const Case& c : cases) {
        SetUp();
        fr::set_frame_unlock(true);
        // An odd counter with no boundary yet makes this first frame a stock one.
        fake::write32(kTicks, 1);
        fake::put(kMessage, "HELLO");
        fake::write32(kMessageCountdown, 5);
        hook(sf::message_hook, 1);  // a stock frame: its line kept
        fake::write32(kMessageCountdown, 4);
        main_boundary();
        // The counter has not moved since the boundary. The extra frame puts back the line as the
        // stock frame had it, with countdown 5, and remembers the game's 4 for the next boundary.
        hook(sf::message_hook, 1);  // no tick: an extra frame
        EXPECT_EQ(fake::read32(kMessageCountdown), 5u) << c.what << ": the stock frame's line";
        EXPECT_TRUE(vantorque::stock_frames::save_must_wait()) << c.what;
        fake::put(kMessage, c.text);
        fake::write32(kMessageCountdown, c.countdown);
        // The boundary returns the countdown to 4 whether the game counted 5 down or left it, so
        // the extra frame costs no time. A different text belongs to the game and stays with its
        // own 5.
        main_boundary();
        EXPECT_EQ(fake::read8(kMessage), c.text_after) << c.what;
        EXPECT_EQ(fake::read32(kMessageCountdown), c.countdown_after) << c.what;
        EXPECT_FALSE(vantorque::stock_frames::save_must_wait()) << c.what;
    }
}

TEST_F(FrameUnlock, ASaveWaitsWhileTheBumpIsHeldAndTheSaveFinishesTheLine) {
    extra_frame();
    fake::write8(kCountdown, 10);
    hook(sf::effects_hook, 1);
    EXPECT_TRUE(vantorque::stock_frames::save_must_wait());
    // The hook had left 11 here. Once the byte reads otherwise there is nothing to hold a save
    // for, even though no boundary has passed.
    fake::write8(kCountdown, 3);  // the game took the bump
    EXPECT_FALSE(vantorque::stock_frames::save_must_wait());

    fake::write32(kMessageCountdown, 9);
    hook(sf::message_hook, 2);
    fake::write32(kMessageCountdown, 8);  // the game counts down in the extra frame
    EXPECT_TRUE(vantorque::stock_frames::save_must_wait());
    // before_save settles the held line at once, so the save need not wait for the next main wait.
    vantorque::stock_frames::before_save();
    EXPECT_FALSE(vantorque::stock_frames::save_must_wait());
    EXPECT_EQ(fake::read32(kMessageCountdown), 9u) << "held at the stock rate";

    // 7 is odd, so parity alone would make this a stock frame. The bump to 11 shows that
    // reset_after_load took 7 as the last boundary, leaving no tick since.
    fake::write32(kTicks, 7);
    vantorque::stock_frames::reset_after_load();
    fake::write8(kCountdown, 10);
    hook(sf::effects_hook, 1);
    EXPECT_EQ(fake::read8(kCountdown), 11u) << "no tick since the load: the opposite of stock";
}

TEST_F(FrameUnlock, TheHooksRegisterInOrderAndARefusalTurnsStockFramesOff) {
    EXPECT_TRUE(sf::install_hooks(fake::Refusing::registry(-1)));
    EXPECT_EQ(fake::Refusing::pcs, (std::vector<uint32_t>{0x8003FE6Cu, 0x800427D0u, 0x80013544u, 0x80039450u, kVsync}));
    EXPECT_FALSE(sf::off());
    testing::internal::CaptureStderr();
    // The argument is the index of the registration to refuse. Index 2 is the third hook, and with
    // only three addresses recorded below, the last two were not tried.
    EXPECT_FALSE(sf::install_hooks(fake::Refusing::registry(2)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantorque: failed to register the stock frame hooks\n");
    EXPECT_EQ(fake::Refusing::pcs.size(), 3u);
    EXPECT_TRUE(sf::off());
    testing::internal::CaptureStderr();
    // Refusing index 0 fails the frame-rate module at its first registration.
    EXPECT_FALSE(fr::install_hooks(fake::Refusing::registry(0)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantorque: failed to register frame-rate VSync hook\n");
}

}  // namespace
