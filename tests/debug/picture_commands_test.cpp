// The picture-pipeline commands in process: the display event ring and the capture
// mark, the swap cadence and present timing, the frame trace settings, and the video,
// renderer and widescreen knobs through the GPU's records, with the answers of a build
// without their owners.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/dispatch/parity_trace.h"
#include "core/report/picture_events.h"
#include "core/report/present_timing.h"
#include "core/report/report_paths.h"
#include "core/time/xprobe.h"
#include "debug/pictures/frame_trace.h"
#include "debug/pictures/picture_view.h"
#include "gpu/renderer/backdrop_settings.h"
#include "debug_fixture.h"
#include "gpu/gpu.h"
#include "gpu/gpu_time.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_hooks.h"
#include "gpu/wide/ws_ring.h"
#include "gpu/wide/ws_sites.h"
#include "temp_dir.h"

using debug_test::reply_of;
using nlohmann::json;

namespace {

// The frame number given to the display events. It is a global so that the captureless clock
// function can read it, and the tests set it to place events at chosen frames.
uint64_t test_frame;

// The commands keep their settings and rings for the whole process, so they are reset before each
// test. A new family of commands with state of its own needs its reset added in SetUp, or results
// will depend on the order of the tests.
class PictureCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(report_set_data_dir(data.path().c_str()));
        display_event_ring_reset();
        debug_detail::capture_mark_reset();
        debug_detail::video_commands_reset();
        debug_detail::widescreen_commands_reset();
        debug_detail::renderer_commands_reset();
        swap_cadence_clear();
        present_timing_reset();
        test_frame = 0;
        // Replaces the real frame clock, so that frame numbers in events and file names can be
        // predicted.
        display_events_set_frame_clock([] { return test_frame; });
    }
    void TearDown() override {
        // Takes the test's clock out before the fixture goes away, as later tests would otherwise
        // stamp their events with test_frame.
        display_events_set_frame_clock(nullptr);
        display_event_ring_reset();
        report_set_data_dir("");
    }
    vt_test::TempDir data;
};

TEST_F(PictureCommands, SwapCadenceStatisticsFailedPresentsAndTheReset) {
    EXPECT_EQ(reply_of("perf")["valid"], true);
    EXPECT_EQ(reply_of("perf")["swaps"], 0);
    // The times are in nanoseconds. The intervals are 16 ms, then 17 ms measured across the failed
    // present, then 40 ms. That gives 3 swaps, a median of 17000 us and one hitch.
    swap_cadence_stamp_at(1, 1000000000ull);
    swap_cadence_stamp_at(1, 1016000000ull);
    swap_cadence_stamp_at(0, 1020000000ull);  // failed: no interval, the last time stays
    swap_cadence_stamp_at(1, 1033000000ull);
    swap_cadence_stamp_at(1, 1073000000ull);
    json p = reply_of("perf");
    EXPECT_EQ(p["swaps"], 3);
    EXPECT_EQ(p["p50_us"], 17000);
    EXPECT_EQ(p["max_us"], 40000);
    EXPECT_EQ(p["hitches"], 1);
    EXPECT_EQ(p["measurement"], "host_api_completion");
    // The window is filled from the newest interval backwards: 40 ms fits into 50, while adding
    // the 17 ms before it would make 57.
    EXPECT_EQ(reply_of("perf", "\"window_ms\":50")["swaps"], 1) << "only the newest interval fits 50 ms";

    // The reset is only requested here and is carried out by the next stamp. The reply therefore
    // still has the old figures, and the one after it must already hide them.
    EXPECT_EQ(reply_of("perf", "\"reset\":1")["swaps"], 3) << "the reply shows the intervals so far";
    EXPECT_EQ(reply_of("perf")["swaps"], 0) << "a pending reset shows an empty ring";
    swap_cadence_stamp_at(1, 1090000000ull);  // empties the ring
    // The stamp that carried out the reset is the new starting point and gives no interval, so it
    // takes this second one to get the single swap of 16 ms.
    swap_cadence_stamp_at(1, 1106000000ull);
    p = reply_of("perf");
    EXPECT_EQ(p["swaps"], 1);
    EXPECT_EQ(p["p50_us"], 16000);
}

