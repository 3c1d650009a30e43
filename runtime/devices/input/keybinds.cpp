/*
 * Keeps two key codes per pad action for each player and turns a keyboard snapshot plus the live
 * mouse buttons into pad words and stick bytes. Codes come from the built-in table, from ini lines
 * through load_line, or from the setters, and file_text turns them back into text. Button, stick
 * and d-pad readings all pass through keybinds_code_down, which holds back codes marked for
 * release. Binds, marks and path are file-wide state without a lock, so callers must keep calls
 * from overlapping.
 */
#include "devices/input/keybinds.h"

#include "devices/input/input_text.h"
#include "platform/sdl/sdl_events.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// The name is matched against the ini text and key is the default primary code. A mask of 0
// belongs to a stick direction, which keybinds_buttons skips.
struct Action {
    const char* name;
    const char* label;
    uint16_t mask;
    int32_t key;
};

// The index is the action number and the slot in keybinds_player.keys, so order matters:
// keybinds_dpad_down needs the d-pad at 0 to 3, and kPairs names the stick directions at 16 to 23
// by number.
const Action kActions[KEYBINDS_ACTIONS] = {
    {"up", "Up", 0x0010, 82},           {"down", "Down", 0x0040, 81},
    {"left", "Left", 0x0080, 80},       {"right", "Right", 0x0020, 79},
    {"cross", "Cross (X)", 0x4000, 27}, {"circle", "Circle (O)", 0x2000, 22},
    {"square", "Square", 0x8000, 29},   {"triangle", "Triangle", 0x1000, 4},
    {"l1", "L1", 0x0400, 20},           {"r1", "R1", 0x0800, 26},
    {"l2", "L2", 0x0100, 8},            {"r2", "R2", 0x0200, 21},
    {"l3", "L3 (stick)", 0x0002, 23},   {"r3", "R3 (stick)", 0x0004, 28},
    {"start", "Start", 0x0008, 40},     {"select", "Select", 0x0001, 229},
    {"ls_up", "L-Stick Up", 0, 82},     {"ls_down", "L-Stick Down", 0, 81},
    {"ls_left", "L-Stick Left", 0, 80}, {"ls_right", "L-Stick Right", 0, 79},
    {"rs_up", "R-Stick Up", 0, 0},      {"rs_down", "R-Stick Down", 0, 0},
    {"rs_left", "R-Stick Left", 0, 0},  {"rs_right", "R-Stick Right", 0, 0},
};

keybinds_player primary[KEYBINDS_PLAYERS];
keybinds_player secondary[KEYBINDS_PLAYERS];
// Indexed by player - 1 and code. A set mark makes the code read as up until it has been let go.
bool must_release[KEYBINDS_PLAYERS][KEYBINDS_CODES];
std::string file_path;

void defaults_into(keybinds_player& p) {
    for (int i = 0; i < KEYBINDS_ACTIONS; ++i) p.keys[i] = kActions[i].key;
}

bool valid_player(int player) { return player >= 1 && player <= KEYBINDS_PLAYERS; }
bool valid_action(int action) { return action >= 0 && action < KEYBINDS_ACTIONS; }

// A code lives in one place of a player only.
void remove_duplicates(int player, int action, bool is_primary, int32_t code) {
    // The setters call this but the loader and the defaults do not, so one code may serve two
    // actions there, as 82 does for up and ls_up.
    if (code == 0 || !valid_player(player)) return;
    keybinds_player& pri = primary[player - 1];
    keybinds_player& sec = secondary[player - 1];
    for (int i = 0; i < KEYBINDS_ACTIONS; ++i) {
        // Spares the one slot about to be written. Setting circle's primary to 27 clears cross's
        // primary, which holds 27 by default.
        if (pri.keys[i] == code && !(is_primary && i == action)) pri.keys[i] = 0;
        if (sec.keys[i] == code && !(!is_primary && i == action)) sec.keys[i] = 0;
    }
}

struct Alias {
    const char* name;
    int32_t code;
};
const Alias kAliases[] = {
    {"enter", 40},     {"return", 40},    {"tab", 43},        {"space", 44},        {"lshift", 225},
    {"rshift", 229},   {"lctrl", 224},    {"rctrl", 228},     {"lalt", 226},        {"ralt", 230},
    {"backslash", 49}, {"escape", 41},    {"esc", 41},        {"backspace", 42},    {"none", 0},
    {"lmb", 513},      {"mouse left", 513}, {"mmb", 514},     {"mouse middle", 514}, {"rmb", 515},
    {"mouse right", 515}, {"mouse x1", 516}, {"mouse x2", 517},
};

