// The run diagnostics with a clock and sources of the test's own: the first-frame line,
// the logging switch, the header's words, the driver messages' limit, the controller
// list and the pulse line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "game/diagnostics/run_diagnostics.h"

using namespace vantorque::diagnostics;

namespace {

// Scripts a Sources object and checks the lines that RunDiagnostics writes to it. A test sets the
// clock, driver messages, controller names or audio figures, calls the hooks that a running game
// would call, then compares whole lines or counts those that contain a phrase. pulse_step takes
// its time as an argument, while on_host_frame has none and depends on the fake clock. Tables of
// cases build a new pair of objects per case, because the first-frame line and the message counts
// belong to one RunDiagnostics.
class FakeSources final : public Sources {
public:
    double clock = 0;
    bool debug_output = false;
    std::deque<DriverMessage> messages;
    uint32_t dropped = 0;
    std::vector<std::string> controllers;
    bool has_audio = false;
    AudioFigures figures;
    bool focused = true;
    std::vector<std::string> lines;
    // -1 stands for a switch that was never called, which a test can tell apart from an explicit
    // off, stored as 0.
    int debug_switch = -1, counting_switch = -1;

    double now_seconds() override { return clock; }
    bool debug_output_on() override { return debug_output; }
    // The lost count is handed over and cleared even when the queue is empty, so a loss is told
    // once. On a false return the message in out is left untouched.
    bool take_driver_message(DriverMessage& out, uint32_t& lost) override {
        lost = dropped;
        dropped = 0;
        if (messages.empty()) return false;
        out = messages.front();
        messages.pop_front();
        return true;
    }
    std::vector<std::string> controller_names() override { return controllers; }
    bool audio(AudioFigures& out) override {
        out = figures;
        return has_audio;
    }
    FrameRate frame_rate() override { return {}; }
    int capture_kind() override { return 0; }
    int capture_ready() override { return 0; }
    void window_flags(bool& f, bool& minimized) override {
        f = focused;
        minimized = false;
    }
    ShownCount take_shown_count() override { return {}; }
    void switch_counting(bool on) override { counting_switch = on; }
    void switch_debug_messages(bool on) override { debug_switch = on; }
    void write(const std::string& line) override { lines.push_back(line); }

