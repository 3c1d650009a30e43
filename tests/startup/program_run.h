// Runs the real game program in a child process with an environment of its own (a fresh
// data folder, home and run-time folder under one temporary folder) and collects its
// exit code and both streams.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

struct startup_state;

namespace startup_test {

struct ProgramResult {
    int exit_code = -1;
    int signal = 0;
    std::string out;
    std::string err;
};

class Sandbox {
public:
    Sandbox();
    const std::string& root() const { return dir_.path(); }
    std::string user_dir() const { return root() + "/user"; }
    std::string write(const std::string& name, const std::string& bytes) const { return dir_.write(name, bytes); }
    // The program's environment: HOME, PSX_USER_DIR and XDG_RUNTIME_DIR inside the sandbox.
    std::map<std::string, std::string> env;
    // The program run; empty: the built game program.
    std::string program;

    int start(const std::vector<std::string>& args, const std::string& tag) const;
    ProgramResult wait(int pid, const std::string& tag) const;
    ProgramResult run(const std::vector<std::string>& args) const { return wait(start(args, "run"), "run"); }
    // Runs a helper program (such as the window probe) with the same environment: its
    // exit code (-1 when it could not run), both streams in *out without trailing newlines.
    int tool(const std::string& path, const std::vector<std::string>& args, std::string* out) const;

private:
    int spawn(const std::string& path, const std::vector<std::string>& args, const std::string& out,
              const std::string& err) const;
    vt_test::TempDir dir_;
};

std::string boot_rom();
// The standard-error lines every run begins with (the identity digest and the data
// folder replaced by "#").
std::string opening_lines();
// err with the identity digest and the data folder replaced by "#", without the
// achievements' no-account line.
std::string masked(const std::string& err);

// out with the first frame's time (the run's own) and the settings applied at start
// replaced by "#".
std::string masked_first_frame(const std::string& out);

// out without its first line when that is the loaded game description's.
std::string after_game_config_line(const std::string& out);

// A test name made of a case's description (letters and digits, "_" for the rest).
std::string case_name(const char* description);

// The pre-boot check's warning for the test discs, which hold no ISO 9660 volume.
inline const std::string kNoVolumeWarning =
    "Disc Image Warning: No ISO9660 CD001 header was found at the standard PS1 disc locations.\n\nThis may be the "
    "wrong game or a corrupt image. The runtime will try to run it anyway.\n";

// Runs the configuration, media and device phases on the arguments in a child of the test
// process (a fresh data folder, argv[0] "VantorqueNative"), then `after` when all three
// went on; the child exits with 0 unless `after` decides otherwise.
vt_test::ChildResult run_phases_in_child(std::vector<std::string> args,
                                         const std::function<void(startup_state&)>& after);

// The program's environment for a window on the X server: its display and cookie, no
// sound device, and under AddressSanitizer no leak check (Mesa's GLX driver leaks a
// record it cannot be made to keep loaded to the end, and the leak checker's own stop
// then crashes; memory errors are still checked).
void use_x_server(Sandbox& box, const std::string& display, const std::string& auth);

// Runs tests/support's xwin_probe (the test program's VT_XWIN_PROBE) with the sandbox's
// environment: its exit code, its output (without the last line feeds) in out.
int run_probe(const Sandbox& box, std::vector<std::string> args, std::string* out);
// The window's pixel as "r g b", or "" with the probe's complaint in *why.
std::string probe_pixel(const Sandbox& box, const std::string& title, int x, int y, std::string* why = nullptr);

// A game.toml whose layout keys are all given, with extra [game] and [runtime] lines.
std::string game_toml(const std::string& game_lines = "", const std::string& runtime_lines = "");

}  // namespace startup_test
