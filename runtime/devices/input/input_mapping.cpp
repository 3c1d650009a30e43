/*
 * Turns the text of input.ini into tables that say which host buttons and axes press each guest
 * control. Loading resets the default table, drops the device tables, then parses the file or
 * writes a default one, and last loads the keybinds. Each control holds a list of sources, and a
 * source is a button or one half of an axis with its index. Device tables are keyed by GUID and
 * start as a copy of the default table. Lookups return pointers into these tables, and a load
 * destroys the device ones, so look them up again after each load.
 */
#include "devices/input/input_mapping.h"

#include "devices/input/host_pads.h"
#include "devices/input/input_text.h"
#include "devices/input/keybinds.h"
#include "platform/sdl/sdl_gamepad.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

namespace {

// One guest control: its key in input.ini, its button bit and its default source text. For the
// left stick's directions mask is 0 and extra holds the matching d-pad bit, as with ls_up and up,
// both 0x0010.
struct EntryInfo {
    const char* name;
    uint16_t mask;
    uint16_t extra;
    const char* source;
};

// Position here is the position in every mapping table. The row count has to match
// HOST_PAD_ENTRIES, as a missing row would leave a null name that entry_named cannot compare.
const EntryInfo kEntries[HOST_PAD_ENTRIES] = {
    {"up", 0x0010, 0, "dpup"},
    {"down", 0x0040, 0, "dpdown"},
    {"left", 0x0080, 0, "dpleft"},
    {"right", 0x0020, 0, "dpright"},
    {"cross", 0x4000, 0, "a"},
    {"circle", 0x2000, 0, "b"},
    {"square", 0x8000, 0, "x"},
    {"triangle", 0x1000, 0, "y"},
    {"l1", 0x0400, 0, "leftshoulder"},
    {"r1", 0x0800, 0, "rightshoulder"},
    {"l2", 0x0100, 0, "lefttrigger"},
    {"r2", 0x0200, 0, "righttrigger"},
    {"l3", 0x0002, 0, "leftstick"},
    {"r3", 0x0004, 0, "rightstick"},
    {"start", 0x0008, 0, "start"},
    {"select", 0x0001, 0, "back"},
    {"ls_up", 0, 0x0010, "lefty-"},
    {"ls_down", 0, 0x0040, "lefty+"},
    {"ls_left", 0, 0x0080, "leftx-"},
    {"ls_right", 0, 0x0020, "leftx+"},
    {"rs_up", 0, 0, "righty-"},
    {"rs_down", 0, 0, "righty+"},
    {"rs_left", 0, 0, "rightx-"},
    {"rs_right", 0, 0, "rightx+"},
};

// A word accepted as a source. Kind 1 is a button, 2 the positive half of an axis and 3 the
// negative half.
struct Word {
    const char* word;
    uint32_t kind;
    uint32_t index;
};

// Several words may share one source. The first in the list is the one host_pad_source_name gives
// back, so button 4 reads as back, not view or select; keep that order when adding words.
const Word kButtons[] = {
    {"a", 1, 0},          {"b", 1, 1},           {"x", 1, 2},         {"y", 1, 3},
    {"back", 1, 4},       {"view", 1, 4},        {"select", 1, 4},    {"guide", 1, 5},
    {"start", 1, 6},      {"menu", 1, 6},        {"leftstick", 1, 7}, {"rightstick", 1, 8},
    {"leftshoulder", 1, 9}, {"lb", 1, 9},        {"l1", 1, 9},        {"rightshoulder", 1, 10},
    {"rb", 1, 10},        {"r1", 1, 10},         {"dpup", 1, 11},     {"dpadup", 1, 11},
    {"dpdown", 1, 12},    {"dpaddown", 1, 12},   {"dpleft", 1, 13},   {"dpadleft", 1, 13},
    {"dpright", 1, 14},   {"dpadright", 1, 14},
    {"lsright", 2, 0},    {"lsleft", 3, 0},      {"lsdown", 2, 1},    {"lsup", 3, 1},
    {"rsright", 2, 2},    {"rsleft", 3, 2},      {"rsdown", 2, 3},    {"rsup", 3, 3},
};
// Kind is unused here and in kSticks, because the parser takes the direction from the sign after
// the word.
const Word kTriggers[] = {{"lefttrigger", 0, 4}, {"lt", 0, 4}, {"l2", 0, 4},
                          {"righttrigger", 0, 5}, {"rt", 0, 5}, {"r2", 0, 5}};
const Word kSticks[] = {{"leftx", 0, 0}, {"lefty", 0, 1}, {"rightx", 0, 2}, {"righty", 0, 3}};

// Ends with the [mapping] heading, so the control lines appended by input_mapping_default_text
// fall into that section.
const char kDefaultFile[] =
    "; Morvelant input mapping. PSX buttons are active when any listed source is pressed.\n"
    "; Sources use SDL/Xbox names: a,b,x,y,back,start,leftshoulder,rightshoulder,\n"
    "; lefttrigger[/+],righttrigger[/+],leftstick,rightstick (stick clicks -> L3/R3),\n"
    "; dpup,dpdown,dpleft,dpright,leftx-/leftx+/lefty-/lefty+.\n"
    "; Axis capture may append +/\xE2\x88\x92; both forms are accepted. PSX slots are digital.\n"
    "; Optional per-device overrides: [mapping.<sdl-guid>].\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n"
    "[mapping]\n";

host_pad_mapping default_table;
// Map nodes do not move, so the parser's pointer to one table stays good while others are added.
std::map<std::string, host_pad_mapping> device_tables;
bool enabled = true;
int device_setting = 0;
// Held within 0 to 32767 by both the parser and host_input_set_deadzone.
int deadzone = 3277;

// Capitals are left out because the caller has already lowercased its text.
bool word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A decimal integer the way the C library reads one; 0 when the text holds none.
long decimal(const std::string& text) {
    const long v = std::strtol(text.c_str(), nullptr, 10);
    return v;
}

// Compares exactly, so callers pass names in lower case; parse_file lowercases its keys first.
host_pad_entry* entry_named(host_pad_mapping* table, const std::string& name) {
    for (host_pad_entry& e : table->entries)
        if (name == e.name) return &e;
    return nullptr;
}

// Bad lines are still skipped, but the player learns which and why.
void warn(const std::string& path, int line, const std::string& what) {
    std::fprintf(stderr, "[Input] %s:%d: %s\n", path.c_str(), line, what.c_str());
}

// Reads one line at a time and applies it at once to the current section, so a later line for the
// same key wins over an earlier one.
void parse_file(FILE* f, const std::string& path) {
    using namespace input_text;
    enum Section { kNone, kController, kMapping, kDevice } section = kNone;
    host_pad_mapping* device = nullptr;
    std::string line;
    char buf[512];
    int number = 0;
    while (std::fgets(buf, sizeof buf, f)) {
        // Pieces gather in line until its newline arrives. A line of 1200 characters takes three
        // reads but counts as one in the warnings.
        line += buf;
        // A long line: keep reading it. A line starting with a NUL reads as empty.
        if (!line.empty() && line.back() != '\n' && !std::feof(f)) continue;
        std::string_view text = line;
        // A comment may start anywhere in the line, so neither sign can be part of a value.
        text = trim(text.substr(0, text.find_first_of(";#")));
        // Has to be a copy: text is only a view into line, which is cleared next so that every
        // path below starts the next line empty.
        const std::string current(text);
        line.clear();
        ++number;
        if (current.empty()) continue;
        // A lone bracket cannot pass both tests, so at least two characters are present and the
        // size minus 2 below does not wrap.
        if (current.front() == '[' && current.back() == ']') {
            const std::string name = lower(trim(std::string_view(current).substr(1, current.size() - 2)));
            // Dropped before the name is checked, so lines under an unknown heading are reported
            // and not applied to the section before it.
            device = nullptr;
            section = kNone;
            if (name == "controller") section = kController;
            else if (name == "mapping") section = kMapping;
            else if (name.size() > 8 && name.compare(0, 8, "mapping.") == 0) {
                // The whole name was lowercased, so the key is too, however the player typed it.
                const std::string guid = name.substr(8);
                auto it = device_tables.find(guid);
                // A new table copies the default one as it stands now; [mapping] lines further
                // down do not reach it. A repeated heading goes on with the same table.
                if (it == device_tables.end()) it = device_tables.emplace(guid, default_table).first;
                device = &it->second;
                section = kDevice;
            } else {
                warn(path, number, "unknown section [" + name + "] (its lines are ignored)");
            }
            continue;
        }
        const size_t eq = current.find('=');
        if (eq == std::string::npos) {
            warn(path, number, "no \"=\" in \"" + current + "\" (ignored)");
            continue;
        }
        const std::string key = lower(trim(std::string_view(current).substr(0, eq)));
        const std::string value(trim(std::string_view(current).substr(eq + 1)));
        if (section == kController) {
            // An unknown word keeps the current value. The numbers below are clamped instead: a
            // deadzone of 40000 becomes 32767, while -5 or plain text becomes 0.
            if (key == "enabled") enabled = parse_bool_word(value.c_str(), enabled);
            else if (key == "device") device_setting = int(std::max(0L, std::min<long>(decimal(value), INT_MAX)));
            else if (key == "deadzone") deadzone = int(std::max(0L, std::min(decimal(value), 32767L)));
            else warn(path, number, "unknown key \"" + key + "\" in [controller] (ignored)");
        } else if (section == kMapping || section == kDevice) {
            // In a device section device is set, because both are assigned together at the
            // heading.
            host_pad_mapping* table = section == kMapping ? &default_table : device;
            host_pad_entry* e = entry_named(table, key);
            if (!e) {
                warn(path, number, "unknown control \"" + key + "\" (ignored)");
                continue;
            }
            std::vector<std::string> rejected;
            // Replaces the whole list and does not add to it, so an empty value leaves the control
            // without a source.
            e->sources = parse_pad_source_list(value.c_str(), &rejected);
            for (const std::string& token : rejected)
                warn(path, number, "unknown source \"" + token + "\" for " + key + " (dropped)");
        } else {
            warn(path, number, "\"" + key + "\" outside a known section (ignored)");
        }
    }
}

void write_default_file(const std::string& path) {
    // A failed write leaves the defaults in force; the atomic replace never leaves half a file.
    input_text::write_whole(path.c_str(), input_mapping_default_text());
}

struct Ready {
    // Lets lookups work before the first load. It must stay below default_table, since objects in
    // one file are initialised in order of declaration.
    Ready() { host_pad_mapping_defaults(&default_table); }
} ready;

}  // namespace

