// The per-frame poll with recording self-check doubles: port counts, forced words, the
// mash input, the suppression window on a fake clock, and the local-player sampler.
#include <utility>
#include <vector>

#include "devices/input/host_pad_poll.h"
#include "devices/input/mouse_capture.h"
#include "pads_env.h"

namespace {

using pads_test::Pads;

// Polls the pads as a frame would and checks the result at two ends: what the serial port's pads
// hold, and what the self-check hook was handed. The fixture adds that hook and a counter of mouse
// releases to the common pad setup, while tests set the fake clock, keys, virtual gamepads or a
// supplied word before they poll. Button words are active low, so 0xFFFF means nothing is pressed.
struct Recorded {
    int port;
    uint16_t buttons;
    uint8_t lx, ly, rx, ry, kind;
};
std::vector<Recorded> recorded;
int releases = 0;
uint16_t mash_word = 0;

void record_pad(int port, uint16_t b, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry, uint8_t kind) {
    recorded.push_back({port, b, lx, ly, rx, ry, kind});
}
// The answer 1 says a word was supplied, whatever the word is.
int mash(uint16_t* word) {
    *word = mash_word;
    return 1;
}
// Stands in for the call that turns relative mouse mode on or off; only the off calls are counted.
int count_release(void*, int on) {
    if (!on) ++releases;
    return 1;
}

class Poll : public Pads {
protected:
    // The common setup runs first, and the lists are emptied because they are globals that outlive
    // a test.
    void SetUp() override {
        Pads::SetUp();
        recorded.clear();
        releases = 0;
        host_selfcheck_pad_hooks_record()->record_pad = record_pad;
        host_mouse_reset();
    }
    void TearDown() override {
        host_mouse_reset();
        Pads::TearDown();
    }
    // As if mouse capture were taken, so that a release is counted.
    static void take_capture() {
        // Tests call this again before each poll whose release they count.
        host_mouse_record()->set_relative = count_release;
        host_mouse_record()->relative_taken = 1;
    }
};

TEST_F(Poll, PadCountsPollOneOrTwoPorts) {
    parse_controller_mode(&slots[0], "keyboard", 1);
    parse_controller_mode(&slots[1], "keyboard", 1);
    // The count is held to 1 or 2: 0 and -3 still poll one port, and 3 polls two. The argument -1
    // below means no forced word.
    const struct {
        int32_t count;
        size_t ports;
    } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {3, 2}};
    for (const auto& c : cases) {
        recorded.clear();
        host_input_settings_record()->pad_count = c.count;
        host_poll_pads(-1);
        ASSERT_EQ(recorded.size(), c.ports) << c.count;
        for (size_t i = 0; i < c.ports; ++i) EXPECT_EQ(recorded[i].port, int(i));
    }
}

TEST_F(Poll, AForcedWordMovesTheLeftStickOnlyOnAnAnalogSlot) {
    // 0xFFEF has only bit 4, Up, clear. Pad type 1 turns that into ly 0x00, fully up, while types
    // 0 and 2 keep the stick centred at 0x80.
    const struct {
        int32_t pad_type;
        uint8_t lx, ly;
        uint8_t kind;
    } cases[] = {{1, 0x80, 0x00, SIO_PAD_ANALOG}, {0, 0x80, 0x80, SIO_PAD_DIGITAL}, {2, 0x80, 0x80, SIO_PAD_DIGITAL}};
    for (const auto& c : cases) {
        recorded.clear();
        parse_controller_mode(&slots[0], "keyboard", c.pad_type);
        take_capture();
        host_poll_pads(0xFFEF);
        EXPECT_EQ(sio_pad_buttons(0), 0xFFEF);
        uint8_t sticks[4] = {};
        sio_pad_sticks(0, sticks);
        EXPECT_EQ(sticks[0], c.lx) << c.pad_type;
        EXPECT_EQ(sticks[1], c.ly) << c.pad_type;
        EXPECT_EQ(sticks[2], 0x80);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].ly, c.ly);
        EXPECT_EQ(recorded[0].kind, c.kind);
    }
    // Three cases with one poll each: a forced word releases the mouse every time.
    EXPECT_EQ(releases, 3);
}

TEST_F(Poll, WhileMashInputSuppliesWordsNoDeviceIsRead) {
    platform_sdl_gamepad* pad = plug(0, 0);
    ASSERT_NE(pad, nullptr);
    button(pad, PLATFORM_SDL_BUTTON_SOUTH, true);
    host_selfcheck_pad_hooks_record()->mash_input = mash;
    // South is held throughout and would read as 0xBFFF. Even 0xFFFF, with nothing pressed, must
    // replace it.
    for (uint16_t word : {uint16_t(0xFFF7), uint16_t(0xFFFF), uint16_t(0x7FFF)}) {
        recorded.clear();
        mash_word = word;
        take_capture();
        const int before = releases;
        host_poll_pads(-1);
        EXPECT_EQ(sio_pad_buttons(0), word);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].buttons, word);
        EXPECT_EQ(releases, before + 1);
    }
    // With the hook gone the same held button comes through, which proves that the device was
    // readable all along.
    host_selfcheck_pad_hooks_record()->mash_input = nullptr;
    host_poll_pads(-1);
    EXPECT_EQ(sio_pad_buttons(0), 0xBFFF);
}

