// The keys model behind the Controls page: a first and a second key for each of the 24
// pad inputs, with the rules that keep a key on one input when the player gives it, and
// keybinds.ini's [player1] section, which holds the first column.
#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "launcher/controls/key_names.h"
#include "launcher/model/picks.h"

namespace vantorque::launcher {

// A cell of the model: the input's name and the column (0 first, 1 second).
struct KeyCell {
    std::string input;
    size_t column = 0;
    bool operator==(const KeyCell&) const = default;
};
// A cell that had to give up its key.
using DisplacedKey = KeyCell;

struct KeyRow {
    const char* label;
    const char* input;
};
struct FixedKeyNote {
    const char* key;
    const char* does;
};

// The input's index; 24 for a name that is none of them.
size_t pad_button_index(std::string_view input);
// The 14 inputs the game's keyboard actions press.
bool is_action_button(size_t index);
bool keys_equal(std::string_view a, std::string_view b);
std::span<const KeyRow> key_rows();
std::span<const FixedKeyNote> fixed_key_notes();
// The Modern scheme's first column.
KeyColumn default_first_key_column();

class KeyBindings {
  public:
    explicit KeyBindings(std::filesystem::path path);

    // Empty for a name that is none of the 24 inputs or a column above 1.
    std::string key(std::string_view input, size_t column) const;
    void clear(std::string_view input, size_t column);
    std::optional<KeyCell> find(std::string_view key) const;
    // The cell that held the key gets the target's old key, so every action stays reachable.
    std::optional<DisplacedKey> assign(std::string_view input, size_t column, std::string_view key);
    // Moves a key that a pick holds onto the cell; the pick gets the cell's old key.
    void take_for_cell(Picks& picks, std::string_view input, std::string_view key, size_t column);
    // Moves the cell's key into the pick slot; the cell gets the slot's old key.
    void take_for_pick(Picks& picks, size_t row, size_t slot, std::string_view input, size_t column);

    std::filesystem::path path;
    KeyColumn first;
    KeyColumn second;
    // What the game wrote after a ',' of each [player1] value (its own second keys),
    // written back after ", " on the same line.
    KeyColumn game_seconds;

  private:
    std::string* cell(std::string_view input, size_t column);
};

// The first column from keybinds.ini: the defaults when there is no readable file, else
// "None" for every input the [player1] section leaves out.
void launcher_read_keybinds(KeyBindings& keys);
// Sets the 24 [player1] lines, keeping every other line. False when the file could not
// be read or written; it is then as it was.
bool launcher_write_keybinds(const KeyBindings& keys);

}  // namespace vantorque::launcher
