/*
 * Starts programs inside a temporary folder and gathers what they print, and holds the helpers
 * that make that output comparable between runs. Sandbox::start and Sandbox::tool both go through
 * spawn, which turns the env map into the child's whole environment, so changes to env count only
 * before a start. The streams go to files named by a tag, and wait reads them back under the same
 * tag once the process has ended. run_phases_in_child takes another path: it calls the start-up
 * phases directly in a child of the test process, without launching the built program.
 */
#include "program_run.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>

#include "files.h"
#include "host/files/host_paths.h"
#include "host/startup/startup_state.h"
#include "platform/spawn.h"
#include "sanitizer_env.h"

namespace startup_test {

// Creates the home and run-time folders but not the user folder, which is only named in
// PSX_USER_DIR.
Sandbox::Sandbox() {
    std::filesystem::create_directories(root() + "/home");
    std::filesystem::create_directories(root() + "/run");
    env = {{"HOME", root() + "/home"}, {"PSX_USER_DIR", user_dir()}, {"XDG_RUNTIME_DIR", root() + "/run"}};
}

// Returns the process id, or -1 when the spawn sets none. The failed expectation marks the test
// but does not stop it, so callers check the id themselves.
int Sandbox::spawn(const std::string& path, const std::vector<std::string>& args, const std::string& out,
                   const std::string& err) const {
    std::vector<std::string> argv_text = {path};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    // Each option has the form NAME=value, and only the name is looked up. A variable already in
    // env wins, which lets use_x_server replace ASAN_OPTIONS without the name being passed twice.
    for (const std::string& option : vt_test::sanitizer_options())
        if (!env.count(option.substr(0, option.find('=')))) env_text.push_back(option);
    // These arrays point into the strings above, so both text vectors must be complete first: a
    // later push_back could move the strings and leave the pointers dangling. The closing nulls
    // mark the ends of the lists.
    std::vector<char*> argv, envp;
    for (std::string& a : argv_text) argv.push_back(a.data());
    for (std::string& e : env_text) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    platform_spawn_request request{path.c_str(), argv.data(), envp.data(), out.c_str(), err.c_str(),
                                   root().c_str(), nullptr};
    int pid = -1;
    EXPECT_EQ(platform_spawn(&request, &pid), 0);
    return pid;
}

int Sandbox::start(const std::vector<std::string>& args, const std::string& tag) const {
    const std::string path = program.empty() ? std::string(VT_NATIVE_PROGRAM) : program;
    return spawn(path, args, root() + "/" + tag + ".out", root() + "/" + tag + ".err");
}

// Both streams share one file, which every call in the same sandbox uses again, so two tools must
// not run at once. When the tool cannot be started or waited for, *out is left as it was.
int Sandbox::tool(const std::string& path, const std::vector<std::string>& args, std::string* out) const {
    const std::string file = root() + "/tool.out";
    const int pid = spawn(path, args, file, file);
    int code = -1, sig = 0;
    if (pid <= 0 || platform_spawn_wait(pid, &code, &sig) != 0) return -1;
    if (out) {
        *out = vt_test::read_file(file);
        while (!out->empty() && out->back() == '\n') out->pop_back();
    }
    return code;
}

// Takes the tag given to start. The files are read only after the process has been waited for, so
// they hold everything it wrote.
ProgramResult Sandbox::wait(int pid, const std::string& tag) const {
    ProgramResult r;
    EXPECT_EQ(platform_spawn_wait(pid, &r.exit_code, &r.signal), 0);
    r.out = vt_test::read_file(root() + "/" + tag + ".out");
    r.err = vt_test::read_file(root() + "/" + tag + ".err");
    return r;
}

vt_test::ChildResult run_phases_in_child(std::vector<std::string> args,
                                         const std::function<void(startup_state&)>& after) {
    return vt_test::run_in_child([&] {
        vt_test::TempDir data;
        host_set_data_dir(data.path());
        // The program name must go in before the pointers are taken, since the insertion moves the
        // other arguments.
        args.insert(args.begin(), "VantorqueNative");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Static as host_main's: the freeze watchdog the devices phase starts reads its CPU
        // until the child ends, after this body has returned.
        static startup_state s;
        s.argc = int(args.size());
        s.argv = argv.data();
        s.argv0 = argv[0];
        s.data_dir = data.path();
        // A phase that returns zero or more has ended the start-up, and `after` is then not
        // called; a negative value means go on. A test can tell that `after` ran by looking for
        // something it prints.
        for (int (*phase)(startup_state&) : {startup_configure, startup_media, startup_devices})
            if (phase(s) >= 0) return;
        after(s);
    });
}

// Used for parameterized tests, whose names must be unique within a suite: two descriptions that
// differ only in punctuation would collide. The cast is needed because isalnum is undefined for
// negative char values, such as the bytes of a UTF-8 dash.
std::string case_name(const char* description) {
    std::string name;
    for (const char* p = description; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

std::string boot_rom() { return std::string(VT_GUEST_DIR) + "/bootrom.rom"; }

// Replaces only the parts that vary, so "first frame 1.4 s" becomes "first frame # s" and a
// missing line still shows up as a difference.
std::string masked_first_frame(const std::string& out) {
    static const std::regex first_frame("vantorque: first frame [0-9]+\\.[0-9] s");
    // The settings applied at the menu's attach: one long line of every option.
    static const std::regex settings("vantorque: settings at start: [^\n]*");
    return std::regex_replace(std::regex_replace(out, first_frame, "vantorque: first frame # s"), settings,
                              "vantorque: settings at start: #");
}

std::string masked(const std::string& err) {
    static const std::regex digest("identity=[0-9a-f]{64}");
    static const std::regex folder("\nmorvelant: data folder [^\n]*\n");
    // A sandbox holds no achievements account: that line is the achievements tests' own.
    static const std::regex no_account("achievements: no account, sign in on the launcher's Achievements page\n");
    const std::string plain = std::regex_replace(err, no_account, "");
    // The folder pattern includes the line feed before it, so it matches whole lines only and
    // never the very first one. The replacement puts both line feeds back.
    return std::regex_replace(std::regex_replace(plain, digest, "identity=#"), folder, "\nmorvelant: data folder #\n");
}

// Already in the form masked() produces, so it is to be compared with masked text and not with the
// raw stream.
std::string opening_lines() {
    return "morvelant: main() entered\nmorvelant: execution=ENHANCED identity=#\nmorvelant: data folder #\n";
}

// rfind with position 0 tests for the prefix at the start only. A lone line without a line feed
// leaves nothing.
std::string after_game_config_line(const std::string& out) {
    if (out.rfind("morvelant: loaded game config ", 0) != 0) return out;
    const size_t end = out.find('\n');
    return end == std::string::npos ? "" : out.substr(end + 1);
}

// Call it before the program or a probe is started, as the environment is copied at each spawn.
void use_x_server(Sandbox& box, const std::string& display, const std::string& auth) {
    box.env["DISPLAY"] = display;
    box.env["XAUTHORITY"] = auth;
    box.env["SDL_AUDIODRIVER"] = "dummy";
    if (const std::string asan = vt_test::asan_options_without_leak_check(); !asan.empty())
        box.env["ASAN_OPTIONS"] = asan;
}

#ifdef VT_XWIN_PROBE
// Built only where VT_XWIN_PROBE is defined, as is probe_pixel, although the header declares both
// everywhere.
int run_probe(const Sandbox& box, std::vector<std::string> args, std::string* out) {
    return box.tool(VT_XWIN_PROBE, args, out);
}

// The probe's output is the colour when it exits with 0 and the complaint otherwise, so exactly
// one use is made of it. On success *why is cleared, so an old complaint does not linger.
std::string probe_pixel(const Sandbox& box, const std::string& title, int x, int y, std::string* why) {
    std::string answer;
    const bool ok = run_probe(box, {title, "pixel", std::to_string(x), std::to_string(y)}, &answer) == 0;
    if (why) *why = ok ? "" : answer;
    return ok ? answer : "";
}
#endif

// The extra lines land inside their own tables because each is placed before the next header or at
// the end. game_lines must not repeat a key given here, as TOML forbids duplicates.
std::string game_toml(const std::string& game_lines, const std::string& runtime_lines) {
    return "[game]\nname = \"Test Game\"\nexe = \"MAIN.EXE\"\nload_address = \"0x80010000\"\n"
           "entry_pc = \"0x80010100\"\ntext_size = \"0x1000\"\nstack_base = \"0x801FFF00\"\n" +
           game_lines + "\n[recompiler]\nseeds = \"seeds.txt\"\n\n[runtime]\n" + runtime_lines;
}

}  // namespace startup_test
