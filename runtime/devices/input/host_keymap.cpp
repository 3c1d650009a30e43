/*
 * Maps hotkey actions to key combinations and answers whether a key event or the keyboard state
 * triggers one. Loading empties the table, reads the [KeyMap] section of an ini file and then
 * gives the built-in bindings to actions the file did not mention. Matching, held tests and
 * descriptions all read that one table, so they reflect the latest load. Controller shortcuts are
 * kept apart, in values set by parse_pad_hotkey_action, and a keymap load does not touch them.
 */
#include "devices/input/host_keymap.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include <string>

#include "platform/known_folders.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_gamepad.h"

namespace {

// An entry has three states: count above 0 is bound, unbound set means the file left it without a
// key, and both zero means not configured, which lets host_keymap_defaults fill it.
host_hotkey table[HOTKEY_COUNT];

const char* const kNames[HOTKEY_COUNT] = {"Fullscreen",    "Turbo",     "VolumeUp",    "VolumeDown",
                                          "DisplayPerf",   "Rewind",    "SaveStateMenu", "Scanlines",
                                          "TurboToggle",   "CaptureMark", "OpenLauncher"};

struct default_binding {
    int action;
    host_key_binding binding;
};
// Each binding is keycode, scancode, modifiers. Order matters where an action has two, since
// host_keymap_describe shows the first. Ctrl+F and plain F share a key and are told apart by their
// modifiers alone.
const default_binding kDefaults[] = {
    {HOTKEY_FULLSCREEN, {13, 40, 0x0100}},  // Alt+Return
    {HOTKEY_FULLSCREEN, {102, 9, 0x0040}},  // Ctrl+F
    {HOTKEY_TURBO, {9, 43, 0}},
    {HOTKEY_VOLUME_UP, {0x40000057, 87, 0}},
    {HOTKEY_VOLUME_DOWN, {0x40000056, 86, 0}},
    {HOTKEY_DISPLAY_PERF, {102, 9, 0}},
    {HOTKEY_REWIND, {0x40000041, 65, 0}},
    {HOTKEY_SAVE_STATE_MENU, {0x40000040, 64, 0}},
    {HOTKEY_SCANLINES, {0x4000003F, 63, 0}},
    {HOTKEY_TURBO_TOGGLE, {0x40000042, 66, 0}},
    {HOTKEY_CAPTURE_MARK, {109, 16, 0x0040}},  // Ctrl+M
    {HOTKEY_OPEN_LAUNCHER, {108, 15, 0x0040}},  // Ctrl+L
    {HOTKEY_OPEN_LAUNCHER, {0x40000043, 67, 0}},
};

int32_t shortcut_values[PAD_HOTKEY_COUNT];
int shortcut_action = -1, shortcut_button = -1;

bool valid_action(int action) { return action >= 0 && action < HOTKEY_COUNT; }

std::string trim(const std::string& s, const char* blanks) {
    const size_t a = s.find_first_not_of(blanks);
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}

// The Ctrl, Alt and Shift groups present, side and other bits ignored.
unsigned groups(uint32_t m) {
    return (m & HOTKEY_MOD_CTRL ? 1u : 0u) | (m & HOTKEY_MOD_ALT ? 2u : 0u) | (m & HOTKEY_MOD_SHIFT ? 4u : 0u);
}

bool take_prefix(std::string& s, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (s.size() < n || strncasecmp(s.c_str(), prefix, n) != 0) return false;
    s.erase(0, n);
    return true;
}

// Modifier prefixes may come in any order and letter case: "shift+Ctrl+F" collects 0x0041 and
// leaves "F" for the name lookup. An unknown key is reported and skipped, while the other parts of
// the list still count.
void add_binding(int action, std::string part) {
    part = trim(part, " \t");
    if (part.empty() || strcasecmp(part.c_str(), "(unbound)") == 0 || strcasecmp(part.c_str(), "None") == 0) return;
    uint32_t mods = 0;
    for (;;) {
        if (take_prefix(part, "Shift+")) mods |= 0x0001;
        else if (take_prefix(part, "Ctrl+")) mods |= 0x0040;
        else if (take_prefix(part, "Alt+")) mods |= 0x0100;
        else break;
    }
    part = trim(part, " \t");
    const int32_t key = platform_sdl_key_from_name(part.c_str());
    if (key == 0) {
        std::fprintf(stderr, "host_keymap: unknown key '%s'\n", part.c_str());
        return;
    }
    host_hotkey& h = table[action];
    if (h.count >= HOTKEY_MAX_BINDINGS) return;
    const int scancode = platform_sdl_scancode_from_name(part.c_str());
    // Scancode 0 stands for none; host_keymap_matches and host_keymap_held both refuse to match on
    // it.
    h.bindings[h.count++] = host_key_binding{key, scancode < 0 ? 0 : scancode, mods};
}

void read_file(FILE* f) {
    char line[512];
    bool in_keymap = false;
    while (std::fgets(line, sizeof line, f)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0' || *p == '\r' || *p == '\n' || *p == '#' || *p == ';') continue;
        if (*p == '[') {
            const char* end = std::strchr(p, ']');
            const std::string name = end ? std::string(p + 1, end) : std::string(p + 1);
            in_keymap = strcasecmp(name.c_str(), "KeyMap") == 0;
            continue;
        }
        if (!in_keymap) continue;
        const char* eq = std::strchr(p, '=');
        if (!eq) continue;
        const char* blanks = " \t\r\n";
        const int action = host_keymap_action_from_name(trim(std::string(p, eq), blanks).c_str());
        if (!valid_action(action)) continue;
        // host_keymap appends, so the entry is emptied first; when an action is listed twice, the
        // later line wins.
        table[action] = host_hotkey{};
        host_keymap(action, trim(std::string(eq + 1), blanks).c_str());
        // Without this flag a line such as "Turbo = None" would look unconfigured and get its
        // default key back.
        if (table[action].count == 0) table[action].unbound = 1;
    }
}

bool file_exists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char* key_word(char c) {
    switch (c) {
        case '"': case '\'': return "APOS";
        case '+': return "PLUS";
        case ',': case '<': return "COMMA";
        case '-': case '_': return "MINUS";
        case '.': case '>': return "DOT";
        case '/': case '?': return "SLASH";
        case ':': case ';': return "SEMI";
        case '=': return "EQUAL";
        case '[': case '{': return "LBRK";
        case '\\': case '|': return "BSLH";
        case ']': case '}': return "RBRK";
        case '`': case '~': return "GRAVE";
        default: return nullptr;
    }
}

}  // namespace

