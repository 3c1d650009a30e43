/*
 * Turns a key profile into three ini sections and back, using the line helpers of ini_lines.h.
 * Reading starts from fixed fallbacks and overlays what the lines hold; writing builds the whole
 * text from one comment line. Both sides take their key names from kPadInputNames and
 * pick_key_name, so a name changed there no longer matches profiles already saved.
 */
#include "launcher/model/key_profiles.h"

#include <system_error>
#include <vector>

#include "launcher/model/ini_lines.h"
#include "launcher/model/key_bindings.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

constexpr size_t kKeyWidth = 9;
constexpr const char* kComment = "# Keys the launcher's Controls page saved, and loads back";

std::vector<IniPair> column_pairs(const KeyColumn& column) {
    std::vector<IniPair> pairs;
    for (size_t i = 0; i < kPadInputCount; ++i) pairs.emplace_back(kPadInputNames[i], column[i]);
    return pairs;
}

}  // namespace

std::string pick_key_name(size_t row, size_t slot) { return (slot == 0 ? "first_" : "second_") + std::to_string(row); }

KeyProfile read_key_profile(const fs::path& path, const KeyNameCheck& check) {
    KeyProfile profile;
    std::error_code ec;
    // read_text_lines gives no lines for a missing file, just as for an empty one; this check
    // keeps a missing profile from counting as loaded.
    if (!fs::exists(path, ec) || ec) return profile;
    const std::optional<TextLines> lines = read_text_lines(path);
    if (!lines) return profile;
    // Inputs without a line end up as "None", while picks without a line keep their defaults.
    profile.first.fill("None");
    PickLists lists = pick_lists(default_picks());
    // Not strict, because strict parsing would cut a value at ';' or '#', and both are key names
    // in SDL.
    for_each_ini_pair(*lines, false, [&](std::string_view section, std::string_view key, std::string_view value) {
        const size_t index = pad_button_index(key);
        if (section == "player1" && index < kPadInputCount) {
            profile.first[index] = value;
        } else if (section == "second" && index < kPadInputCount) {
            // Emptied once, at the first line naming a known input. That line sets has_second even
            // if its value is then refused, which leaves the cell "None".
            if (!profile.has_second) profile.second.fill("None");
            profile.has_second = true;
            if (parse_mouse_button(value) || check(value)) profile.second[index] = value;
        } else if (section == "picks") {
            for (size_t slot = 0; slot < 2; ++slot)
                for (size_t row = 0; row < kPickRows; ++row) {
                    if (key == pick_key_name(row, slot)) *stored_pick(lists, row, slot) = value;
                }
        }
    });
    // Runs after the loop, when the lines of both slots have been gathered in whatever order the
    // file had them.
    profile.picks = picks_from_lists(lists, check);
    profile.loaded = true;
    return profile;
}

bool write_key_profile(const fs::path& path, const KeyProfile& profile) {
    TextLines lines = {kComment};
    update_ini_section(lines, "player1", column_pairs(profile.first), kKeyWidth, false);
    std::vector<IniPair> picks;
    for (size_t slot = 0; slot < 2; ++slot)
        for (size_t row = 0; row < kPickRows; ++row)
            picks.emplace_back(pick_key_name(row, slot), profile.picks[row][slot]);
    update_ini_section(lines, "picks", picks, kKeyWidth, false);
    if (profile.has_second) update_ini_section(lines, "second", column_pairs(profile.second), kKeyWidth, false);
    return write_text_lines(path, lines);
}

}  // namespace vantorque::launcher
