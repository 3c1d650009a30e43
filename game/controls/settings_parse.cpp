// The settings file's parser and the environment's switches; no state of its own, so the
// fuzz target links it alone.
#include "game/controls/settings_file.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/controls/controls_state.h"

namespace vantorque::controls {
namespace {

// The carriage return is among the blanks because lines are split at the newline alone; a file
// with Windows line ends would otherwise keep it at the end of each value.
constexpr const char* kBlanks = " \t\r\n";

std::string_view trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    // For text of blanks alone `first` is npos, and substr would throw.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

enum class Kind { number, yes_no };
// Just one of the two member pointers is set, and `kind` tells which; apply follows it without a
// null test, so a new row must keep the two in step.
struct Key {
    const char* name;         // in the file, case-sensitive
    const char* environment;  // its one-run override
    Kind kind;
    double ControlsState::*number;
    bool ControlsState::*flag;
};
// The overrides are read in this order after the file.
const Key kKeys[] = {
    {"horizontal_sensitivity", "PSX_VANTORQUE_MOUSE_SENSITIVITY", Kind::number,
     &ControlsState::horizontal_sensitivity, nullptr},
    {"invert_horizontal", "PSX_VANTORQUE_MOUSE_INVERT_X", Kind::yes_no, nullptr, &ControlsState::invert_horizontal},
    {"vertical_sensitivity", "PSX_VANTORQUE_MOUSE_SENSITIVITY_Y", Kind::number,
     &ControlsState::vertical_sensitivity, nullptr},
    {"invert_vertical", "PSX_VANTORQUE_MOUSE_INVERT_Y", Kind::yes_no, nullptr, &ControlsState::invert_vertical},
};

void apply(const Key& key, std::string_view value, ControlsState& s) {
    if (key.kind == Kind::number) {
        s.*key.number = parse_sensitivity_value(value, s.*key.number);
    } else {
        s.*key.flag = parse_bool_value(value, s.*key.flag);
    }
}

}  // namespace

bool env_switch_on(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return false;
    // Compared exactly, unlike parse_bool_value: "Off" or "no" counts as on here.
    for (const char* off : {"0", "false", "FALSE", "off", "OFF"}) {
        if (std::strcmp(v, off) == 0) return false;
    }
    return true;
}

double parse_sensitivity_value(std::string_view text, double old) {
    // strtod needs a terminated string, which a view into the line does not give.
    const std::string value(trim(text));
    if (value.empty()) return old;
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // The whole text must be a finite number: "0.5x" and "1e999" keep the old value, while "5" is
    // accepted and clamped to 2.0.
    if (end == value.c_str() || !std::isfinite(v) || !trim(end).empty()) return old;
    return v < 0.005 ? 0.005 : v > 2.0 ? 2.0 : v;
}

bool parse_bool_value(std::string_view text, bool old) {
    std::string v(trim(text));
    for (char& c : v) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
    if (v == "0" || v == "false" || v == "no" || v == "off") return false;
    return old;
}

void parse_settings_text(std::string_view text, ControlsState& s) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The remark is cut off before the search for '=', so "# a=1" is skipped and
        // "invert_vertical=on ; note" still reads as on.
        line = line.substr(0, line.find_first_of("#;"));
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, eq));
        for (const Key& k : kKeys) {
            // A key given twice takes its last readable value; unknown keys are ignored.
            if (key == k.name) apply(k, line.substr(eq + 1), s);
        }
    }
}

void apply_overrides(ControlsState& s) {
    for (const Key& k : kKeys) {
        // A variable that is set but empty gets this far, and the parsers then keep the value from
        // the file.
        if (const char* v = std::getenv(k.environment)) apply(k, v, s);
    }
}

}  // namespace vantorque::controls