TEST_F(PictureCommands, PresentTimingSummaryNamesTheBackend) {
    debug_set_backend_name("software");
    json l = reply_of("latency");
    EXPECT_EQ(l["summary"]["backend"], "software");
    EXPECT_EQ(l["summary"]["frame_period"]["n"], 0);
    // Two frames begun give one frame period. The stamp goes to the newest frame, so frame 0 keeps
    // -1 for a stage it never reached, and frame 0's input is the zero point of the times shown.
    present_timing_begin();
    present_timing_begin();
    debug_present_ring_stamp(1);
    debug_present_ring_stamp(7);  // ignored
    // A count above the number of recorded frames returns the frames there are.
    l = reply_of("latency", "\"raw\":1,\"count\":5");
    EXPECT_EQ(l["summary"]["frames"], 2);
    EXPECT_EQ(l["summary"]["frame_period"]["n"], 1);
    EXPECT_EQ(l["summary"]["input_to_paced"]["n"], 1);
    ASSERT_EQ(l["frames"].size(), 2u);
    EXPECT_EQ(l["frames"][0]["input"], 0.0);
    EXPECT_EQ(l["frames"][0]["paced"], -1.0);
    EXPECT_EQ(l["frames"][1]["swap_end"], -1.0);
}

TEST_F(PictureCommands, FrameTraceCapacityAndItsExports) {
    // The capacity is a power of two: 100 is rounded up to 128. A value of 63 is too small and
    // gives 2048, 10000 is cut to 4096, and hexadecimal is accepted, so "0x40" gives 64.
    struct Case {
        const char* cap;
        uint32_t capacity;
    } cases[] = {{"100", 128}, {"63", 2048}, {"10000", 4096}, {"0x40", 64}};
    for (const Case& c : cases) {
        setenv("PSX_FRAME_TRACE_CAP", c.cap, 1);
        // The variable is read when the settings are reloaded, so changing the environment alone
        // has no effect. The same holds for the unsetenv after the loop.
        frame_trace_settings_reload();
        EXPECT_EQ(frame_trace_capacity(), c.capacity) << c.cap;
    }
    unsetenv("PSX_FRAME_TRACE_CAP");
    frame_trace_settings_reload();
    frame_trace_reset();
    json t = reply_of("frame_trace");
    EXPECT_EQ(t["format"], "json");
    EXPECT_EQ(t["max"], 240);
    EXPECT_EQ(t["count"], 0);
    EXPECT_EQ(t["trace"]["records"].size(), 0u);
    EXPECT_EQ(t["trace"]["runtime"], "");
    // Compares the text, since the exact shape of an empty Chrome trace is part of the answer. The
    // unknown format below falls back to the JSON records and is not an error.
    EXPECT_NE(debug_test::ask_cmd("frame_trace", "\"format\":\"chrome\"").find("\"trace\":{\"traceEvents\":[]}}"),
              std::string::npos);
    EXPECT_EQ(reply_of("frame_trace", "\"format\":\"xml\"")["trace"]["records"].size(), 0u);

    // Stages 0 and 2 have durations and the rest are zero, which gives two events. The second
    // starts at 2 ms plus the 5 us of the first, so its ts is 2000 + 5 = 2005. Flag bits 1 and 8
    // appear as names joined by a bar.
    FrameTraceRecord r{};
    r.open_ms = 2;
    r.stage_us[0] = 5;
    r.stage_us[2] = 7;
    r.flags = 1 | 8;
    frame_trace_record(r);
    t = reply_of("frame_trace", "\"format\":\"chrome\"");
    ASSERT_EQ(t["trace"]["traceEvents"].size(), 2u);
    EXPECT_EQ(t["trace"]["traceEvents"][1]["name"], "eye_begin_l");
    EXPECT_EQ(t["trace"]["traceEvents"][1]["ts"], 2005);
    EXPECT_EQ(t["trace"]["traceEvents"][1]["args"]["flags"], "published|failed");
    EXPECT_EQ(reply_of("frame_trace")["trace"]["records"][0]["stages_us"]["eye_begin_l"], 7);
    frame_trace_reset();
}

