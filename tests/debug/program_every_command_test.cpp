// Every command of the table asked once of the real program, with valid arguments: the
// headless demo, then demo-live in a window of its own X server on the OpenGL renderer.
// No reply is a stand-in where its owner is built: the commands whose owner is missing
// say so in one form, every other answer comes from its owner (the menu host's mounted
// disc, the GPU's margin, the precise shadow's switches, the open F7 menu, the game
// description's path).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "debug/server/debug_server.h"
#include "debug_link.h"
#include "files.h"
#include "program_client.h"
#include "program_run.h"
#include "xvfb.h"

using nlohmann::json;
using startup_test::Sandbox;
using namespace debug_test;

namespace {

// The JSON members each command is asked with; a command not named here takes none.
const std::map<std::string, std::string> kArgs = {
    {"read_ram", R"("addr":"0x80000F80","len":4)"},
    {"dump_ram", R"("addr":"0x80000F80","len":4)"},
    {"write_ram", R"("addr":"0x1F800300","val":"0")"},
    {"mem_words", R"("addr":"0x80000F80","count":4)"},
    {"wtrace_range", R"("lo":"0x80010000","hi":"0x80020000")"},
    {"wtrace_arm", R"("lo":"0x80010000","hi":"0x80020000")"},
    {"wtrace_add", R"("lo":"0x80030000","hi":"0x80040000")"},
    {"wtrace_disarm", R"("slot":0)"},
    {"wtrace_del", R"("slot":0)"},
    {"dirty_break_range", R"("lo":"0x80010000","hi":"0x80020000")"},
    {"cyc_watch", R"("pc":"0x80010000")"},
    {"pc_probe_arm", R"("pcs":"0x80010000")"},
    {"fntrace_arm", R"("target":"0x80010000")"},
    {"insn_freeze", R"("addr":"0x80010000","nth":1)"},
    {"insn_freeze_target", R"("target":"0x80010000")"},
    {"callret_watch", R"("lo":"0x80010000","hi":"0x80020000")"},
    {"s3_smear_watch", R"("lo":"0x80010000","hi":"0x80020000")"},
    {"ra_load_watch", R"("value":"0x80010000")"},
    {"rtrace_arm", R"("lo":"0x80010000","hi":"0x80020000")"},
    {"fn_filter", R"("lo":"0x80010000","hi":"0x80020000")"},
    {"capture_freeze", R"("frame":0)"},
    {"watch", R"("addr":"0x80000F80")"},
    {"unwatch", R"("addr":"0x80000F80")"},
    {"gpu_frame_dump", R"("frame":1)"},
    {"ws_aspect_cone_site", R"("address":"0x80010000")"},
    {"set_input", R"("buttons":"0xFFFF")"},
    {"press", R"("buttons":65535,"frames":1)"},
    {"input_route_append", R"("frames":1,"buttons":65535)"},
    {"sio_trace_window", R"("seq":0)"},
    {"sio_irq_window", R"("byte_seq":0)"},
    {"sio_pc_window", R"("byte_seq":0)"},
    {"sio_ctrl_reg_window", R"("byte_seq":0)"},
    {"restore_trace_window", R"("byte_seq":0)"},
    {"audio_wav", R"("path":"a.wav")"},
    {"get_frame", R"("frame":0)"},
    {"frame_range", R"("start":0,"end":1)"},
    {"frame_timeseries", R"("start":0,"end":1)"},
    {"read_frame_ram", R"("frame":0,"addr":"80000000")"},
    {"set_snapshot", R"("slot":0,"addr":"80000000")"},
    {"savestate", R"("slot":0,"op":"save")"},
    {"turbo", R"("enabled":0)"},
    {"mod_cmd", R"("name":"echo")"},
    {"display_ring_get", R"("frame":1,"path":"d.png")"},
    {"display_ring_aux", R"("frame":1,"path":"d.raw")"},
    {"present_image_ring_get", R"("frame":1,"path":"p.png")"},
    {"host_osd_shot", R"("path":"osd.png")"},
    {"overlay_image", R"("panel":"save_states","path":"o.png")"},
    {"window_size", R"("w":640,"h":480)"},
    {"dynres_force", R"("scale":0)"},
    {"dynres_check", R"("seq":"1")"},
    {"ws_margin", R"("value":40)"},
    {"ws_hud_mode", R"("tag_rects":0)"},
    {"ws_aspect", R"("num":4,"den":3)"},
    {"ws_census", R"("start":0,"end":1,"out":"c.csv")"},
    {"display_aspect", R"("num":4,"den":3)"},
    {"video_set", R"("supersample":1000)"},
    {"host_key", R"("name":"F13")"},
    {"host_button", R"("name":"back")"},
    {"debug_key", R"("key":3)"},
    {"stereo_dump", R"("path":"s.json","count":1)"},
    {"render_pass_dump", R"("path":"r.json","count":1)"},
    {"event_ring_dump", R"("path":"e.json")"},
    {"overlay_dump", R"("dir":"ov")"},
    {"screenshot", R"("path":"shot.png")"},
    {"screenshot_file", R"("path":"file.png")"},
    {"screenshot_hires", R"("path":"hires.png")"},
    {"screenshot_wide_hires", R"("path":"wide_hires.png")"},
    {"wide_shot", R"("path":"wide.png")"},
    {"wide_full", R"("path":"wide_full.png")"},
    {"dump_buffer", R"("path":"vram.png")"},
    {"present_shot", R"("path":"present.png")"},
    {"capture_mark", R"("op":"status")"},
    {"runtime_menu", R"("op":"status")"},
    {"cdrom_instant_rate", R"("n":0)"},
    {"ws_backdrop_margin", R"("m":3)"},
    {"overlay_native_event_granularity", R"("mode":"normal")"},
};

// The commands whose owner is not built in, with the one answer they give.
const std::map<std::string, std::string> kMissing = [] {
    std::map<std::string, std::string> m;
    m["ws_hud_mode"] = "the GPU's HUD tag-rectangle mode is not in this build";
    m["ws_dome"] = "the GTE's sky-dome aspect override is not in this build";
    m["tesk_freshfix"] = "the GPU's fresh-column fix is not in this build";
    return m;
}();

// The answers that are ok:false by the commands' own rules in both runs: removed run
// control, rings nothing fills, the static entry list, a site or a picture that is not there,
// a mod command (none is built in).
const std::set<std::string> kRefusedByDesign = {
    "pause", "continue", "step", "run_to_frame", "overlay_static_entries", "mmio_dump", "wtrace_dump",
    "wtrace_boot_dump", "wtrace_boot_summary", "wtrace_all_dump", "wtrace_trans_dump", "call_focus_dump",
    "ws_aspect_cone_site", "audio_wav", "get_frame", "read_frame_ram", "display_ring_get", "display_ring_aux",
    "present_image_ring_get", "host_osd_shot", "debug_key", "dynres_force", "dynres_check", "evcb_walk_dump",
    "frame_perf", "post_shader", "openxr_control", "runtime_menu", "rtrace_dump", "fn_entry_dump", "fn_entry_tail",
    "fn_exit_dump", "gp1_dump", "mod_cmd"};

// One connection to the program, each request with a number of its own.
struct Client {
    vt_debug::Link link;
    int id = 100;
    explicit Client(int port) : link(port) {}

