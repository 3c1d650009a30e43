// Run control, host pause, save-state requests, turbo, debug keys and the frame
// history, asked as a client would; the tables of the edge replies.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/dispatch/run_loop.h"
#include "core/time/host_pause.h"
#include "debug/machine/debug_host_view.h"
#include "debug_fixture.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_inject.h"
#include "platform/sdl/sdl_video.h"
#include "state/savestate.h"

using debug_test::ask_cmd;
using debug_test::reply_of;
using nlohmann::json;

namespace {

struct Case {
    const char* cmd;
    const char* args;
    const char* reply;  // exact line without the newline
};

void expect_replies(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(ask_cmd(cases[i].cmd, cases[i].args), std::string(cases[i].reply) + "\n")
            << cases[i].cmd << " " << cases[i].args;
}

TEST(RunCommands, ErrorsAndFixedReplies) {
    savestate_reset();
    host_pause_reset();
    static const Case cases[] = {
        {"savestate", "\"op\":\"save\"", R"j({"id":1,"ok":false,"error":"missing slot"})j"},
        {"savestate", "\"slot\":12,\"op\":\"save\"", R"j({"id":1,"ok":false,"error":"slot 12 out of range (0..11)"})j"},
        {"savestate", "\"slot\":1,\"op\":\"Save\"", R"j({"id":1,"ok":false,"error":"op must be save|load"})j"},
        {"savestate", "\"slot\":1", R"j({"id":1,"ok":false,"error":"missing op"})j"},
        {"turbo", "", R"j({"id":1,"ok":false,"error":"missing enabled"})j"},
        {"turbo", "\"on\":2", R"j({"id":1,"ok":true,"enabled":1})j"},
        {"turbo_state", "", R"j({"id":1,"ok":true,"enabled":1})j"},
        {"turbo", "\"enabled\":0,\"on\":1", R"j({"id":1,"ok":true,"enabled":0})j"},
        {"debug_key", "\"key\":3", R"j({"id":1,"ok":false,"state":"unavailable (debug tools not built)"})j"},
        {"debug_key", "\"key\":111", R"j({"id":1,"ok":false,"state":"unavailable (debug tools not built)"})j"},
        {"debug_key", "\"key\":50", R"j({"id":1,"ok":false,"state":""})j"},
        {"host_key", "\"name\":\"Return\"", R"j({"id":1,"ok":false})j"},
        {"host_key", "\"name\":\"NoSuchKey\"", R"j({"id":1,"ok":false})j"},
        {"host_mouse", "", R"j({"id":1,"ok":false})j"},
        {"step", "",
         R"j({"id":1,"ok":false,"error":"step is removed; query a ring buffer over the window of interest instead of advancing N frames synchronously"})j"},
        {"continue", "", R"j({"id":1,"ok":false,"error":"continue is removed (pause is removed; nothing to resume)"})j"},
    };
    expect_replies(cases, std::size(cases));
    // An unconfigured save-state service refuses the request.
    EXPECT_EQ(reply_of("savestate", "\"slot\":0,\"op\":\"load\"")["error"],
              "savestate request refused (LLE run cannot load states; check slot / configuration / netplay host)");
    EXPECT_EQ(reply_of("savestate_status")["pending"], 0);
    EXPECT_EQ(reply_of("menu_host")["pause_depth"], 0);
}

TEST(RunCommands, HostPauseStackLimitsAndVeto) {
    host_pause_reset();
    EXPECT_EQ(ask_cmd("host_pause", "\"on\":0"), "{\"id\":1,\"ok\":true,\"depth\":0}\n");
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(reply_of("host_pause", "\"on\":1")["depth"], i);
    EXPECT_EQ(ask_cmd("host_pause", "\"on\":1"), "{\"id\":1,\"ok\":false,\"depth\":8}\n");
    EXPECT_STREQ(host_pause_reason(7), "debug");
    EXPECT_EQ(reply_of("host_pause", "\"on\":7")["depth"], 8);
    EXPECT_EQ(reply_of("host_pause", "\"on\":0")["depth"], 7);
    host_pause_reset();
    host_pause_set_veto([](const char* reason) { return int(std::string(reason) == "debug"); });
    EXPECT_EQ(ask_cmd("host_pause", "\"on\":1"), "{\"id\":1,\"ok\":false,\"depth\":0}\n");
    EXPECT_EQ(host_pause_push(nullptr), 1);
    EXPECT_STREQ(host_pause_reason(0), "host");
    host_pause_reset();
}

// A client that pushed a pause releases it from inside the pause loop.
TEST(RunCommands, ThePauseLoopServesTheRelease) {
    host_pause_reset();
    sched_clear_exit_request();
    ASSERT_EQ(reply_of("host_pause", "\"on\":1")["depth"], 1);
    static int passes;
    passes = 0;
    host_pause_hold(
        [] {
            if (++passes == 3) {
                EXPECT_EQ(reply_of("host_pause", "\"on\":0")["depth"], 0);
            }
        },
        1000);
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(host_pause_depth(), 0);
}

// Injected input lands in SDL's event queue as the window would have sent it; without a
// window (no input target) every command answers false.
TEST(RunCommands, HostInputFeedsTheEventQueueOfAWindowedRun) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    char error[256] = "";
    ASSERT_TRUE(platform_sdl_video_start(error, sizeof error)) << error;
    const auto drain = [] {
        std::vector<platform_sdl_event> events;
        platform_sdl_event e{};
        while (platform_sdl_poll_event(&e)) events.push_back(e);
        return events;
    };
    drain();
    debug_detail::HostView view;
    // The host's injectors as a window with id 7 and a pad of instance 3 have them.
    view.inject_key = [](const char* name, bool down) { return platform_sdl_inject_key(7, name, down) != 0; };
    view.inject_button = [](const char* name, bool down) { return platform_sdl_inject_button(3, name, down) != 0; };
    view.inject_mouse = [](int32_t x, int32_t y, int32_t wheel) { return platform_sdl_inject_mouse(7, x, y, wheel) != 0; };
    debug_detail::set_host_view(view);
    const int ret = platform_sdl_scancode_from_name("Return");
    struct InputCase {
        const char* cmd;
        const char* args;
        bool ok;
        std::vector<int> kinds;  // the events queued, in order
    };
    const int pad_down = PLATFORM_SDL_EVENT_GAMEPAD_BUTTON_DOWN, pad_up = PLATFORM_SDL_EVENT_GAMEPAD_BUTTON_UP;
    const int motion = PLATFORM_SDL_EVENT_MOUSE_MOTION, wheel = PLATFORM_SDL_EVENT_MOUSE_WHEEL;
    const InputCase cases[] = {
        {"host_key", "\"name\":\"Return\"", true, {PLATFORM_SDL_EVENT_KEY_DOWN, PLATFORM_SDL_EVENT_KEY_UP}},
        {"host_key", "\"name\":\"Return\",\"down\":0", true, {PLATFORM_SDL_EVENT_KEY_UP}},
        {"host_key", "\"name\":\"NoSuchKey\"", false, {}},
        {"host_key", "", false, {}},
        {"host_button", "\"name\":\"a\",\"down\":1", true, {pad_down}},
        {"host_button", "\"name\":\"start\"", true, {pad_down, pad_up}},
        {"host_button", "\"name\":\"nosuch\"", false, {}},
        {"host_mouse", "", true, {motion, PLATFORM_SDL_EVENT_MOUSE_BUTTON_DOWN, PLATFORM_SDL_EVENT_MOUSE_BUTTON_UP}},
        {"host_mouse", "\"x\":5,\"y\":6,\"wheel\":-2", true, {motion, wheel}},
    };
    for (const InputCase& c : cases) {
        EXPECT_EQ(reply_of(c.cmd, c.args)["ok"], c.ok) << c.cmd << " " << c.args;
        const std::vector<platform_sdl_event> events = drain();
        std::vector<int> kinds;
        for (const platform_sdl_event& e : events) {
            kinds.push_back(e.kind);
            if (e.kind == PLATFORM_SDL_EVENT_KEY_DOWN || e.kind == PLATFORM_SDL_EVENT_KEY_UP) {
                EXPECT_EQ(e.scancode, ret);
                EXPECT_EQ(e.keycode, platform_sdl_key_from_name("Return"));
                EXPECT_EQ(e.window_id, 7u);
            }
            if (e.kind == PLATFORM_SDL_EVENT_MOUSE_BUTTON_DOWN) {
                EXPECT_EQ(e.button, 1);
            }
            if (e.kind == PLATFORM_SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
                EXPECT_TRUE(e.button == PLATFORM_SDL_BUTTON_SOUTH || e.button == PLATFORM_SDL_BUTTON_START) << e.button;
            }
            if (e.kind == PLATFORM_SDL_EVENT_MOUSE_WHEEL) {
                EXPECT_EQ(e.wheel_y, -2);
                EXPECT_EQ(e.x, 5);
            }
        }
        EXPECT_EQ(kinds, c.kinds) << c.cmd << " " << c.args;
    }
    // A headless run: nothing is pushed.
    debug_detail::set_host_view({});
    for (const char* cmd : {"host_key", "host_button", "host_mouse"})
        EXPECT_EQ(ask_cmd(cmd, "\"name\":\"a\""), "{\"id\":1,\"ok\":false}\n") << cmd;
    EXPECT_TRUE(drain().empty());
    platform_sdl_video_stop();
}