TEST_F(PictureCommands, StereoSheddingSettingsAreClampedFromTheEnvironment) {
    // The values cover the limits: 3 ms is raised to 10, 0x200 is read as 512 and cut to 240, and
    // "x", which is not a number, leaves a hysteresis of 0.5.
    setenv("PSX_STEREO_SHED", "0", 1);
    setenv("PSX_STEREO_SHED_PROBE_MS", "3", 1);
    setenv("PSX_STEREO_SHED_MAX_STREAK", "0x200", 1);
    setenv("PSX_STEREO_SHED_HYSTERESIS", "x", 1);
    // The defaults must come first, because the environment is applied on top of them; the other
    // way round they would overwrite it.
    stereo_shed_defaults();
    stereo_shed_apply_env();
    const StereoShedSettings& s = stereo_shed_settings();
    EXPECT_EQ(s.enabled, 0);
    EXPECT_EQ(s.probe_ms, 10.0);
    EXPECT_EQ(s.max_streak, 240);
    EXPECT_EQ(s.hysteresis, 0.5);
    for (const char* name : {"PSX_STEREO_SHED", "PSX_STEREO_SHED_PROBE_MS", "PSX_STEREO_SHED_MAX_STREAK",
                             "PSX_STEREO_SHED_HYSTERESIS"})
        unsetenv(name);
    // Removing the variables does not change settings already applied, so the defaults are set
    // once more for later tests.
    stereo_shed_defaults();
    EXPECT_EQ(stereo_shed_settings().probe_ms, 250.0);
}

TEST_F(PictureCommands, TimelineWindowFreezeAndCaptureMark) {
    json t = reply_of("gpu_timeline");
    EXPECT_EQ(t["total"], 0);
    EXPECT_EQ(t["frames"], json::array({0, 0}));
    EXPECT_EQ(t["truncated"], false);
    // Writes 100 events to each of the frames 0 to 399. The ring keeps the newest 32768, so the
    // oldest one left is 40000 - 32768 = 7232, which belongs to frame 72.
    for (uint32_t i = 0; i < 40000; ++i) {
        test_frame = i / 100;
        debug_display_ring_push(i % 2 ? DISPLAY_EV_FILL : DISPLAY_EV_VBLANK, i, 0);
    }
    // The window covers more than the ring holds. The reply stops at 4096 events, counted from the
    // oldest, and says that it was cut.
    t = reply_of("gpu_timeline", "\"from\":0,\"to\":1000");
    EXPECT_EQ(t["total"], 40000);
    EXPECT_EQ(t["frames"][0], 72);  // record 7232's frame
    EXPECT_EQ(t["events"][0][0], 7232);
    EXPECT_EQ(t["events"].size(), 4096u);
    EXPECT_EQ(t["truncated"], true);
    t = reply_of("gpu_timeline");
    // The newest frame is 399, so eight frames begin at 392. That frame's first event is number
    // 39200, a vblank, and the odd number after it is a fill.
    EXPECT_EQ(t["events"][0][2], 392) << "the default window is the newest eight frames";
    EXPECT_EQ(t["events"][1][3], "fill");
    EXPECT_EQ(reply_of("gpu_timeline", "\"from\":10,\"to\":9")["error"], "to < from");

    EXPECT_EQ(reply_of("capture_mark", "\"op\":\"peek\"")["error"], "op must be status|mark|release");
    // The mark takes its file name from the current frame and stops the event ring, so that the
    // recorded history still matches the captured picture.
    test_frame = 77;
    json m = reply_of("capture_mark", "\"op\":\"mark\"");
    EXPECT_EQ(m["frozen"], 1);
    EXPECT_EQ(m["wide_ok"], 0) << "no wide compositor under the software renderer";
    EXPECT_EQ(m["count"], 1);
    EXPECT_EQ(m["wide_path"], "capture_mark_77_wide.png");
    debug_display_ring_push(DISPLAY_EV_VBLANK, 0, 0);
    EXPECT_EQ(reply_of("gpu_timeline")["total"], 40000) << "nothing is logged while frozen";
    EXPECT_EQ(reply_of("present_image_ring_stats")["frozen"], 1);
    // Moves the frame on before the second mark, to tell the frame of the mark, still 77, from the
    // current frame, 80.
    test_frame = 80;
    m = reply_of("capture_mark", "\"op\":\"mark\"");
    EXPECT_EQ(m["count"], 1) << "a second mark neither counts nor captures";
    EXPECT_EQ(m["mark_frame"], 77);
    EXPECT_EQ(m["frame"], 80);
    // After the release one more event raises the total by one. The event pushed while frozen was
    // dropped and not kept for later.
    EXPECT_EQ(reply_of("capture_mark", "\"op\":\"release\"")["frozen"], 0);
    debug_display_ring_push(DISPLAY_EV_VBLANK, 0, 0);
    EXPECT_EQ(reply_of("gpu_timeline")["total"], 40001);
}