    // The reply parsed (discarded when it is none or not JSON) and its text.
    json ask(const std::string& cmd, const std::string& members, std::string* text = nullptr) {
        const int n = ++id;
        std::string request = "{\"cmd\":\"" + cmd + "\",\"id\":" + std::to_string(n);
        if (!members.empty()) request += "," + members;
        request += "}";
        std::string reply;
        EXPECT_TRUE(link.send(request)) << request;
        EXPECT_TRUE(link.frame(&reply, nullptr, 30000)) << request;
        if (text) *text = reply;
        json j = json::parse(reply, nullptr, false);
        if (!j.is_discarded()) {
            EXPECT_EQ(j.value("id", -1), n) << request << " -> " << reply;
        }
        return j;
    }
    json ask(const std::string& cmd) {
        const auto a = kArgs.find(cmd);
        return ask(cmd, a == kArgs.end() ? "" : a->second);
    }
    json until(const std::string& cmd, const std::string& members, const char* key, const json& want) {
        json j;
        for (int i = 0; i < 500; ++i) {
            j = ask(cmd, members);
            if (j.value(key, json()) == want) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return j;
    }
};

// Every command once, in table order (quit last, by the caller); the refusals other than
// the missing owners' and the expected ones, by command.
std::map<std::string, std::string> ask_every_command(Client& run, const std::set<std::string>& also_refused,
                                                     std::map<std::string, json>* replies) {
    std::map<std::string, std::string> unexpected;
    for (const auto& a : kArgs)
        EXPECT_TRUE([&] {
            for (size_t i = 0; i < debug_command_count(); ++i)
                if (a.first == debug_commands[i].name) return true;
            return false;
        }()) << a.first << " is not a command";
    for (size_t i = 0; i < debug_command_count(); ++i) {
        const std::string name = debug_commands[i].name;
        if (name == "quit") continue;
        std::string text;
        const auto a = kArgs.find(name);
        const json j = run.ask(name, a == kArgs.end() ? "" : a->second, &text);
        if (name == "synth_recurse") {
            EXPECT_EQ(text, "") << "it answers nothing";
            continue;
        }
        EXPECT_FALSE(j.is_discarded()) << name << ": " << text;
        if (j.is_discarded()) continue;
        (*replies)[name] = j;
        const std::string error = j.value("error", j.value("err", std::string()));
        if (const auto m = kMissing.find(name); m != kMissing.end()) {
            EXPECT_EQ(error, m->second) << name;
            continue;
        }
        EXPECT_EQ(text.find("is not in this build"), std::string::npos) << name << ": " << text;
        if (j.value("ok", true) == false && !kRefusedByDesign.count(name) && !also_refused.count(name))
            unexpected[name] = error;
    }
    return unexpected;
}

// demo-live with its second disc in a roster of two (the description in the sandbox,
// *toml), started on disc 1 with the options given: its pid; *port once it drew a frame
// (0 when it never listened).
int start_two_discs(Sandbox& box, std::vector<std::string> options, const char* tag, std::string* toml, int* port) {
    std::string game = vt_test::read_file(guest_file("demo-live.toml"));
    const size_t at = game.find("\ndisc = ");
    EXPECT_NE(at, std::string::npos);
    game.insert(at + 1, "discs = [\"" + guest_file("demo-live.cue") + "\", \"" + guest_file("demo-live_disc2.cue") + "\"]\n");
    *toml = box.write("two.toml", game);
    options.insert(options.end(), {"--bios", guest_file("bootrom.rom"), "--game", *toml, "--disc",
                                   guest_file("demo-live.cue"), "--debug-port", "0"});
    const int pid = box.start(options, tag);
    *port = listening_port(box, tag);
    if (*port > 0) wait_for_drawn_frame(box, *port);
    return pid;
}

// The share of slot 0's thumbnail ("PSTH", width, height, then 0xFFRRGGBB words, all
// little-endian) in the demo's blue.
double blue_share_of_thumbnail(const Sandbox& box) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(box.user_dir())) {
        const std::string name = e.path().filename().string();
        if (name.size() < 12 || name.substr(name.size() - 12) != "slot00.thumb") continue;
        const std::string bytes = vt_test::read_file(e.path().string());
        if (bytes.size() < 12 || bytes.compare(0, 4, "PSTH") != 0) return 0;
        const auto word = [&](size_t at) {
            uint32_t v = 0;
            for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
            return v;
        };
        const size_t pixels = (bytes.size() - 12) / 4;
        size_t blue = 0;
        for (size_t i = 0; i < pixels; ++i) blue += (word(12 + 4 * i) & 0xFFFFFF) == 0x000080;
        return pixels ? double(blue) / double(pixels) : 0;
    }
    return 0;
}

