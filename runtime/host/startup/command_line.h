/* The game program's command line: every option, the path values that rejoin words the
 * shell split, the run-mode switches and the mod plugin audit's arguments. */
#ifndef MORVELANT_HOST_COMMAND_LINE_H
#define MORVELANT_HOST_COMMAND_LINE_H
#include <cstdint>
#include <string>
#include <vector>

#include "host/netplay/netplay_config.h"

using netplay_options = NetplayConfig;

struct startup_options {
    std::string bios_path = "bios/OpenBIOS.BIN";
    bool bios_given = false;
    bool has_game = false;
    std::string game_path;
    bool has_disc = false;
    std::string disc_path;
    bool has_memcard_dir = false;
    std::string memcard_dir;
    int32_t renderer_kind = -1;  // 0 software, 1 OpenGL, 2 Vulkan
    bool has_window_title = false;
    std::string window_title = "Vantorque Native";
    bool headless = false;
    bool headless_opengl = false;
    bool hidden_window = false;
    bool netplay = false;
    netplay_options net;
    int32_t debug_port = -1;  // -1: none given (game.toml may give one)
    std::string bad_debug_port;  // a --debug-port value that is not a port: the start stops
};

/* The path value after argv[*index] (the option): the longest run of following words,
 * joined by single blanks and stopping before a word beginning "--", that names an
 * existing entry; else the single next word. *index ends on its last word. */
std::string host_arg_path(int argc, const char* const* argv, int* index);

/* Fills `options` from argv[1..]; unexpected positional arguments are reported on
 * standard error. Netplay fields keep what `options` held (the environment's values). */
void parse_command_line(int argc, const char* const* argv, startup_options* options);

/* Only the run mode (the three mode options and the switches), quietly: the boxes before
 * the parse must know whether they may show. */
void prescan_run_mode(int argc, const char* const* argv, startup_options* options);

/* The run-mode switches: PSX_HEADLESS and PSX_HIDDEN_WINDOW turn a mode on, never off. */
void apply_run_mode_switches(startup_options* options);

/* A boolean PSX_ switch: 1 on, 0 off, -1 unset. */
int host_env_switch(const char* name);

/* Index of the first --audit-mod-plugins, or -1; `folders` gets the words after it up
 * to the next one beginning "--". */
int find_audit_request(int argc, const char* const* argv, std::vector<std::string>* folders);

/* Leading decimal digits with an optional sign; 0 when there are none. */
int32_t parse_leading_int(const char* text);

#endif