TEST_F(PictureCommands, EmptyRingsAnswerAsABuildWithoutThem) {
    // The arguments are checked before the ring is. The "not started" answer appears when frame
    // and path are both usable; a missing key or a path leading outside is reported first.
    EXPECT_EQ(reply_of("display_ring_get", "\"frame\":5,\"path\":\"a.png\"")["error"], "display ring not started");
    EXPECT_EQ(reply_of("display_ring_get", "\"path\":\"a.png\"")["error"], "missing frame");
    EXPECT_EQ(reply_of("display_ring_aux", "\"frame\":5")["error"], "missing path");
    EXPECT_EQ(reply_of("display_ring_aux", "\"frame\":5,\"path\":\"../a.raw\"")["error"],
              "path must stay inside the debug output folder");
    json s = reply_of("display_ring_stats");
    EXPECT_EQ(s["capacity"], 64);
    EXPECT_EQ(s["valid"], 0);
    EXPECT_EQ(reply_of("present_image_ring_get", "\"frame\":3,\"path\":\"p.png\"")["error"],
              "image not in presented-image ring");
    EXPECT_EQ(reply_of("present_image_ring_get", "\"path\":\"p.png\"")["error"], "need frame or sequence and path");
    EXPECT_EQ(reply_of("present_ring", "\"n\":5000")["events"].size(), 0u);
    EXPECT_EQ(reply_of("gl_coh_ring", "\"frame_min\":99")["total"], 0);
    // The size lies within the limits, so it is the missing window that causes this error.
    EXPECT_EQ(reply_of("window_size", "\"w\":640,\"h\":480")["error"], "need a window and 64<=w,h<=16384");
    // Without a session: a switch has no pack to act on, the status is all zero.
    EXPECT_EQ(reply_of("hd_textures", "\"dump\":1")["error"],
              "no texture pack is configured; enable the mod and click Play");
    EXPECT_EQ(reply_of("hd_textures", "\"reload\":1")["error"],
              "no texture pack is configured; enable the mod and click Play");
    // The value is checked before the texture pack is looked for: 2 is named as invalid although
    // no pack is configured either.
    EXPECT_EQ(reply_of("hd_textures", "\"replacements\":2")["error"], "replacements and dump must be 0 or 1");
    const json hd = reply_of("hd_textures");
    EXPECT_EQ(hd["root"], "");
    EXPECT_EQ(hd["active"], false);
    EXPECT_EQ(hd["format"], 0);
    EXPECT_EQ(hd["draw_queries"], 0);
    EXPECT_EQ(hd["backend"], "software");
    EXPECT_EQ(hd["replacement_backend_supported"], false);
    const json up = reply_of("hd_uploads", "\"x\":3,\"y\":4");
    EXPECT_EQ(up["count"], 0);
    EXPECT_EQ(up["uploads"], json::array());
    EXPECT_EQ(reply_of("video_info")["backend"], "software");
    EXPECT_EQ(reply_of("dynres_force", "\"scale\":0")["error"], "dynamic resolution is not on");
    EXPECT_EQ(reply_of("dynres_check", "\"seq\":\"1,2\"")["error"], "runtime scale steps are not available");
    EXPECT_EQ(reply_of("frame_perf")["error"],
              "no frame_perf samples (GL timer queries unavailable, or no GL frames yet)");
    EXPECT_EQ(reply_of("openxr_control", "\"enable\":1")["error"], "OpenXR enable refused (not compiled or rendering)");
    EXPECT_EQ(reply_of("openxr_control", "\"recenter\":1")["stage"], "off");
    EXPECT_EQ(reply_of("render_pass_stats")["local_status"], 4);
    EXPECT_EQ(reply_of("stereo_dump", "\"path\":\"s\",\"count\":0")["error"], "count must be 1..100");
    EXPECT_EQ(reply_of("render_pass_dump", "\"path\":\"s\",\"count\":0")["count"], 0);
    EXPECT_EQ(reply_of("openxr_hands")["age_ms"], 4294967295u);
    EXPECT_EQ(reply_of("vk_perf")["vk_perf"], json::array());
    EXPECT_EQ(reply_of("ws_tag_stats")["world_roles"]["hit"], 0);
    EXPECT_EQ(reply_of("video_info")["gl_swap_interval"], 0);
    // Compares just the beginning of the note, which leaves the rest of its wording free to
    // change.
    EXPECT_EQ(reply_of("xprobe_watch")["note"].get<std::string>().rfind("no targets watched", 0), 0u);
    // The execution probe's own list, which keeps physical addresses.
    EXPECT_EQ(reply_of("xprobe_watch", "\"targets\":\"0x80010000,0x80020000\"")["watching"][1], "0x00020000");
    EXPECT_EQ(xprobe_watch_count(), 2u);
    EXPECT_EQ(reply_of("xprobe_arm", "\"frame_trip\":0")["frame_trip"], 0);
    EXPECT_EQ(reply_of("xprobe")["xprobe"]["tripped"], 0);
    // Empties the watch list, so that the two addresses are not probed in later tests.
    xprobe_set_watch("");
    EXPECT_EQ(reply_of("lockstep", "\"lo\":5")["ok"], true);
}