const host_hotkey* host_keymap_table(void) { return table; }

void host_keymap_defaults(void) {
    bool had[HOTKEY_COUNT];
    // Taken before anything is added: after its first default an action has a count of 1, and
    // testing that inside the loop would refuse the second one, such as Ctrl+F for Fullscreen.
    for (int a = 0; a < HOTKEY_COUNT; ++a) had[a] = table[a].count > 0 || table[a].unbound;
    for (const default_binding& d : kDefaults) {
        host_hotkey& h = table[d.action];
        if (!had[d.action] && h.count < HOTKEY_MAX_BINDINGS) h.bindings[h.count++] = d.binding;
    }
}

void host_keymap_load(const char* path) {
    for (host_hotkey& h : table) h = host_hotkey{};
    if (path) {
        if (FILE* f = std::fopen(path, "rb")) {
            read_file(f);
            std::fclose(f);
        }
    }
    host_keymap_defaults();
}

// A config.ini beside the program wins over one in the working directory; with neither, the null
// path leaves just the defaults.
void host_keymap_load_default(void) {
    char folder[4096] = "";
    if (platform_program_folder(folder, sizeof folder)) {
        const std::string beside = std::string(folder) + "/config.ini";
        if (file_exists(beside)) return host_keymap_load(beside.c_str());
    }
    host_keymap_load(file_exists("config.ini") ? "config.ini" : nullptr);
}

// The index in kNames is the action number, so the names must stay in the order of the HOTKEY_
// values. HOTKEY_COUNT means not found and fails valid_action.
int host_keymap_action_from_name(const char* name) {
    if (!name) return HOTKEY_COUNT;
    for (int a = 0; a < HOTKEY_COUNT; ++a)
        if (strcasecmp(name, kNames[a]) == 0) return a;
    return HOTKEY_COUNT;
}

