/*
 * Keeps a copy of settings.toml in memory and carries out the launcher's changes to it. Each
 * setter checks its input and hands a small change to edit(), which does the reading and writing;
 * the getters work on the record last loaded or written. What is displayed can differ from what is
 * stored, since option_value() forces, follows or clamps values without writing them back. The
 * free functions at the end help with paths, environment variables and the window around a game
 * start.
 */
#include "launcher/model/settings_file.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "config/game/game_toml.h"
#include "config/settings/settings_reader.h"
#include "config/settings/settings_writer.h"
#include "launcher/model/ini_lines.h"
#include "launcher/shared/text_conversions.h"
#include "launcher/process/environment.h"
#include "launcher/shared/data_folder.h"
#include "launcher/system/system_services.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

constexpr std::string_view kRateKey = "video.frame_interpolation_fps";

// Zero stands outside the range on purpose: 0, 30 and 320 pass, while 29, 321 and negative rates
// do not.
bool valid_rate(int32_t rate) { return rate == 0 || (rate >= 30 && rate <= 320); }

// Never shown and never reset, though set_option still takes them.
bool hidden_only(std::string_view key) {
    return key.starts_with("vantorque.air_") || key == "vantorque.sun_turn" || key == "vantorque.sun_raise";
}

// Shared by set_option() and reset_category(), so an option that is forced, fixed or a follower of
// another is left alone by both.
bool never_changed(std::string_view key) {
    return option_always_on(key) || settings::is_fixed_at_default(key) || SettingsFile::option_alias(key);
}

// A key the catalogue lacks is passed over silently, and the edit around it still goes on.
void set_by_key(user_settings& s, std::string_view key, int32_t value) {
    if (const Option* option = settings::find_option(key)) option->set(s, value);
}

}  // namespace

// The model holds the defaults and counts as readable until load() or an edit first touches the
// file.
SettingsFile::SettingsFile(fs::path settings_path, fs::path game_folder, std::string game_file)
    : settings_path_(std::move(settings_path)),
      game_folder_(std::move(game_folder)),
      game_file_(std::move(game_file)),
      settings_(settings_defaults()) {}

// Updates readable_ as a side effect. After an edit fails here, readable() is false although
// settings_ still holds the last good record.
user_settings SettingsFile::read_fresh() {
    user_settings fresh = load_settings_toml(settings_path_);
    readable_ = !fresh.load_failed;
    return fresh;
}

bool SettingsFile::load() {
    user_settings fresh = read_fresh();
    // Nothing half-read stays in the model.
    settings_ = readable_ ? std::move(fresh) : settings_defaults();
    return readable_;
}

// The order carries the guarantee: an unreadable file is never overwritten, and settings_ changes
// only after the write succeeded, so a failed write leaves the model on its former values. The
// change callback works on a local copy and must not count on the result being kept.
bool SettingsFile::edit(const std::function<void(user_settings&)>& change) {
    user_settings fresh = read_fresh();
    if (!readable_) return false;
    change(fresh);
    if (!write_user_settings(settings_path_, fresh)) return false;
    settings_ = std::move(fresh);
    return true;
}

// The file is read again first, so one that has become readable stays where it is and the answer
// is false. That same load() has already put the defaults in the model if the file is unreadable.
bool SettingsFile::set_aside_unreadable(fs::path& out) {
    if (load()) return false;
    const fs::path folder = settings_path_.parent_path();
    const std::string stem = settings_path_.stem().string(), extension = settings_path_.extension().string();
    for (int n = 1; n <= 999; ++n) {
        // The first try has no number: n = 1 gives "settings.unreadable.toml", n = 2 gives
        // "settings.unreadable-2.toml".
        out = folder / (stem + ".unreadable" + (n >= 2 ? "-" + std::to_string(n) : "") + extension);
        const int moved = move_without_replacing(settings_path_, out);
        if (moved == 0) {
            // The file has left its path, so the model and readable_ are brought up to date with
            // what is there now.
            load();
            return true;
        }
        // Only a result of 1 moves on to the next name; any other failure ends the search at once.
        if (moved != 1) return false;
    }
    return false;
}

