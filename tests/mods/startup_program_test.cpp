// The real program on the demo disc with a legacy package in <data folder>/mods: a guard
// equal to the word at the game's entry is applied there, a wrong one is rejected, a
// broken manifest is reported; each run ends as the stock demo does. On demo-live a slot
// saved after the entry and loaded gets the plan again, and a package's derived disc is
// built once, mounted, and what the game loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <regex>
#include <set>
#include <thread>

#include "core/hash/checksum.h"
#include "devices/boot/disc_fingerprint.h"
#include "files.h"
#include "guest_symbols.h"
#include "program_client.h"
#include "program_run.h"
#include "tool_run.h"

namespace {

using debug_test::guest_file;
using startup_test::ProgramResult;
using startup_test::Sandbox;
namespace fs = std::filesystem;

// Writes mod packages into a sandbox's user folder, launches the program there and judges it by
// exit code, printed lines, RAM and cache files. Guards and addresses are computed from the demo's
// own TOML, executable and disc image, so they follow the demo when it is rebuilt. Short cases use
// run_demo, which runs to the end; live cases start the process, wait for its debug port and a
// drawn frame, send commands, then quit and collect the output. Packages and their state file must
// be in place before the launch.
uint32_t toml_hex(const std::string& toml, const char* key) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(toml, m, std::regex(std::string(key) + " = \"(0x[0-9A-Fa-f]+)\"")));
    return uint32_t(std::stoul(m[1], nullptr, 16));
}

// entry_word is eight lowercase hex digits in memory order, not the word's numeric value.
struct Demo {
    uint32_t entry = 0;
    std::string entry_word;  // as the manifest spells bytes
};

// The entry PC and the four bytes the demo's program holds there.
Demo demo(const char* game = "demo.toml") {
    const std::string toml = vt_test::read_file(guest_file(game));
    std::smatch m;
    EXPECT_TRUE(std::regex_search(toml, m, std::regex("exe = \"([^\"]+)\"")));
    const std::string exe = vt_test::read_file(m[1]);
    Demo d;
    d.entry = toml_hex(toml, "entry_pc");
    // The executable starts with a 2048-byte header that is not loaded, so file offset 2048
    // matches load_address. An entry 0x10 past the load address is read from offset 2064.
    const size_t at = 2048 + (d.entry - toml_hex(toml, "load_address"));
    char hex[9];
    // Each pass writes two digits and a terminator that the next pass overwrites, which is why
    // nine characters suffice. Without the unsigned cast a byte such as 0x80 would be
    // sign-extended and come out as "ff".
    for (int i = 0; i < 4 && at + 4 <= exe.size(); ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", static_cast<unsigned char>(exe[at + size_t(i)]));
    d.entry_word = hex;
    return d;
}

// Creates the missing parent folders and replaces a file that is already there. Binary mode keeps
// disc images and payloads byte for byte.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The body lands right after the [[target]] table, so it must open with a table header of its own;
// bare keys would become part of the target.
void install(const Sandbox& box, const std::string& body) {
    const fs::path mods = fs::path(box.user_dir()) / "mods";
    write_file(mods / "installed" / "leg" / "1.0.0" / "manifest.toml",
               "format_version = 11\nid = \"leg\"\nversion = \"1.0.0\"\nname = \"Legacy\"\n[[target]]\n"
               "game_id = \"SLUS-99999\"\n" +
                   body);
    // Enables the package by id, which must match the id in the manifest above.
    write_file(mods / "state.toml", "format_version = 2\n\n[[package]]\nid = \"leg\"\nenabled = true\n");
}

// Replacement and guard are the same bytes, so applying the patch changes nothing in RAM and the
// demo still runs as stock. The printed lines are what tell an applied patch from a rejected one.
// The text takes 94 characters with an eight-digit guard, well within the buffer.
std::string entry_patch(uint32_t address, const std::string& expected) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "[[patch]]\ntarget = \"main_exe\"\naddress = 0x%08X\nexpected = \"%s\"\nreplace = \"%s\"\n", address,
                  expected.c_str(), expected.c_str());
    return text;
}

