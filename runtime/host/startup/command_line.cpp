/*
 * Turns argv and a few PSX_ environment switches into startup_options. One table, kOptions, names
 * the options and says which take a value; both the quiet prescan_run_mode and the full
 * parse_command_line look words up in it, so they agree on which words are values. The parse
 * reports what it ignores and carries on. Path values go through host_arg_path, which may take
 * several words and moves the caller's index itself.
 */
#include "host/startup/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

bool starts_with_dashes(const char* a) { return a[0] == '-' && a[1] == '-'; }

bool entry_exists(const std::string& text) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(text), ec);
}

// Keeps at most 63 characters; longer bind and peer texts are cut without a message.
std::string clip63(const char* text) { return std::string(text).substr(0, 63); }

enum class opt {
    bios, game, disc, memcard_dir, renderer, window_title, debug_port, netplay_query,
    launcher_disc_check, launcher, no_effect, headless, headless_opengl, hidden_window,
    netplay, net_slot, net_input_player, net_bind, net_peer, net_delay, net_session_id,
};

// `takes_value` drives the missing-value test and the skip in prescan_run_mode. The option's case
// in parse_command_line must still step over the value, or it would be parsed as the next
// argument.
struct option_row {
    const char* name;
    opt kind;
    bool takes_value;
};

// Names are compared whole, so "--launcher" and "--launcher-disc-check" do not clash in any order.
// Options without effect are listed so that they are not reported as unknown.
constexpr option_row kOptions[] = {
    {"--bios", opt::bios, true},
    {"--game", opt::game, true},
    {"--disc", opt::disc, true},
    {"--memcard-dir", opt::memcard_dir, true},
    {"--renderer", opt::renderer, true},
    {"--window-title", opt::window_title, true},
    {"--debug-port", opt::debug_port, true},
    {"--netplay-query", opt::netplay_query, true},
    {"--launcher-disc-check", opt::launcher_disc_check, false},
    {"--launcher", opt::launcher, false},
    {"--no-launcher", opt::no_effect, false},
    {"--game-mode", opt::no_effect, false},
    {"--no-game-mode", opt::no_effect, false},
    {"--headless", opt::headless, false},
    {"--headless-opengl", opt::headless_opengl, false},
    {"--hidden-window", opt::hidden_window, false},
    {"--netplay", opt::netplay, false},
    {"--net-slot", opt::net_slot, true},
    {"--net-input-player", opt::net_input_player, true},
    {"--net-bind", opt::net_bind, true},
    {"--net-peer", opt::net_peer, true},
    {"--net-delay", opt::net_delay, true},
    {"--net-session-id", opt::net_session_id, true},
};

const option_row* find_option(const char* arg) {
    for (const option_row& row : kOptions)
        if (std::strcmp(arg, row.name) == 0) return &row;
    return nullptr;
}

// Read before the parse by the regional pre-scan; the parse passes over them quietly.
bool prescan_option(const char* arg) {
    for (const char* name : {"--regional-probe", "--regional-select-only", "--regional-exec-probe",
                             "--regional-ui-route-probe"})
        if (std::strcmp(arg, name) == 0) return true;
    return false;
}

// Still ignored (a launcher may pass options newer than this program), but named.
void say_ignored(const char* arg, bool value_missing) {
    if (value_missing)
        std::fprintf(stderr, "morvelant: ignoring option %s: it needs a value and is the last argument\n", arg);
    else if (!prescan_option(arg))
        std::fprintf(stderr, "morvelant: ignoring unknown option %s\n", arg);
}

// A port number 0..65535 in decimal digits, else -1.
int32_t debug_port_value(const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // strtol alone would accept leading blanks and a sign, so the first character must be a digit.
    // "8080" gives 8080; "65536", "80x", "+80" and an empty text give -1, and so does "000080",
    // which has more than five characters.
    if (text[0] >= '0' && text[0] <= '9' && *end == '\0' && v <= 65535 && std::strlen(text) <= 5) return int32_t(v);
    return -1;
}

}  // namespace

// Text after the digits is ignored: "12ab" gives 12. Null gives 0, and values outside the 32-bit
// range are clamped to its nearest end.
int32_t parse_leading_int(const char* text) {
    if (!text) return 0;
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t v = 0;
    bool any = false;
    while (*p >= '0' && *p <= '9') {
        any = true;
        // Digits stop counting once the value has reached 2^31, which keeps the 64-bit sum from
        // overflowing. "99999999999" stops at 9999999999 and is then clamped to 2147483647.
        if (v < 0x80000000LL) v = v * 10 + (*p - '0');
        ++p;
    }
    if (!any) return 0;
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return int32_t(v);
}

// The caller must make sure that a word follows the option, since it is read unchecked. For
// `--disc My Game.cue --headless` the candidates are "My" and "My Game.cue"; if the second exists
// it wins even when "My" exists too, and *index ends on "Game.cue".
std::string host_arg_path(int argc, const char* const* argv, int* index) {
    const int first = *index + 1;
    std::string joined = argv[first];
    std::string best;
    int best_end = -1;
    int end = first;
    for (;;) {
        // A match does not end the loop, because a longer run of words may name an entry as well.
        if (entry_exists(joined)) {
            best = joined;
            best_end = end;
        }
        // Only words after the first are tested for dashes, so the first is taken as the value
        // whatever it looks like.
        if (end + 1 >= argc || starts_with_dashes(argv[end + 1])) break;
        ++end;
        joined += ' ';
        joined += argv[end];
    }
    // With no existing entry only one word is used up; the words after it are then parsed as
    // arguments of their own.
    if (best_end < 0) {
        *index = first;
        return argv[first];
    }
    *index = best_end;
    return best;
}