TEST_F(PictureCommands, NclipStatsResetAnswersTheOldState) {
    const json before = reply_of("nclip_stats");
    // The reply is put together before the reset takes effect, so it equals the earlier one in
    // full, and the next request is the first to show empty tables. A client can read and clear in
    // one step.
    EXPECT_EQ(reply_of("nclip_stats", "\"reset\":1"), before);
    const json after = reply_of("nclip_stats");
    EXPECT_EQ(after["funcs"].size(), 0u);
    EXPECT_EQ(after["sites"].size(), 0u);
    // Turns the switch on first; otherwise the old state shown by the next reply could not be told
    // from the new one.
    reply_of("nclip_stats", "\"exact\":1");
    EXPECT_EQ(reply_of("nclip_stats", "\"exact\":0")["exact"], 1) << "the reply shows the switch before the change";
    EXPECT_EQ(reply_of("nclip_stats")["exact"], 0);
}

TEST_F(PictureCommands, DevtraceDumpBySource) {
    // Clears old events and starts recording before the notes are made. Of the three notes two
    // come from source 0, so the second event listed has the detail 33, and the one from source 2
    // is left out.
    device_event_trace_reset();
    device_event_trace_arm(1);
    debug_irq_parity_note(0, 11);
    debug_irq_parity_note(2, 22);
    debug_irq_parity_note(0, 33);
    json d = reply_of("devtrace_dump", "\"src\":0");
    ASSERT_EQ(d["events"].size(), 2u);
    EXPECT_EQ(d["events"][1]["detail"], 33);
    EXPECT_EQ(d["emitted"], 2);
    // The lower cycle bound is above any cycle count reached here, which shows that the filter
    // also applies without a source.
    EXPECT_EQ(reply_of("devtrace_dump", "\"cyc_lo\":\"0xFFFFFFFFFFFF\"")["emitted"], 0);
    // Stops the recording and empties the trace for the tests that follow.
    EXPECT_EQ(reply_of("devtrace_ctl", "\"reset\":1,\"arm\":0")["total"], 0);
}

TEST_F(PictureCommands, VideoAndRendererKnobs) {
    EXPECT_NE(reply_of("video_set", "\"internal_resolution\":0")["error"].get<std::string>().find("invalid internal_resolution"),
              std::string::npos);
    EXPECT_EQ(reply_of("video_set")["error"], "video_set needs internal_resolution and/or supersample");
    // A request may give one of the two values and the other keeps its setting: the supersample of
    // 2000 is still there when the internal resolution changes to 720.
    json v = reply_of("video_set", "\"supersample\":2000");
    EXPECT_EQ(v["internal_resolution"], 1);
    EXPECT_EQ(v["supersample"], 2000);
    EXPECT_EQ(reply_of("video_set", "\"internal_resolution\":720")["supersample"], 2000);

    json a = reply_of("display_aspect", "\"num\":16,\"den\":9");
    EXPECT_EQ(a["num"], 16);
    EXPECT_EQ(a["den"], 9);
    // 4:5 is narrower than 4:3 and is refused. The next request shows that 0:0 is accepted
    // together with the adaptive switch.
    EXPECT_EQ(reply_of("display_aspect", "\"num\":4,\"den\":5")["error"],
              "invalid display aspect (4:3 or wider, terms 1..99)");
    EXPECT_EQ(reply_of("display_aspect", "\"num\":0,\"den\":0,\"adaptive\":1")["adaptive"], 1);

    EXPECT_EQ(reply_of("scanline", "\"on\":1,\"pct\":30")["strength_pct"], 30);
    // A strength of 150 is ignored and not cut to 100: the earlier 30 stays and the scanlines stay
    // on. Turning them off keeps the strength too, ready for the next time.
    json s = reply_of("scanline", "\"pct\":150");
    EXPECT_EQ(s["strength_pct"], 30);
    EXPECT_EQ(s["scanlines"], 1);
    EXPECT_EQ(reply_of("scanline", "\"on\":0")["strength_pct"], 30);

    // Sets the mode by itself first, to show that the request for aniso alone, cut from 32 to 16,
    // leaves it in place.
    reply_of("texture_lod", "\"mode\":1");
    json l = reply_of("texture_lod", "\"aniso\":32");
    EXPECT_EQ(l["aniso"], 16);
    EXPECT_EQ(l["mode"], 1);
    // Chooses mode 2 first, so that the 0 reported for the unknown mode 7 is a real change and not
    // just the initial value.
    reply_of("gl_ws_ablate", "\"mode\":2");
    EXPECT_EQ(reply_of("gl_ws_ablate", "\"mode\":7")["mode"], 0);
    // These three knobs report 0 here although a nonzero value is requested, so a client should
    // read the reply and not assume that its setting took effect.
    EXPECT_EQ(reply_of("bloom", "\"strength\":0.5")["strength"], 0.0);
    EXPECT_EQ(reply_of("dithering", "\"mode\":1")["mode"], 0);
    EXPECT_EQ(reply_of("gl_texwin_batch", "\"on\":1")["on"], 0);
}