    std::string all() const {
        std::string text;
        for (const auto& l : lines) text += l;
        return text;
    }
    size_t count(const std::string& part) const {
        size_t n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
};

class Diagnostics : public ::testing::Test {
protected:
    // A value inherited from the shell would decide over the setting that a test applies, so it is
    // removed before the test and again after it.
    void SetUp() override { unsetenv("PSX_VANTORQUE_DETAILED_LOGGING"); }
    void TearDown() override { unsetenv("PSX_VANTORQUE_DETAILED_LOGGING"); }
    // Host frames from `from` to `to` seconds, 60 a second.
    void frames(double from, double to) {
        for (double t = from; t <= to + 1e-9; t += 1.0 / 60) diag.pulse_step(t);
    }
    FakeSources src;
    RunDiagnostics diag{src};
};

TEST_F(Diagnostics, TheFirstFrameLineComesOnceWhateverTheSwitch) {
    diag.apply_logging_setting(true);
    diag.log_text("before any frame");
    // The clock moves only after the log line, which therefore carries +0.0s; 2.34 is then printed
    // with one decimal as 2.3.
    src.clock = 2.34;
    diag.on_host_frame();
    diag.on_host_frame();
    ASSERT_GE(src.lines.size(), 2u);
    EXPECT_EQ(src.lines[0], "vantorque: +0.0s before any frame\n");
    EXPECT_EQ(src.lines[1], "vantorque: first frame 2.3 s after the start\n");
    EXPECT_EQ(src.count("first frame"), 1u);

    FakeSources quiet;
    RunDiagnostics off{quiet};
    off.log_text("not written");
    // With logging off pulse_step still writes the first-frame line, timed by its argument because
    // this fake's clock stays at 0. The step at 20 s adds nothing.
    off.pulse_step(0.5);
    off.pulse_step(20);
    EXPECT_EQ(quiet.all(), "vantorque: first frame 0.5 s after the start\n");
}

TEST_F(Diagnostics, TheEnvironmentDecidesOverTheSetting) {
    struct Case {
        const char* value;  // null: unset
        bool setting, on;
    };
    // A leading 0 forces logging off, even in 0yes, while 1 and yes force it on against a setting
    // of off. With the variable unset the setting decides.
    const Case cases[] = {
        {"0", true, false}, {"1", false, true}, {"0yes", true, false}, {"", true, true}, {"", false, false},
        {nullptr, true, true}, {nullptr, false, false}, {"yes", false, true},
    };
    for (const Case& c : cases) {
        if (c.value) setenv("PSX_VANTORQUE_DETAILED_LOGGING", c.value, 1);
        else unsetenv("PSX_VANTORQUE_DETAILED_LOGGING");
        FakeSources s;
        RunDiagnostics d{s};
        d.apply_logging_setting(c.setting);
        const std::string what = std::string(c.value ? c.value : "unset") + (c.setting ? " with on" : " with off");
        EXPECT_EQ(d.logging_on(), c.on) << what;
        EXPECT_EQ(s.debug_switch, int(c.on)) << what << ": driver messages asked for";
        EXPECT_EQ(s.counting_switch, int(c.on)) << what;
    }
}

TEST_F(Diagnostics, TheHeaderTellsWhereDriverMessagesStand) {
    struct Case {
        const char* what;
        bool at_start, debug_output;
        const char* words;
        int state;
    };
    const Case cases[] = {
        {"on at start with debug output", true, true, "driver messages on\n", 1},
        {"on at start, none offered", true, false, "driver messages not offered by this driver\n", 3},
        {"switched on from the menu", false, false, "driver messages from the next launch\n", 2},
    };
    for (const Case& c : cases) {
        FakeSources s;
        s.debug_output = c.debug_output;
        RunDiagnostics d{s};
        // The two ways to switch on differ: apply_logging_setting stands for the start of a run,
        // where driver messages can still be had, and set_detailed_logging for the menu, after
        // which they wait for the next launch.
        if (c.at_start) d.apply_logging_setting(true);
        else d.set_detailed_logging(true);
        d.pulse_step(1);
        EXPECT_EQ(d.driver_message_state(), c.state) << c.what;
        ASSERT_GE(s.lines.size(), 2u) << c.what;
        // The step at 1 s writes the first-frame line as lines[0], so the header comes second.
        EXPECT_EQ(s.lines[1], std::string("vantorque: +1.0s detailed logging on, ") + c.words) << c.what;
    }
    FakeSources s;
    RunDiagnostics d{s};
    EXPECT_EQ(d.driver_message_state(), 0) << "logging off";
}

TEST_F(Diagnostics, TheSameDriverMessageIsPrintedThreeTimesThenCounted) {
    diag.set_detailed_logging(true);
    for (int frame = 0; frame <= 600; ++frame) {
        // The context alternates but the limit ignores it: frames 0, 1 and 2 are printed, and only
        // frame 1 of these comes from the main context.
        src.messages.push_back({"buffer moved to system memory \r\n ", 131186, 1, frame % 2 == 0});
        diag.pulse_step(frame / 60.0);
    }
    EXPECT_EQ(src.count("driver ("), 3u);
    EXPECT_EQ(src.lines.at(2), "vantorque: +0.0s driver (presenter context, medium, id 131186): buffer moved to "
                               "system memory\n");
    EXPECT_EQ(src.count("driver (main context, medium"), 1u);
    // 601 messages less the 3 printed leave 598. The last one arrives with the step at 10 s, so
    // messages must be drained before that step writes its pulse line.
    EXPECT_EQ(src.count(", driver messages repeated 598"), 1u) << src.all();

    // A 65th id is not printed either.
    FakeSources many;
    RunDiagnostics d{many};
    for (uint32_t id = 1; id <= 65; ++id) {
        EXPECT_EQ(d.format_driver_message({"x", id, 2, false}).empty(), id == 65) << id;
    }
    // An id that is already known keeps its allowance of three after the table of 64 ids is full;
    // this is the second print of id 7.
    EXPECT_EQ(d.format_driver_message({"x", 7, 2, false}), "driver (main context, high, id 7): x");
}

TEST_F(Diagnostics, ControllersAreListedAsTheyComeAndGo) {
    diag.set_detailed_logging(true);
    diag.pulse_step(0);
    EXPECT_EQ(src.count("controllers: none"), 1u);
    src.controllers = {"Pad"};
    diag.pulse_step(1);
    // Names are compared with their number of copies, not as a set: one Pad becoming two is one
    // connection, and two becoming one is one removal.
    src.controllers = {"Pad", "Pad", ""};
    diag.pulse_step(2);
    src.controllers = {"Pad"};
    diag.pulse_step(3);
    EXPECT_EQ(src.count("controller connected: Pad\n"), 2u) << "a second identical pad shows once more";
    EXPECT_EQ(src.count("controller connected: unnamed device\n"), 1u);
    EXPECT_EQ(src.count("controller removed: Pad\n"), 1u);
    EXPECT_EQ(src.count("controller removed: unnamed device\n"), 1u);
    EXPECT_EQ(src.count("controllers: none"), 1u);

    // Turned off and on again, every controller shows as connected again.
    diag.set_detailed_logging(false);
    // This step sees logging off. The one Pad still present is then reported at the next step,
    // which takes the count from 2 to 3.
    diag.pulse_step(4);
    diag.set_detailed_logging(true);
    diag.pulse_step(5);
    EXPECT_EQ(src.count("controller connected: Pad\n"), 3u);
    EXPECT_EQ(src.count("detailed logging on"), 2u);
}

TEST_F(Diagnostics, ThePulseLineCarriesFramePacingAndSound) {
    unsetenv("SDL_AUDIO_DRIVER");
    unsetenv("SDL_AUDIO_DEVICE_SAMPLE_FRAMES");
    unsetenv("SDL_AUDIO_FREQUENCY");
    unsetenv("PIPEWIRE_LATENCY");
    setenv("PULSE_LATENCY_MSEC", "30", 1);
    src.has_audio = true;
    src.figures = {48000, 512, 40, 45, 12, 0.0123, 7, 2, false, "pulseaudio", ""};
    diag.set_detailed_logging(true);
    // The first step sets the baseline, 7 underruns, so the later total of 10 is reported as 10 -
    // 7 = 3.
    diag.pulse_step(0);
    src.figures.underruns = 10;
    src.figures.drops = 1;  // went backwards: counted raw
    diag.pulse_step(0.5);
    // Steps at 0, 0.5 and 10 s make two intervals: 10 s over 2 frames is 5000 ms a frame, and the
    // longest is 9.5 s.
    diag.pulse_step(10);
    unsetenv("PULSE_LATENCY_MSEC");
    EXPECT_EQ(src.count("sound: device 48000 Hz with a buffer of 512 frames (10.7 ms), queue held at 45 ms\n"), 1u);
    EXPECT_EQ(src.count("sound: SDL driver pulseaudio, device 'unknown', the game's 44100 Hz resampled to 48000, "
                        "set: PULSE_LATENCY_MSEC=30\n"),
              1u)
        << src.all();
    EXPECT_EQ(src.lines.back(),
              "vantorque: +10.0s pulse: 2 frames in 10.0 s, 5000.0 ms a frame, longest 9500.0 ms, game 0 frames in "
              "0 vblanks with 0 late, world, focused, sound queued 40 ms of 45, SDL holds 12 ms, rate trim +1.23%, "
              "3 underruns, 1 overflow drops\n");
}

TEST(MovieSync, TheLineSaysHowFarSoundLeadsThePicture) {
    MovieSync s{3, 120, 4.5, 0x1000, 4.4, 15, 33.4};
    EXPECT_EQ(format_movie_sync(s), "movie 3 frame 120: sound 4.50 s into its data (pitch 0x1000), picture 4.40 s at "
                                    "15 a second, sound minus picture +100 ms in the game, sound leaves the game 33 "
                                    "ms later");
    // A negative delay drops the last clause of the line. 4.35 - 4.4 gives -50 ms, so here the
    // sound is behind the picture.
    s.sound_delay_ms = -1;
    s.sound_seconds = 4.35;
    EXPECT_EQ(format_movie_sync(s), "movie 3 frame 120: sound 4.35 s into its data (pitch 0x1000), picture 4.40 s at "
                                    "15 a second, sound minus picture -50 ms in the game");
}

}  // namespace
