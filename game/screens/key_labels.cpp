/*
 * Builds the words a prompt shows for a bound key or button, keeping no state between calls.
 * keyboard_label takes the platform's name for the key, while gamepad_label passes the bound
 * button through find_button_names and button_name_for_family. Both end in key_label, which
 * upper-cases the name, spells out symbols and translates the result if it is a known key word.
 */
#include "game/screens/key_labels.h"

#include <cctype>
#include <cstring>

#include "devices/input/host_pad_queries.h"
#include "devices/input/host_pad_sample.h"
#include "devices/input/keybinds.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_gamepad.h"

namespace vantorque {
namespace menu {
namespace {

// Keys must be lower case, because find_button_names lowers just the name it is given. They stand
// for positions, so the button "a" reads "B" in the Nintendo column.
constexpr ButtonNameRow kRows[] = {
    {"a", {"A", "Cross", "B", "A"}},
    {"b", {"B", "Circle", "A", "X"}},
    {"x", {"X", "Square", "Y", "B"}},
    {"y", {"Y", "Triangle", "X", "Y"}},
    {"leftshoulder", {"LB", "L1", "L", "ZL"}},
    {"rightshoulder", {"RB", "R1", "R", "Z"}},
    {"lefttrigger", {"LT", "L2", "ZL", "L"}},
    {"righttrigger", {"RT", "R2", "ZR", "R"}},
    {"back", {"View", "Create", "Minus", "Back"}},
    {"start", {"Menu", "Options", "Plus", "Start"}},
    {"leftstick", {"LS", "L3", "LS", "LS"}},
    {"rightstick", {"RS", "R3", "RS", "RS"}},
};

}  // namespace

PadFamily pad_family_of_type(std::string_view t) {
    if (t == "ps3") return 1;
    if (t == "ps4") return 2;
    if (t == "ps5") return 3;
    if (t == "switchpro" || t == "joyconleft" || t == "joyconright" || t == "joyconpair") return 4;
    if (t == "gamecube") return 5;  // SDL2 has no such type: never here
    return 0;
}

PadFamily active_pad_family(const int* remembered_id) {
    platform_sdl_gamepad* chosen = nullptr;
    // When the gamepad system is not running the count is zero and no pad is queried.
    const int count = platform_sdl_gamepad_running() ? platform_sdl_gamepad_count() : 0;
    for (int i = 0; i < count; ++i) {
        platform_sdl_gamepad* pad = host_input_gamepad_at(i);
        if (!pad) continue;
        // The first pad present is the fallback; the search goes on in case the remembered one
        // comes later.
        if (!chosen) chosen = pad;
        if (remembered_id && platform_sdl_gamepad_instance(pad) == *remembered_id) {
            chosen = pad;
            break;
        }
    }
    return chosen ? pad_family_of_type(platform_sdl_gamepad_type_name(platform_sdl_gamepad_type(chosen))) : 0;
}

const char* family_name(PadFamily f) {
    if (f >= 1 && f <= 3) return "PlayStation";
    if (f == 4) return "Nintendo";
    if (f == 5) return "GameCube";
    return "Xbox";
}

const ButtonNameRow* find_button_names(std::string_view name) {
    for (const ButtonNameRow& row : kRows) {
        const std::string_view key = row.key;
        // Equal lengths keep the index below within both strings. "LeftShoulder" finds the row
        // "leftshoulder".
        if (key.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < key.size() && same; ++i)
            same = key[i] == char(std::tolower(static_cast<unsigned char>(name[i])));
        if (same) return &row;
    }
    return nullptr;
}

const char* button_name_for_family(const ButtonNameRow* row, PadFamily family) {
    // Passing null through lets the result of find_button_names be handed over unchecked.
    if (!row) return nullptr;
    const std::string_view key = row->key;
    // The PlayStation column holds the PS5 names, so the names that differ on PS3 and PS4 are
    // answered before the table. A PS4 "start" still reads "Options" from it.
    if (family == 1 && key == "back") return "Select";
    if (family == 1 && key == "start") return "Start";
    if (family == 2 && key == "back") return "Share";
    const int column = family == 0 ? 0 : family == 4 ? 2 : family == 5 ? 3 : 1;
    return row->names[column];
}

}  // namespace menu

namespace password_hint {
namespace {

struct KeyWord {
    const char* forms[3];  // English, French, German
};
constexpr KeyWord kKeyWords[] = {
    {{"ENTER", "ENTREE", "EINGABE"}},    {{"SPACE", "ESPACE", "LEERTASTE"}},
    {{"LEFT", "GAUCHE", "LINKS"}},       {{"RIGHT", "DROITE", "RECHTS"}},
    {{"UP", "HAUT", "OBEN"}},            {{"DOWN", "BAS", "UNTEN"}},
    {{"BACKSPACE", "RETOUR", "RUECKTASTE"}}, {{"TAB", "TAB", "TAB"}},
    {{"DELETES", "EFFACE", "LOESCHT"}},
};

struct SymbolWord {
    char symbol;
    const char* word;
};
constexpr SymbolWord kSymbols[] = {
    {'-', "MINUS"},     {'+', "PLUS"},       {'*', "MULTIPLY"},      {'/', "SLASH"},
    {'\\', "BACKSLASH"}, {'=', "EQUALS"},    {'[', "LEFT BRACKET"},  {']', "RIGHT BRACKET"},
    {';', "SEMICOLON"}, {'\'', "QUOTE"},     {',', "COMMA"},         {'.', "PERIOD"},
    {'`', "GRAVE"},     {'#', "HASH"},       {'&', "AND"},           {'(', "LEFT PAREN"},
    {')', "RIGHT PAREN"}, {'!', "EXCLAIM"},
};

const char* symbol_word(char c) {
    for (const SymbolWord& s : kSymbols)
        if (s.symbol == c) return s.word;
    return nullptr;
}

bool ends_in_blank(const std::string& s) { return !s.empty() && s.back() == ' '; }

}  // namespace

std::string translate_key_word(std::string_view word, std::string_view language) {
    const int form = language == "French" ? 1 : language == "German" ? 2 : 0;
    // The whole word must equal the English form: "LEFT" becomes "GAUCHE" in French, but "LEFT
    // SHIFT" is returned unchanged.
    for (const KeyWord& k : kKeyWords)
        if (word == k.forms[0]) return k.forms[form];
    return std::string(word);
}

std::string key_label(std::string_view name, std::string_view language) {
    std::string upper;
    for (char c : name) upper.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    // Both Enter keys share one label, "EINGABE" in German. This is settled first because the word
    // table knows ENTER and not these names.
    if (upper == "RETURN" || upper == "KEYPAD ENTER") return translate_key_word("ENTER", language);
    std::string label;
    // Blanks are added only after a word, so none leads or doubles. "Keypad +" becomes "KEYPAD ",
    // then "KEYPAD PLUS " and, once trimmed, "KEYPAD PLUS". A character that is neither
    // alphanumeric, blank nor in the symbol table is dropped.
    for (char c : upper) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            label.push_back(c);
        } else if (c == ' ') {
            if (!label.empty() && !ends_in_blank(label)) label.push_back(' ');
        } else if (const char* word = symbol_word(c)) {
            if (!label.empty() && !ends_in_blank(label)) label.push_back(' ');
            label += word;
            label.push_back(' ');
        }
    }
    while (ends_in_blank(label)) label.pop_back();
    return translate_key_word(label, language);
}

std::string keyboard_label(int action, std::string_view language) {
    const int32_t key = keybinds_primary_key(1, action);
    if (key <= 0 || key > 511) return {};  // unbound, or a mouse button
    const char* name = platform_sdl_scancode_name(key);
    // A string_view must not be built from a null pointer, so a missing name gives an empty label.
    return name ? key_label(name, language) : std::string();
}

std::string gamepad_label(const char* control, menu::PadFamily family) {
    const char* button = host_input_binding_button_name(control);
    const char* name = button ? menu::button_name_for_family(menu::find_button_names(button), family) : nullptr;
    // The empty language selects the English forms. For family 4 the button "start" becomes "Plus"
    // and then "PLUS".
    return name ? key_label(name, "") : std::string();
}

}  // namespace password_hint
}  // namespace vantorque