// Steps on the fake clock after arming at 1000 ms: soft 1090, hard 1700.
TEST_F(Poll, TheSuppressionWindowHoldsInputBackWithinItsBounds) {
    constexpr int kSpace = 44;
    // With no key held, the window ends at the soft bound: 1089 is suppressed, 1090 is not. A held
    // key carries it past that bound, but no further than 1700. Once a release has ended it at
    // 1301, pressing again at 1302 does not bring it back.
    const struct {
        std::vector<std::pair<uint32_t, bool>> steps;  // (now, Space held)
        std::vector<bool> suppressed;
    } cases[] = {
        {{{1000, false}, {1089, false}, {1090, false}, {1091, false}}, {true, true, false, false}},
        {{{1089, true}, {1200, true}, {1699, true}, {1700, true}, {1701, false}}, {true, true, true, false, false}},
        {{{1300, true}, {1301, false}, {1302, true}}, {true, false, false}},
    };
    for (const auto& c : cases) {
        // Setting the clock back and arming again gives each case its own window.
        pads_test::now_ms = 1000;
        host_input_arm_suppression();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            pads_test::now_ms = c.steps[i].first;
            pads_test::keys[kSpace] = c.steps[i].second;
            EXPECT_EQ(host_input_suppress_active(), c.suppressed[i]) << "at " << c.steps[i].first;
        }
        pads_test::keys[kSpace] = 0;
    }
    // An ended window clears its hard bound.
    EXPECT_EQ(host_input_flags_record()->suppress_hard, 0u);
}

TEST_F(Poll, ASuppressedFrameIsNeutralAndReleasesCapture) {
    platform_sdl_gamepad* pad = plug(0, 0);
    ASSERT_NE(pad, nullptr);
    host_input_arm_suppression();
    button(pad, PLATFORM_SDL_BUTTON_SOUTH, true);
    take_capture();
    host_poll_pads(-1);
    EXPECT_EQ(sio_pad_buttons(0), 0xFFFF);
    EXPECT_EQ(releases, 1);
    // This moves the clock from 1000 to the hard bound at 1700, so the button still held is let
    // through.
    pads_test::now_ms += 700;
    host_poll_pads(-1);
    EXPECT_EQ(sio_pad_buttons(0), 0xBFFF);
}

TEST_F(Poll, AnyActiveSeesKeysAndGamepadButtons) {
    EXPECT_FALSE(host_input_any_active());
    for (int code : {40, 88, 44, 15}) {
        pads_test::keys[code] = 1;
        EXPECT_TRUE(host_input_any_active()) << code;
        pads_test::keys[code] = 0;
    }
    const int index = platform_sdl_gamepad_attach_virtual_named("Loose Pad", 1, 2);
    ASSERT_GE(index, 0);
    // Opened directly and not through plug, so no slot is given this pad, and the test must close
    // it itself.
    platform_sdl_gamepad* pad = platform_sdl_gamepad_open(index);
    button(pad, PLATFORM_SDL_BUTTON_MISC1, true);
    EXPECT_TRUE(host_input_any_active());
    button(pad, PLATFORM_SDL_BUTTON_MISC1, false);
    EXPECT_FALSE(host_input_any_active());
    platform_sdl_gamepad_close(pad);
}

// The sampler also hands the port it took and the frame's buttons to the Start
// diagnostics.
struct LocalSamples {
    // The hook is a plain function pointer with no context argument, so the samples go into a
    // static list that the test clears first.
    static inline std::vector<std::pair<int, uint16_t>> seen;
    static void note(int port, uint16_t buttons) { seen.emplace_back(port, buttons); }
};

TEST_F(Poll, TheLocalSamplerFallsBackToANeutralAnalogFrame) {
    LocalSamples::seen.clear();
    host_pad_start_diag_record()->local_sampled = LocalSamples::note;
    HostPadFrame f{};
    host_pad_sample_local(&f);
    EXPECT_EQ(f.buttons, 0xFFFF);
    EXPECT_EQ(f.mode, 1);
    EXPECT_EQ(f.valid, 1);
    // Slot 0 still has no device, so the sampler takes port 1, and its pad type 0 gives mode 0.
    platform_sdl_gamepad* pad = plug(1, 0);
    ASSERT_NE(pad, nullptr);
    button(pad, PLATFORM_SDL_BUTTON_SOUTH, true);
    host_pad_sample_local(&f);
    EXPECT_EQ(f.buttons, 0xBFFF);
    EXPECT_EQ(f.mode, 0);
    const std::vector<std::pair<int, uint16_t>> want = {{0, 0xFFFF}, {1, 0xBFFF}};
    EXPECT_EQ(LocalSamples::seen, want);
    host_pad_start_diag_record()->local_sampled = nullptr;
}

}  // namespace