std::string joined(const std::map<std::string, std::string>& m) {
    std::string s;
    for (const auto& [k, v] : m) s += k + ": " + v + "\n";
    return s;
}

// The headless demo with geometry correction and perspective texturing (so the precise
// shadow runs), the SPU's shadow mix on, and its game description.
TEST(EveryCommand, HeadlessDemoAnswersFromEveryOwner) {
    Sandbox box;
    box.env["PSX_GEOMETRY_CORRECTION"] = "1";
    box.env["PSX_PERSPECTIVE_TEXTURING"] = "1";
    box.env["PSX_AUDIO_SHADOW"] = "1";
    std::string toml;
    int port = 0;
    const int pid = start_two_discs(box, {"--headless"}, "run", &toml, &port);
    ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/run.err");
    Client run(port);
    ASSERT_TRUE(run.link.linked());

    std::map<std::string, json> r;
    // Headless: no window, no event queue, no present readback, no GL pipeline, no wide frame.
    const std::set<std::string> headless = {"window_size", "host_key", "host_button", "host_mouse", "present_shot",
                                            "overlay_image", "gl_fbo_peek", "gl_vram_diff", "wide_shot", "wide_full",
                                            "screenshot_wide_hires"};
    const auto unexpected = ask_every_command(run, headless, &r);
    EXPECT_TRUE(unexpected.empty()) << joined(unexpected);

    EXPECT_EQ(r["ws_margin"]["x_margin"], 40);
    EXPECT_EQ(run.ask("gpu_state")["ws"]["x_margin"], 40) << "the margin ws_margin set";
    EXPECT_EQ(r["ws_backdrop_margin"]["mode"], "widen-cols") << r["ws_backdrop_margin"];
    EXPECT_EQ(run.ask("ws_backdrop_margin")["margin"], 3) << "the GPU keeps the margin mode set";
    const json menu = r["menu_host"];
    EXPECT_EQ(menu["disc_count"], 2) << menu;
    EXPECT_EQ(menu["disc_mounted"], 1) << menu << " (the disc of the command line)";
    EXPECT_EQ(r["pgxp"]["enabled"], 1) << r["pgxp"];
    EXPECT_EQ(r["pgxp"]["active"], 1) << r["pgxp"];
    EXPECT_EQ(r["geom_correction"]["geometry_correction"], 1);
    EXPECT_EQ(r["pgxp_store_ring"]["ok"], true) << r["pgxp_store_ring"];
    EXPECT_EQ(r["fmv_state"]["config_path"], toml);
    EXPECT_EQ(r["overlay_image"]["error"], "overlay is not open");
    // No shard in the cache: the loader's and the scheduler's keys are there, at their start.
    for (const char* key : {"r0_valid", "r0_writes_since_invalid", "r0_fn_lo", "r0_fn_hi", "r0_crc_live",
                            "reval_attempts", "reval_crc_miss", "last_reval_crc", "gen_fastpath", "range_links",
                            "irq_need_defer", "irq_need_delivery", "irq_skip_none", "irq_skip_sr",
                            "irq_skip_cooldown", "irq_skip_nested"})
        EXPECT_TRUE(r["overlay_loader_status"].contains(key)) << key << ": " << r["overlay_loader_status"];
    EXPECT_EQ(r["overlay_loader_status"]["range_links"], 0);
    EXPECT_EQ(r["dynres"]["enabled"], 0) << "dynamic resolution is off";
    EXPECT_TRUE(r["display_timing"].contains("pacer_hz"));
    EXPECT_EQ(r["display_timing"]["spu_hq_enabled"], 1) << r["display_timing"];
    EXPECT_EQ(r["display_timing"]["spu_hq_gain"], 1.0) << "the shadow mix's status block";
    EXPECT_EQ(r["pgxp_miss_ring"]["total"], 0) << r["pgxp_miss_ring"];
    EXPECT_EQ(r["video_set"]["supersample"], 1000);
    EXPECT_GT(r["stack_profile"]["sp"]["max_kb"].get<int>(), 0) << "the host samples its stack";
    EXPECT_EQ(r["screenshot"]["path"], "shot.png") << "no wide frame: the native shot";
    // Start-up hashed the disc for the (empty) mod plan first and armed it last.
    const json& stages = r["host_launch_timings"]["entries"];
    ASSERT_FALSE(stages.empty()) << r["host_launch_timings"];
    EXPECT_EQ(stages[0]["stage"], "disc_hash") << stages;
    EXPECT_EQ(stages.back()["stage"], "plugin_activation") << stages;
    for (const json& e : stages) EXPECT_EQ(e["ok"], 1) << e;
    EXPECT_EQ(r["func_override"]["count"], 0);
    const json& counters = r["mod_counters"]["counters"];
    ASSERT_EQ(counters.size(), 1u) << r["mod_counters"];
    EXPECT_EQ(counters[0]["name"], "startup.disc_hash");
    EXPECT_EQ(counters[0]["count"], 1);

    EXPECT_EQ(run.ask("quit", "")["ok"], true);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
}