// ws_backdrop_margin sets the GPU's margin mode when "m" is given and names the mode in force.
TEST_F(PictureCommands, BackdropMarginSetsAndNamesTheGpusMarginMode) {
    // The rows run in order: the second one gives no key and reads back the -2 of the first. A
    // margin is stored as given, so -9 stays -9 and is named like -1. Positive values widen, and
    // the last row leaves the mode off.
    const struct {
        const char* keys;
        int margin;
        const char* mode;
    } cases[] = {{"\"m\":-2", -2, "adaptive"}, {"", -2, "adaptive"},        {"\"m\":-1", -1, "whole-row"},
                 {"\"m\":-9", -9, "whole-row"}, {"\"m\":12", 12, "widen-cols"}, {"\"m\":0", 0, "off"}};
    for (const auto& c : cases) {
        const json r = reply_of("ws_backdrop_margin", c.keys);
        EXPECT_EQ(r["ok"], true) << c.keys;
        EXPECT_EQ(r["margin"], c.margin) << c.keys;
        EXPECT_EQ(r["mode"], c.mode) << c.keys;
        EXPECT_EQ(ws_backdrop_margin_mode(), c.margin) << c.keys;
    }
}

// The stretch commands change the settings the renderers' backdrop test reads.
TEST_F(PictureCommands, BackdropStretchCommandsSetTheRenderersBackdropSettings) {
    // The values the reset in SetUp leaves behind, read without changing them; the later checks of
    // kept values refer to these.
    json r = reply_of("ws_backdrop_stretch");
    EXPECT_EQ(r["on"], 1);
    EXPECT_EQ(r["thresh"], 24);
    EXPECT_EQ(r["mode"], 1);
    r = reply_of("ws_backdrop_stretch", "\"on\":0,\"pct\":150,\"thresh\":-1,\"mode\":2");
    EXPECT_EQ(r["on"], 0);
    EXPECT_EQ(r["pct"], 150);
    EXPECT_EQ(r["thresh"], 24) << "a negative key is not applied";
    // Reads the settings where the renderers read them. The reply could be right while the picture
    // still used old values.
    EXPECT_EQ(backdrop_settings_now().on, 0);
    EXPECT_EQ(backdrop_settings_now().pct, 150);
    EXPECT_EQ(backdrop_settings_now().mode, 2);
    r = reply_of("ws_dbg_stretch", "\"mode\":6,\"pct\":120");
    EXPECT_EQ(r["on"], 1) << "a debug mode turns the stretch on";
    EXPECT_EQ(r["pct"], 120);
    EXPECT_EQ(backdrop_settings_now().on, 1);
    EXPECT_EQ(backdrop_settings_now().mode, 1) << "with the GPU's backdrop answer";
    EXPECT_EQ(backdrop_settings_now().pct, 120);
}