// Built once from the same rows that fill the default table, so the mapping written to a new file
// and the one in force agree. The first row becomes the line "up = dpup".
const std::string& input_mapping_default_text() {
    static const std::string text = [] {
        std::string s = kDefaultFile;
        for (const EntryInfo& e : kEntries) s.append(e.name).append(" = ").append(e.source).append("\n");
        return s;
    }();
    return text;
}

// Names and bits go in first, because host_pad_mapping_set finds its entry by name. The default
// sources pass through the same parser as the player's text.
void host_pad_mapping_defaults(host_pad_mapping* table) {
    if (!table) return;
    for (int i = 0; i < HOST_PAD_ENTRIES; ++i) {
        host_pad_entry& e = table->entries[i];
        e.name = kEntries[i].name;
        e.mask = kEntries[i].mask;
        e.extra = kEntries[i].extra;
        e.sources.clear();
    }
    for (const EntryInfo& e : kEntries) host_pad_mapping_set(table, e.name, e.source);
}

// An unknown name changes nothing, while null text empties the control's list.
void host_pad_mapping_set(host_pad_mapping* table, const char* name, const char* text) {
    if (!table || !name) return;
    if (host_pad_entry* e = entry_named(table, name)) e->sources = parse_pad_source_list(text);
}

// Splits at commas and keeps order and duplicates. Tokens that name no source are left out, and
// are reported only when the caller passes a list for them.
std::vector<host_pad_source> parse_pad_source_list(const char* text, std::vector<std::string>* rejected) {
    std::vector<host_pad_source> out;
    if (!text) return out;
    const std::string_view all(text);
    size_t start = 0;
    // For "a, dpup", 7 characters long, the tokens are "a" and " dpup"; start then becomes 8 and
    // the loop ends. The equal case also reads an empty token after a final comma.
    while (start <= all.size()) {
        const size_t comma = std::min(all.find(',', start), all.size());
        const std::string token(all.substr(start, comma - start));
        const host_pad_source s = parse_pad_button_name(token.c_str());
        if (s.kind != HOST_PAD_SOURCE_NONE) {
            out.push_back(s);
        } else if (rejected) {
            // Empty, "none" and "disabled" mean no source on purpose.
            const std::string word = input_text::lower(input_text::trim(token));
            if (!word.empty() && word != "none" && word != "disabled") rejected->push_back(word);
        }
        start = comma + 1;
    }
    return out;
}