TEST(HistoryCommands, AnEmptyRing) {
    static const Case cases[] = {
        {"history", "", R"j({"id":1,"ok":true,"count":0,"oldest":0,"newest":0})j"},
        {"get_frame", "\"frame\":0", R"j({"id":1,"ok":false,"error":"frame not in buffer"})j"},
        {"get_frame", "", R"j({"id":1,"ok":false,"error":"missing frame"})j"},
        {"frame_range", "\"start\":5,\"end\":7",
         R"j({"id":1,"ok":true,"frames":[{"frame":5,"available":false},{"frame":6,"available":false},{"frame":7,"available":false}]})j"},
        {"frame_timeseries", "\"start\":5,\"end\":7", R"j({"id":1,"ok":true,"ts":[null,null,null]})j"},
        {"frame_range", "\"start\":7,\"end\":5", R"j({"id":1,"ok":true,"frames":[]})j"},
        {"frame_range", "\"start\":0,\"end\":200", R"j({"id":1,"ok":false,"error":"max 200 frames per request"})j"},
        {"frame_timeseries", "\"start\":0", R"j({"id":1,"ok":false,"error":"missing start/end"})j"},
        {"first_failure", "", R"j({"id":1,"ok":true,"frame":-1,"message":"no failures found"})j"},
        {"read_frame_ram", "\"frame\":0,\"addr\":\"80010000\"", R"j({"id":1,"ok":false,"error":"ring buffer not allocated"})j"},
        {"set_snapshot", "\"slot\":4,\"addr\":\"1\"", R"j({"id":1,"ok":false,"error":"invalid slot (0-3)"})j"},
        {"set_snapshot", "\"slot\":1", R"j({"id":1,"ok":false,"error":"missing addr"})j"},
        {"set_snapshot", "\"slot\":2,\"addr\":\"80010000\"", R"j({"id":1,"ok":true,"slot":2,"addr":"0x80010000"})j"},
    };
    expect_replies(cases, std::size(cases));
    const json listed = reply_of("get_snapshots")["snapshots"];
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[2], json::parse(R"j({"slot":2,"addr":"0x80010000","active":1})j"));
    EXPECT_EQ(listed[1]["active"], 0);
    EXPECT_EQ(reply_of("set_snapshot", "\"slot\":2,\"addr\":\"0\"")["addr"], "0x00000000");
    EXPECT_EQ(reply_of("get_snapshots")["snapshots"][2]["active"], 0);
}

}  // namespace
