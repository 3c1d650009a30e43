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

Sandbox::Sandbox() {
    std::filesystem::create_directories(root() + "/home");
    std::filesystem::create_directories(root() + "/run");
    env = {{"HOME", root() + "/home"}, {"PSX_USER_DIR", user_dir()}, {"XDG_RUNTIME_DIR", root() + "/run"}};
}

int Sandbox::start(const std::vector<std::string>& args, const std::string& tag) const {
    const std::string path = program.empty() ? std::string(VT_NATIVE_PROGRAM) : program;
    std::vector<std::string> argv_text = {path};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    for (const std::string& option : vt_test::sanitizer_options())
        if (!env.count(option.substr(0, option.find('=')))) env_text.push_back(option);
    std::vector<char*> argv, envp;
    for (std::string& a : argv_text) argv.push_back(a.data());
    for (std::string& e : env_text) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string out = root() + "/" + tag + ".out", err = root() + "/" + tag + ".err";
    platform_spawn_request request{path.c_str(), argv.data(), envp.data(), out.c_str(), err.c_str(),
                                   root().c_str()};
    int pid = -1;
    EXPECT_EQ(platform_spawn(&request, &pid), 0);
    return pid;
}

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
        for (int (*phase)(startup_state&) : {startup_configure, startup_media, startup_devices})
            if (phase(s) >= 0) return;
        after(s);
    });
}

std::string case_name(const char* description) {
    std::string name;
    for (const char* p = description; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

std::string boot_rom() { return std::string(VT_GUEST_DIR) + "/bootrom.rom"; }

std::string masked(const std::string& err) {
    static const std::regex digest("identity=[0-9a-f]{64}");
    return std::regex_replace(err, digest, "identity=#");
}

std::string opening_lines() { return "morvelant: main() entered\nmorvelant: execution=ENHANCED identity=#\n"; }

std::string after_game_config_line(const std::string& out) {
    if (out.rfind("morvelant: loaded game config ", 0) != 0) return out;
    const size_t end = out.find('\n');
    return end == std::string::npos ? "" : out.substr(end + 1);
}

std::string game_toml(const std::string& game_lines, const std::string& runtime_lines) {
    return "[game]\nname = \"Test Game\"\nexe = \"MAIN.EXE\"\nload_address = \"0x80010000\"\n"
           "entry_pc = \"0x80010100\"\ntext_size = \"0x1000\"\nstack_base = \"0x801FFF00\"\n" +
           game_lines + "\n[recompiler]\nseeds = \"seeds.txt\"\n\n[runtime]\n" + runtime_lines;
}

}  // namespace startup_test