ProgramResult run_demo(const Sandbox& box) {
    return box.run({"--headless", "--bios", startup_test::boot_rom(), "--game", guest_file("demo.toml"), "--disc",
                    guest_file("demo.cue")});
}

// The 64 digits vary with the plan, so the line is matched by pattern.
const std::regex kApplied("morvelant: applied mod plan [0-9a-f]{64}\n");

TEST(ModStartup, AGuardEqualToTheEntryWordIsApplied) {
    const Demo d = demo();
    // A shorter word would mean the entry was not read from the executable.
    ASSERT_EQ(d.entry_word.size(), 8u);
    Sandbox box;
    install(box, entry_patch(d.entry, d.entry_word));
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, kApplied)) << r.out << r.err;
    EXPECT_EQ(r.err.find("rejected"), std::string::npos) << r.err;
}

TEST(ModStartup, AWrongGuardIsRejectedAndTheDemoRunsStock) {
    const Demo d = demo();
    std::string wrong = d.entry_word;
    // Changes only the second hex digit, so "3c" becomes "30" and "30" becomes "31". The guard
    // stays valid hex of the same length and fails on its value, not on its form.
    wrong[1] = wrong[1] == '0' ? '1' : '0';
    Sandbox box;
    install(box, entry_patch(d.entry, wrong));
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    char line[128];
    // The message must name the address the patch was written for, padded to eight digits.
    std::snprintf(line, sizeof line, " rejected at 0x%08X (expected-byte guard failed; booting unmodified)\n", d.entry);
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    EXPECT_FALSE(std::regex_search(r.out, kApplied)) << r.out;
}

TEST(ModStartup, ABrokenManifestIsReportedAndTheDemoRuns) {
    Sandbox box;
    // An array that is never closed is a TOML syntax error, so the file fails to parse before any
    // field can be judged.
    write_file(fs::path(box.user_dir()) / "mods" / "installed" / "bad" / "1.0.0" / "manifest.toml", "id = [\n");
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("morvelant: mod manifest ignored: "), std::string::npos) << r.err;
}

