// The real program's sound on demo-live: a hidden window on SDL's offscreen video with
// SDL's disk audio driver as the capture. The demo loops one 28-sample square-wave block
// on voice 0, so after the priming silence the capture repeats every 28 device frames.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "platform/spawn.h"
#include "program_run.h"

namespace startup_test {
namespace {

struct Capture {
    std::vector<int16_t> left;  // after the leading silence
    size_t silent_frames = 0;
    int peak = 0;
};

Capture run_demo_live(const std::string& settings, bool legacy) {
    Sandbox box;
    const std::string file = box.root() + "/audio.raw";
    box.env["SDL_VIDEODRIVER"] = "offscreen";
    box.env["SDL_AUDIODRIVER"] = "disk";
    box.env["SDL_DISKAUDIOFILE"] = file;
    if (legacy) box.env["MORVELANT_AUDIO_LEGACY"] = "1";
    if (!settings.empty()) box.write("user/settings.toml", settings);
    std::vector<std::string> args = {"--hidden-window", "--renderer", "software", "--bios", boot_rom(), "--game",
                                     std::string(VT_GUEST_DIR) + "/demo-live.toml", "--disc",
                                     std::string(VT_GUEST_DIR) + "/demo-live.cue"};
    const int pid = box.start(args, "sound");
    EXPECT_GT(pid, 0);
    // 1.5 s of device frames after the first sound (or 1.5 s in all when none is wanted):
    // a slow start on a busy machine only lengthens the leading silence.
    const uintmax_t want = 44100u * 4u * 3u / 2u;
    const bool silent = settings.find("muted = true") != std::string::npos;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (platform_spawn_running(pid) && std::chrono::steady_clock::now() < until) {
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(file, ec);
        if (!ec && size >= want) {
            if (silent) break;
            const std::string so_far = vt_test::read_file(file);
            const size_t first = so_far.find_first_not_of('\0');
            if (first != std::string::npos && so_far.size() - first / 4 * 4 >= want) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGTERM);
    const ProgramResult r = box.wait(pid, "sound");
    EXPECT_EQ(r.err.find("audio output unavailable"), std::string::npos) << r.err;
    const std::string bytes = vt_test::read_file(file);
    Capture c;
    const size_t frames = bytes.size() / 4;
    size_t f = 0;
    auto left = [&](size_t n) { return int16_t(uint8_t(bytes[4 * n]) | uint8_t(bytes[4 * n + 1]) << 8); };
    while (f < frames && left(f) == 0) ++f;
    c.silent_frames = f;
    for (; f < frames; ++f) {
        c.left.push_back(left(f));
        c.peak = std::max(c.peak, std::abs(int(left(f))));
    }
    EXPECT_GE(frames, size_t(44100)) << r.out << r.err;
    return c;
}

// The median spacing of upward zero crossings (a slow start may leave gaps).
double period_frames(const std::vector<int16_t>& s) {
    std::vector<double> at, gaps;
    for (size_t k = 1; k < s.size(); ++k)
        if (s[k - 1] < 0 && s[k] >= 0 && s[k] - s[k - 1] > 1000)
            at.push_back(double(k - 1) + double(-s[k - 1]) / double(s[k] - s[k - 1]));
    for (size_t k = 1; k < at.size(); ++k) gaps.push_back(at[k] - at[k - 1]);
    if (gaps.size() < 100) return 0.0;
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return gaps[gaps.size() / 2];
}

TEST(ProgramSound, DemoVoiceReachesTheDeviceThroughTheBridge) {
    const Capture c = run_demo_live("", false);
    EXPECT_GE(c.silent_frames, size_t(44100 * 0.1));  // priming towards the 180 ms target
    EXPECT_GT(c.peak, 1000);
    EXPECT_NEAR(period_frames(c.left), 28.0, 28.0 * 0.01);
}

TEST(ProgramSound, LegacyPushCarriesTheVoice) {
    const Capture c = run_demo_live("", true);
    EXPECT_GT(c.peak, 1000);
    EXPECT_NEAR(period_frames(c.left), 28.0, 28.0 * 0.01);
}

TEST(ProgramSound, MutedSettingsGiveSilence) {
    const Capture c = run_demo_live("[audio]\nmuted = true\n", false);
    EXPECT_EQ(c.peak, 0);
    EXPECT_TRUE(c.left.empty());
}

// No sound card: ALSA, given a configuration without a device, cannot open one. Its
// library's own lines stay off the console; the program's one line says the run is silent.
TEST(ProgramSound, WithoutASoundCardOneLineSaysTheRunIsSilent) {
    Sandbox box;
    box.env["SDL_VIDEODRIVER"] = "offscreen";
    box.env["SDL_AUDIODRIVER"] = "alsa";
    box.env["ALSA_CONFIG_PATH"] = box.write("asound.conf", "# no card\n");
    const int pid = box.start({"--hidden-window", "--renderer", "software", "--bios", boot_rom(), "--game",
                               std::string(VT_GUEST_DIR) + "/demo-live.toml", "--disc",
                               std::string(VT_GUEST_DIR) + "/demo-live.cue"},
                              "silent");
    ASSERT_GT(pid, 0);
    const std::string executing = "morvelant runtime: executing from PC=";
    for (int i = 0; i < 1200 && platform_spawn_running(pid); ++i) {
        if (vt_test::read_file(box.root() + "/silent.out").find(executing) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGTERM);
    const ProgramResult r = box.wait(pid, "silent");
    EXPECT_NE(r.out.find(executing), std::string::npos) << r.out;
    EXPECT_EQ((r.out + r.err).find("ALSA lib"), std::string::npos) << r.err;
    const std::string silent = "; running silent\n";
    const size_t at = r.out.find(silent);
    EXPECT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(silent, at + 1), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("morvelant: audio output unavailable ("), std::string::npos) << r.out;
}

}  // namespace
}  // namespace startup_test
