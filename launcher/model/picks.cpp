/*
 * Converts the picks between the grid the launcher edits and the four lists settings.toml stores.
 * Both directions go through stored_pick, so the split into weapon and psionic lists is decided in
 * one place. Reading starts from the defaults, overlays the stored entries and then clears
 * clashes, while writing copies the grid out as it stands.
 */
#include "launcher/model/picks.h"

#include <algorithm>

#include "launcher/controls/key_names.h"

namespace vantorque::launcher {

Picks default_picks() {
    Picks picks;
    for (size_t row = 0; row < kPickRows; ++row) picks[row] = {"None", "None"};
    // The remainder puts the zero key last: row 0 gives "1", row 8 gives "9" and row 9 gives (9 +
    // 1) % 10 = "0".
    for (size_t row = 0; row < kWeaponPicks; ++row) {
        const std::string digit = std::to_string((row + 1) % 10);
        picks[row] = {digit, "Keypad " + digit};
    }
    return picks;
}

PickLists pick_lists(const Picks& picks) {
    const size_t powers = kPickRows - kWeaponPicks;
    PickLists lists{std::vector<std::string>(kWeaponPicks), std::vector<std::string>(kWeaponPicks),
                    std::vector<std::string>(powers), std::vector<std::string>(powers)};
    for (size_t row = 0; row < kPickRows; ++row)
        for (size_t slot = 0; slot < 2; ++slot) *stored_pick(lists, row, slot) = picks[row][slot];
    return lists;
}

// Both sides are normalized, so two spellings of one key match. An unbound key is turned away
// first, as it could otherwise match a cleared slot.
std::optional<PickSlot> find_pick_with_key(const Picks& picks, std::string_view key) {
    if (is_unbound_key(key)) return std::nullopt;
    const std::string wanted = normalize_key_name(key);
    for (size_t row = 0; row < kPickRows; ++row)
        for (size_t slot = 0; slot < 2; ++slot)
            if (normalize_key_name(picks[row][slot]) == wanted) return PickSlot{row, slot};
    return std::nullopt;
}

Picks picks_from_lists(const PickLists& lists, const std::function<bool(std::string_view)>& check) {
    Picks picks = default_picks();
    for (size_t slot = 0; slot < 2; ++slot)
        for (size_t row = 0; row < kPickRows; ++row) {
            const std::string* stored = stored_pick(lists, row, slot);
            // A list shorter than its rows keeps the defaults for the rest.
            if (!stored) continue;
            const std::string& entry = *stored;
            if (is_unbound_key(entry))
                picks[row][slot] = "None";
            else if (check(entry))
                picks[row][slot] = entry;
        }
    // Slot 0 of every row is visited before any slot 1, so a first key beats a second one: "5"
    // stored as row 0's second key is cleared when row 4 has "5" as its first. Defaults still in
    // place take part too.
    std::vector<std::string> seen;
    for (size_t slot = 0; slot < 2; ++slot)
        for (size_t row = 0; row < kPickRows; ++row) {
            std::string& name = picks[row][slot];
            if (is_unbound_key(name)) continue;
            const std::string key = normalize_key_name(name);
            if (std::find(seen.begin(), seen.end(), key) != seen.end() || is_fixed_key(name) || is_modifier_key(name))
                name = "None";
            else
                seen.push_back(key);
        }
    return picks;
}

}  // namespace vantorque::launcher