// demo-live in a window on the OpenGL renderer, the F7 menu opened by its key.
TEST(EveryCommand, OpenGlWindowAnswersFromEveryOwner) {
    Sandbox box;
    vt_test::Xvfb x(box.root());
    ASSERT_TRUE(x.up()) << vt_test::read_file(box.root() + "/xvfb.log");
    startup_test::use_x_server(box, x.display(), x.auth());
    std::string toml;
    int port = 0;
    const int pid = start_two_discs(box, {"--renderer", "opengl"}, "gl", &toml, &port);
    ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/gl.err");
    Client run(port);
    ASSERT_TRUE(run.link.linked());

    std::map<std::string, json> r;
    // A window without a wide frame; the save-state menu is closed until F7; the precise
    // shadow (and so its store ring) is not started in this run.
    const std::set<std::string> windowed = {"overlay_image", "wide_shot", "wide_full", "screenshot_wide_hires",
                                            "pgxp_store_ring"};
    const auto unexpected = ask_every_command(run, windowed, &r);
    EXPECT_TRUE(unexpected.empty()) << joined(unexpected);
    EXPECT_EQ(r["video_info"]["backend"], "opengl");
    EXPECT_EQ(r["gl_fbo_peek"]["ok"], true) << r["gl_fbo_peek"];
    EXPECT_EQ(r["gl_fbo_peek"]["hex"].get<std::string>().size(), 32u) << "8 halfwords read back from the card";
    EXPECT_EQ(r["gl_vram_diff"]["ok"], true) << r["gl_vram_diff"];
    EXPECT_EQ(r["host_key"]["ok"], true);
    EXPECT_EQ(r["window_size"]["ok"], true);
    EXPECT_EQ(r["menu_host"]["disc_mounted"], 1) << r["menu_host"];
    EXPECT_EQ(r["fmv_state"]["config_path"], toml);
    // The save the loop asked for: its thumbnail shows the picture the card drew, the
    // demo's blue background.
    EXPECT_EQ(run.until("savestate_status", "", "last_ok", 1)["last_op"], "save");
    EXPECT_GT(blue_share_of_thumbnail(box), 0.25) << "the slot's thumbnail is the drawn picture";

    ASSERT_EQ(run.ask("host_key", R"("name":"F7")")["ok"], true);
    const json open = run.until("overlay_image", R"("panel":"save_states","path":"menu.png")", "ok", true);
    EXPECT_EQ(open["width"], 640) << open;
    EXPECT_EQ(open["height"], 480) << open;
    EXPECT_EQ(run.until("overlay_status", "", "save_menu_open", true)["save_menu_open"], true);
    ASSERT_EQ(run.ask("host_key", R"("name":"Escape")")["ok"], true);
    EXPECT_EQ(run.until("overlay_status", "", "save_menu_open", false)["save_menu_open"], false);

    EXPECT_EQ(run.ask("quit", "")["ok"], true);
    EXPECT_EQ(box.wait(pid, "gl").exit_code, 0);
}