// Waits up to 30 s for text in the run's standard output.
bool out_shows(const Sandbox& box, const std::string& text) {
    // 1500 tries with 20 ms sleeps give the 30 seconds. The file is read again from the start each
    // time, and its name requires the process to have been started under the tag "run".
    for (int i = 0; i < 1500; ++i) {
        if (vt_test::read_file(box.root() + "/run.out").find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The order matters: the plan must be applied before the save, and the slot file must exist before
// the load. Only then does the reapplied line show what loading itself does.
TEST(ModStartup, ASlotLoadedAfterTheEntryGetsThePlanAgain) {
    const Demo d = demo("demo-live.toml");
    ASSERT_EQ(d.entry_word.size(), 8u);
    Sandbox box;
    install(box, entry_patch(d.entry, d.entry_word));
    const int pid = box.start({"--headless", "--bios", startup_test::boot_rom(), "--game", guest_file("demo-live.toml"),
                               "--disc", guest_file("demo-live.cue"), "--debug-port", "0"},
                              "run");
    const int port = debug_test::listening_port(box, "run");
    ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/run.err");
    debug_test::wait_for_drawn_frame(box, port, 2);
    EXPECT_TRUE(out_shows(box, "morvelant: applied mod plan "));
    EXPECT_EQ(debug_test::ask_json(box, port, {"savestate", "slot=2", "op=save"})["ok"], true);
    bool saved = false;
    // The reply to the save is not taken as proof that the file is on disk, so the user folder is
    // searched for up to about 30 seconds. Slot 2 appears in the file name as "slot02".
    for (int i = 0; i < 1500 && !saved; ++i) {
        for (const auto& e : fs::recursive_directory_iterator(box.user_dir()))
            saved = saved || e.path().filename().string().find("slot02") != std::string::npos;
        if (!saved) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(saved);
    EXPECT_EQ(debug_test::ask_json(box, port, {"savestate", "slot=2", "op=load"})["ok"], true);
    // The earlier "morvelant: applied" line cannot satisfy this search, because the prefix is
    // followed directly by "reapplied".
    EXPECT_TRUE(out_shows(box, "morvelant: reapplied mod plan ")) << vt_test::read_file(box.root() + "/run.out");
    EXPECT_EQ(debug_test::debug_client(box, port, {"quit"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
}

// demo-live's image with the last byte of its program changed: a padding byte past the
// program's data and its zeroed words, so the demo runs as before with it in RAM.
struct DerivedDemo {
    // derived stays empty when the program is not found in the image, and callers test for that.
    // address is where the changed byte lands in guest RAM.
    std::string stock, derived;
    uint32_t address = 0;
};

DerivedDemo derived_demo_live() {
    const std::string toml = vt_test::read_file(guest_file("demo-live.toml"));
    std::smatch m;
    EXPECT_TRUE(std::regex_search(toml, m, std::regex("exe = \"([^\"]+)\"")));
    const std::string exe = vt_test::read_file(m[1]);
    DerivedDemo d;
    d.stock = vt_test::read_file(guest_file("demo-live.bin"));
    const size_t last = exe.size() - 1;
    // Leaves out the 2048-byte header again: in a 4096-byte executable the last byte is at file
    // offset 4095 and loads at load_address + 2047.
    d.address = toml_hex(toml, "load_address") + uint32_t(last - 2048);
    // The stock byte must be zero, so that reading 5a from RAM later points to the derived image.
    EXPECT_EQ(exe[last], '\0');
    // Below __bss_end the demo's own start-up clearing could wipe the byte before the test reads
    // it.
    EXPECT_GE(d.address, vt_test::read_guest_symbols(guest_file("demo-live.sym"))["__bss_end"]);
    // The program's sectors follow each other; their user data starts 24 bytes in.
    for (size_t at = 0; at + 2352 <= d.stock.size(); at += 2352) {
        // Finds the executable's first sector by comparing its 2048 header bytes with the user
        // data of each 2352-byte raw sector.
        if (d.stock.compare(at + 24, 2048, exe, 0, 2048) != 0) continue;
        d.derived = d.stock;
        // Turns the file offset into an image offset. For last = 4095 that is one whole sector on,
        // then 24 bytes of sector header, then byte 2047, or at + 4423.
        d.derived[at + (last / 2048) * 2352 + 24 + last % 2048] = '\x5A';
        return d;
    }
    // Records the failure without leaving the function, so the empty derived image still reaches
    // the caller.
    ADD_FAILURE() << "the program is not on the disc";
    return d;
}

// Lowercase or not, the text is whatever hex_digest produces, used unchanged in the manifests.
std::string sha256_text(const std::string& bytes) {
    uint8_t digest[32];
    sha256(bytes.data(), bytes.size(), digest);
    return hex_digest(digest);
}

// A legacy package whose derived disc is the changed image, made with `xdelta3 -e`.
void install_derived(const Sandbox& box, const DerivedDemo& d) {
    // These two inputs stay outside the user folder, so the package holds only the delta and its
    // manifest.
    const fs::path stock = fs::path(box.root()) / "stock.bin", wanted = fs::path(box.root()) / "wanted.bin";
    const fs::path package = fs::path(box.user_dir()) / "mods" / "installed" / "leg" / "1.0.0";
    write_file(stock, d.stock);
    write_file(wanted, d.derived);
    // xdelta3 writes its output straight into the package folder, which therefore has to exist
    // before install would create it.
    fs::create_directories(package);
    // The stock image is the source and the changed one the target, so the delta turns the disc
    // the game is started with into the wanted one.
    ASSERT_EQ(vt_test::run_tool({"xdelta3", "-e", "-f", "-s", stock.string(), wanted.string(),
                                 (package / "disc.vcdiff").string()}),
              0)
        << "xdelta3 is missing: scripts/setup installs it";
    // The manifest comes last because it quotes the digest of the delta just written, besides the
    // size and digest of the image it must yield.
    install(box, "[[derived_disc]]\nkind = \"vcdiff\"\npatch = \"disc.vcdiff\"\npatch_sha256 = \"" +
                     sha256_text(vt_test::read_file((package / "disc.vcdiff").string())) +
                     "\"\noutput_size = " + std::to_string(d.derived.size()) + "\noutput_sha256 = \"" +
                     sha256_text(d.derived) + "\"\n");
}

// One demo-live run until it drew a frame: what it printed and the RAM byte at address.
struct LiveRun {
    std::string out;
    std::string byte;  // two hex digits
};

// Both runs of a case may use the same box, whose user folder and cache carry over from one to the
// next.
LiveRun run_live(const Sandbox& box, uint32_t address) {
    const int pid = box.start({"--headless", "--bios", startup_test::boot_rom(), "--game", guest_file("demo-live.toml"),
                               "--disc", guest_file("demo-live.cue"), "--debug-port", "0"},
                              "run");
    LiveRun r;
    const int port = debug_test::listening_port(box, "run");
    EXPECT_GT(port, 0) << vt_test::read_file(box.root() + "/run.err");
    // The comma expression waits for the process first, so no child is left behind, and then
    // returns the empty result.
    if (port <= 0) return box.wait(pid, "run"), r;
    debug_test::wait_for_drawn_frame(box, port, 2);
    char addr[32];
    std::snprintf(addr, sizeof addr, "addr=0x%08X", address);
    // A reply without "hex" gives an empty string, which fails the caller's comparison instead of
    // throwing.
    r.byte = debug_test::ask_json(box, port, {"read_ram", addr, "len=1"}).value("hex", "");
    EXPECT_EQ(debug_test::debug_client(box, port, {"quit"}).exit_code, 0);
    // Output is taken only after the process has ended, so lines printed late in the run are
    // included.
    const ProgramResult end = box.wait(pid, "run");
    EXPECT_EQ(end.exit_code, 0) << end.err;
    r.out = end.out;
    return r;
}

TEST(ModStartup, ADerivedDiscIsBuiltOnceAndIsWhatTheGameLoads) {
    const DerivedDemo d = derived_demo_live();
    ASSERT_FALSE(d.derived.empty());
    Sandbox box;
    install_derived(box, d);
    const LiveRun first = run_live(box, d.address);
    const fs::path cache = fs::path(box.user_dir()) / "mods" / "cache";
    std::set<std::string> names = vt_test::names_in(cache.string());
    // Must stop the test on failure, since the next line dereferences the first name.
    ASSERT_EQ(names.size(), 1u) << first.out;
    const std::string built = (cache / *names.begin()).string();
    EXPECT_TRUE(std::regex_match(*names.begin(), std::regex("[0-9a-f]{64}\\.bin")));
    // Both lines are searched as one string, so they must follow each other directly and name the
    // very file found in the cache.
    EXPECT_NE(first.out.find("morvelant: building derived disc for leg...\nmorvelant: cached derived disc " + built +
                             "\n"),
              std::string::npos)
        << first.out;
    const std::string mounted = "; mounting private mod cache " + built + "\n";
    EXPECT_NE(first.out.find(mounted), std::string::npos) << first.out;
    EXPECT_EQ(first.byte, "5a") << "the game runs the derived disc's program";
    // Compares the whole cached image, where the RAM check covers just one byte of it.
    EXPECT_EQ(vt_test::read_file(built), d.derived);

    // Same box, so the cache is already filled: the building line must be gone while the mounting
    // line names the same path.
    const LiveRun second = run_live(box, d.address);
    EXPECT_EQ(second.out.find("building derived disc"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find(mounted), std::string::npos) << second.out;
    EXPECT_EQ(second.byte, "5a");
}

// A derived disc that cannot be built stops the launch with the reason.
TEST(ModStartup, ADerivedDiscThatCannotBeBuiltStopsTheLaunch) {
    const std::string missing = "/nonexistent/xdelta3";
    // The decoder's path comes from the environment. The second reason ends before the number,
    // because the exit code is the tool's own.
    const struct {
        const char* what;
        std::string decoder;
        std::string reason;
    } cases[] = {
        {"no decoder", missing, "this mod needs the trusted xdelta3 decoder, but it is missing: " + missing},
        {"a delta the decoder refuses", "/usr/bin/xdelta3", "trusted xdelta3 decoder failed with exit code "},
    };
    for (const auto& c : cases) {
        Sandbox box;
        box.env["MORVELANT_XDELTA3"] = c.decoder;
        // The manifest carries the true digest of this text, so the delta matches its checksum and
        // the launch gets as far as the decoder. The output digest of 64 letters is only filler,
        // as no output is ever built.
        const std::string delta = "no VCDIFF delta";
        write_file(fs::path(box.user_dir()) / "mods" / "installed" / "leg" / "1.0.0" / "disc.vcdiff", delta);
        install(box, "[[derived_disc]]\nkind = \"vcdiff\"\npatch = \"disc.vcdiff\"\npatch_sha256 = \"" +
                         sha256_text(delta) + "\"\noutput_size = 2352\noutput_sha256 = \"" + std::string(64, 'a') +
                         "\"\n");
        const ProgramResult r = run_demo(box);
        EXPECT_EQ(r.exit_code, 1) << c.what << r.err;
        EXPECT_NE(r.err.find("morvelant: cannot launch with selected mods: " + c.reason), std::string::npos)
            << c.what << r.err;
        // A failed build must leave no file that a later launch could take for a finished image.
        EXPECT_TRUE(vt_test::names_in(box.user_dir() + "/mods/cache").empty()) << c.what;
    }
}

// A feature package whose overlay covers the first 16 user-data bytes of the demo disc;
// its expected digest is that of the stock bytes or not.
TEST(ModStartup, AnOverlayMadeForAnotherDiscStopsTheLaunch) {
    const std::string bin = vt_test::read_file(guest_file("demo.bin"));
    // More than one raw sector, so the 16 bytes at offset 24 taken below really exist.
    ASSERT_GT(bin.size(), 2352u);
    std::string disc;
    // The fingerprint goes into the manifest's target, tying the package to this very disc.
    ASSERT_TRUE(disc_fingerprint(guest_file("demo.cue"), &disc, nullptr));
    const std::string payload(16, '\x5A');
    // The payload's own digest is right in both rows. Only the digest of the stock bytes it would
    // cover differs, so that check alone decides between start and refusal.
    const struct {
        const char* what;
        std::string expected;
        int exit_code;
        const char* err;  // what standard error holds; empty: no refusal
    } cases[] = {
        {"the stock bytes", sha256_text(bin.substr(24, 16)), 0, ""},
        {"other bytes", sha256_text(std::string(16, '\x01')), 1,
         "morvelant: cannot launch with selected mods: ov/disc: stock overlay range checksum failed\n"},
    };
    for (const auto& c : cases) {
        Sandbox box;
        const fs::path mods = fs::path(box.user_dir()) / "mods";
        write_file(mods / "installed" / "ov" / "1.0.0" / "payload.bin", payload);
        // Written out in full here instead of through install, because disc_sha256 has to sit
        // inside the [[target]] table and the package has another id.
        write_file(mods / "installed" / "ov" / "1.0.0" / "manifest.toml",
                   "format_version = 11\nid = \"ov\"\nversion = \"1.0.0\"\nname = \"Overlay\"\n[[target]]\n"
                   "game_id = \"SLUS-99999\"\ndisc_sha256 = \"" + disc + "\"\n[[feature]]\nid = \"disc\"\n"
                   "name = \"Disc\"\ndefault_enabled = true\n[[overlay]]\nfeature = \"disc\"\ntarget = \"disc_user\"\n"
                   "offset = 0\nfile = \"payload.bin\"\nsha256 = \"" + sha256_text(payload) + "\"\n"
                   "expected_sha256 = \"" + c.expected + "\"\n");
        write_file(mods / "state.toml", "format_version = 2\n\n[[package]]\nid = \"ov\"\nenabled = true\n");
        const ProgramResult r = run_demo(box);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << r.err;
        // An empty err marks the accepted row, where the refusal must be absent altogether.
        if (*c.err) EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << r.err;
        else EXPECT_EQ(r.err.find("cannot launch"), std::string::npos) << c.what << r.err;
    }
}

}  // namespace
