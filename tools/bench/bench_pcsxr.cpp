/*
 * Drives an external emulator process and times it by watching the text it prints. Construction
 * finds the programs, makes a scratch directory and starts a private X server; destruction undoes
 * both. A run rewrites the settings and the EXE in that directory, spawns a new process and polls
 * its output file for marker lines. Two runs at once on one object would overwrite each other's
 * files. When a run fails, its result carries the reason as text.
 */
#include "bench_pcsxr.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench_machine.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/spawn.h"

namespace vt_bench {

namespace fs = std::filesystem;

namespace {

// Bounds a whole process, start-up and warm-up rounds included, not a single round.
constexpr uint64_t kRunLimitNs = 120ull * 1000000000ull;

// Searches as a shell would, taking an empty entry as the current directory, then tries
// /usr/games, where Debian installs games and which PATH may lack. For example `/usr/bin::/bin` is
// tried as /usr/bin, `.`, /bin and /usr/games. The result is empty when nothing is found.
std::string on_path(const char* program) {
    const char* path = std::getenv("PATH");
    const std::string dirs = std::string(path ? path : "") + ":/usr/games";
    size_t start = 0;
    for (;;) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::error_code ec;
        const fs::path p = fs::path(dir.empty() ? "." : dir) / program;
        // The overload with an error code makes an unreadable or missing directory count as no
        // match instead of throwing.
        if (fs::is_regular_file(p, ec)) return p.string();
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

bool write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// pcsxr's settings: HLE BIOS, the OpenGL plug-in (Xvfb has no XVideo for the software one)
// without its frame limit, no memory cards; Cpu 0 is the dynarec, 1 the interpreter.
std::string pcsxr_cfg(const fs::path& dir, bool dynarec) {
    const std::string plugins = "/usr/lib/x86_64-linux-gnu/psemu";
    return "Bios = HLE\nGpu = libpeopsxgl.so\nSpu = libDFSound.so\nCdr = libDFCdrom.so\n"
           "Pad1 = libDFInput.so\nPad2 = libDFInput.so\nNet = Disabled\nSio1 = libBladeSio1.so\n"
           "Mcd1 = " + (dir / "mcd1.mcr").string() + "\nMcd2 = " + (dir / "mcd2.mcr").string() +
           "\nBiosDir = " + (dir / "bios").string() + "\nPluginsDir = " + plugins +
           "\nXa = 0\nSio = 0\nMdec = 0\nPsxAuto = 1\nCdda = 0\nSlowBoot = 0\nDbg = 0\nPsxOut = 1\n"
           "SpuIrq = 0\nRCntFix = 0\nVSyncWA = 0\nNoMemcard = 1\nPsxType = 0\nCpu = " +
           (dynarec ? "0" : "1") + "\n";
}

const char kGlCfg[] =
    "\nResX = 320\nResY = 240\nUseFrameLimit = 0\nUseFrameSkip = 0\nFPSDetection = 0\nFrameRate = 2000\n";

// Complete lines that read "S", "E" or "R" and eight hex digits once pcsxr's own prefix
// (" * ") is dropped; the digits go to *word.
char marker(const std::string& line, uint32_t* word) {
    // Trace for ` * R0000BEEF` with a trailing carriage return: `a` lands on the R and `b` on the
    // last F, 8 apart, so the word becomes 0xBEEF and 'R' is returned. A lone S or E has `a` equal
    // to `b`.
    const size_t a = line.find_first_not_of(" *\t");
    const size_t b = line.find_last_not_of(" \t\r");
    if (a == std::string::npos) return 0;
    if (a == b) return line[a] == 'S' || line[a] == 'E' ? line[a] : 0;
    if (line[a] != 'R' || b - a != 8) return 0;
    char* end = nullptr;
    const std::string digits = line.substr(a + 1, 8);
    *word = uint32_t(std::strtoul(digits.c_str(), &end, 16));
    // The parse must use up the eight characters. An ordinary line such as `Rounding.` has the
    // right length but stops at the `o` and is rejected.
    return end && *end == 0 ? 'R' : 0;
}

}  // namespace

// The pointers refer to the strings' own buffers, so `args` must not be changed or destroyed while
// the result is in use. The closing null ends the list for exec.
std::vector<char*> spawn_argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

Pcsxr::Pcsxr() {
    pcsxr_ = on_path("pcsxr");
    xvfb_ = on_path("Xvfb");
    stdbuf_ = on_path("stdbuf");
    if (pcsxr_.empty()) missing_ = "pcsxr is not installed";
    else if (xvfb_.empty()) missing_ = "Xvfb is not installed";
    else if (stdbuf_.empty()) missing_ = "stdbuf is not installed";
    // Returning here leaves `dir_` empty and no server started, so the destructor has nothing to
    // undo.
    if (!missing_.empty()) return;
    std::error_code ec;
    // The process id keeps benches running at the same time in separate directories.
    dir_ = (fs::temp_directory_path(ec) / ("vt_bench_pcsxr." + std::to_string(platform_process_id()))).string();
    fs::create_directories(fs::path(dir_) / "home/.pcsxr/plugins", ec);
    fs::create_directories(fs::path(dir_) / "bios", ec);
    if (ec || !write_file(fs::path(dir_) / "home/.pcsxr/plugins/gpuPeopsMesaGL.cfg", kGlCfg))
        missing_ = "cannot write its settings under " + dir_;
    else if (!start_display())
        missing_ = "Xvfb did not start";
}

Pcsxr::~Pcsxr() {
    // The pid is positive only after `start_display` succeeded. The server is stopped before its
    // directory goes, because its log is written there.
    if (xvfb_pid_ > 0) platform_spawn_stop(xvfb_pid_);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

// Tries display numbers 90 to 189, passing over those whose lock file or socket exists. Another
// process may still take a number between that check and the start; the server then exits and the
// loop moves on. A failed spawn ends the search, since a different number would not cure it.
bool Pcsxr::start_display() {
    for (int n = 90; n < 190; ++n) {
        std::error_code ec;
        if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock", ec) ||
            fs::exists("/tmp/.X11-unix/X" + std::to_string(n), ec))
            continue;
        const std::string name = ":" + std::to_string(n);
        std::vector<std::string> args = {xvfb_, name, "-screen", "0", "640x480x24", "-nolisten", "tcp"};
        std::vector<char*> argv = spawn_argv(args);
        platform_spawn_request req{};
        req.program = xvfb_.c_str();
        req.argv = argv.data();
        const std::string log = dir_ + "/xvfb.log";
        req.stdout_path = log.c_str();
        req.stderr_path = log.c_str();
        int pid = -1;
        if (platform_spawn(&req, &pid)) return false;
        const uint64_t until = platform_monotonic_ns() + 5000000000ull;
        while (platform_monotonic_ns() < until && platform_spawn_running(pid)) {
            // The socket's appearance is the sign that clients can connect; a running process
            // alone does not show that.
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n), ec)) {
                xvfb_pid_ = pid;
                display_ = n;
                return true;
            }
            platform_sleep_ns(20000000);
        }
        // A server still alive after 5 seconds is stopped, while one that has exited just needs
        // its status collected so that no zombie remains.
        if (platform_spawn_running(pid)) platform_spawn_stop(pid);
        else platform_spawn_wait(pid, nullptr, nullptr);
    }
    return false;
}