// demo_wide at 16:9 in the native-wide mode, in a window on the software renderer (whose
// table reads its wide rows back): the native-wide extra is the GPU's, so the screenshot,
// the wide shot and the capture mark take the wide picture, wider than the display, and
// the wide surface is there to dump.
TEST(EveryCommand, TheWideDemoTakesTheWidePath) {
    Sandbox box;
    vt_test::Xvfb x(box.root());
    ASSERT_TRUE(x.up()) << vt_test::read_file(box.root() + "/xvfb.log");
    startup_test::use_x_server(box, x.display(), x.auth());
    box.write("user/settings.toml", "[video]\naspect_ratio = \"16:9\"\n");
    // The demo's frames count as 3D through the GTE, as in the game's own description.
    const std::string game = box.write(
        "wide.toml", vt_test::read_file(guest_file("demo_wide-live.toml")) + "\n[widescreen]\ngte_game_mode = true\n");
    const int pid = box.start({"--renderer", "software", "--bios", guest_file("bootrom.rom"), "--game", game, "--disc",
                               guest_file("demo_wide-live.cue"), "--debug-port", "0"},
                              "wide");
    const int port = listening_port(box, "wide");
    ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/wide.err");
    Client run(port);
    ASSERT_TRUE(run.link.linked());
    json ws;
    for (int i = 0; i < 500; ++i) {
        ws = run.ask("gpu_state", "")["ws"];
        if (ws.value("nw_extra", 0) > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(ws.value("nw_extra", 0), 0) << ws;
    const int display = run.ask("gpu_state", "")["width"];

    // The wide buffer of the display start is there once a wide frame was drawn into it.
    const json shot = run.until("screenshot", R"("path":"shot.png")", "ok", true);
    EXPECT_EQ(shot["path"], "shot.png") << shot;
    EXPECT_GT(shot.value("width", 0), display) << shot << " (the wide picture, not the native one)";
    const json wide = run.ask("wide_shot", R"("path":"wide.png")");
    EXPECT_EQ(wide["width"], shot["width"]) << wide;
    EXPECT_EQ(run.ask("screenshot_wide_hires", R"("path":"hires.png")")["ok"], true);
    EXPECT_EQ(run.ask("wide_full", R"("path":"full.png")")["ok"], true);
    const json mark = run.ask("capture_mark", R"("op":"mark")");
    EXPECT_EQ(mark["wide_ok"], 1) << mark;
    run.ask("capture_mark", R"("op":"release")");

    EXPECT_EQ(run.ask("quit", "")["ok"], true);
    EXPECT_EQ(box.wait(pid, "wide").exit_code, 0);
}

}  // namespace