// A repeated option overwrites the earlier value. The first positional argument is the BIOS path,
// unless --bios came before it.
void parse_command_line(int argc, const char* const* argv, startup_options* o) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') {
            if (!o->bios_given) {
                o->bios_path = arg;
                o->bios_given = true;
            } else {
                std::fprintf(stderr, "morvelant: ignoring unexpected positional argument after BIOS selection: %s\n",
                             arg);
            }
            continue;
        }
        const option_row* row = find_option(arg);
        if (!row || (row->takes_value && i + 1 >= argc)) {
            // A row found at this point means that the option is known but its value is missing.
            say_ignored(arg, row != nullptr);
            continue;
        }
        // Used by the single-word options, whose cases step over it with ++i. The path options
        // leave it alone and let host_arg_path move `i`.
        const char* value = row->takes_value ? argv[i + 1] : nullptr;
        switch (row->kind) {
            case opt::bios:
                o->bios_path = host_arg_path(argc, argv, &i);
                o->bios_given = true;
                break;
            case opt::game:
                o->game_path = host_arg_path(argc, argv, &i);
                o->has_game = true;
                break;
            case opt::disc:
                o->disc_path = host_arg_path(argc, argv, &i);
                o->has_disc = true;
                break;
            case opt::memcard_dir:
                o->memcard_dir = host_arg_path(argc, argv, &i);
                o->has_memcard_dir = true;
                break;
            case opt::renderer:
                // Another name leaves the renderer as it was, without a message.
                if (std::strcmp(value, "software") == 0) o->renderer_kind = 0;
                else if (std::strcmp(value, "opengl") == 0) o->renderer_kind = 1;
                else if (std::strcmp(value, "vulkan") == 0) o->renderer_kind = 2;
                ++i;
                break;
            case opt::window_title:
                o->window_title = value;
                o->has_window_title = true;
                ++i;
                break;
            case opt::debug_port:
                o->debug_port = debug_port_value(value);
                // Cleared by a good value, so a later valid --debug-port makes up for an earlier
                // bad one.
                o->bad_debug_port = o->debug_port < 0 ? value : "";
                ++i;
                break;
            case opt::netplay_query: ++i; break;
            case opt::launcher_disc_check:
            case opt::no_effect: break;
            case opt::launcher: setenv("KORVEN_LAUNCHER_PREGAME", "1", 1); break;
            case opt::headless: o->headless = true; break;
            case opt::headless_opengl: o->headless_opengl = o->headless = true; break;
            case opt::hidden_window: o->hidden_window = true; break;
            case opt::netplay: o->netplay = true; break;
            // Every option that sets a netplay field also turns netplay on, so --netplay itself is
            // not needed beside them.
            case opt::net_slot: o->net.slot = parse_leading_int(value), o->netplay = true, ++i; break;
            case opt::net_input_player: o->net.input_player = parse_leading_int(value), o->netplay = true, ++i; break;
            case opt::net_bind: o->net.bind = clip63(value), o->netplay = true, ++i; break;
            case opt::net_peer: o->net.peer = clip63(value), o->netplay = true, ++i; break;
            case opt::net_delay: o->net.delay = parse_leading_int(value), o->netplay = true, ++i; break;
            case opt::net_session_id:
                o->net.session_id = uint32_t(std::strtoul(value, nullptr, 10));
                o->netplay = true;
                ++i;
                break;
        }
    }
}

// Set but empty counts as off, as does any text beginning with 0, so "01" is off while "no" is on.
int host_env_switch(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return -1;
    return (v[0] != '\0' && v[0] != '0') ? 1 : 0;
}

void prescan_run_mode(int argc, const char* const* argv, startup_options* o) {
    for (int i = 1; i < argc; ++i) {
        const option_row* row = find_option(argv[i]);
        if (!row) continue;
        // Steps over the value, so that in `--window-title --headless` the second word is not
        // taken for the mode. Further words of a split path match no option and pass by.
        if (row->takes_value) ++i;
        else if (row->kind == opt::headless || row->kind == opt::headless_opengl) o->headless = true;
        else if (row->kind == opt::hidden_window) o->hidden_window = true;
    }
    apply_run_mode_switches(o);
}

void apply_run_mode_switches(startup_options* o) {
    if (host_env_switch("PSX_HEADLESS") == 1) o->headless = true;
    if (host_env_switch("PSX_HIDDEN_WINDOW") == 1) o->hidden_window = true;
}

// Stops at the first request, so the folders of a second one are not collected. `folders` may be
// null when only the index matters, and entries already in it are kept.
int find_audit_request(int argc, const char* const* argv, std::vector<std::string>* folders) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--audit-mod-plugins") != 0) continue;
        for (int j = i + 1; j < argc && !starts_with_dashes(argv[j]); ++j)
            if (folders) folders->push_back(argv[j]);
        return i;
    }
    return -1;
}