// Only the frame rate is checked for range here. Other values go to the option as given, and
// option_value() deals with those out of range when they are read.
bool SettingsFile::set_option(const Option& option, int32_t value) {
    const std::string_view key = option.key_path;
    if (never_changed(key) || (key == kRateKey && !valid_rate(value))) return false;
    return edit([&](user_settings& s) { option.set(s, value); });
}

// Switch and rate change in one edit, so the file never holds one without the other. With -1 only
// the switch is turned off and the stored rate stays; 0 turns it on and is stored as the rate.
bool SettingsFile::set_interpolation_rate(int32_t rate) {
    if (rate != -1 && !valid_rate(rate)) return false;
    return edit([&](user_settings& s) {
        set_by_key(s, "video.frame_interpolation", rate >= 0 ? 1 : 0);
        if (rate >= 0) set_by_key(s, kRateKey, rate);
    });
}

// Walks the page table, so an option without a row there is not reset. The in-between frame rate
// is reset although shown() hides it, because hidden_only() does not name it.
bool SettingsFile::reset_category(SettingsCategory category) {
    if (category < 0 || category >= kSettingsCategories) return false;
    return edit([&](user_settings& s) {
        for (const SettingRow& row : rows()) {
            const Option* option = settings::find_option(row.key);
            if (row.category != category || !option || never_changed(row.key) || hidden_only(row.key)) continue;
            option->set(s, option->default_value);
        }
    });
}

bool SettingsFile::save(const Picks& picks) {
    return edit([&](user_settings& s) {
        PickLists lists = pick_lists(picks);
        s.game.weapon_keys = std::move(lists.weapon_keys);
        s.game.weapon_keys_second = std::move(lists.weapon_keys_second);
        s.game.psionic_keys = std::move(lists.psionic_keys);
        s.game.psionic_keys_second = std::move(lists.psionic_keys_second);
        // Set even when the picks equal the defaults, unlike save_second_keys(), which drops a
        // default column.
        s.game.weapon_psionic_keys_set = true;
    });
}

bool SettingsFile::save_second_keys(const KeyColumn& keys, bool modern) {
    return edit([&](user_settings& s) {
        if (keys == reset_second_key_column(modern)) {
            s.game.key_second.set = false;
            s.game.key_second.value.clear();
        } else {
            s.game.key_second.choose({keys.begin(), keys.end()});
        }
    });
}

// The disc chosen until now is added to the known ones as well: with A chosen and an empty list,
// remembering B leaves A and B known and B chosen. The choice has to come after the loop, which
// still needs the former one. Empty paths and those already listed are skipped.
bool SettingsFile::remember_language_disc(const std::string& path) {
    return edit([&](user_settings& s) {
        auto& known = s.game.language_discs;
        for (const std::string& disc : {s.game.language_disc.value, path}) {
            if (disc.empty() || std::find(known.value.begin(), known.value.end(), disc) != known.value.end()) continue;
            known.value.push_back(disc);
            known.set = true;
        }
        s.game.language_disc.choose(path);
    });
}

bool SettingsFile::forget_language_disc(const std::string& path) {
    return edit([&](user_settings& s) {
        auto& known = s.game.language_discs;
        known.value.erase(std::remove(known.value.begin(), known.value.end(), path), known.value.end());
        known.set = true;
        // Forgetting the chosen disc also empties the choice; otherwise language_discs() would add
        // it back to the list.
        if (s.game.language_disc.value == path) s.game.language_disc.choose("");
    });
}

std::vector<std::string> SettingsFile::language_discs() const {
    std::vector<std::string> discs = settings_.game.language_discs.value;
    const std::string& current = settings_.game.language_disc.value;
    if (!current.empty() && std::find(discs.begin(), discs.end(), current) == discs.end()) discs.push_back(current);
    return discs;
}

