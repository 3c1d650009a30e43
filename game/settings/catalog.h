// Every setting the player can change from the game or the launcher, described once:
// key path, label, help, kind, default and range, prerequisites, how a slider shows its
// value, and the accessors that read and write it in the settings record in menu units.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "config/settings/settings_record.h"

namespace vantorque::settings {

enum class OptionKind : std::int32_t { toggle = 0, choice = 1, slider = 2 };
enum class OptionFormat : std::int32_t { plain = 0, percent = 1, frames_a_second = 2, scale = 3, degrees = 4 };

struct Option {
    const char* key_path;
    OptionKind kind;
    const char* label;
    bool (*is_set)(const user_settings&);
    std::int32_t (*get)(const user_settings&);
    void (*set)(user_settings&, std::int32_t);
    std::int32_t default_value;
    std::int32_t minimum;
    std::int32_t maximum;  // a choice's last offered index; 1 for a toggle
    std::span<const char* const> choices;
    std::span<const char* const> prerequisites;
    OptionFormat format;
    const char* help;  // lines separated by line feeds
    const char* note;  // or null
};

// Whether an option is on at the moment; the in-game menu asks the running features.
using OptionPredicate = std::function<bool(const Option&)>;

std::span<const Option> catalog();
// Exact key path; null when no option has it.
const Option* find_option(std::string_view key_path);

// The value the program uses, in menu units.
std::int32_t effective_value(const user_settings& settings, const Option& option);
bool prerequisites_met(const Option& option, const OptionPredicate& is_on);
bool sun_lighting_on(const user_settings& settings, bool dynamic_shadows_on, bool explicit_only);
// Every unset vantorque. option set to its default, and the in-between frame rate, when
// set, clamped to 0 or 30 to 320.
user_settings with_defaults(const user_settings& settings);
// with_defaults into `out`, for start-up.
void complete_defaults(user_settings& out, const user_settings& settings);
// "key=value" for every option in catalog order, separated by blanks.
std::string summary(const user_settings& settings, bool explicit_sun_only);
std::int32_t field_of_view_degrees(std::int32_t stored_zoom);

// The five lighting strengths whose value is always their default.
bool is_fixed_at_default(std::string_view key_path);
// The options whose stored value the game program overrides at start.
bool is_forced_on_by_game(std::string_view key_path);

// A help line's label ("Recommended:") drawn apart: its length with the colon, 0 for none.
std::size_t help_label_length(std::string_view line);

// The second key column of the 24 pad inputs as a fresh copy has it: the mouse buttons
// on fire, aim and the two weapon steps under the modern scheme, nothing otherwise. The
// game and the launcher both start from it.
std::array<std::string, 24> default_second_keys(bool modern);

// A key name as both programs compare it: lower case, the short forms ("esc", "lshift")
// spelt out, an empty name "none".
std::string normalize_key_name(std::string_view name);

}  // namespace vantorque::settings
