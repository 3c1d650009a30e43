// mouse-aim.ini, the environment's switches and overrides, the status line and the events
// log's header, events and sample line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "controls_fake.h"
#include "game/controls/events_log.h"
#include "game/controls/settings_file.h"

namespace {

namespace c = vantorque::controls;

TEST(ControlsSettingsFile, ValuesParseOrKeepTheOldOne) {
    struct Case {
        const char* text;
        double sensitivity;
    };
    // The old value is 0.3, so a result of 0.3 means the text was refused. Numbers out of range
    // are clamped to 0.005..2.0 instead of refused, while inf, nan and trailing text keep the old
    // value.
    const Case numbers[] = {
        {"0.5", 0.5}, {" 0.5 \r", 0.5}, {"abc", 0.3}, {"10", 2.0}, {"-1", 0.005}, {"1e-1", 0.1},
        {"inf", 0.3}, {"nan", 0.3}, {"", 0.3}, {"0.5x", 0.3}, {"0.5 7", 0.3},
    };
    for (const Case& k : numbers) EXPECT_DOUBLE_EQ(c::parse_sensitivity_value(k.text, 0.3), k.sensitivity) << k.text;
    struct Flag {
        const char* text;
        bool old, value;
    };
    // For the known words the old value is the opposite of the expected one, so a parser that just
    // returned the old value would fail. The last three rows keep the old value; "yes please"
    // shows that the whole text must match, not its first word.
    const Flag flags[] = {
        {" YES", false, true}, {"On", false, true}, {"1", false, true}, {"TRUE\t", false, true},
        {"no", true, false},   {"OFF", true, false}, {"0", true, false}, {"maybe", true, true},
        {"", false, false},    {"yes please", false, false},
    };
    for (const Flag& k : flags) EXPECT_EQ(c::parse_bool_value(k.text, k.old), k.value) << k.text;
}

TEST(ControlsSettingsFile, TheFileSetsItsFourKeysCaseSensitively) {
    struct Case {
        const char* what;
        const char* text;
        double horizontal, vertical;
        bool invert_x, invert_y;
    };
    // 0.08 and false are the defaults, so a row expecting them shows that its text changed
    // nothing. "1e-1#x" has its comment right behind the value without a blank, and the last two
    // texts end without a line break.
    const Case cases[] = {
        {"a ; comment", "horizontal_sensitivity = 0.5 ; half\n", 0.5, 0.08, false, false},
        {"a # comment", "vertical_sensitivity=1e-1#x\n", 0.08, 0.1, false, false},
        {"capitals ignored", "Horizontal_Sensitivity=0.5\n", 0.08, 0.08, false, false},
        {"value case and blanks", "invert_vertical = YES\r\n", 0.08, 0.08, false, true},
        {"the later line wins", "invert_horizontal=yes\ninvert_horizontal=off\n", 0.08, 0.08, false, false},
        {"no '=' and a comment '='", "horizontal_sensitivity 0.5\n# horizontal_sensitivity=1\n", 0.08, 0.08, false,
         false},
        {"value abc", "horizontal_sensitivity=abc", 0.08, 0.08, false, false},
        {"clamped", "horizontal_sensitivity=10\nvertical_sensitivity=-1", 2.0, 0.005, false, false},
    };
    for (const Case& k : cases) {
        // A fresh state for each row keeps one row's settings from passing for the next one's.
        c::ControlsState s;
        c::parse_settings_text(k.text, s);
        EXPECT_DOUBLE_EQ(s.horizontal_sensitivity, k.horizontal) << k.what;
        EXPECT_DOUBLE_EQ(s.vertical_sensitivity, k.vertical) << k.what;
        EXPECT_EQ(s.invert_horizontal, k.invert_x) << k.what;
        EXPECT_EQ(s.invert_vertical, k.invert_y) << k.what;
    }
}

TEST(ControlsSettingsFile, TheEnvironmentOverridesTheFileOnceARun) {
    controls_fake::reset();
    {
        // The inner block closes the stream, so the text is on disk before load_settings_file
        // reads it.
        std::ofstream f(controls_fake::data_folder() / "mouse-aim.ini");
        f << "invert_horizontal=yes\nhorizontal_sensitivity=0.25\n";
    }
    // The two variables cover both ways an override can go: an unreadable value falls back to what
    // the file set, not to the default, and a readable one replaces the default of a key the file
    // doesn't name.
    setenv("PSX_VANTORQUE_MOUSE_INVERT_X", "maybe", 1);
    setenv("PSX_VANTORQUE_MOUSE_SENSITIVITY_Y", "0.75", 1);
    c::load_settings_file();
    // A reference to the live state, so the checks after the second load see whatever that load
    // did.
    const c::ControlsState& s = c::state();
    EXPECT_TRUE(s.settings_file_read);
    EXPECT_TRUE(s.invert_horizontal) << "maybe keeps the file's value";
    EXPECT_DOUBLE_EQ(s.horizontal_sensitivity, 0.25);
    EXPECT_DOUBLE_EQ(s.vertical_sensitivity, 0.75);
    // The variable changes between two loads without a reset. The second load must leave the
    // values of the first in place, so 0.75 stays although the environment now says 0.5.
    setenv("PSX_VANTORQUE_MOUSE_SENSITIVITY_Y", "0.5", 1);
    c::load_settings_file();
    EXPECT_DOUBLE_EQ(s.vertical_sensitivity, 0.75) << "read once";
    // The environment and the data folder outlast this test, so both are cleaned up for those that
    // run after it in the same process.
    unsetenv("PSX_VANTORQUE_MOUSE_INVERT_X");
    unsetenv("PSX_VANTORQUE_MOUSE_SENSITIVITY_Y");
    std::filesystem::remove(controls_fake::data_folder() / "mouse-aim.ini");
}

TEST(ControlsSettingsFile, SwitchesAreOffOnlyForTheirOffWords) {
    struct Case {
        const char* value;  // null: unset
        bool on;
    };
    // The off words are matched by exact spelling: "FALSE" is off but "False" is on, and "0" is
    // off but "00" is on.
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"false", false}, {"FALSE", false},
                          {"off", false},   {"OFF", false}, {"False", true}, {"00", true}, {"1", true}};
    for (const Case& k : cases) {
        // An unset variable and an empty one are separate cases, though both mean off here.
        if (k.value) setenv("PSX_VANTORQUE_MOUSE_AIM", k.value, 1);
        else unsetenv("PSX_VANTORQUE_MOUSE_AIM");
        // Each value is read into a reset state, so the result can't be left over from the row
        // before.
        controls_fake::reset();
        c::read_switches();
        EXPECT_EQ(c::state().mouse_aim, k.on) << (k.value ? k.value : "unset");
        EXPECT_EQ(c::state().active, k.on) << (k.value ? k.value : "unset");
    }
    unsetenv("PSX_VANTORQUE_MOUSE_AIM");
    // This switch goes by presence: the empty string that leaves mouse aim off turns the replay
    // on.
    setenv("PSX_VANTORQUE_CAPSULE_REPLAY", "", 1);
    controls_fake::reset();
    c::read_switches();
    EXPECT_TRUE(c::state().capsule_replay);
    EXPECT_TRUE(c::state().released_by_player) << "a replay never captures by itself";
    unsetenv("PSX_VANTORQUE_CAPSULE_REPLAY");
}