// Requires an empty `missing()`, and `rounds` must equal the count built into the EXE. With a
// larger value the loop would wait for results that do not come, until the time limit.
PcsxrRun Pcsxr::run(const std::vector<uint8_t>& exe, bool dynarec, int rounds) {
    PcsxrRun result;
    const fs::path dir(dir_);
    if (exe.empty()) {
        result.why = "the kernel is not in its program's table";
        return result;
    }
    const fs::path exe_path = dir / "workload.exe";
    const fs::path out_path = dir / "out.txt";
    if (!write_file(exe_path, std::string(exe.begin(), exe.end())) ||
        !write_file(dir / "home/.pcsxr/pcsxr.cfg", pcsxr_cfg(dir, dynarec))) {
        result.why = "cannot write its files";
        return result;
    }
    // Standard output goes to a file, which the C library would buffer in blocks. Unbuffered
    // output lets the markers arrive when they are printed; otherwise S and E could show up
    // together and the time between them would be lost.
    std::vector<std::string> args = {stdbuf_, "-o0", pcsxr_, "-nogui", "-psxout", exe_path.string()};
    std::vector<char*> argv = spawn_argv(args);
    // This replaces the child's whole environment. HOME points into the scratch directory, so the
    // settings written above are used and the user's own are left alone.
    std::vector<std::string> env = {"HOME=" + (dir / "home").string(), "DISPLAY=:" + std::to_string(display_),
                                    std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin"),
                                    "SDL_AUDIODRIVER=dummy"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = out_path.string(), err = (dir / "err.txt").string();
    platform_spawn_request req{};
    req.program = stdbuf_.c_str();
    req.argv = argv.data();
    req.envp = envp.data();
    req.stdout_path = out.c_str();
    req.stderr_path = err.c_str();
    req.working_dir = dir_.c_str();
    int pid = -1;
    if (platform_spawn(&req, &pid)) {
        result.why = "pcsxr did not start";
        return result;
    }
    // Read its output as it comes; each round's time runs from its 'S' line to its 'E'.
    std::ifstream log;
    std::string pending;
    uint64_t started = 0, last = 0;
    int results = 0;
    const uint64_t until = platform_monotonic_ns() + kRunLimitNs;
    bool running = true;
    // `running` is refreshed only while the first two tests hold. After a timeout it therefore
    // stays true, and the code below uses it to choose between killing and waiting and to word the
    // reason.
    while (results < rounds && platform_monotonic_ns() < until && (running = platform_spawn_running(pid))) {
        if (!log.is_open()) log.open(out_path, std::ios::binary);
        char buf[4096];
        // Reaching the end of the file sets flags that would make later reads fail, so they are
        // cleared before trying for newly written text.
        log.clear();
        log.read(buf, sizeof buf);
        const std::streamsize n = log.gcount();
        // Lines read in one chunk share this time stamp. The pause between polls therefore limits
        // the precision, and an S and E in the same chunk give a time of 0, which counts as no
        // result.
        const uint64_t now = platform_monotonic_ns();
        if (n <= 0) {
            platform_sleep_ns(50000);
            continue;
        }
        // A chunk may end in the middle of a line; the rest waits here until its newline arrives.
        pending.append(buf, size_t(n));
        size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            uint32_t word = 0;
            const char m = marker(pending.substr(0, eol), &word);
            pending.erase(0, eol + 1);
            if (m == 'S') started = now;
            // Each completed round overwrites `last`, so warm-up rounds drop out: 900 ms followed
            // by 600 ms reports 0.6 s. An E without a preceding S is ignored.
            if (m == 'E' && started) {
                last = now - started;
                started = 0;
            }
            // Rounds are counted by their R lines and the loop stops at the final one, so the
            // program has to print E before R.
            if (m == 'R') {
                ++results;
                result.result = word;
            }
        }
    }
    // It has nothing to save: the program spins once its rounds are done.
    if (running && platform_spawn_kill(pid, 0) == 0) platform_spawn_reap(pid);
    else platform_spawn_wait(pid, nullptr, nullptr);
    if (results < rounds || !last) {
        result.why = running ? "pcsxr did not finish its rounds in time" : "pcsxr ended before its rounds";
        return result;
    }
    result.ok = true;
    result.s = double(last) / 1e9;
    return result;
}

}  // namespace vt_bench
