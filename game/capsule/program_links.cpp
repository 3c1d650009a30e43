// The program's game-layer values for capsules. The game layer holds no first-weapon
// choice and no change requests yet: those answer as a layer without them.
#include <cstdio>
#include <unistd.h>

#include "game/capsule/capsule_state.h"
#include "game/controls/controls.h"
#include "game/language/language_disc.h"
#include "game/screens/retail_options.h"

namespace vantorque::capsule {
namespace {

bool no_weapon_hold() { return false; }
void nothing_written(uint8_t) {}
void no_request() {}

bool language_data_matches(const uint8_t* ram, size_t length) {
    return language::disc_identity_matches(ram, length) != 0;
}

[[noreturn]] void end_process(int status) {
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace

const GameLinks& program_links() {
    static const GameLinks links{controls::look_pitch,
                                 controls::set_look_pitch,
                                 controls::move_stick_word,
                                 controls::set_move_stick_word,
                                 no_weapon_hold,
                                 nothing_written,
                                 no_request,
                                 no_request,
                                 no_request,
                                 retail_options::effective_value,
                                 language::current_language,
                                 language_data_matches,
                                 end_process};
    return links;
}

}  // namespace vantorque::capsule