// Splits at commas and adds to the bindings already there. "Ctrl+F,Tab" has its comma at 6, giving
// "Ctrl+F" and then "Tab" from 7 on. Empty parts add nothing, and text past 255 characters is
// ignored.
void host_keymap(int action, const char* text) {
    if (!valid_action(action) || !text) return;
    const std::string copy(text, strnlen(text, 255));
    size_t start = 0;
    for (;;) {
        const size_t comma = copy.find(',', start);
        add_binding(action, copy.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

int host_keymap_matches(int action, int32_t keycode, int32_t scancode, uint32_t modifiers) {
    if (!valid_action(action)) return 0;
    const host_hotkey& h = table[action];
    for (int i = 0; i < h.count; ++i) {
        const host_key_binding& b = h.bindings[i];
        const bool key = b.keycode == keycode || (scancode > 0 && b.scancode == scancode);
        // The modifier groups must be equal, not merely included, so Ctrl+F does not also trigger
        // the action bound to plain F.
        if (key && groups(b.modifiers) == groups(modifiers)) return 1;
    }
    return 0;
}

int host_keymap_held(int action, const uint8_t* keyboard, int keyboard_size, uint32_t modifiers) {
    if (!valid_action(action) || !keyboard) return 0;
    const host_hotkey& h = table[action];
    for (int i = 0; i < h.count; ++i) {
        const host_key_binding& b = h.bindings[i];
        // The scancode indexes the caller's array, so it is checked against the array's size
        // before the read.
        if (b.scancode < 1 || b.scancode > 511 || b.scancode >= keyboard_size) continue;
        if (keyboard[b.scancode] && groups(b.modifiers) == groups(modifiers)) return 1;
    }
    return 0;
}

const char* host_keymap_describe(int action, char* buffer, size_t size) {
    if (!buffer || size == 0) return "";
    buffer[0] = '\0';
    if (!valid_action(action)) return buffer;
    const host_hotkey& h = table[action];
    std::string text;
    if (h.count > 0) {
        const host_key_binding& b = h.bindings[0];
        if (b.modifiers & HOTKEY_MOD_CTRL) text += "Ctrl+";
        if (b.modifiers & HOTKEY_MOD_ALT) text += "Alt+";
        if (b.modifiers & HOTKEY_MOD_SHIFT) text += "Shift+";
        std::string name = platform_sdl_key_name(b.keycode);
        if (name.empty()) name = "?";
        if (name.size() == 1)
            if (const char* word = key_word(name[0])) name = word;
        // Leaves only characters from space to 'Z': lower case is raised, so Alt+Return reads
        // "Alt+RETURN", and each byte of a non-ASCII name becomes '?'.
        for (char& c : name) {
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            if (c < ' ' || c > 'Z') c = '?';
        }
        text += name;
    } else if (!h.unbound) {
        // Reached while the table has not been filled yet; the two names agree with the defaults
        // for these actions.
        text = action == HOTKEY_REWIND ? "F8" : action == HOTKEY_SAVE_STATE_MENU ? "F7" : "";
    }
    std::snprintf(buffer, size, "%s", text.c_str());
    return buffer;
}

int32_t* host_pad_shortcut_values(void) { return shortcut_values; }
int host_pad_shortcut_action(void) { return shortcut_action; }
int host_pad_shortcut_button(void) { return shortcut_button; }

void host_pad_shortcut_reset(void) {
    for (int32_t& v : shortcut_values) v = 0;
    shortcut_action = shortcut_button = -1;
}

// Both names must be recognised or nothing changes. The action and button getters report the last
// accepted pair, while shortcut_values keeps earlier actions' entries until
// host_pad_shortcut_reset. Action names are case-sensitive, unlike those in the keymap.
void parse_pad_hotkey_action(const char* shortcut, const char* button) {
    static const char* const kActions[PAD_HOTKEY_COUNT] = {"rewind", "save_state_menu", "fast_forward",
                                                           "fast_forward_toggle"};
    int action = -1;
    for (int a = 0; shortcut && a < PAD_HOTKEY_COUNT; ++a)
        if (std::strcmp(shortcut, kActions[a]) == 0) action = a;
    const int b = button ? platform_sdl_gamepad_button_from_name(button) : -1;
    if (action < 0 || b < 0 || b > 25) {
        std::fprintf(stderr, "morvelant: [controller] direct_shortcut '%s' / button '%s' not recognised; ignored\n",
                     shortcut ? shortcut : "", button ? button : "");
        return;
    }
    shortcut_action = action;
    shortcut_button = b;
    // The button becomes a single bit on top of 1000: button 4 gives 1016. The limit of 25 above
    // keeps the sum within int32_t.
    shortcut_values[action] = 1000 + (1 << b);
}