// The path must not be empty, since back() needs a character; keybinds_init checks this before
// calling.
std::string folder_part(const char* f) {
    const std::string s(f);
    const char last = s.back();
    if (last == '/' || last == '\\') return s;
    struct stat st{};
    // A path that is not an existing directory is cut after its last separator: "/a/b/game.bin"
    // gives "/a/b/", and a bare "game.bin" gives an empty string, so the current directory is
    // used.
    if (::stat(f, &st) == 0 && S_ISDIR(st.st_mode)) return s + "/";
    const size_t cut = s.find_last_of("/\\");
    if (cut == std::string::npos) return {};
    return s.substr(0, std::min<size_t>(cut + 1, 1023));
}

// Bad lines are still skipped, but the player learns which and why.
void warn(const char* path, int line, const std::string& what) {
    std::fprintf(stderr, "[Keybinds] %s:%d: %s\n", path, line, what.c_str());
}

int32_t parse_reported(const std::string& text, const char* path, int number) {
    const int32_t code = keybinds_parse_key(text.c_str());
    // Code 0 stands both for the word none and for text that names no key, so the text itself
    // decides whether to warn.
    if (code == 0 && input_text::lower(text) != "none")
        warn(path, number, "unknown key \"" + text + "\" (left unbound)");
    return code;
}

// Takes one trimmed, non-empty line, because front() needs a character. current carries the player
// number from a section line to the lines below it, and 0 means they are ignored.
void load_line(std::string_view line, int& current, const char* path, int number) {
    using namespace input_text;
    if (line.front() == '[') {
        std::string_view section = line.substr(1);
        section = section.substr(0, section.find(']'));
        current = 0;
        if (section.substr(0, 6) == "player") {
            const long n = std::strtol(std::string(section.substr(6)).c_str(), nullptr, 10);
            if (n >= 1 && n <= KEYBINDS_PLAYERS) current = int(n);
        }
        if (current == 0) warn(path, number, "unknown section [" + std::string(section) + "] (its lines are ignored)");
        return;
    }
    const size_t eq = line.find('=');
    if (current == 0) return;
    if (eq == std::string_view::npos) {
        warn(path, number, "no \"=\" in \"" + std::string(line) + "\" (ignored)");
        return;
    }
    const std::string name = lower(trim(line.substr(0, eq)));
    const std::string_view value = trim(line.substr(eq + 1));
    // Splits at the first comma: "X, Mouse1" gives X as primary and Mouse1 as secondary. Without a
    // comma the secondary becomes 0, so a line replaces both binds.
    const size_t comma = value.find(',');
    const std::string first(trim(value.substr(0, comma)));
    const std::string second = comma == std::string_view::npos ? std::string() : std::string(trim(value.substr(comma + 1)));
    for (int i = 0; i < KEYBINDS_ACTIONS; ++i) {
        if (name != kActions[i].name) continue;
        primary[current - 1].keys[i] = first.empty() ? 0 : parse_reported(first, path, number);
        secondary[current - 1].keys[i] = second.empty() ? 0 : parse_reported(second, path, number);
        return;
    }
    warn(path, number, "unknown input \"" + name + "\" (ignored)");
}

const char* const kHeader[] = {
    "# Morvelant Keyboard Keybinds (keyboard -> DualShock).",
    "# Edit values and restart, or rebind live in the launcher's Controls page.",
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,",
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,",
    "# Backspace, Escape, Backslash. Use \"None\" to leave an input unbound.",
    "# Mouse buttons also bind: Mouse1 (left), Mouse2 (middle), Mouse3 (right),",
    "# Mouse4/Mouse5 (side); aliases LMB, MMB, RMB.",
    "# Each input accepts an optional SECOND binding after a comma - both",
    "# assert the input:  cross = X, Mouse1",
    "#",
    "# Buttons: up/down/left/right, cross/circle/square/triangle, l1/r1/l2/r2,",
    "# l3/r3 (stick clicks), start/select. ls_* / rs_* are the left/right",
    "# analog-stick DIRECTIONS driven from the keyboard (analog pad modes).",
    "#",
    "# Every player slot defaults to the same keyboard map. Rebind per slot",
    "# for simultaneous multi-keyboard play (route a port to \"Keyboard\").",
};

std::string file_text() {
    std::string out;
    for (const char* line : kHeader) out.append(line).append("\n");
    out += "\n";
    char buf[160];
    for (int p = 0; p < KEYBINDS_PLAYERS; ++p) {
        std::snprintf(buf, sizeof buf, "[player%d]\n", p + 1);
        out += buf;
        for (int i = 0; i < KEYBINDS_ACTIONS; ++i) {
            // The primary is written even when it is 0, which keeps the second code in second
            // place: 0 with 513 becomes "None, Mouse1" and loads back the same.
            const int32_t sec = secondary[p].keys[i];
            std::string value = keybinds_key_name(primary[p].keys[i]);
            if (sec != 0) value.append(", ").append(keybinds_key_name(sec));
            std::snprintf(buf, sizeof buf, "%-9s = %s\n", kActions[i].name, value.c_str());
            out += buf;
        }
        out += "\n";
    }
    return out;
}