// Tries the built-in words first and SDL's own names after them. "LeftX-" is lowercased, loses its
// sign and becomes kind 3, index 0.
host_pad_source parse_pad_button_name(const char* token) {
    host_pad_source none{HOST_PAD_SOURCE_NONE, 0};
    if (!token) return none;
    std::string t = input_text::lower(input_text::trim(token));
    if (t.empty() || t == "none" || t == "disabled") return none;
    char sign = 0;
    // The sign is taken off only after a word character, so a lone "+" keeps it and matches no
    // built-in word.
    if (t.size() >= 2 && (t.back() == '+' || t.back() == '-') && word_char(t[t.size() - 2])) {
        sign = t.back();
        t.pop_back();
    }
    // A sign makes no difference to these words: "a+" is still button a.
    for (const Word& w : kButtons)
        if (t == w.word) return {w.kind, w.index};
    // A trigger without a sign means its positive half, so "lt" gives kind 2, index 4.
    for (const Word& w : kTriggers)
        if (t == w.word) return {sign == '-' ? 3u : 2u, w.index};
    // A stick axis without a sign has no direction and counts as no source.
    for (const Word& w : kSticks)
        if (t == w.word) return sign ? host_pad_source{sign == '+' ? 2u : 3u, w.index} : none;
    // Picks up names that SDL knows but the tables above lack.
    const int button = platform_sdl_gamepad_button_from_name(t.c_str());
    if (button >= 0) return {HOST_PAD_SOURCE_BUTTON, uint32_t(button)};
    const int axis = platform_sdl_gamepad_axis_from_name(t.c_str());
    if (axis >= 0) return {sign == '-' ? 3u : 2u, uint32_t(axis)};
    return none;
}