TEST(ControlsSettingsFile, TheStatusLineNeedsTheWindow) {
    controls_fake::reset();
    c::show_status("ready");
    EXPECT_EQ(controls_fake::title, "Vantorque Native - Mouse Aim: ready");
    // The modern_controls flag picks the name in front of the text; without it the line says Mouse
    // Aim.
    c::state().modern_controls = true;
    c::show_status("pointer in the menu");
    EXPECT_EQ(controls_fake::title, "Vantorque Native - Modern Controls: pointer in the menu");
    // The text differs from the one shown before, so a title that stays the same proves that
    // nothing was written without a window.
    controls_fake::window = false;
    c::show_status("ready");
    EXPECT_EQ(controls_fake::title, "Vantorque Native - Modern Controls: pointer in the menu");
}

TEST(ControlsEventsLog, TheLogStartsOverEachRunWithItsHeader) {
    controls_fake::reset();
    {
        // A leftover log from an earlier run. Opening must truncate it, or the header would not be
        // at the start of the file.
        std::ofstream f(controls_fake::data_folder() / "vantorque-mouse-aim.log");
        f << "the last run's lines\n";
    }
    c::ControlsState& s = c::state();
    s.mouse_aim = true;
    s.horizontal_sensitivity = 0.25;
    fake::write8(c::kYawAddress, 0x2A);
    c::open_log();
    // Set after the header is written, so the 12 in the event line must come from the state at the
    // time of the event.
    s.frame_count = 12;
    c::log_event("ready");
    // The flag becomes the word after requested=, true giving capture. The same call also puts the
    // error on the status line, checked at the end.
    c::report_relative_mode_error(true, "focus-capture");
    const std::string text = controls_fake::log_text();
    EXPECT_EQ(text.rfind("VANTORQUE MODERN CONTROLS AND MOUSE CAMERA v3\nyaw_address=0x80077624\nmouse_aim=true\n"
                         "vertical_look=false\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("horizontal_sensitivity=0.250000\ninvert_horizontal=false\nvertical_sensitivity=0.080000\n"
                        "invert_vertical=false\nvertical_pitch_limit=22.000000\n"),
              std::string::npos);
    EXPECT_EQ(text.find("the last run's"), std::string::npos);
    EXPECT_NE(text.find("event=ready frame=12 yaw=0x2A\n"), std::string::npos);
    EXPECT_NE(text.find("event=relative-mode-error requested=capture error=no relative mode here\n"), std::string::npos);
    EXPECT_EQ(controls_fake::title, "Vantorque Native - Mouse Aim: ERROR enabling relative mode; see log");
}