// Sets the defaults during static initialisation, so binds can be read before keybinds_init. It
// must stay below file_path, which has to be constructed before the reset clears it.
struct Ready {
    Ready() { keybinds_reset_all(); }
} ready;

}  // namespace

void keybinds_reset_all(void) {
    for (int p = 0; p < KEYBINDS_PLAYERS; ++p) {
        defaults_into(primary[p]);
        secondary[p] = keybinds_player{};
    }
    std::memset(must_release, 0, sizeof must_release);
    file_path.clear();
}

void keybinds_init(const char* folder) {
    file_path = (!folder || !*folder) ? std::string("keybinds.ini") : folder_part(folder) + "keybinds.ini";
    // This open just tests readability; the loader opens the file again. On failure the current
    // binds are written, which are the defaults if nothing has changed them.
    if (FILE* f = std::fopen(file_path.c_str(), "r")) {
        std::fclose(f);
        keybinds_load_file(file_path.c_str());
    } else {
        keybinds_write_file(file_path.c_str());
    }
}

// Loads over the present binds without resetting them first, so actions the file leaves out keep
// their codes.
void keybinds_load_file(const char* path) {
    FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f) return;
    char buf[256];
    int current = 0, number = 0;
    bool line_start = true;
    while (std::fgets(buf, sizeof buf, f)) {
        // A line longer than the buffer goes on in the next read; it counts once.
        if (line_start) ++number;
        const size_t length = std::strlen(buf);
        line_start = length > 0 && buf[length - 1] == '\n';
        const std::string_view line = input_text::trim(buf);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        load_line(line, current, path, number);
    }
    std::fclose(f);
    // Looks at primaries alone: a player left with all 24 at 0 gets the default primaries back,
    // while one bound primary is enough to keep the others unbound.
    for (int p = 0; p < KEYBINDS_PLAYERS; ++p) {
        bool any = false;
        for (int32_t k : primary[p].keys) any = any || k != 0;
        if (!any) defaults_into(primary[p]);
    }
    std::printf("[Keybinds] Loaded %s\n", path);
}

int keybinds_write_file(const char* path) {
    if (!path) return 0;
    const int error = input_text::write_whole(path, file_text());
    if (error != 0) {
        std::fprintf(stderr, "[Keybinds] could not write %s: %s\n", path, std::strerror(error));
        return 0;
    }
    std::printf("[Keybinds] Wrote %s\n", path);
    return 1;
}

int keybinds_save(void) { return keybinds_write_file(file_path.empty() ? "keybinds.ini" : file_path.c_str()); }

// The pointer belongs to file_path and goes stale when keybinds_init or keybinds_reset_all changes
// it.
const char* keybinds_path(void) { return file_path.c_str(); }

int32_t keybinds_primary_key(int player, int action) {
    return valid_player(player) && valid_action(action) ? primary[player - 1].keys[action] : 0;
}

int32_t keybinds_secondary_key(int player, int action) {
    return valid_player(player) && valid_action(action) ? secondary[player - 1].keys[action] : 0;
}

void keybinds_set_primary(int player, int action, int32_t code) {
    if (!valid_player(player) || !valid_action(action)) return;
    remove_duplicates(player, action, true, code);
    primary[player - 1].keys[action] = code;
}

void keybinds_set_secondary(int player, int action, int32_t code) {
    if (!valid_player(player) || !valid_action(action)) return;
    remove_duplicates(player, action, false, code);
    secondary[player - 1].keys[action] = code;
}

void keybinds_reset_player(int player) {
    if (!valid_player(player)) return;
    defaults_into(primary[player - 1]);
    secondary[player - 1] = keybinds_player{};
}

int32_t keybinds_parse_key(const char* name) {
    if (!name || !*name) return 0;
    const int scancode = platform_sdl_scancode_from_name(name);
    if (scancode > 0) return scancode;
    const std::string low = input_text::lower(std::string_view(name).substr(0, 31));
    for (const Alias& a : kAliases)
        if (low == a.name) return a.code;
    // "mouse3" has '3' - '1' = 2, giving 513 + 2 = 515, the same code as rmb.
    if (low.size() == 6 && low.compare(0, 5, "mouse") == 0 && low[5] >= '1' && low[5] <= '5')
        return KEYBINDS_MOUSE_FIRST + (low[5] - '1');
    return 0;
}