// Null text or an unknown word gives the fallback, so a typing error does not flip a setting.
bool parse_bool_word(const char* text, bool fallback) {
    if (!text) return fallback;
    const std::string t = input_text::lower(input_text::trim(text));
    if (t == "1" || t == "true" || t == "yes" || t == "on") return true;
    if (t == "0" || t == "false" || t == "no" || t == "off") return false;
    return fallback;
}

// True when each direction has exactly one source and it is the expected half axis: negative for
// up and left, positive for down and right. The default left stick passes with axes 0 and 1;
// adding dpup to ls_up makes it fail.
bool host_pad_stick_is_straight(const host_pad_mapping* table, const char* up, const char* down, const char* left,
                                const char* right, uint32_t x_axis, uint32_t y_axis) {
    if (!table) return false;
    // The cast is needed only because entry_named takes a mutable table; nothing is written
    // through it.
    auto* t = const_cast<host_pad_mapping*>(table);
    auto one = [&](const char* name, uint32_t kind, uint32_t axis) {
        const host_pad_entry* e = name ? entry_named(t, name) : nullptr;
        return e && e->sources.size() == 1 && e->sources[0].kind == kind && e->sources[0].index == axis;
    };
    return one(up, 3, y_axis) && one(down, 2, y_axis) && one(left, 3, x_axis) && one(right, 2, x_axis);
}

// Starts from the defaults every time, so mappings removed from the file do not outlive a reload.
// A file that exists but cannot be opened leaves those defaults in force.
void load_input_mapping(const char* folder) {
    host_pad_mapping_defaults(&default_table);
    device_tables.clear();
    enabled = true;
    const std::string dir = folder ? folder : "";
    const std::string path = dir.empty() ? std::string("input.ini") : dir + "/input.ini";
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        // The new file need not be parsed, as its mapping lines match the defaults set above.
        write_default_file(path);
    } else if (FILE* f = std::fopen(path.c_str(), "r")) {
        parse_file(f, path);
        std::fclose(f);
        // Done after parsing, so it does not matter where the file sets enabled. The tables stay
        // but lose their sources, so lookups still work and no gamepad source is left.
        if (!enabled) {
            for (host_pad_entry& e : default_table.entries) e.sources.clear();
            for (auto& [guid, table] : device_tables)
                for (host_pad_entry& e : table.entries) e.sources.clear();
        }
    }
    // Runs in every case, so turning the controller mapping off does not keep the keybinds from
    // loading.
    keybinds_init(dir.c_str());
}

// Does not return null: a GUID without its own section gets the default table.
const host_pad_mapping* host_input_slot_mapping_for(const char* guid_text) {
    const host_pad_mapping* own = host_input_device_mapping(guid_text);
    return own ? own : &default_table;
}

// Once a gamepad has been opened, the slot's device text is its GUID; a null slot gets the default
// table.
const host_pad_mapping* host_input_slot_mapping(const host_pad_slot* slot) {
    return host_input_slot_mapping_for(slot ? slot->device : nullptr);
}

const host_pad_mapping* host_input_default_mapping(void) { return &default_table; }

// Returns null without a section of its own, which lets a caller tell an override from the
// default.
const host_pad_mapping* host_input_device_mapping(const char* guid_text) {
    if (!guid_text || !*guid_text) return nullptr;
    const auto it = device_tables.find(guid_text);
    return it == device_tables.end() ? nullptr : &it->second;
}

size_t host_input_device_mapping_count(void) { return device_tables.size(); }
bool host_input_enabled(void) { return enabled; }
int host_input_device_setting(void) { return device_setting; }
int host_input_deadzone(void) { return deadzone; }
void host_input_set_deadzone(int value) { deadzone = std::clamp(value, 0, 32767); }

// The reverse of parsing, giving the first listed word: button 9 reads as leftshoulder, the
// positive half of axis 0 as lsright. Null for sources known only through SDL's names and for a
// trigger's negative half.
const char* host_pad_source_name(const host_pad_source& source) {
    for (const Word& w : kButtons)
        if (source.kind == w.kind && source.index == w.index) return w.word;
    // A trigger word alone reads as the positive direction.
    for (const Word& w : kTriggers)
        if (source.kind == HOST_PAD_SOURCE_AXIS_POS && source.index == w.index) return w.word;
    return nullptr;
}