// gpu_state's widescreen object, the cone sites, the push-site ring and the UI groups
// are the GPU's own records.
TEST_F(PictureCommands, WidescreenStatusAndRecordsAreTheGpus) {
    // Sets the margin through the command and then looks for it in gpu_state. The activation
    // margin is compared between the two replies, as its value is worked out elsewhere.
    json m = reply_of("ws_margin", "\"value\":40");
    EXPECT_EQ(m["x_margin"], 40);
    const json ws = reply_of("gpu_state")["ws"];
    EXPECT_EQ(ws["x_margin"], 40) << ws;
    EXPECT_EQ(ws["activation_margin"], m["activation_margin"]);
    ASSERT_TRUE(reply_of("gpu_state")["vertical_split"].contains("left_age"));

    // Without a margin the cone has nothing to widen, so the three calls below are counted as
    // giving the plain 4:3 answer.
    reply_of("ws_margin", "\"value\":0");
    const uint32_t sites[] = {0x80012340}, words[] = {0x00852021};
    const int thresholds[] = {512}, regs[] = {4}, guards[] = {0};
    const WsConeTable table{};
    // Registers a single site with one threshold. The arrays belong to this test, so the site list
    // is emptied again before it ends.
    ws_set_aspect_cone(sites, words, thresholds, regs, regs, regs, regs, guards, 1, &table);
    for (int i = 0; i < 3; ++i) ws_aspect_cone(0x80012340, 7, 0, 1, 2, 3);
    // A short hexadecimal address is completed with the 0x80000000 segment, so "12340" finds the
    // site registered as 0x80012340.
    const json cone = reply_of("ws_aspect_cone_site", "\"address\":\"12340\"");
    EXPECT_EQ(cone["address"], "0x80012340") << cone;
    EXPECT_EQ(cone["calls"], 3);
    EXPECT_EQ(cone["identity_43"], 3) << "no margin: the 4:3 answer";
    EXPECT_EQ(reply_of("gpu_state")["ws"]["aspect_cone"]["calls"], 3);
    ws_set_aspect_cone(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &table);

    const int32_t game[5] = {1, 2, 3, 0x1234, 0x5678};
    ws_push_log_add(0x80020000, 2, 10, 100, 140, game);
    const json ring = reply_of("ws_backdrop_ring");
    // The ring may already hold entries from other tests, so the check asks for at least one and
    // looks at the newest. Its base is the fourth of the game values, 0x1234.
    ASSERT_GE(ring["n"].get<int>(), 1) << ring;
    const json& last = ring["ents"][ring["n"].get<int>() - 1];
    EXPECT_EQ(last["pc"], "80020000");
    EXPECT_EQ(last["fin"], 140);
    EXPECT_EQ(last["base"], "00001234");

    // Writes one item straight into the GPU's list in place of drawing it. The command must show
    // this record, with its opcode and source in hexadecimal without a prefix.
    ws_ring.count = 1;
    ws_ring.items[0] = WsRingItem{};
    ws_ring.items[0].opcode = 0x64, ws_ring.items[0].x = 12, ws_ring.items[0].w = 30, ws_ring.items[0].source = 0x4000;
    const json groups = reply_of("ws_ui_groups");
    EXPECT_EQ(groups["n"], 1) << groups;
    EXPECT_EQ(groups["active"], 1);
    EXPECT_EQ(groups["items"][0]["op"], "64");
    EXPECT_EQ(groups["items"][0]["src"], "00004000");
    ws_ring_clear_list();
    EXPECT_EQ(reply_of("ws_ui_groups")["n"], 0);
    EXPECT_EQ(reply_of("ws_tag_stats")["hud"]["tag_calls"], 0);
}

