// What the start-up settings and the game layer's entries hand the controls, apart from
// the rest so that the entries' tests can stand in for it.
#include "config/settings/settings_record.h"
#include "game/controls/bindings.h"
#include "game/controls/controls.h"
#include "game/controls/controls_state.h"

namespace vantorque::controls {

// The four lists of weapon and psionic keys, first and second, become one table whose codes are
// handed over with their count.
void apply_key_table(const user_settings& settings) {
    const game_settings& g = settings.game;
    const auto codes = key_table_codes(
        build_key_table(g.weapon_keys, g.psionic_keys, g.weapon_keys_second, g.psionic_keys_second));
    set_number_key_bindings(codes.data(), uint32_t(codes.size()));
}

// Both tables come from the same chosen names and differ only in the last argument. They are
// handed over together with one count, so each must hold at least 24 codes.
void apply_second_inputs(const user_settings& settings) {
    const Chosen<KeyList>& second = settings.game.key_second;
    const Codes modern = pad_second_codes(pad_second_names(second.value, second.set, true));
    const Codes classic = pad_second_codes(pad_second_names(second.value, second.set, false));
    set_second_inputs(modern.data(), classic.data(), 24);
}

// Starts from the defaults of PadLookSettings and copies only the chosen fields. The result
// replaces the whole record, so a field no longer chosen goes back to its default and does not
// keep its earlier value.
void apply_pad_look_settings(const user_settings& settings) {
    const game_settings& g = settings.game;
    PadLookSettings p;
    auto take = [](const auto& chosen, auto& field) {
        if (chosen.set) field = chosen.value;
    };
    take(g.stick_layout, p.stick_layout);
    take(g.look_speed, p.look_speed);
    take(g.look_deadzone, p.look_dead_zone);
    take(g.invert_look, p.invert_look);
    take(g.analog_movement, p.analog_movement);
    take(g.vibration, p.vibration);
    set_pad_look(p);
}

void set_move_stick_word(uint32_t word) { state().move_stick_word = word; }
uint32_t move_stick_word() { return state().move_stick_word; }

}  // namespace vantorque::controls
