// The weapon and psionic keys ("picks"): 15 rows of two key slots, rows 0 to 9 the
// game's weapons and 10 to 14 its psionic powers, slot 0 the first key and 1 the second.
// settings.toml keeps them as four lists; the profiles keep them as first_N/second_N.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorque::launcher {

constexpr size_t kPickRows = 15;
constexpr size_t kWeaponPicks = 10;
using Picks = std::array<std::array<std::string, 2>, kPickRows>;

// As settings.toml's [vantorque] table stores them.
struct PickLists {
    std::vector<std::string> weapon_keys, weapon_keys_second;
    std::vector<std::string> psionic_keys, psionic_keys_second;
};

struct PickSlot {
    size_t row = 0;
    size_t slot = 0;
    bool operator==(const PickSlot&) const = default;
};

// Where the lists keep a row's slot (PickLists, const or not); null past a list's end.
template <class Lists>
auto* stored_pick(Lists& lists, size_t row, size_t slot) {
    auto& list = row < kWeaponPicks ? (slot == 0 ? lists.weapon_keys : lists.weapon_keys_second)
                                    : (slot == 0 ? lists.psionic_keys : lists.psionic_keys_second);
    const size_t index = row < kWeaponPicks ? row : row - kWeaponPicks;
    return index < list.size() ? &list[index] : nullptr;
}

// Weapons "1" to "9", "0" with "Keypad 1" to "Keypad 0"; the powers none.
Picks default_picks();
PickLists pick_lists(const Picks& picks);
// The first slot holding the key (rows in order, slot 0 first); none for an unbound key.
std::optional<PickSlot> find_pick_with_key(const Picks& picks, std::string_view key);
// From the defaults: a stored entry that is unbound clears its slot, one the check
// accepts replaces the default; then a key seen in an earlier slot, a fixed key or a
// modifier is cleared, so no key stands twice.
Picks picks_from_lists(const PickLists& lists, const std::function<bool(std::string_view)>& check);

}  // namespace vantorque::launcher
