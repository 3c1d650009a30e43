// The real program's answers checked against what happened: pictures of the OpenGL window
// (its VRAM, the presented window), the render thread and window size as they are,
// arguments that are not what they claim refused with their reason, paths that leave
// the debug folder or name a missing one refused, and a WAV of the demo's tone that holds
// the samples the SPU makes of it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/bus/irq.h"
#include "debug/server/debug_files.h"
#include "devices/spu/spu.h"
#include "files.h"
#include "guest_clock.h"
#include "platform/spawn.h"
#include "png_read.h"
#include "program_client.h"
#include "program_run.h"
#include "xvfb.h"

using nlohmann::json;
using startup_test::Sandbox;
using namespace debug_test;

namespace {

constexpr uint32_t kBlue = 0x000080, kRed = 0xF80000;  // the demo's background and triangle

// How many pixels of the picture have the colour.
size_t count_of(const Picture& pic, uint32_t rgb) {
    size_t n = 0;
    for (uint32_t y = 0; y < pic.height; ++y)
        for (uint32_t x = 0; x < pic.width; ++x) n += pic.at(x, y) == rgb;
    return n;
}

// The picture a command wrote into the debug folder, with the demo's two colours in it.
void expect_demo_colours(const Sandbox& box, const std::string& name, uint32_t width, uint32_t height) {
    Picture pic;
    ASSERT_TRUE(read_png(box.user_dir() + "/debug/" + name, &pic)) << name;
    EXPECT_EQ(pic.width, width) << name;
    EXPECT_EQ(pic.height, height) << name;
    EXPECT_GT(count_of(pic, kBlue), size_t(pic.width) * pic.height / 4) << name;
    EXPECT_GT(count_of(pic, kRed), 100u) << name;
}

// Asks until the answer's key holds the value (the window and the presenter act at their
// next frames); the last answer.
json ask_until(const Sandbox& box, int port, const std::vector<std::string>& args, const char* key, const json& want) {
    json j;
    for (int i = 0; i < 500; ++i) {
        j = ask_json(box, port, args);
        if (j.value(key, json()) == want) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return j;
}

// demo-live in a window of its own X server, drawn by the OpenGL renderer on its render
// thread: every picture command reads what the card drew, the present shot reads the
// window, and the answers about the renderer and the window are the real ones.
TEST(DebugAnswers, PicturesOfTheOpenGLWindowAndWhatItRunsOn) {
    Sandbox box;
    vt_test::Xvfb x(box.root());
    ASSERT_TRUE(x.up()) << vt_test::read_file(box.root() + "/xvfb.log");
    startup_test::use_x_server(box, x.display(), x.auth());
    box.env["PSX_RENDER_THREAD"] = "1";
    // The settings turn geometry correction on at attach, which presents through the wide
    // path with other colour rounding; the pictures checked here are the plain path's.
    box.env["PSX_GEOMETRY_CORRECTION"] = "0";
    const std::string title = "vt-gl-" + std::to_string(getpid());
    const int pid = box.start({"--renderer", "opengl", "--window-title", title, "--bios", guest_file("bootrom.rom"),
                               "--game", guest_file("demo-live.toml"), "--disc", guest_file("demo-live.cue"),
                               "--debug-port", "0"},
                              "gl");
    const int port = listening_port(box, "gl");
    ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/gl.err");
    wait_for_drawn_frame(box, port);
    ASSERT_NE(vt_test::read_file(box.root() + "/gl.out").find("morvelant: OpenGL context created"), std::string::npos)
        << vt_test::read_file(box.root() + "/gl.out");

    EXPECT_EQ(ask_json(box, port, {"screenshot_file", "path=shot.png"})["ok"], true);
    expect_demo_colours(box, "shot.png", 320, 240);
    EXPECT_EQ(ask_json(box, port, {"dump_buffer", "path=vram.png"})["ok"], true);
    expect_demo_colours(box, "vram.png", 512, 240);
    const json staged = ask_json(box, port, {"present_shot", "path=window.png"});
    EXPECT_EQ(staged["staged"], true) << staged;
    const json taken = ask_until(box, port, {"present_shot_seq"}, "seq", staged["seq"].get<int>() + 1);
    EXPECT_EQ(taken["wrote"], 1) << taken;
    expect_demo_colours(box, "window.png", 640, 480);

    const json thread = ask_json(box, port, {"render_thread"});
    EXPECT_EQ(thread["active"], 1) << thread;
    EXPECT_GT(thread.value("frames_completed", 0), 0) << thread;
    EXPECT_EQ(ask_json(box, port, {"video_info"})["backend"], "opengl");
    const json out = ask_json(box, port, {"audio_stats"})["out"];
    EXPECT_EQ(out["active"], 1) << out;
    EXPECT_EQ(out["mode"], "bridge-pull") << out;
    EXPECT_EQ(ask_json(box, port, {"latency"})["summary"]["backend"], "opengl");
    const json latency = ask_json(box, port, {"latency"})["summary"];
    EXPECT_GT(latency["input_to_swap"]["n"].get<int>(), 0) << latency << " (the presenter stamps its swaps)";

    EXPECT_EQ(ask_json(box, port, {"window_size", "w=800", "h=600"}), json::parse(R"({"id":1,"ok":true,"w":800,"h":600})"));
    std::string geometry;
    for (int i = 0; i < 250; ++i) {
        startup_test::run_probe(box, {title, "geometry"}, &geometry);
        if (geometry.size() > 7 && geometry.substr(geometry.size() - 7) == "800 600") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(geometry.substr(geometry.size() > 7 ? geometry.size() - 7 : 0), "800 600") << geometry;

    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "gl").exit_code, 0);
    EXPECT_EQ(report(box)["exit_origin"], "tcp_quit");
}

// Every number that is not what its key takes, and every path a command cannot use,
// gets "ok":false with the reason; a refused write_ram writes nothing (the demo's
// release word stays 0 and the run goes on).
TEST(DebugAnswers, BadArgumentsAndPathsAreRefusedWithTheirReason) {
    Sandbox box;
    int port = 0;
    const int pid = start_live(box, &port);
    ASSERT_GT(port, 0);
    const struct {
        std::vector<std::string> args;
        std::string error;
    } numbers[] = {
        {{"read_ram", "addr=zzz"}, "addr: \"zzz\" is not a hexadecimal number"},
        {{"read_ram", "addr=0x80000F80g"}, "addr: \"0x80000F80g\" is not a hexadecimal number"},
        {{"read_ram", "addr=0x100000000"}, "addr: \"0x100000000\" is out of range (0x0..0xFFFFFFFF)"},
        {{"read_ram", "addr=0x80000F80", "len=-5"}, "len: \"-5\" is out of range (0..4294967295)"},
        {{"read_ram", "addr=0x80000F80", "len=99999999999"}, "len: 99999999999 is out of range (0..4294967295)"},
        {{"read_ram", "addr=0x80000F80", "len=4x"}, "len: \"4x\" is not a number"},
        {{"dump_ram", "addr="}, "addr: \"\" is not a hexadecimal number"},
        {{"write_ram", "addr=0x80000FA0", "val=0x1FFFFFFFF"}, "val: \"0x1FFFFFFFF\" is out of range (0x0..0xFFFFFFFF)"},
        {{"write_ram", "addr=release", "val=1"}, "addr: \"release\" is not a hexadecimal number"},
        {{"watch", "addr=80000F8O"}, "addr: \"80000F8O\" is not a hexadecimal number"},
        {{"mem_words", "addr=-16"}, "addr: \"-16\" is not a hexadecimal number"},
        {{"fntrace_arm", "target=main"}, "target: \"main\" is not a hexadecimal number"},
        {{"wtrace_arm", "lo=0x80000000", "hi=0xFFFFFFFFF"}, "hi: \"0xFFFFFFFFF\" is out of range (0x0..0xFFFFFFFF)"},
        {{"set_snapshot", "slot=0", "addr=12345678901"}, "addr: 12345678901 is out of range (0x0..0xFFFFFFFF)"},
    };
    for (const auto& c : numbers) {
        const Answer a = debug_client(box, port, c.args);
        EXPECT_EQ(a.exit_code, 1) << c.args[0];
        EXPECT_EQ(answer_json(a), json({{"id", 1}, {"ok", false}, {"error", c.error}})) << c.args[0] << a.out;
    }
    EXPECT_EQ(ask_json(box, port, {"read_ram", "addr=0x80000FA0", "len=4"})["hex"], "00000000");
    // Standard input: a command line each, a JSON request as it is, empty lines skipped.
    const Answer lines = debug_client(box, port, {"-"},
                                      "ping\n\nread_ram addr=0x80000FA0 len=2\n{\"cmd\":\"frame\",\"id\":9}\n");
    EXPECT_EQ(lines.exit_code, 0) << lines.err;
    EXPECT_NE(lines.out.find("{\"id\":1,\"ok\":true,\"addr\":\"0x80000FA0\",\"len\":2,\"hex\":\"0000\"}\n"),
              std::string::npos)
        << lines.out;
    EXPECT_NE(lines.out.find("{\"id\":9,\"ok\":true,\"frame\":"), std::string::npos) << lines.out;
    EXPECT_EQ(lines.out.rfind("{\"id\":1,\"ok\":true,\"frame\":", 0), 0u) << lines.out;

    // Each command that writes or names a file: out of the folder, and into a folder that
    // is not there (overlay_dump makes the folder it is given, so only the first).
    enum Missing { kFolder, kElse, kMade };  // a missing folder: refused for it, for another reason, or made
    const struct {
        std::vector<std::string> args;  // the path key last, without its value
        Missing missing;
    } paths[] = {
        {{"screenshot", "path="}, kFolder},          {{"screenshot_file", "path="}, kFolder},
        {{"screenshot_hires", "path="}, kFolder},    {{"screenshot_wide_hires", "path="}, kElse},
        {{"wide_shot", "path="}, kElse},             {{"wide_full", "path="}, kElse},
        {{"dump_buffer", "path="}, kFolder},         {{"present_shot", "path="}, kElse},
        {{"host_osd_shot", "path="}, kFolder},       {{"overlay_image", "panel=rewind", "path="}, kFolder},
        {{"display_ring_get", "frame=1", "path="}, kFolder},
        {{"display_ring_aux", "frame=1", "path="}, kFolder},
        {{"present_image_ring_get", "frame=1", "path="}, kFolder},
        {{"gcp_ring", "path="}, kFolder},            {{"event_ring_dump", "path="}, kFolder},
        {{"ws_census", "start=0", "end=9", "out="}, kFolder},
        {{"overlay_dump", "dir="}, kMade},
        {{"dirty_block_dump_file", "path="}, kFolder}, {{"dirty_insn_dump_file", "path="}, kFolder},
        {{"stereo_dump", "path="}, kFolder},         {{"render_pass_dump", "path="}, kFolder},
        {{"audio_wav", "path="}, kFolder},
    };
    const auto error_of = [](const json& j) { return j.value("error", j.value("err", std::string())); };
    for (const auto& c : paths) {
        std::vector<std::string> args = c.args;
        args.back() += "../x.out";
        const json away = answer_json(debug_client(box, port, args));
        EXPECT_EQ(away["ok"], false) << args[0] << away;
        EXPECT_EQ(error_of(away), debug_detail::kOutsideFolder) << args[0] << away;
        if (c.missing == kMade) continue;
        args.back() = c.args.back() + "no_such_folder/x.out";
        const json missing = answer_json(debug_client(box, port, args));
        EXPECT_EQ(missing["ok"], false) << args[0] << missing;
        EXPECT_FALSE(error_of(missing).empty()) << args[0] << missing;
        if (c.missing == kFolder) {
            EXPECT_TRUE(error_of(missing) == "cannot open file" || error_of(missing) == "no such folder" ||
                        error_of(missing) == "open failed" || error_of(missing) == "cannot open path" ||
                        error_of(missing) == "event_ring file open failed")
                << args[0] << missing;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(box.user_dir() + "/x.out"));
    EXPECT_FALSE(std::filesystem::exists(box.user_dir() + "/debug/no_such_folder"));
    EXPECT_TRUE(platform_spawn_running(pid));
    EXPECT_EQ(debug_client(box, port, {"write_ram", "addr=0x80000FA0", "val=1"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
    EXPECT_EQ(report(box)["exit_origin"], "guest_return");
}

// The demo's tone as the SPU renders it from what the program reports: the bytes at its
// voice's start in SPU RAM and that voice's registers, keyed on in a fresh SPU.
std::vector<int16_t> tone_from(const std::string& block_hex, const json& voices, uint32_t frames) {
    vt_test::reset_guest_clock();
    irq_reset_registers();
    spu_set_output_gate(nullptr);
    spu_set_output_tap(nullptr);
    spu_reset();
    const json& v = voices["voices"][0];
    const auto word = [](const json& text) { return uint16_t(std::stoul(text.get<std::string>(), nullptr, 16)); };
    const uint32_t start = std::stoul(v["start"].get<std::string>(), nullptr, 16);
    for (size_t i = 0; i * 2 < block_hex.size(); ++i)
        spu_ram()[start + i] = uint8_t(std::stoul(block_hex.substr(i * 2, 2), nullptr, 16));
    spu_write(SPU_REG_CONTROL, word(voices["ctrl"]));
    spu_write(SPU_REG_MAIN_VOL_L, word(voices["main_l"]));
    spu_write(SPU_REG_MAIN_VOL_R, word(voices["main_r"]));
    const uint32_t base = SPU_REG_BASE;
    spu_write(base + SPU_VOICE_VOL_L, word(v["vol_l"]));
    spu_write(base + SPU_VOICE_VOL_R, word(v["vol_r"]));
    spu_write(base + SPU_VOICE_PITCH, word(v["pitch"]));
    spu_write(base + SPU_VOICE_START, uint16_t(start / 8));
    spu_write(base + SPU_VOICE_ADSR_LO, word(v["adsr_lo"]));
    spu_write(base + SPU_VOICE_ADSR_HI, word(v["adsr_hi"]));
    spu_write(SPU_REG_KON_LO, 1);
    // Past the attack, then the frames to compare.
    for (uint32_t settle : {256u, frames}) {
        spu_output_clear();
        sched_add_cycles(uint64_t(settle) * SPU_FRAME_CYCLES);
        spu_sync();
    }
    std::vector<int16_t> out(size_t(frames) * 2);
    out.resize(size_t(spu_output_pop(out.data(), frames)) * 2);
    return out;
}

// The stereo frames of a 16-bit PCM WAV file (its header checked on the way).
std::vector<int16_t> wav_frames(const std::string& bytes, uint32_t* rate) {
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
        return v;
    };
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 8, "WAVEfmt ") || le(20, 2) != 1 ||
        le(22, 2) != 2 || le(34, 2) != 16 || bytes.compare(36, 4, "data") || le(40, 4) != bytes.size() - 44)
        return {};
    *rate = le(24, 4);
    std::vector<int16_t> frames((bytes.size() - 44) / 2);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = int16_t(le(44 + 2 * i, 2));
    return frames;
}

TEST(DebugAnswers, AWavOfTheToneHoldsTheSamplesTheSpuMakesOfIt) {
    Sandbox box;
    int port = 0;
    const int pid = start_live(box, &port);
    ASSERT_GT(port, 0);
    // The voice starts before the first frame; a frame is 735 output frames, so after six
    // the last 2000 are all tone, however slowly the run got there.
    wait_for_drawn_frame(box, port, 6);
    const json voices = ask_json(box, port, {"spu_voices"});
    const std::string start = voices["voices"][0]["start"];
    const std::string block = ask_json(box, port, {"spu_ram", "addr=" + std::to_string(std::stoul(start, nullptr, 16)),
                                                   "len=16"})["hex"];
    const json dump = ask_json(box, port, {"audio_wav", "path=tone.wav", "count=2000"});
    EXPECT_EQ(dump["ok"], true) << dump;
    EXPECT_EQ(dump["frames"], 2000);
    EXPECT_EQ(dump["rate"], 44100);
    EXPECT_GE(dump["tap_total"].get<uint64_t>(), 2000u);
    EXPECT_EQ(ask_json(box, port, {"audio_stats"})["out"]["mode"], "none") << "a headless run has no output";
    EXPECT_EQ(debug_client(box, port, {"write_ram", "addr=0x80000FA0", "val=1"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0);

    uint32_t rate = 0;
    const std::vector<int16_t> wav = wav_frames(vt_test::read_file(box.user_dir() + "/debug/tone.wav"), &rate);
    ASSERT_EQ(wav.size(), 4000u);
    EXPECT_EQ(rate, 44100u);
    // The tone loops one 28-sample block: the dump is the SPU's own output at some phase.
    const std::vector<int16_t> tone = tone_from(block, voices, 2100);
    ASSERT_EQ(tone.size(), 4200u);
    int phase = -1;
    for (int k = 0; k < 28 && phase < 0; ++k)
        if (std::equal(wav.begin(), wav.end(), tone.begin() + 2 * k)) phase = k;
    EXPECT_GE(phase, 0) << "first frames " << wav[0] << "," << wav[2] << "," << wav[4] << " against " << tone[0] << ","
                        << tone[2] << "," << tone[4];
    EXPECT_GT(*std::max_element(wav.begin(), wav.end()), 20000);
}

}  // namespace
