// The binding names' grammar and the two tables built from the settings' lists.
#include "game/controls/bindings.h"

#include <cctype>
#include <set>

#include "game/controls/host.h"
#include "game/controls/second_inputs.h"
#include "game/settings/catalog.h"

namespace vantorque::controls {
namespace {

// Turns binding names into numeric codes in two stages: tables of names are built first, with
// defaults, duplicates and unusable entries settled, and codes are then derived from the finished
// tables. Names are compared in normalised form, while the tables keep the spelling they were
// given. In the pad codes a positive number is a scancode, a negative one a mouse button and 0 no
// binding.
struct MouseName {
    const char* name;
    int button;
};
// Button 2, the middle one, has no name here and so cannot be bound.
constexpr MouseName kMouseNames[] = {{"Left click", 1}, {"Right click", 3}, {"Mouse 4", 4}, {"Mouse 5", 5}};

// Sixteen values are given for 24 entries, so actions 16 to 23 hold 0.
constexpr uint16_t kPadBits[24] = {0x0010, 0x0040, 0x0080, 0x0020, 0x4000, 0x2000, 0x8000, 0x1000,
                                   0x0400, 0x0800, 0x0100, 0x0200, 0x0002, 0x0004, 0x0008, 0x0001};

int scancode_of(const std::string& name) { return host().scancode_of(name.c_str()); }

}  // namespace

std::string normalize_binding_name(const std::string& name) { return vantorque::settings::normalize_key_name(name); }

bool is_none(const std::string& name) { return normalize_binding_name(name) == "none"; }

// The literals are in the lower-case form that names have after normalising. The loop covers f1 to
// f12, so f13 stays available.
bool reserved_key(const std::string& name) {
    const std::string c = normalize_binding_name(name);
    if (c == "escape" || c == "`" || c == "b") return true;
    for (int i = 1; i <= 12; ++i) {
        if (c == "f" + std::to_string(i)) return true;
    }
    return false;
}

// Matches the eight sided names, from "left shift" to "right gui"; a bare "shift" is not among
// them.
bool modifier_key(const std::string& name) {
    const std::string c = normalize_binding_name(name);
    for (const char* side : {"left ", "right "}) {
        for (const char* key : {"shift", "ctrl", "alt", "gui"}) {
            if (c == std::string(side) + key) return true;
        }
    }
    return false;
}

// button may be null when only the yes or no matters, and it is left untouched when the name is no
// mouse button.
bool mouse_button_of(const std::string& name, int* button) {
    const std::string c = normalize_binding_name(name);
    for (const MouseName& m : kMouseNames) {
        if (c == normalize_binding_name(m.name)) {
            if (button) *button = m.button;
            return true;
        }
    }
    return false;
}

uint16_t pad_action_bit(int action) { return action >= 0 && action < 24 ? kPadBits[action] : 0; }

KeyTable default_key_table() {
    KeyTable t;
    for (int a = 0; a < 10; ++a) {
        // The remainder puts 0 after 9: action 0 gets "1" and action 9 gets "0".
        const std::string digit = std::to_string((a + 1) % 10);
        t.names[a] = {digit, "Keypad " + digit};
    }
    for (int a = 10; a < kKeyActions; ++a) t.names[a] = {"None", "None"};
    return t;
}

// The lists are laid over the defaults. A missing entry or a name without a scancode keeps the
// default, whereas "None" clears it.
KeyTable build_key_table(const std::vector<std::string>& weapon, const std::vector<std::string>& psionic,
                         const std::vector<std::string>& weapon_second,
                         const std::vector<std::string>& psionic_second) {
    KeyTable t = default_key_table();
    const std::vector<std::string>* lists[2][2] = {{&weapon, &psionic}, {&weapon_second, &psionic_second}};
    for (int col = 0; col < 2; ++col) {
        for (int a = 0; a < kKeyActions; ++a) {
            const std::vector<std::string>& list = *lists[col][a < 10 ? 0 : 1];
            // Psionic actions follow the ten weapon slots, so action 12 reads entry 2 of the
            // psionic list.
            const size_t i = size_t(a < 10 ? a : a - 10);
            if (i >= list.size()) continue;
            const std::string& name = list[i];
            if (is_none(name)) {
                t.names[a][col] = "None";
            } else if (scancode_of(name) != 0) {
                t.names[a][col] = name;
            }
        }
    }
    // The first use of a key wins; reserved keys and modifiers stay free for the host.
    std::set<std::string> taken;
    // The primary column is walked in full before the second, so a primary key beats any second
    // key. If psionic action 12 has "Keypad 1" as its primary, weapon action 0 loses its default
    // second key of that name.
    for (int col = 0; col < 2; ++col) {
        for (int a = 0; a < kKeyActions; ++a) {
            std::string& name = t.names[a][col];
            if (is_none(name)) continue;
            const std::string c = normalize_binding_name(name);
            if (taken.count(c) || reserved_key(name) || modifier_key(name)) {
                name = "None";
            } else {
                taken.insert(c);
            }
        }
    }
    return t;
}

std::array<int32_t, 2 * kKeyActions> key_table_codes(const KeyTable& table) {
    std::array<int32_t, 2 * kKeyActions> codes{};
    for (int col = 0; col < 2; ++col) {
        for (int a = 0; a < kKeyActions; ++a) {
            const std::string& name = table.names[a][col];
            // The second column starts at 15, so the second key of action 2 is at index 17.
            codes[col * kKeyActions + a] = is_none(name) ? 0 : scancode_of(name);
        }
    }
    return codes;
}


Names default_pad_second_names(bool use_defaults) { return vantorque::settings::default_second_keys(use_defaults); }

// A list that is absent gives the defaults, but one that is present and empty gives no bindings at
// all.
Names pad_second_names(const std::vector<std::string>& list, bool present, bool use_defaults) {
    if (!present) return default_pad_second_names(use_defaults);
    Names names;
    names.fill("None");
    for (size_t i = 0; i < 24 && i < list.size(); ++i) {
        const std::string& name = list[i];
        // Stick directions have no button bit, so names given for them are dropped.
        if (pad_action_bit(int(i)) == 0 || is_none(name)) continue;
        if (!mouse_button_of(name, nullptr) && scancode_of(name) == 0) continue;
        names[i] = name;
    }
    return names;
}

// Mouse buttons are negated to keep them apart from scancodes: "Right click" becomes -3.
Codes pad_second_codes(const Names& names) {
    Codes codes{};
    for (size_t i = 0; i < names.size(); ++i) {
        int button = 0;
        if (mouse_button_of(names[i], &button)) {
            codes[i] = -button;
        } else if (!is_none(names[i])) {
            codes[i] = scancode_of(names[i]);
        }
    }
    return codes;
}


// Looks through the host's 24 primary keys first and the second inputs after them.
bool key_in_use(int scancode) {
    for (int i = 0; i < 24; ++i) {
        if (scancode == host().primary_key(1, i)) return true;
    }
    return key_in_second_inputs(scancode);
}

}  // namespace vantorque::controls