TEST(ControlsEventsLog, TheSampleLineEverySixtiethStep) {
    controls_fake::reset();
    c::open_log();
    c::ControlsState& s = c::state();
    // Frame 59 isn't due, and the call must leave the gathered sums alone: the 12 set here is
    // still there to be printed at frame 60.
    s.frame_count = 59;
    s.mouse_x_sum = 12;
    c::write_sample_if_due();
    EXPECT_EQ(controls_fake::log_text().find("sample"), std::string::npos);
    s.frame_count = 60;
    s.captured = true;
    s.yaw_steps = -3;
    s.motion_samples = 9;
    s.look_pitch = -1.5;
    // The log prints the guest's raw byte: 0xFD is 253, or -3 as a signed byte.
    fake::write8(c::kYawAddress, 0xFD);
    c::write_sample_if_due();
    std::string text = controls_fake::log_text();
    EXPECT_NE(text.find("sample frame=60 captured=true mouse_x=12.000 mouse_y=0.000 yaw_steps=-3 pitch_delta=0.000000 "
                        "pitch=-1.500000 yaw=0xFD yaw_residual=0.000000 motion_samples=9 modern_press_mask=0x0000 "
                        "geometry_world=7 geometry_precise=5 texture_perspective=3 ws_margin=-2 ws_native_active=1 "
                        "ws_pinned_43=0 ws_extra=4 late_reads=0 late_y=0.000 late_after_ms=0.00 late_pump_us=0.0\n"),
              std::string::npos)
        << text;
    // Sums that belong to one sample interval start again from zero once written, while
    // motion_samples runs on over the whole log.
    EXPECT_EQ(s.yaw_steps, 0);
    EXPECT_EQ(s.mouse_x_sum, 0);
    EXPECT_EQ(s.motion_samples, 9u) << "kept";
    // Two late reads, 3 ms after the main read and 50 us of pumping between them.
    s.frame_count = 120;
    // Ticks are summed over the reads and logged as a mean: 6000 / 2 = 3000 ticks print as 3.00 ms
    // and 100 / 2 = 50 ticks as 50.0 us, so the test's clock runs at a million ticks a second.
    s.late_reads = 2;
    s.late_after_ticks = 6000;
    s.late_pump_ticks = 100;
    c::write_sample_if_due();
    text = controls_fake::log_text();
    EXPECT_NE(text.find("late_reads=2 late_y=0.000 late_after_ms=3.00 late_pump_us=50.0\n"), std::string::npos) << text;
}

TEST(ControlsEventsLog, TheGpuGeometryStatisticsFollowTheSampleInBothScopes) {
    controls_fake::reset();
    c::open_log();
    // The fake keeps a pointer to this record. Being static, it stays valid even if the ASSERT
    // below ends the test before the pointer is cleared.
    static c::GeometryDiagRecord record{};
    record = {};
    record.version = 3;
    record.size = sizeof record;
    record.presentation = 11;
    record.latest_live_valid = 1;
    record.lookup_collisions = 6;
    record.provenance[8] = 9;
    // Each counter holds its own index, so a printed number tells which slot it came from. A field
    // that reads the wrong slot shows up at once, for example reject= must list 0 to 14 and the
    // last two rejections 124 and 125.
    for (int i = 0; i < 126; ++i) record.cumulative.counters[i] = uint64_t(i);
    record.cumulative.triangle_candidates = 40;
    record.latest_live.vertex_accepted = 2;
    controls_fake::diag = &record;
    c::state().frame_count = 60;
    c::write_sample_if_due();
    const std::string text = controls_fake::log_text();
    const size_t cumulative = text.find("geometry_diag version=3 size=" + std::to_string(sizeof record) +
                                        " frame=60 scope=cumulative presentation=11 corrected_presentations=0 "
                                        "latest_live_presentation=0 latest_live_valid=1 triangle_candidates=40 ");
    ASSERT_NE(cumulative, std::string::npos) << text;
    // Cut down to the one cumulative line; otherwise a part could be found in the latest_live
    // line, which uses the same field names.
    const std::string line = text.substr(cumulative, text.find('\n', cumulative) - cumulative);
    for (const char* part :
         {" partial_polygon_rejections=124 partial_quad_rejections=125 correction_vertices=111 ",
          " correction_accumulators_saturated=118 provenance_store_collisions=0 provenance_store_evictions=0 "
          "provenance_lookup_collisions=6 ",
          " provenance_copy_store_packed_rejections=9 reject=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14 "
          "primitive_candidates=15,16,17,18,19,20,21,22 ",
          " depth_vertices=95,96,97,98,99,100 screen_vertices=101,102,103,104,105,106,107,108,109,110 "
          "correction_buckets=119,120,121,122,123"}) {
        EXPECT_NE(line.find(part), std::string::npos) << part << "\n" << line;
    }
    EXPECT_NE(text.find(" scope=latest_live "), std::string::npos);
    // Only vertex_accepted was set in this scope. The 0 beside it shows that the cumulative value,
    // 124, doesn't leak into the latest_live line.
    EXPECT_NE(text.find(" vertex_accepted=2 partial_polygon_rejections=0 "), std::string::npos);
    EXPECT_LT(text.find("sample frame=60"), cumulative);
    controls_fake::diag = nullptr;
}

}  // namespace
