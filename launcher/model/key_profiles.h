// Key profiles (keys-N.ini in the player data folder): a whole set of keyboard controls
// the player saved, to load back later. Written from scratch each time.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "launcher/controls/key_names.h"
#include "launcher/model/picks.h"

namespace vantorque::launcher {

struct KeyProfile {
    KeyColumn first;
    Picks picks;
    KeyColumn second;  // meaningful only with has_second
    bool has_second = false;
    bool loaded = false;  // read from its file
};

// The caller's test of a key name (the page passes SDL's).
using KeyNameCheck = std::function<bool(std::string_view)>;

// Not loaded when the file is missing or cannot be read. A [second] line keeps a mouse
// button or a name the check accepts; the picks follow the rule of picks_from_lists.
KeyProfile read_key_profile(const std::filesystem::path& path, const KeyNameCheck& check);
// A comment line, [player1], [picks] and, with a second column, [second].
bool write_key_profile(const std::filesystem::path& path, const KeyProfile& profile);
// "first_" or "second_" (slot 0 or 1) and the row.
std::string pick_key_name(size_t row, size_t slot);

}  // namespace vantorque::launcher