const char* keybinds_key_name(int32_t code) {
    static const char* const kMouse[] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};
    if (code >= KEYBINDS_MOUSE_FIRST && code < KEYBINDS_CODES) return kMouse[code - KEYBINDS_MOUSE_FIRST];
    const char* name = code > 0 ? platform_sdl_scancode_name(code) : "";
    return name && *name ? name : "None";
}

const char* keybinds_action_name(int action) { return valid_action(action) ? kActions[action].name : ""; }
const char* keybinds_action_label(int action) { return valid_action(action) ? kActions[action].label : ""; }

// Mouse codes come from the live button mask, where 513 is bit 0 and 515 is bit 2. Code 512 is in
// neither range and reads as up. player_index counts from 0, unlike the player arguments
// elsewhere.
int keybinds_code_down(const uint8_t* state, int32_t code, int player_index) {
    bool down = false;
    if (code >= KEYBINDS_MOUSE_FIRST && code < KEYBINDS_CODES)
        down = (platform_sdl_mouse_buttons() >> (code - KEYBINDS_MOUSE_FIRST)) & 1u;
    else if (code >= 1 && code <= 511)
        down = state && state[code] != 0;
    // A marked code reads 0 while held. The first call that finds it up drops the mark, so the
    // next press counts. A null state makes keyboard codes look up and so clears their marks too.
    if (code >= 1 && code < KEYBINDS_CODES && player_index >= 0 && player_index < KEYBINDS_PLAYERS &&
        must_release[player_index][code]) {
        if (!down) must_release[player_index][code] = false;
        return 0;
    }
    return down;
}

int keybinds_action_down(const uint8_t* state, int player, int action) {
    if (!valid_player(player) || !valid_action(action)) return 0;
    const int pi = player - 1;
    // Both codes are read before the or, since a short circuit would skip the second call and with
    // it the clearing of its mark.
    const bool a = keybinds_code_down(state, primary[pi].keys[action], pi);
    const bool b = keybinds_code_down(state, secondary[pi].keys[action], pi);
    return a || b;
}

uint16_t keybinds_buttons(const uint8_t* state, int player) {
    // The word is active low: 0xFFFF is nothing held, and holding cross (0x4000) gives 0xBFFF. A
    // null state returns at once, so mouse binds are not read either.
    uint16_t word = 0xFFFF;
    if (!state || !valid_player(player)) return word;
    for (int i = 0; i < KEYBINDS_ACTIONS; ++i)
        if (kActions[i].mask && keybinds_action_down(state, player, i)) word = uint16_t(word & ~kActions[i].mask);
    return word;
}

// Bytes with no key held stay as they came, so the caller must fill sticks beforehand. Bytes 0 and
// 1 are the left stick's horizontal and vertical, bytes 2 and 3 the right stick's.
void keybinds_sticks(const uint8_t* state, int player, uint8_t sticks[4]) {
    // Pairs of (toward 0, toward 0xFF) per byte; the second wins when both are held.
    static const int kPairs[4][2] = {{18, 19}, {16, 17}, {22, 23}, {20, 21}};
    if (!sticks) return;
    for (int b = 0; b < 4; ++b) {
        if (keybinds_action_down(state, player, kPairs[b][0])) sticks[b] = 0;
        if (keybinds_action_down(state, player, kPairs[b][1])) sticks[b] = 0xFF;
    }
}

int keybinds_dpad_down(const uint8_t* state, int player) {
    for (int i = 0; i < 4; ++i)
        if (keybinds_action_down(state, player, i)) return 1;
    return 0;
}

// Copies the state with player 1's marked scancodes forced up. It reads the marks without clearing
// them.
void keybinds_filtered_keys(const uint8_t* state, uint8_t out[512]) {
    if (!out) return;
    if (!state) {
        std::memset(out, 0, 512);
        return;
    }
    std::memcpy(out, state, 512);
    for (int code = 1; code <= 511; ++code)
        if (must_release[0][code]) out[code] = 0;
}

// Out-of-range players and codes are ignored, so code 0 can be passed for no key.
void keybinds_mark_release(int player, int32_t code) {
    if (valid_player(player) && code >= 1 && code < KEYBINDS_CODES) must_release[player - 1][code] = true;
}

void keybinds_clear_release(int player, int32_t code) {
    if (valid_player(player) && code >= 1 && code < KEYBINDS_CODES) must_release[player - 1][code] = false;
}

int keybinds_release_pending(int player, int32_t code) {
    return valid_player(player) && code >= 1 && code < KEYBINDS_CODES && must_release[player - 1][code];
}
