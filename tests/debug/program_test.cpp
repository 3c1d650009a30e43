// The real program with its debug server, driven through vt_debug the way a new user
// would: the port it prints, the basic commands on a running disc, the orderly end by
// the release word and by quit, the fatal halt that stays reachable, and SIGTERM with a
// client connected.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/hash/checksum.h"
#include "debug/server/debug_server.h"
#include "debug_link.h"
#include "files.h"
#include "png_read.h"
#include "platform/socket.h"
#include "platform/spawn.h"
#include "program_client.h"
#include "program_run.h"

using startup_test::ProgramResult;
using startup_test::Sandbox;
using namespace debug_test;

namespace {

// The client runs as its own process for each command, and its exit code is part of the result: 0
// for an accepted command, 1 for one the server refuses, 2 here once the program has ended and
// nothing answers on the port.
TEST(DebugProgram, BasicCommandsOnARunningDiscAndTheReleaseWordEndsTheRun) {
    Sandbox box;
    const int pid = box.start(live_run(), "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0);
    Answer ping = debug_client(box, port, {"ping"});
    EXPECT_EQ(ping.exit_code, 0);
    // The frame number differs from run to run, so only the start of the answer is compared; rfind
    // with position 0 matches nowhere but at the beginning.
    EXPECT_EQ(ping.out.rfind("{\"id\":1,\"ok\":true,\"frame\":", 0), 0u) << ping.out;
    const Answer regs = debug_client(box, port, {"get_registers"});
    EXPECT_EQ(regs.exit_code, 0);
    EXPECT_EQ(nlohmann::json::parse(regs.out, nullptr, false)["gpr"].size(), 32u) << regs.out;
    // The magic word, then a drawn frame: the demo clears its release word before its
    // first frame.
    std::string hex;
    // Eight bytes come back as sixteen hex digits: the magic word first, then the word at
    // 0x80000F84, which is zero until a frame is drawn. The order of the two conditions matters:
    // hex starts empty, and substr(8) on a string shorter than eight characters throws, so the
    // prefix has to match before it is evaluated.
    for (int i = 0; i < 500 && !(hex.rfind("44454d4f", 0) == 0 && hex.substr(8) != "00000000"); ++i) {
        const Answer a = debug_client(box, port, {"read_ram", "addr=0x80000F80", "len=8"});
        ASSERT_EQ(a.exit_code, 0) << a.out;
        hex = nlohmann::json::parse(a.out, nullptr, false).value("hex", "");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The loop also ends when its 500 tries run out, so the magic word is checked once more here.
    EXPECT_EQ(hex.substr(0, 8), "44454d4f");
    // With len=4 the closing quote follows straight after eight digits, which shows that the
    // length is honoured and not just the address.
    const Answer magic = debug_client(box, port, {"read_ram", "addr=0x80000F80", "len=4"});
    EXPECT_NE(magic.out.find("\"hex\":\"44454d4f\""), std::string::npos) << magic.out;
    EXPECT_EQ(debug_client(box, port, {"no_such_command"}).exit_code, 1);
    // This write has to come after the wait above: the demo clears this word on its way to the
    // first frame, so an earlier 1 would be wiped and the run would go on.
    EXPECT_EQ(debug_client(box, port, {"write_ram", "addr=0x80000FA0", "val=1"}).exit_code, 0);
    const ProgramResult r = box.wait(pid, "run");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("morvelant runtime: execution completed"), std::string::npos) << r.out;
    EXPECT_EQ(debug_client(box, port, {"ping"}).exit_code, 2);
}

// No drawn frame is awaited here, because the checks concern only the sizes of the register arrays
// and the presence of the disc, not values that depend on how far the demo has got.
TEST(DebugProgram, DeviceCommandsOnARunningDisc) {
    Sandbox box;
    const int pid = box.start(live_run(), "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0);
    const Answer gte = debug_client(box, port, {"gte_state"});
    EXPECT_EQ(gte.exit_code, 0) << gte.out;
    const nlohmann::json g = nlohmann::json::parse(gte.out, nullptr, false);
    EXPECT_EQ(g["gte_ctrl"].size(), 32u) << gte.out;
    EXPECT_EQ(g["gte_data"].size(), 32u) << gte.out;
    const Answer cd = debug_client(box, port, {"cdrom_state"});
    EXPECT_EQ(cd.exit_code, 0) << cd.out;
    EXPECT_EQ(nlohmann::json::parse(cd.out, nullptr, false)["has_disc"], 1) << cd.out;
    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
}

TEST(DebugProgram, QuitEndsTheRunInOrder) {
    Sandbox box;
    const int pid = box.start(live_run(), "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0);
    const Answer quit = debug_client(box, port, {"quit"});
    EXPECT_EQ(quit.exit_code, 0);
    // The whole line is compared: the client must still receive its full answer although the
    // command ends the program that sends it.
    EXPECT_EQ(quit.out, "{\"id\":1,\"ok\":true}\n");
    const ProgramResult r = box.wait(pid, "run");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // An exit code of 0 would also fit the demo ending by its release word; the origin in the
    // report is what ties this end to the quit command.
    EXPECT_EQ(report(box)["exit_origin"], "tcp_quit");
}

// The scanlines the game description configures are the ones the running program
// reports and toggles.
TEST(DebugProgram, TheConfiguredScanlinesAreInForce) {
    // The text to put under [video], with the switch and the strength in percent that the server
    // should then report.
    struct Case {
        const char* video;
        int on, pct;
    };
    // The empty text checks the defaults, off at 50 percent; the second case sets 0.75, which is
    // reported as 75. Each case gets its own sandbox and its own program, so no setting carries
    // over.
    for (const Case& c : {Case{"", 0, 50}, Case{"scanlines = true\nscanline_strength = 0.75\n", 1, 75}}) {
        Sandbox box;
        // A TOML table may be defined only once, so appending [video] relies on the guest file
        // having no such table of its own.
        const std::string toml =
            box.write("game.toml", vt_test::read_file(guest_file("demo-live.toml")) + "\n[video]\n" + c.video);
        // The arguments are spelled out instead of taken from live_run(), since --game has to name
        // the edited copy in the sandbox.
        const int pid = box.start({"--headless", "--bios", guest_file("bootrom.rom"), "--game", toml, "--disc",
                                   guest_file("demo-live.cue"), "--debug-port", "0"},
                                  "run");
        const int port = listening_port(box, "run");
        ASSERT_GT(port, 0);
        const nlohmann::json shown = ask_json(box, port, {"scanline"});
        EXPECT_EQ(shown["scanlines"], c.on) << c.video;
        EXPECT_EQ(shown["strength_pct"], c.pct) << c.video;
        debug_client(box, port, {"quit"});
        EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
    }
}

// After a fatal halt the process stays up to be questioned, so this test needs a quit to finish,
// and the failure must outlive that quit in both the exit code and the report.
TEST(DebugProgram, TheFatalHaltStaysReachableUntilQuit) {
    Sandbox box;
    // There is no disc and no game: the BREAK sits in the boot ROM itself, at 0xBFC00010, four
    // instructions past the MIPS reset address 0xBFC00000.
    const int pid = box.start({"--headless", "--bios", guest_file("report_break.rom"), "--debug-port", "0"}, "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0);
    std::string err;
    // The program is still running, so its error output is polled from the file it is redirected
    // to, for at least five seconds of sleeping before giving up.
    for (int i = 0; i < 500 && err.find("FATAL") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        err = vt_test::read_file(box.root() + "/run.err");
    }
    // The three hex escapes are the UTF-8 bytes of a long dash. The space after the last one ends
    // the escape; a hex digit directly behind it would be read as part of it.
    EXPECT_NE(err.find("FATAL: BREAK @ PC=0xBFC00010, code=0x00123 \xE2\x80\x94 emulation halted; TCP debug server stays "
                       "live on port " + std::to_string(port)),
              std::string::npos)
        << err;
    EXPECT_EQ(debug_client(box, port, {"ping"}).exit_code, 0);
    EXPECT_EQ(debug_client(box, port, {"quit"}).out, "{\"id\":1,\"ok\":true}\n");
    const ProgramResult r = box.wait(pid, "run");
    // The quit itself succeeds, yet the program ends with 1, because the run it closes had already
    // failed.
    EXPECT_EQ(r.exit_code, 1);
    const nlohmann::json rep = report(box);
    // The rest of the reason is left open; only the halt and its address are fixed. The later quit
    // must not replace them as the recorded cause.
    EXPECT_EQ(rep.value("reason", "").rfind("BREAK @ PC=0xBFC00010", 0), 0u) << rep.dump();
    EXPECT_NE(rep["exit_origin"], "tcp_quit");
}

TEST(DebugProgram, SigtermWithAClientConnectedLeavesTheReport) {
    Sandbox box;
    const int pid = box.start(live_run(), "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0);
    // A link held by the test itself stays open across the signal, whereas debug_client's
    // connection is gone once its command is answered.
    vt_debug::Link client(port);
    ASSERT_TRUE(client.send("{\"cmd\":\"ping\",\"id\":5}"));
    std::string text;
    // Waiting for the ping's answer proves that the server has taken this client on before the
    // signal is sent; otherwise the program could end without ever having served it.
    ASSERT_TRUE(client.frame(&text, nullptr, 10000));
    kill(pid, SIGTERM);
    const ProgramResult r = box.wait(pid, "run");
    // A zero here means that the process was not killed by the signal but caught it and ended by
    // itself, which is what gives it time to write the report.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(report(box)["exit_origin"], "signal_sigterm");
    EXPECT_FALSE(client.frame(&text, nullptr, 5000));  // the server closed the link
}

// The command line's port is the player's own request: one that cannot be stops the
// start. game.toml's costs only its server: a warning, and the demo runs to its end.
TEST(DebugProgram, ABadCommandLinePortStopsTheStart) {
    Sandbox box;
    const ProgramResult r = box.run(live_run("70000"));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("morvelant: --debug-port 70000 is not a port (0..65535)\n"), std::string::npos) << r.err;
    // The port is refused before the line that main() prints on entry, so nothing of the demo has
    // started.
    EXPECT_EQ(r.out.find("main() entered"), std::string::npos) << r.out;
}

// This demo reaches its end without a release word or a quit. That matters here, because with no
// server there would be no way to send either.
TEST(DebugProgram, AGameTomlPortOutOfRangeIsAWarningAndTheDemoEnds) {
    Sandbox box;
    const std::string toml =
        box.write("game.toml", vt_test::read_file(guest_file("demo.toml")) + "\n[runtime]\ndebug_port = 70000\n");
    const ProgramResult r = box.run({"--headless", "--bios", guest_file("bootrom.rom"), "--game", toml});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("morvelant: WARNING: game.toml [runtime] debug_port out of range (0..65535): 70000; no debug "
                         "server from game.toml\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("debug server listening"), std::string::npos);
    EXPECT_NE(r.out.find("morvelant runtime: execution completed"), std::string::npos) << r.out;
}

TEST(DebugProgram, TheCommandLinePortWinsOverGameToml) {
    Sandbox box;
    int held = 0;
    // Port 0 lets the system pick a free port and returns it in held. Keeping that socket open
    // guarantees that the port written into game.toml below cannot be bound.
    const int holder = platform_listen_loopback(0, &held, nullptr);
    ASSERT_GE(holder, 0);
    const std::string toml = box.write(
        "game.toml", vt_test::read_file(guest_file("demo.toml")) + "\n[runtime]\ndebug_port = " + std::to_string(held) + "\n");
    // The first pass has only game.toml's occupied port and must end without a server; the second
    // adds --debug-port 0 and must get a listening server on some other port.
    for (const bool given : {false, true}) {
        std::vector<std::string> args = {"--headless", "--bios", guest_file("bootrom.rom"), "--game", toml};
        if (given) args.insert(args.end(), {"--debug-port", "0"});
        // The start-up phases run in a child process, so each pass begins with fresh server state.
        // The callback reports through stderr, which comes back as c.err.
        const vt_test::ChildResult c = startup_test::run_phases_in_child(args, [](startup_state&) {
            int32_t listening = 0, port = 0;
            debug_server_status(&listening, &port);
            std::fprintf(stderr, "listening=%d port=%d\n", listening, port);
            shutdown_debug_transport();
        });
        EXPECT_EQ(c.exit_code, 0) << c.err;
        if (given) {
            // The newline is part of the search: without it, a held port of 4000 would also be
            // found in "port=40001".
            EXPECT_EQ(c.err.find("port=" + std::to_string(held) + "\n"), std::string::npos) << c.err;
            EXPECT_NE(c.err.find("listening=1"), std::string::npos) << c.err;
        } else {
            EXPECT_NE(c.err.find("morvelant: WARNING: debug server could not listen on 127.0.0.1:" + std::to_string(held)),
                      std::string::npos)
                << c.err;
            EXPECT_NE(c.err.find("listening=0"), std::string::npos) << c.err;
        }
    }
    // Released only after both passes, since the first one depends on the port being taken.
    platform_socket_close(holder);
}

TEST(DebugProgram, AHeldRunAnswersAndWritesPicturesInsideItsFolder) {
    Sandbox box;
    const int pid = box.start(live_run(), "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0);
    wait_for_drawn_frame(box, port);
    // The depth counts holds: 1 after this command, and back to 0 when on=0 is sent further down.
    EXPECT_EQ(debug_client(box, port, {"host_pause", "on=1"}).out, "{\"id\":1,\"ok\":true,\"depth\":1}\n");
    // The hold starts at the next vblank: wait for the frame to stand still first, over
    // more than a frame's time (a sanitized build can take several hundred ms a frame).
    std::string held = debug_client(box, port, {"frame"}).out;
    // A run of ten equal answers, about a second, counts as standing still, and one change sets
    // the count back to zero. Whole answers can be compared because the client sends the same id
    // each time, leaving the frame as the part that moves.
    for (int i = 0, still = 0; i < 100 && still < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string again = debug_client(box, port, {"frame"}).out;
        still = again == held ? still + 1 : 0;
        held = again;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(debug_client(box, port, {"frame"}).out, held);
    // The guest stands still, but commands are still served: registers, memory and pictures are
    // all answered during the hold.
    EXPECT_EQ(answer_json(debug_client(box, port, {"get_registers"}))["gpr"].size(), 32u);
    EXPECT_EQ(debug_client(box, port, {"read_ram", "addr=0x80000F80", "len=4"}).exit_code, 0);

    // The relative path is resolved under the debug folder in the user directory, while the answer
    // repeats it as it was given.
    const Answer shot = debug_client(box, port, {"screenshot_file", "path=shot.png"});
    EXPECT_EQ(answer_json(shot)["path"], "shot.png") << shot.out;
    debug_test::Picture pic;
    ASSERT_TRUE(debug_test::read_png(box.user_dir() + "/debug/shot.png", &pic)) << shot.out;
    EXPECT_EQ(pic.width, 320u);
    EXPECT_EQ(pic.height, 240u);  // the demo's vertical display range, 16..256
    // Guest pixels have five bits per channel, widened by a shift of three: a blue of 16 becomes
    // 0x80, as in the background here, and a full red of 31 becomes 0xF8, as in the shape checked
    // next.
    EXPECT_EQ(pic.at(10, 10), 0x000080u);
    EXPECT_EQ(pic.at(130, 90), 0xF80000u);
    struct stat folder {};
    ASSERT_EQ(stat((box.user_dir() + "/debug").c_str(), &folder), 0);
    // The mask drops the file type bits. What remains must be 0700: the folder is open to its
    // owner alone.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(debug_client(box, port, {"dump_buffer", "path=vram.png"}).exit_code, 0);
    ASSERT_TRUE(debug_test::read_png(box.user_dir() + "/debug/vram.png", &pic));
    // Without a rectangle the dump covers 512 by 240 pixels, not the whole 1024 by 512 of VRAM.
    EXPECT_EQ(pic.width, 512u);
    EXPECT_EQ(pic.height, 240u);
    // Two pixels of four digits each. 0x4000 has only its blue field set, 0x4000 >> 10 = 16, which
    // is the background colour seen in the screenshot.
    EXPECT_NE(debug_client(box, port, {"vram_peek", "w=2"}).out.find("\"hex\":\"40004000\""), std::string::npos);

    // Paths that would leave the folder: nothing is written anywhere.
    ASSERT_EQ(symlink(box.root().c_str(), (box.user_dir() + "/debug/out").c_str()), 0);
    const std::string outside = box.root() + "/x.png";
    // Five ways out: a parent step, an absolute path, a path that goes one folder down and two up,
    // a path through the link, and the link itself. Only resolving the link reveals the last two.
    // The c_str() keeps the elements of one type, without which the braced list could not be
    // deduced.
    for (const std::string path : {"../x.png", outside.c_str(), "a/../../x.png", "out/x.png", "out"}) {
        const Answer a = debug_client(box, port, {"screenshot_file", "path=" + path});
        EXPECT_EQ(answer_json(a)["error"], "path must stay inside the debug output folder") << path << a.out;
    }
    // These two places cover each x.png in the list: the absolute path and the one through the
    // link lead to the sandbox root, the two with parent steps to the user directory.
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(box.user_dir() + "/x.png"));

    EXPECT_EQ(answer_json(debug_client(box, port, {"host_pause", "on=0"}))["depth"], 0);
    std::string later = held;
    // Starting from the held answer, the loop ends at the first different one, which shows that
    // the guest runs again after the release.
    for (int i = 0; i < 500 && later == held; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        later = debug_client(box, port, {"frame"}).out;
    }
    EXPECT_NE(later, held);
    // The refusal is an ordinary answer; the ping after it checks that the server goes on serving.
    EXPECT_EQ(debug_client(box, port, {"step"}).out,
              "{\"id\":1,\"ok\":false,\"error\":\"step is removed; query a ring buffer over the window of interest "
              "instead of advancing N frames synchronously\"}\n");
    EXPECT_EQ(debug_client(box, port, {"ping"}).exit_code, 0);
    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
}

// A quit served inside the pause loop ends the run in order.
TEST(DebugProgram, QuitWhileHeld) {
    Sandbox box;
    const int pid = box.start(live_run(), "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0);
    wait_for_drawn_frame(box, port);
    // The hold is never lifted in this test, so the quit has to take effect with the depth still
    // at 1.
    EXPECT_EQ(answer_json(debug_client(box, port, {"host_pause", "on=1"}))["depth"], 1);
    EXPECT_EQ(debug_client(box, port, {"quit"}).out, "{\"id\":1,\"ok\":true}\n");
    const ProgramResult r = box.wait(pid, "run");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(report(box)["exit_origin"], "tcp_quit");
}

// The machine-side families on the running demo, as a new user would try them.
TEST(DebugProgram, MachineFamiliesOnTheRunningDemo) {
    Sandbox box;
    const int pid = box.start(live_run(), "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0);
    wait_for_drawn_frame(box, port);
    const std::string folder = box.user_dir() + "/debug";

    const nlohmann::json dump = answer_json(debug_client(box, port, {"dirty_insn_dump_file", "path=d.json"}));
    EXPECT_EQ(dump["entries"], 0) << dump.dump();
    // With nothing to dump the file is still written, as an empty JSON array that a reader can
    // parse.
    EXPECT_EQ(vt_test::read_file(folder + "/d.json"), "[]\n");

    const nlohmann::json pages = answer_json(debug_client(box, port, {"overlay_dump", "lo=0", "dir=pages"}));
    ASSERT_FALSE(pages["regions"].empty()) << pages.dump();
    for (const nlohmann::json& r : pages["regions"]) {
        const std::string file = r["file"];
        ASSERT_FALSE(file.empty()) << r.dump();
        const std::string bytes = vt_test::read_file(folder + "/pages/" + file);
        EXPECT_EQ(bytes.size(), size_t(r["size"])) << file;
        // The checksum is computed again from the bytes on disk, so it covers the file and not
        // just the answer. The file is named after it without the 0x: 0x0012ABCD gives
        // 0012ABCD.bin.
        char crc[16];
        std::snprintf(crc, sizeof crc, "0x%08X", crc32(bytes.data(), bytes.size()));
        EXPECT_EQ(r["crc32"], crc) << file;
        EXPECT_EQ(file, std::string(crc + 2) + ".bin");
    }
    const Answer outside = debug_client(box, port, {"overlay_dump", "dir=../pages"});
    EXPECT_EQ(answer_json(outside)["error"], "path must stay inside the debug output folder") << outside.out;
    EXPECT_FALSE(std::filesystem::exists(box.user_dir() + "/pages"));

    const nlohmann::json reads = answer_json(debug_client(box, port, {"cd_read_log"}));
    ASSERT_FALSE(reads["entries"].empty()) << reads.dump();
    // Reads may also go elsewhere, so a flag asks for at least one into main RAM above the first
    // 64 KB, up to its end at 2 MB.
    bool program_loaded = false;
    for (const nlohmann::json& e : reads["entries"]) {
        EXPECT_GT(e["lba"], 0) << e.dump();
        const uint32_t dest = uint32_t(std::stoul(e["dest"].get<std::string>(), nullptr, 16));
        program_loaded = program_loaded || (dest >= 0x10000 && dest < 0x200000);
    }
    EXPECT_TRUE(program_loaded) << reads.dump();
    // Sectors read one after another into consecutive RAM carry consecutive LBAs.
    const nlohmann::json& list = reads["entries"];
    // A data sector holds 2048 bytes. If one read goes to 0x10000 and the next to 0x10800, their
    // LBAs must differ by exactly one; pairs with any other distance say nothing and are passed
    // over.
    for (size_t i = 1; i < list.size(); ++i) {
        const uint32_t a = uint32_t(std::stoul(list[i - 1]["dest"].get<std::string>(), nullptr, 16));
        const uint32_t b = uint32_t(std::stoul(list[i]["dest"].get<std::string>(), nullptr, 16));
        if (b == a + 2048) {
            EXPECT_EQ(list[i]["lba"], int(list[i - 1]["lba"]) + 1) << reads.dump();
        }
    }

    EXPECT_EQ(answer_json(debug_client(box, port, {"cd_reinsert"}))["ok"], true);
    const nlohmann::json tray = answer_json(debug_client(box, port, {"disc_tray_log"}));
    ASSERT_FALSE(tray["events"].empty()) << tray.dump();
    // The log's newest event is last, so back() is the reinsertion just asked for.
    EXPECT_EQ(tray["events"].back()["origin"], "debug_reinsert");
    EXPECT_EQ(tray["events"].back()["result"], "ok");
    EXPECT_EQ(answer_json(debug_client(box, port, {"disc_select", "n=1"}))["error"], "no multi-disc roster registered");

    // The demo decodes no movie, so the decoder's counters must all still be at zero.
    const nlohmann::json mdec = answer_json(debug_client(box, port, {"mdec_state"}));
    for (const char* key : {"decode_macroblocks", "dma_in_words", "dma_out_words", "trace_total"})
        EXPECT_EQ(mdec[key], 0) << key;
    const nlohmann::json overrides = answer_json(debug_client(box, port, {"func_override"}));
    EXPECT_EQ(overrides["count"], 0) << overrides.dump() << " (no plan registers an override)";

    // The demo runs in the interpreter: its counters and per-PC table are live.
    const nlohmann::json dirty =
        answer_json(debug_client(box, port, {"dirty_ram_stats", "lo=0x80010000", "hi=0x80200000"}));
    EXPECT_GT(dirty["blocks_run"], 0) << dirty.dump();
    ASSERT_FALSE(dirty["per_pc"].empty()) << dirty.dump();
    for (const nlohmann::json& e : dirty["per_pc"]) {
        // The mask strips the segment bits, turning 0x80010000 into 0x00010000, so that an address
        // passes whichever segment it is reported in. The bounds are those of the query.
        const uint32_t pc = uint32_t(std::stoul(e["pc"].get<std::string>(), nullptr, 16)) & 0x1FFFFFFF;
        EXPECT_TRUE(pc >= 0x10000 && pc < 0x200000) << e.dump();
    }
    const nlohmann::json timing = answer_json(debug_client(box, port, {"cdrom_timing_dump", "tail=8"}));
    EXPECT_GT(timing["total"], 0) << timing.dump();
    EXPECT_FALSE(timing["entries"].empty()) << timing.dump();
    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
}

}  // namespace

namespace {

// The picture-pipeline commands on the running demo, as a new user would try them.
TEST(DebugProgram, PictureCommandsOnTheRunningDemo) {
    Sandbox box;
    const int pid = box.start(live_run(), "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0);
    wait_for_drawn_frame(box, port);
    const auto ask = [&](std::vector<std::string> args) { return ask_json(box, port, args); };

    // Once the demo draws, every whole frame of the default window (not the first or the
    // newest, which may be cut) holds a vblank and a fill.
    const auto whole_frames_drawn = [&]() {
        // In each event, element 2 is the frame number and element 3 the kind. The map is ordered
        // by frame, so its two ends are the oldest and the newest frame in the window.
        const nlohmann::json t = ask({"gpu_timeline"});
        std::map<uint32_t, std::set<std::string>> kinds;
        for (const auto& e : t["events"]) kinds[e[2].get<uint32_t>()].insert(e[3].get<std::string>());
        // Fewer than three frames leave none between the two ends. With frames 40, 41 and 42, only
        // 41 is judged. The check also protects the std::prev below, which needs a map that is not
        // empty.
        if (kinds.size() < 3) return false;
        for (auto it = std::next(kinds.begin()); it != std::prev(kinds.end()); ++it)
            if (!it->second.count("vblank") || !it->second.count("fill")) return false;
        return true;
    };
    bool drawn = false;
    for (int i = 0; i < 200 && !(drawn = whole_frames_drawn()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(drawn) << ask({"gpu_timeline"}).dump();

    nlohmann::json m = ask({"capture_mark", "op=mark"});
    EXPECT_EQ(m["frozen"], 1) << m.dump();
    EXPECT_EQ(m["wide_ok"], 0) << m.dump();
    // While the capture is frozen the event total must not move, although the demo goes on
    // drawing; after the release it has to grow again.
    const uint64_t frozen_total = ask({"gpu_timeline"})["total"];
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ask({"gpu_timeline"})["total"], frozen_total);
    EXPECT_EQ(ask({"capture_mark", "op=release"})["frozen"], 0);
    for (int i = 0; i < 100 && ask({"gpu_timeline"})["total"] == frozen_total; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(ask({"gpu_timeline"})["total"].get<uint64_t>(), frozen_total);

    ask({"ws_dome_probe", "on=1", "thr=100"});
    EXPECT_EQ(ask({"ws_census", "action=on"})["on"], 1);
    uint32_t first = 0, later = 0;
    for (int i = 0; i < 200 && first == 0; ++i) {
        const nlohmann::json p = ask({"ws_dome_probe"});
        // funcs[0] is read only once n says that the list has an entry. Until then first stays 0
        // and the loop goes on polling.
        if (p["n"].get<int>() > 0) first = p["funcs"][0]["n"];
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(first, 0u) << "the demo's projections are counted";
    // A second, larger count shows that the probe keeps counting and did not just record once.
    for (int i = 0; i < 200 && later <= first; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        later = ask({"ws_dome_probe"})["funcs"][0]["n"];
    }
    EXPECT_GT(later, first);
    // The return address must lie in 0x80010000..0x8001FFFF, so the projection was called from
    // there.
    EXPECT_EQ(ask({"ws_dome_probe"})["funcs"][0]["ra"].get<std::string>().rfind("0x8001", 0), 0u);

    // The census counts from the command on; the demo's next draws fill it.
    for (int i = 0; i < 200 && ask({"ws_census", "action=on"})["seq"].get<uint64_t>() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const nlohmann::json c = ask({"ws_census", "start=0", "end=100000", "out=c.csv"});
    ASSERT_GT(c["rows"].get<int>(), 0) << c.dump();
    const std::string csv = vt_test::read_file(box.user_dir() + "/debug/c.csv");
    EXPECT_EQ(csv.rfind("frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n", 0), 0u);
    // The header and each row end in a newline: three rows make four.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), c["rows"].get<int>() + 1);

    EXPECT_EQ(ask({"video_info"})["backend"], "software");
    // The size asked for is within the limits, so what is refused here is the missing window of a
    // headless run.
    EXPECT_EQ(ask({"window_size", "w=640", "h=480"})["error"], "need a window and 64<=w,h<=16384");
    EXPECT_EQ(ask({"hd_textures", "dump=1"})["error"], "no texture pack is configured; enable the mod and click Play");
    const nlohmann::json perf = ask({"perf"});
    EXPECT_EQ(perf["valid"], true);
    EXPECT_EQ(perf["swaps"], 0) << "headless: nothing presents";
    const nlohmann::json latency = ask({"latency"});
    EXPECT_EQ(latency["summary"]["backend"], "software");
    EXPECT_GT(latency["summary"]["frames"].get<uint64_t>(), 0u) << "the host frame stamps headless too";
    // With no trace events the answer is still a complete trace object holding an empty list.
    EXPECT_EQ(ask({"frame_trace", "format=chrome"})["trace"], nlohmann::json::parse("{\"traceEvents\":[]}"));
    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
}

}  // namespace