TEST_F(PictureCommands, WidescreenKnobsDomeProbeAndCensus) {
    // A value of -1 is a command, clearing the forced margin, while other negative values are
    // refused.
    EXPECT_EQ(reply_of("ws_margin", "\"value\":-1")["override"], -1);
    EXPECT_EQ(reply_of("ws_margin", "\"value\":-3")["error"], "missing value (>=0 to force, -1 to clear)");
    EXPECT_EQ(reply_of("ws_aspect", "\"num\":0,\"den\":3")["error"], "need num>0 den>0 (4 3 = squash off)");
    // The top three address bits are dropped, which turns 0xFFFFFFFF into 1fffffff. Unlike the
    // backdrop commands that skip a bad value, text that is not hexadecimal is an error here.
    EXPECT_EQ(reply_of("ws_dbg_stretch", "\"lo\":\"0xFFFFFFFF\",\"clut\":\"0x12345\"")["lo"], "1fffffff");
    EXPECT_EQ(reply_of("ws_dbg_stretch", "\"lo\":\"zz\"")["error"], "lo: \"zz\" is not a hexadecimal number");
    // Knobs no GPU or GTE module keeps answer that their owner is missing, whatever the keys.
    const struct {
        const char* cmd;
        const char* keys;
        const char* owner;
    } missing[] = {{"ws_hud_mode", "\"tag_rects\":1", "the GPU's HUD tag-rectangle mode is not in this build"},
                   {"ws_dome", "", "the GTE's sky-dome aspect override is not in this build"},
                   {"tesk_freshfix", "\"on\":1,\"validate\":1", "the GPU's fresh-column fix is not in this build"}};
    for (const auto& m : missing) {
        const json r = reply_of(m.cmd, m.keys);
        EXPECT_EQ(r["ok"], false) << m.cmd;
        EXPECT_EQ(r["error"], m.owner) << m.cmd;
    }

    // With a threshold of 100 the note at depth 50 is not recorded. Two callers remain, and the
    // first has 3 notes with depths 200 to 202, hence the maximum of 202.
    reply_of("ws_dome_probe", "\"on\":1,\"thr\":100");
    dome_probe_note(0x80011000, 50);  // nearer than the threshold
    for (int i = 0; i < 3; ++i) dome_probe_note(0x80012000, 200 + i);
    dome_probe_note(0x80013000, 400);
    json p = reply_of("ws_dome_probe");
    ASSERT_EQ(p["n"], 2);
    EXPECT_EQ(p["funcs"][0]["ra"], "0x80012000");
    EXPECT_EQ(p["funcs"][0]["n"], 3);
    EXPECT_EQ(p["funcs"][0]["max_sz"], 202);
    reply_of("ws_dome_probe", "\"on\":1,\"thr\":0");
    EXPECT_EQ(dome_probe_threshold(), 100) << "thr 0 keeps the threshold";
    EXPECT_EQ(reply_of("ws_dome_probe")["n"], 0) << "switching on clears the table";
    // Switches the probe off, so that later tests do not add to its table.
    dome_probe_set(0, 4000);

    // With no census ring the command reports no rows and creates no file. An empty range with a
    // ring, further down, does write a file with its header line.
    EXPECT_EQ(reply_of("ws_census", "\"start\":0,\"end\":9,\"out\":\"none.csv\"")["rows"], 0);
    EXPECT_FALSE(std::ifstream(data.path() + "/debug/none.csv").good()) << "no ring: nothing is opened";
    // The census is the GPU's: a 16x16 tile a frame, each from its own packet.
    static uint32_t census_frame;
    // Copies the services in use and replaces the frame number alone, so the GPU keeps its other
    // timing functions while the test sets the frame.
    GpuTimeServices clock = *gpu_time();
    clock.frame_number = [] { return census_frame; };
    gpu_set_time_services(&clock);
    gpu_reset(0);
    EXPECT_EQ(reply_of("ws_census", "\"action\":\"on\"")["on"], 1);
    // The census number may have started before this test, so the expected sequence below is
    // counted from here.
    const uint64_t before = gpu_census_count();
    for (census_frame = 0; census_frame < 20; ++census_frame) {
        // Gives each tile a packet address that contains its frame number, so a row in the file
        // can be traced to the frame that drew it. The two writes that follow are the command word
        // and the position, which complete one tile.
        gpu_set_packet_source(0x80100000 + census_frame);
        gpu_gp0_write(0x78000000u);
        gpu_gp0_write(0);
    }
    // The clock can go as soon as the tiles are drawn, because the rows keep the frame number they
    // were recorded with.
    gpu_set_time_services(nullptr);
    EXPECT_EQ(reply_of("ws_census", "\"start\":10,\"end\":5,\"out\":\"empty.csv\"")["rows"], 0);
    std::ifstream empty(data.path() + "/debug/empty.csv");
    std::stringstream e;
    e << empty.rdbuf();
    EXPECT_EQ(e.str(), "frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n");
    // Both ends of the range are included, so frames 3 and 4 give two rows. The sequence number
    // counts all 20 tiles recorded and not just those written.
    json c = reply_of("ws_census", "\"start\":3,\"end\":4,\"out\":\"c.csv\"");
    EXPECT_EQ(c["rows"], 2);
    EXPECT_EQ(c["seq"], before + 20);
    std::ifstream rows(data.path() + "/debug/c.csv");
    std::string header, first;
    std::getline(rows, header);
    std::getline(rows, first);
    // The tile of frame 3, with the source address 0x80100003 and the opcode 0x78. It was drawn at
    // position 0,0 and without a tag, so the columns in between and the last one are 0.
    EXPECT_EQ(first, "3,0x80100003,0,0,0,0,0,0,0,0x78,0");
    EXPECT_EQ(reply_of("ws_census", "\"start\":0,\"end\":1,\"out\":\"../c.csv\"")["error"],
              "path must stay inside the debug output folder");
    // Stops the census, so that later drawing is not recorded.
    EXPECT_EQ(reply_of("ws_census", "\"action\":\"off\"")["on"], 0);
    EXPECT_EQ(reply_of("ws_census")["error"], "missing start/end (or action on|off)");
}

}  // namespace
