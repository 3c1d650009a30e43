/*
 * Registers the hooks of six screen features in a fixed order, going on to the next whatever the
 * previous call returned.
 */
#include "game/screens/register.h"

#include <cstdlib>

#include "game/screens/card_choice.h"
#include "game/screens/countdown_line.h"
#include "game/screens/name_entry.h"
#include "game/screens/password_hint.h"
#include "game/screens/retail_options.h"
#include "game/screens/save_words.h"

namespace vantorque::screens {

// Each feature prints its own line when refused; the others still register.
void register_all(const Registry& registry) {
    // Read before the countdown line's hooks are registered; getenv gives null when the variable
    // is not set.
    countdown_line::read_switch(std::getenv("PSX_VANTORQUE_COUNTDOWN_LINE"));
    countdown_line::register_hooks(registry);
    name_entry::register_hooks(registry);
    retail_options::register_hooks(registry);
    password_hint::register_hooks(registry);
    card_choice::register_hooks(registry);
    save_words::register_hooks(registry);
}

}  // namespace vantorque::screens