// The player's own setting wins, then the game description's folder moved over to the settings
// folder, then the settings folder itself. Since operator/ gives way to an absolute right-hand
// path, an absolute memcard_dir is used unchanged.
fs::path SettingsFile::saves_folder() const {
    const fs::path folder = settings_path_.parent_path();
    if (settings_.has_memcard_dir) return folder / settings_.memcard_dir;
    const fs::path game_folder = game_folder_.empty() ? folder : game_folder_;
    const fs::path description = game_folder / game_file_;
    std::error_code ec;
    // symlink_status does not follow links, so a description that is a symbolic link counts as
    // absent and the settings folder is used.
    if (!fs::is_regular_file(fs::symlink_status(description, ec))) return folder;
    try {
        const game_config game = load_game_toml(description.string());
        if (game.runtime.has_memcard_dir)
            return relocate_game_folder_path(game.runtime.memcard_dir, game_folder, folder);
    } catch (...) {
        // A game description that does not load says nothing about the saves.
    }
    return folder;
}

int32_t SettingsFile::option_value(const Option& option) const {
    const std::string_view key = option.key_path;
    if (option_always_on(key)) return 1;
    // Has to stand before the follower lookup: sun lighting is in that table too and would
    // otherwise just repeat the value of dynamic shadows.
    if (key == "vantorque.sun_lighting")
        return settings::sun_lighting_on(settings_, settings_.game.dynamic_shadows.value, false) ? 1 : 0;
    if (const auto followed = option_alias(key)) {
        const Option* leader = settings::find_option(*followed);
        return leader ? option_value(*leader) : option.default_value;
    }
    const int32_t v = settings::effective_value(settings_, option);
    switch (option.kind) {
    case settings::OptionKind::toggle: return v != 0 ? 1 : 0;
    case settings::OptionKind::choice: return v < 0 || v > option.maximum ? -1 : v;
    case settings::OptionKind::slider: break;
    }
    // Zero or less reads as the top rate here: 0 gives 320, 20 gives 30 and 400 gives 320. Use
    // interpolation_rate() where 0 must stay 0.
    if (key == kRateKey) return v <= 0 || v > 320 ? 320 : std::max(v, 30);
    // The lower bound is held at or below the limit because std::clamp is undefined when its
    // bounds are crossed.
    return std::clamp(v, std::min(option.minimum, option_limit(option)), option_limit(option));
}

// Asks through option_value(), so a prerequisite that is forced on or follows another counts by
// its displayed value.
bool SettingsFile::applies(const Option& option) const {
    return settings::prerequisites_met(option, [this](const Option& o) { return option_value(o) != 0; });
}

// Tells the stored rate whether or not interpolation is switched on. 0 and below give 0, 20 gives
// 30 and 400 gives 320.
int32_t SettingsFile::interpolation_rate() const {
    const Option* option = settings::find_option(kRateKey);
    const int32_t v = option ? settings::effective_value(settings_, *option) : 0;
    return v <= 0 ? 0 : std::clamp(v, 30, 320);
}

// Made absolute against the current directory and cleared of "." and ".." so that it can be
// compared with the game folder. If that fails, the folder is passed on as it came.
fs::path relocate_game_folder_path(const fs::path& folder, const fs::path& game_folder, const fs::path& data_folder) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec).lexically_normal();
    return rebase_path(ec ? folder : absolute, game_folder, data_folder);
}

std::string psx_variables_in_environment() {
    std::string names;
    for (const auto& [name, value] : read_environment()) {
        if (name.size() < 4 || to_lower_ascii(std::string_view(name).substr(0, 4)) != "psx_") continue;
        if (!names.empty()) names += ", ";
        // Lenient both ways: a name that is not UTF-8 still shows.
        names += wide_to_utf8(utf8_to_wide(name));
    }
    return names;
}

// An exit overrides a hide decided in the same call, so a game that ends at once with code 0 gives
// 3, not 1. Any other code brings the window back with 2, and a window that was not hidden gives
// 0. The flag is cleared on exit, ready for the next start.
int close_after_start_action(bool& hidden, bool started, std::optional<int> exit_code, bool close_after_start) {
    int action = 0;
    if (started && close_after_start && !hidden) {
        hidden = true;
        action = 1;
    }
    if (exit_code) {
        action = hidden ? (*exit_code == 0 ? 3 : 2) : 0;
        hidden = false;
    }
    return action;
}

}  // namespace vantorque::launcher
