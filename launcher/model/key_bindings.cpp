/*
 * Moves keys between the cells of a two-column table, and between those cells and the pick slots,
 * so that a key given to one place is taken from others that held it. Names become indexes through
 * pad_button_index, and one index addresses both columns. assign carries the main rules;
 * take_for_cell and take_for_pick call it and then settle the pick side themselves. In the first
 * column a left-stick direction may share the key of its pad direction, which clear and assign
 * both allow for.
 */
#include "launcher/model/key_bindings.h"

#include <utility>

namespace vantorque::launcher {

namespace {

// These rows also decide what counts as an action: assign swaps keys between inputs listed here
// and merely empties the others. Each input must be spelled as in kPadInputNames, because assign
// uses the resulting index without a range check.
constexpr KeyRow kKeyRows[] = {{"Move forward", "up"},      {"Move back", "down"},       {"Turn left", "left"},
                               {"Turn right", "right"},     {"Strafe left", "l2"},       {"Strafe right", "r2"},
                               {"Fire / confirm", "cross"}, {"Jump / cancel", "circle"}, {"Psionic attack", "square"},
                               {"Use", "triangle"},         {"Choose weapon", "l1"},     {"Choose psionic", "r1"},
                               {"Map", "select"},           {"Pause", "start"}};

constexpr FixedKeyNote kFixedKeys[] = {{"Escape", "frees the mouse, closes the settings, skips logos and movies"},
                                       {"Backquote (`)", "opens the settings"},
                                       {"B", "fast-forwards while held"},
                                       {"F1 to F11", "load a save state\nWith Shift they save one"},
                                       {"F12", "loads the newest replay capsule\nCtrl+F12 records one"},
                                       {"Alt+Enter", "switches between a window and fullscreen"}};

// The pad directions 0 to 3 and the left-stick directions 16 to 19 of the same sense.
constexpr size_t kLinkedPairs = 4;
constexpr size_t kStickOffset = 16;

}  // namespace

size_t pad_button_index(std::string_view input) {
    for (size_t i = 0; i < kPadInputCount; ++i)
        if (input == kPadInputNames[i]) return i;
    return kPadInputCount;
}

bool is_action_button(size_t index) {
    for (const KeyRow& row : kKeyRows)
        if (pad_button_index(row.input) == index) return true;
    return false;
}

bool keys_equal(std::string_view a, std::string_view b) { return normalize_key_name(a) == normalize_key_name(b); }

std::span<const KeyRow> key_rows() { return kKeyRows; }

std::span<const FixedKeyNote> fixed_key_notes() { return kFixedKeys; }

// Ordered by pad input index, not by kKeyRows. The stick directions, 16 to 19, start as "None", so
// they follow no pad direction until they hold the same key.
KeyColumn default_first_key_column() {
    return {"W",    "S",    "Left", "Right", "Return", "Space", "F",    "E",    "Q",    "R",    "A",    "D",
            "None", "None", "P",    "Tab",   "None",   "None",  "None", "None", "None", "None", "None", "None"};
}

KeyBindings::KeyBindings(std::filesystem::path file)
    : path(std::move(file)), first(default_first_key_column()), second(reset_second_key_column(true)) {}

std::string* KeyBindings::cell(std::string_view input, size_t column) {
    const size_t index = pad_button_index(input);
    if (index >= kPadInputCount || column > 1) return nullptr;
    return &(column == 0 ? first : second)[index];
}

std::string KeyBindings::key(std::string_view input, size_t column) const {
    const size_t index = pad_button_index(input);
    if (index >= kPadInputCount || column > 1) return {};
    return (column == 0 ? first : second)[index];
}

// A stick direction that shared the cleared first-column key loses it too; otherwise the key would
// still move the player through the stick.
void KeyBindings::clear(std::string_view input, size_t column) {
    std::string* target = cell(input, column);
    if (!target) return;
    const std::string old = std::exchange(*target, "None");
    const size_t index = pad_button_index(input);
    if (column == 0 && index < kLinkedPairs && keys_equal(first[index + kStickOffset], old))
        first[index + kStickOffset] = "None";
}

// Action inputs are searched before the rest, and the first column before the second. A key shared
// by a pad direction and its stick is therefore reported as the pad direction.
std::optional<KeyCell> KeyBindings::find(std::string_view key) const {
    if (keys_equal(key, "None")) return std::nullopt;
    for (const bool actions : {true, false})
        for (size_t column = 0; column < 2; ++column)
            for (size_t i = 0; i < kPadInputCount; ++i) {
                if (is_action_button(i) != actions) continue;
                if (keys_equal((column == 0 ? first : second)[i], key)) return KeyCell{kPadInputNames[i], column};
            }
    return std::nullopt;
}

std::optional<DisplacedKey> KeyBindings::assign(std::string_view input, size_t column, std::string_view key) {
    std::string* target = cell(input, column);
    if (!target || (column == 0 && parse_mouse_button(key))) return std::nullopt;
    // All matching below uses these copies, so a key just swapped into a cell is not mistaken for
    // one that was there before the call.
    const KeyColumn was_first = first, was_second = second;
    const size_t index = pad_button_index(input);
    const std::string old = (column == 0 ? was_first : was_second)[index];
    std::optional<DisplacedKey> displaced;
    // "None" is no key another cell could hold: it takes nothing from them.
    const bool bound = !is_unbound_key(key);
    // With "W" on one action and "S" on another, giving "S" to the first hands "W" to the second.
    // A mouse button cannot go into the first column, so there the losing cell gets "None". If
    // several cells held the key, the last one met is returned.
    for (const KeyRow& row : kKeyRows) {
        const size_t i = pad_button_index(row.input);
        for (size_t c = 0; c < 2 && bound; ++c) {
            if (i == index && c == column) continue;
            if (!keys_equal((c == 0 ? was_first : was_second)[i], key)) continue;
            (c == 0 ? first : second)[i] = c == 0 && parse_mouse_button(old) ? "None" : old;
            displaced = DisplacedKey{row.input, c};
        }
    }
    *target = key;
    // A stick direction that matched its pad direction before the call takes whatever key the pad
    // direction has now, whether that one was the target or lost its key in the swap.
    for (size_t pad = 0; pad < kLinkedPairs; ++pad) {
        const size_t stick = pad + kStickOffset;
        if (keys_equal(was_first[stick], was_first[pad]) && !is_unbound_key(was_first[pad])) first[stick] = first[pad];
    }
    // Inputs that are no action get nothing in exchange. The exception is a stick direction whose
    // pad direction now holds the key: sharing is allowed there, in the first column only.
    for (size_t i = 0; i < kPadInputCount && bound; ++i) {
        if (is_action_button(i)) continue;
        if (keys_equal(second[i], key) && !(i == index && column == 1)) second[i] = "None";
        const bool follows_pad =
            i >= kStickOffset && i < kStickOffset + kLinkedPairs && keys_equal(first[i - kStickOffset], key);
        if (keys_equal(first[i], key) && !follows_pad && !(i == index && column == 0)) first[i] = "None";
    }
    return displaced;
}

void KeyBindings::take_for_cell(Picks& picks, std::string_view input, std::string_view key, size_t column) {
    const std::optional<PickSlot> pick = find_pick_with_key(picks, key);
    if (!pick || !cell(input, column)) return;
    // A key that is also bound to a different input is left alone, since assign would then start a
    // swap between cells as well.
    if (const auto holder = find(key); holder && holder->input != input) return;
    const std::string old = this->key(input, column);
    assign(input, column, key);
    // Tested after assign, because before it the cell itself would still hold the old key and find
    // would always succeed. The old key goes to the pick only if no cell and no other pick has it.
    const bool keep = !is_unbound_key(old) && !is_fixed_key(old) && !is_modifier_key(old) && !parse_mouse_button(old) &&
                      !find(old) && !find_pick_with_key(picks, old);
    picks[pick->row][pick->slot] = keep ? old : "None";
}

void KeyBindings::take_for_pick(Picks& picks, size_t row, size_t slot, std::string_view input, size_t column) {
    const std::string k = key(input, column);
    if (row >= kPickRows || slot >= 2 || is_unbound_key(k) || is_fixed_key(k) || is_modifier_key(k) ||
        parse_mouse_button(k))
        return;
    std::string q = picks[row][slot];
    // A slot key that some cell already holds is not handed over, so the assign below has no other
    // cell to take it from.
    if (find(q)) q = "None";
    if (is_unbound_key(q))
        clear(input, column);
    else
        assign(input, column, q);
    // Copies of the key can remain in other cells and slots, so they are emptied first. The slot
    // is filled last, or this sweep would erase it again.
    for (KeyColumn* keys : {&first, &second})
        for (std::string& name : *keys)
            if (keys_equal(name, k)) name = "None";
    for (auto& pair : picks)
        for (std::string& name : pair)
            if (keys_equal(name, k)) name = "None";
    picks[row][slot] = k;
}

}  // namespace vantorque::launcher
