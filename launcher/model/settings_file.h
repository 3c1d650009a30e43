// The launcher's model of the player's settings.toml. No edit works on a copy that could
// be stale: each reads the file again, changes the fresh record, writes it whole and only
// then makes it the model's state. Beside the file: how the pages present the options.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings/settings_record.h"
#include "game/settings/catalog.h"
#include "launcher/controls/key_names.h"
#include "launcher/model/picks.h"

namespace vantorque::launcher {

using SettingsCategory = int;  // 0 Display to 7 Achievements
constexpr int kSettingsCategories = 8;

struct SettingRow {
    std::string_view key;
    SettingsCategory category;
    std::optional<std::string_view> heading;
    int indent;  // 0 to 2
};

enum class ControlsTab : int { mouse = 0, gamepad = 1, keybindings = 2 };

using settings::Option;

class SettingsFile {
  public:
    // `game_file` is the game description's name in the game folder (the supported
    // disc's, game.toml); an empty game folder stands for the settings folder.
    SettingsFile(std::filesystem::path settings_path, std::filesystem::path game_folder, std::string game_file);

    // Whether the file could be read; an unreadable one leaves the defaults.
    bool load();
    // Moves an unreadable settings.toml to settings.unreadable.toml (then -2 to -999) and
    // starts over; `out` holds the last name tried.
    bool set_aside_unreadable(std::filesystem::path& out);

    // Each edit is true once settings.toml holds it; false leaves model and file alone.
    bool set_option(const Option& option, int32_t value);
    // -1 off, 0 following the display, 30 to 320 frames a second.
    bool set_interpolation_rate(int32_t rate);
    bool reset_category(SettingsCategory category);
    bool save(const Picks& picks);
    // Drops the column when it is the scheme's default one.
    bool save_second_keys(const KeyColumn& keys, bool modern);
    bool remember_language_disc(const std::string& path);
    bool forget_language_disc(const std::string& path);

    std::vector<std::string> language_discs() const;
    // Where the game keeps the player's memory cards; the settings folder when nothing says.
    std::filesystem::path saves_folder() const;
    // The value the pages show: followers as what they follow, out-of-range values held
    // in range (a choice outside its list is -1).
    int32_t option_value(const Option& option) const;
    // Every option it requires is on and applies itself.
    bool applies(const Option& option) const;
    int32_t interpolation_rate() const;

    static int32_t option_limit(const Option& option);
    static std::vector<int32_t> interpolation_rates(int32_t bound, int32_t current);
    static std::span<const std::string_view> categories();
    static std::span<const SettingRow> rows();
    static bool shown(std::string_view key);
    static std::optional<std::string_view> option_alias(std::string_view key);
    static ControlsTab controls_tab_of_heading(std::string_view heading);

    const user_settings& settings() const { return settings_; }
    bool readable() const { return readable_; }
    const std::filesystem::path& settings_path() const { return settings_path_; }

  private:
    user_settings read_fresh();
    bool edit(const std::function<void(user_settings&)>& change);

    std::filesystem::path settings_path_;
    std::filesystem::path game_folder_;
    std::string game_file_;
    user_settings settings_;
    bool readable_ = true;
};

// Never shown, set or reset: the game runs them on whatever the file says.
bool option_always_on(std::string_view key);

// A folder inside the game folder moved to the same place inside the data folder.
std::filesystem::path relocate_game_folder_path(const std::filesystem::path& folder,
                                                const std::filesystem::path& game_folder,
                                                const std::filesystem::path& data_folder);
// The names of the launcher's PSX_ variables (any letter case), joined by ", ".
std::string psx_variables_in_environment();
// What the window does around a game start: 0 nothing, 1 hide, 2 show again, 3 close.
// `hidden` is the caller's, kept from frame to frame.
int close_after_start_action(bool& hidden, bool started, std::optional<int> exit_code, bool close_after_start);

}  // namespace vantorque::launcher
