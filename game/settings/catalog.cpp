/*
 * Answers questions about the option catalog: which option has a key, what value is in use,
 * whether its prerequisites hold, and how a record looks with its defaults filled in. Each catalog
 * row carries function pointers to an accessor, so the functions here work in menu units and leave
 * the storage form to the accessors. Lookups are linear scans by key text. The remaining helpers,
 * for the field of view, help labels and key names, work on their arguments alone.
 */
#include "game/settings/catalog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "game/settings/catalog_access.h"

namespace vantorque::settings {

namespace {

using namespace access;

// An accessor type A supplies three static functions whose addresses go into the row. No accessor
// object is ever made, and a type lacking one of the three fails to compile.
template <class A>
constexpr Option option(const char* key, OptionKind kind, const char* label, std::int32_t default_value,
                        std::int32_t minimum, std::int32_t maximum, std::span<const char* const> choices,
                        std::span<const char* const> prerequisites, OptionFormat format, const char* help,
                        const char* note) {
    return Option{key,           kind,    label,   &A::is_set, &A::get,       &A::set, default_value,
                  minimum,       maximum, choices, prerequisites, format,     help,    note};
}

#include "game/settings/catalog_rows.inc"

// effective_value gives the default for these keys even when the record holds another number, so a
// stored value survives in the record without being used.
constexpr std::array<std::string_view, 5> kFixedStrengths = {
    "vantorque.probe_strength", "vantorque.shadow_strength", "vantorque.shadow_fill", "vantorque.shadow_underneath",
    "vantorque.shot_light_strength"};
// This list only answers is_forced_on_by_game. apply_all does its forcing without reading it, so a
// change here does not change what is applied.
constexpr std::array<std::string_view, 6> kForcedOn = {
    "vantorque.render_thread",      "vantorque.geometry_correction", "vantorque.perspective_textures",
    "vantorque.gap_filling",        "vantorque.depth_sorted_world",  "vantorque.smooth_fade"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

// A toggle with maximum 0 has no "on" position to offer, so it can neither be available nor
// satisfy another option's prerequisite.
bool never_available(const Option& o) { return o.kind == OptionKind::toggle && o.maximum == 0; }

bool met(const Option& option, const OptionPredicate& is_on, int depth) {
    // A chain without repeats cannot be longer than the catalog, so going deeper proves a loop.
    // Options in a loop count as unmet instead of recursing without end.
    if (depth > int(kCatalog.size())) return false;  // a loop of prerequisites
    for (const char* key : option.prerequisites) {
        const Option* p = find_option(key);
        // A key that no option has counts as unmet, so a misspelt prerequisite disables the
        // option. The recursion means a prerequisite that is on still fails if one of its own is
        // off.
        if (!p || !is_on(*p) || never_available(*p) || !met(*p, is_on, depth + 1)) return false;
    }
    return true;
}

}  // namespace

std::span<const char* const> access::Resolution::sizes() { return kVantorqueResolutionChoices; }

std::span<const Option> catalog() { return kCatalog; }

const Option* find_option(std::string_view key_path) {
    for (const Option& o : kCatalog)
        if (key_path == o.key_path) return &o;
    return nullptr;
}

std::int32_t effective_value(const user_settings& settings, const Option& option) {
    if (is_fixed_at_default(option.key_path) || !option.is_set(settings)) return option.default_value;
    const std::int32_t v = option.get(settings);
    // Sliders come back as stored, without a range check.
    if (option.kind == OptionKind::slider) return v;
    // Only the upper end is checked. A stored index 5 with maximum 3 gives the default, but the -1
    // some accessors return for an unlisted value passes through.
    return v <= option.maximum ? v : option.default_value;
}

bool prerequisites_met(const Option& option, const OptionPredicate& is_on) {
    return !never_available(option) && met(option, is_on, 0);
}

bool sun_lighting_on(const user_settings& settings, bool dynamic_shadows_on, bool explicit_only) {
    const Chosen<bool>& sun = settings.game.sun_lighting;
    if (explicit_only) return sun.set && sun.value;
    // With shadows on, an unset choice means on and only an explicit off wins. With shadows off
    // the result is off, even if the player chose the sun lighting.
    return dynamic_shadows_on && !(sun.set && !sun.value);
}

user_settings with_defaults(const user_settings& settings) {
    user_settings out = settings;
    // is_set is asked of the copy being filled, so row order can matter: Sensitivity::set also
    // chooses separate_vertical_speed, which a later row then finds already set.
    for (const Option& o : kCatalog)
        if (std::string_view(o.key_path).starts_with("vantorque.") && !o.is_set(out)) o.set(out, o.default_value);
    if (out.has_frame_interpolation_fps) {
        std::int32_t& fps = out.frame_interpolation_fps;
        // Examples: -5 becomes 0, 12 becomes 30, 500 becomes 320.
        fps = fps <= 0 ? 0 : fps < 30 ? 30 : std::min(fps, 320);
    }
    return out;
}

// The completed copy is built before the assignment, so `out` and `settings` may be the same
// record.
void complete_defaults(user_settings& out, const user_settings& settings) { out = with_defaults(settings); }

std::string summary(const user_settings& settings, bool explicit_sun_only) {
    std::string line;
    for (const Option& o : kCatalog) {
        std::int32_t v = 0;
        // Sun lighting depends on the shadows and on the caller's flag, which effective_value does
        // not know about.
        if (std::string_view(o.key_path) == "vantorque.sun_lighting")
            v = sun_lighting_on(settings, settings.game.dynamic_shadows.value, explicit_sun_only) ? 1 : 0;
        else
            v = effective_value(settings, o);  // the fixed strengths give their default there
        if (!line.empty()) line += ' ';
        line += std::string(o.key_path) + "=" + std::to_string(v);
    }
    return line;
}

std::int32_t field_of_view_degrees(std::int32_t stored_zoom) {
    const std::int32_t z = std::clamp(stored_zoom, 85, 125);
    // Adding half the divisor rounds to nearest. Zoom 100 gives 16050 / 100 = 160, and 2 *
    // atan(160 / 160) is 90 degrees; the ends 85 and 125 give 188 and 128, so 81 and 103 degrees.
    const std::int32_t d = (z / 2 + 16000) / z;
    return std::int32_t(std::lround(2 * std::atan(160.0 / d) * 180 / std::numbers::pi));
}

bool is_fixed_at_default(std::string_view key_path) { return listed(kFixedStrengths, key_path); }

bool is_forced_on_by_game(std::string_view key_path) { return listed(kForcedOn, key_path); }

std::size_t help_label_length(std::string_view line) {
    const std::size_t p = line.find(": ");
    // The limit of 24 characters keeps an ordinary sentence with a colon far along from being
    // drawn as a label. "Recommended: on" has its colon at 11 and returns 12.
    if (line.size() < 2 || p == std::string_view::npos || p > 24) return 0;
    for (std::size_t i = 0; i < p; ++i) {
        if (line[i] == ',') return 0;
        const auto digit = [&](std::size_t k) { return line[k] >= '0' && line[k] <= '9'; };
        // A dot is accepted only between two digits. "1.5x: " passes and returns 5, while "e.g.: "
        // returns 0.
        if (line[i] == '.' && !(i > 0 && i + 1 < p && digit(i - 1) && digit(i + 1))) return 0;
    }
    return p + 1;
}

std::array<std::string, 24> default_second_keys(bool modern) {
    std::array<std::string, 24> keys;
    keys.fill("None");
    if (modern) {
        keys[4] = "Left click";
        keys[6] = "Right click";
        keys[8] = "Mouse 4";
        keys[9] = "Mouse 5";
    }
    return keys;
}

std::string normalize_key_name(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
        {"", "none"},           {"enter", "return"},     {"esc", "escape"},
        {"lshift", "left shift"}, {"rshift", "right shift"}, {"lctrl", "left ctrl"},
        {"rctrl", "right ctrl"}, {"lalt", "left alt"},    {"ralt", "right alt"}};
    std::string lower(name);
    // Folds ASCII letters only, independent of the locale, so the bytes of accented UTF-8 letters
    // stay as they are.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // The whole name has to match a short form: "LShift" becomes "left shift". No long form is
    // itself a short form, so normalizing a second time changes nothing.
    for (const auto& [short_form, long_form] : kAliases)
        if (lower == short_form) return std::string(long_form);
    return lower;
}

}  // namespace vantorque::settings
