/*
 * Reads player 1's primary keys as names, compares them with two fixed tables and, on a match,
 * binds the keys of the other table. Names are compared after normalize_binding_name, so spellings
 * that normalise alike count as equal. Going to modern writes primary keys alone; going back to
 * classic resets the player and then puts secondary keys back from a copy taken first.
 */
#include "game/settings/key_scheme.h"

#include "devices/input/keybinds.h"
#include "game/controls/bindings.h"

namespace vantorque::settings {

const KeySet classic_keys = {"Up",   "Down", "Left",   "Right",       "X",    "S",    "Z",    "A",
                             "Q",    "W",    "E",      "R",           "T",    "Y",    "Return", "Right Shift",
                             "Up",   "Down", "Left",   "Right",       "None", "None", "None", "None"};
const KeySet modern_keys = {"W",    "S",    "Left", "Right", "Return", "Space", "F",    "E",
                            "Q",    "R",    "A",    "D",     "None",   "None",  "P",    "Tab",
                            "None", "None", "None", "None",  "None",   "None",  "None", "None"};

namespace {

constexpr int kPlayer = 1;

KeySet player_keys() {
    KeySet keys;
    for (int a = 0; a < KEYBINDS_ACTIONS; ++a) {
        const char* name = keybinds_key_name(keybinds_primary_key(kPlayer, a));
        // An action whose key has no name becomes "None", the word both tables use for an unbound
        // action, so the two can match.
        keys[std::size_t(a)] = name && *name ? name : "None";
    }
    return keys;
}

// The same keys with actions first..first+3 unbound.
KeySet without(const KeySet& set, std::size_t first) {
    KeySet out = set;
    // first must be at most 20, or the four writes run past the 24 entries.
    for (std::size_t a = first; a < first + 4; ++a) out[a] = "None";
    return out;
}

void restore_classic() {
    std::array<std::int32_t, KEYBINDS_ACTIONS> second{};
    for (int a = 0; a < KEYBINDS_ACTIONS; ++a) second[std::size_t(a)] = keybinds_secondary_key(kPlayer, a);
    keybinds_reset_player(kPlayer);
    for (int a = 0; a < KEYBINDS_ACTIONS; ++a) {
        const std::int32_t key = second[std::size_t(a)];
        bool primary = false;
        // Compared with the primaries as they stand after the reset: a secondary key that is now
        // some action's primary is dropped, so it does not serve two actions.
        for (int b = 0; b < KEYBINDS_ACTIONS; ++b) primary = primary || keybinds_primary_key(kPlayer, b) == key;
        if (key != 0 && !primary) keybinds_set_secondary(kPlayer, a, key);
    }
}

}  // namespace

bool keys_equal(const KeySet& keys, const KeySet& set) {
    for (std::size_t a = 0; a < keys.size(); ++a)
        if (controls::normalize_binding_name(keys[a]) != controls::normalize_binding_name(set[a])) return false;
    return true;
}

bool keys_are_classic(const KeySet& keys) {
    // The arrow names stand at both 0..3 and 16..19, so either group may be "None" while the other
    // still holds them; with both unbound the set no longer matches.
    return keys_equal(keys, classic_keys) || keys_equal(keys, without(classic_keys, 0)) ||
           keys_equal(keys, without(classic_keys, 16));
}

void switch_key_scheme(bool modern, bool save) {
    const KeySet current = player_keys();
    const KeySet* target = &current;
    if (modern && keys_are_classic(current)) target = &modern_keys;
    if (!modern && keys_equal(current, modern_keys)) target = &classic_keys;
    // If neither case applied, target still points at current and nothing is written.
    if (*target == current) return;
    if (target == &classic_keys) {
        restore_classic();
    } else {
        for (int a = 0; a < KEYBINDS_ACTIONS; ++a)
            keybinds_set_primary(kPlayer, a, keybinds_parse_key((*target)[std::size_t(a)].c_str()));
    }
    // Without keybinds.ini in use (a run that never read one) there is no file to keep.
    if (save && *keybinds_path()) keybinds_save();
}

}  // namespace vantorque::settings
