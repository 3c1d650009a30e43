// The real program on the demo disc: a netplay request ends with the no-netplay line or a
// refusal, and the readiness receipt reports an invalid start-up load at the first frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devices/boot/preboot_survey.h"
#include "files.h"
#include "program_run.h"

using namespace startup_test;

namespace {

// Starts the real program on the demo disc and reads its verdict from the exit code, the output
// and a receipt file. The netplay tests go through run_netplay, which writes a game description
// with extra netplay settings into the sandbox and builds the command line; tail_of then picks out
// the final error line. The receipt tests set environment variables on the sandbox before the run
// and inspect the JSON file afterwards.
std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

// The demo's game description with a [netplay] section.
std::string demo_with_netplay(const std::string& netplay_lines) {
    // The section goes last because a TOML table runs until the next header; settings placed after
    // it would be read as netplay settings. The leading newline keeps the header on a line of its
    // own.
    return vt_test::read_file(guest_file("demo.toml")) + "\n[netplay]\n" + netplay_lines;
}

// The front end's arguments first (headless unless given).
ProgramResult run_netplay(Sandbox& box, const std::string& netplay_lines, std::vector<std::string> extra = {},
                          std::vector<std::string> args = {"--headless"}) {
    // The description must be on disk before the run, as --game below points at this path.
    box.write("game.toml", demo_with_netplay(netplay_lines));
    for (const std::string& a : {std::string("--bios"), boot_rom(), std::string("--game"), box.root() + "/game.toml",
                                 std::string("--disc"), guest_file("demo.cue"), std::string("--netplay")})
        args.push_back(a);
    // The extra arguments come after --netplay, so a case can add options such as --net-bind
    // without rebuilding the list.
    args.insert(args.end(), extra.begin(), extra.end());
    return box.run(args);
}

std::string tail_of(const std::string& err, size_t lines) {
    size_t at = err.size();
    // Goes one newline further back than the lines wanted, since the text ends in a newline
    // itself. For "a\nb\n" and one line, the first step finds the newline at 3, the second the one
    // at 1, and the result is "b\n". A text of a single line has no earlier newline and is
    // returned whole.
    for (size_t n = 0; n <= lines && at > 0; ++n) at = err.rfind('\n', at - 1);
    return at == std::string::npos ? err : err.substr(at + 1);
}

TEST(NetplayRequest, TheStartFailsWithTheNoNetplayLine) {
    Sandbox box;
    // Taken from the disc itself, so the description allows exactly this layout and the request
    // gets past the disc checks to the netplay start.
    const std::string fp = inspect_disc_image(guest_file("demo.cue"), "", nullptr).toc_fingerprint;
    const ProgramResult r = run_netplay(box, "required_disc_fps = [\"" + fp + "\"]\n");
    EXPECT_EQ(r.exit_code, 1);
    // Only the last line is compared, because the ordinary start-up lines come before it on
    // stderr.
    EXPECT_EQ(tail_of(r.err, 1),
              "morvelant: netplay start failed (-1) — This build has no netplay: it was built without the netplay "
              "library. (slot=0 bind=0.0.0.0:7777 peer=)\n")
        << r.err;
    EXPECT_EQ(r.out.find("main() entered"), std::string::npos);
    EXPECT_NE(r.out.find("morvelant: renderer backend requested: software (netplay sim)\n"), std::string::npos)
        << r.out;
}

// In a window on OpenGL the software raster stays the authority and OpenGL shows it.
TEST(NetplayRequest, AnOpenGLWindowRunsTheDualRaster) {
    Sandbox box;
    // SDL's offscreen and dummy drivers let the window and sound open on a machine without a
    // display or an audio device.
    box.env["SDL_VIDEODRIVER"] = "offscreen";
    box.env["SDL_AUDIODRIVER"] = "dummy";
    const std::string fp = inspect_disc_image(guest_file("demo.cue"), "", nullptr).toc_fingerprint;
    // The last list replaces the default --headless, which would leave no window for OpenGL to
    // draw in.
    const ProgramResult r =
        run_netplay(box, "required_disc_fps = [\"" + fp + "\"]\n", {}, {"--hidden-window", "--renderer", "opengl"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.out.find("morvelant: netplay — dual-raster (SW@1x CPU-auth + OpenGL present quality; no FBO "
                         "readback)\nmorvelant: renderer backend requested: opengl (netplay dual-raster)\n"),
              std::string::npos)
        << r.out;
    // The newline right after "opengl" matters: the expected dual-raster line continues with a
    // bracket there, so only a plain OpenGL request would match.
    EXPECT_EQ(r.out.find("renderer backend requested: opengl\n"), std::string::npos) << r.out;
    EXPECT_NE(tail_of(r.err, 1).find("This build has no netplay"), std::string::npos) << r.err;
}

TEST(NetplayRequest, Refusals) {
    const std::string fp = inspect_disc_image(guest_file("demo.cue"), "", nullptr).toc_fingerprint;
    const struct {
        const char* name;
        std::string netplay_lines;
        std::map<std::string, std::string> env;
        // Empty marks the bind case, for which the loop adds its own arguments and expected line.
        std::string line;
    } cases[] = {
        {"a fingerprint the game does not allow", "required_disc_fps = [\"" + std::string(64, '0') + "\"]\n", {},
         "morvelant: netplay refused — no verified disc TOC fingerprint (mount the supported .cue dump)\n"},
        {"no fingerprint allowed at all", "require_cue = false\n", {},
         "morvelant: netplay refused — no verified disc TOC fingerprint (mount the supported .cue dump)\n"},
        {"a track count the disc does not have", "required_disc_fps = [\"" + fp + "\"]\nrequired_tracks = 3\n", {},
         "morvelant: netplay refused — disc mount not valid for online (Disc has 1 track(s); netplay requires 3 (use "
         "the supported multi-track .cue dump).)\n"},
        {"an empty bind", "required_disc_fps = [\"" + fp + "\"]\n", {{"PSX_NET_BIND", ""}}, ""},
    };
    for (const auto& c : cases) {
        Sandbox box;
        for (const auto& [k, v] : c.env) box.env[k] = v;
        std::vector<std::string> extra;
        // The bind is emptied both in the environment and on the command line, so neither source
        // can supply an address.
        if (c.line.empty()) extra = {"--net-bind", ""};
        const ProgramResult r = run_netplay(box, c.netplay_lines, extra);
        EXPECT_EQ(r.exit_code, 1) << c.name;
        const std::string want = c.line.empty()
                                     ? "morvelant: netplay refused — empty bind (bind='' peer='' session=1)\n"
                                     : c.line;
        // The disc cases differ in one setting each: a wrong fingerprint and a missing list give
        // the same refusal, while the track count is reported only once the fingerprint is right.
        EXPECT_EQ(tail_of(r.err, 1), want) << c.name << "\n" << r.err;
    }
}

TEST(ReadinessReceipt, AnInvalidLoadSlotIsReportedAtTheFirstFrame) {
    // Three ways to be invalid: a plain number that is no usable slot, a negative one, and a digit
    // followed by other text, which must not be read as 3.
    for (const char* slot : {"12", "-1", "3x"}) {
        Sandbox box;
        const std::string receipt = box.root() + "/ready.json";
        box.env["PSX_OPENXR_READY_FILE"] = receipt;
        box.env["PSX_LOAD_SLOT"] = slot;
        const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game", guest_file("demo.toml"),
                                         "--disc", guest_file("demo.cue")});
        // A bad slot is reported in the receipt only; the run itself goes on and ends normally.
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const std::string text = vt_test::read_file(receipt);
        // Searching backwards from position 0 matches only at the very start. The text stops
        // before the frame number, so its value is left open.
        EXPECT_EQ(text.rfind("{\"schema\":2,\"ready\":0,\"error\":\"state_load_request_invalid\",\"frame\":", 0), 0u)
            << slot << ": " << text;
        EXPECT_NE(text.find("\"openxr\":{\"session_generation\":0,\"submitted_session_generation\":0,\"running\":0,"
                            "\"tracking\":0,\"submitted\":0,\"empty\":0,\"failures\":0},\"savestate\":{"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.back(), '\n');
        // The first newline is also the last character, so the receipt is exactly one line, which
        // a reader can take as complete.
        EXPECT_EQ(text.find('\n'), text.size() - 1);
    }
}

TEST(ReadinessReceipt, AnExistingPathIsRefused) {
    Sandbox box;
    const std::string receipt = box.write("ready.json", "old");
    box.env["PSX_OPENXR_READY_FILE"] = receipt;
    // An invalid slot makes a receipt due, as the test above shows, so an unchanged file here
    // means the write was refused and not merely never attempted.
    box.env["PSX_LOAD_SLOT"] = "12";
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game", guest_file("demo.toml"), "--disc",
                                     guest_file("demo.cue")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("morvelant: refusing existing OpenXR readiness path '" + receipt + "'\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(vt_test::read_file(receipt), "old");
    // The refusal must leave no temporary receipt behind either.
    for (const auto& entry : std::filesystem::directory_iterator(box.root()))
        EXPECT_EQ(entry.path().filename().string().find("ready.json.tmp"), std::string::npos);
}

}  // namespace
