#include "game/glue/start_settings.h"

#include <cstdlib>

#include "config/settings/settings_record.h"
#include "game/achievements/module.h"
#include "game/audio/bass_cut.h"
#include "game/diagnostics/run_diagnostics.h"
#include "game/hd/hd_movies.h"
#include "game/language/language_disc.h"
#include "game/neighbours/neighbours.h"
#include "game/screens/retail_options.h"
#include "game/settings/catalog.h"
#include "host/startup/command_line.h"

namespace {
constexpr const char* kSkipIntro = "PSX_VANTORQUE_SKIP_INTRO";
constexpr const char* kLanguageDisc = "PSX_VANTORQUE_LANGUAGE_DISC";
constexpr const char* kCapsuleReplay = "PSX_VANTORQUE_CAPSULE_REPLAY";
}

void vantorque_complete_settings(user_settings& settings) {
    vantorque::settings::complete_defaults(settings, settings);
}

bool vantorque_apply_start_settings(const user_settings& settings) {
    const game_settings& g = settings.game;
    namespace v = vantorque;
    v::diagnostics::apply_logging_setting(g.detailed_logging.set && g.detailed_logging.value);
    v::movies::set_hd_movies(g.hd_movies.set && g.hd_movies.value);
    // Muting in the background is the host's, set by its device start-up.
    v::audio::set_bass_cut(g.bass_cut.set ? g.bass_cut.value : 1);
    v::achievements::set_enabled(!g.achievements.set || g.achievements.value);
    v::achievements::apply_settings(settings);
    v::controls::apply_pad_look_settings(settings);
    v::controls::apply_key_table(settings);
    v::controls::apply_second_inputs(settings);
    // The game's own options are forced from the first hook on; a replay keeps the
    // recorded game's sway unless the file names one.
    v::retail_options::apply_settings(settings, std::getenv(kCapsuleReplay) != nullptr);
    // The variable chooses the language disc itself, even when empty.
    if (g.language_disc.set && !std::getenv(kLanguageDisc)) v::language::choose_disc(g.language_disc.value);
    // With the variable set, vantorque_skip_intro_requested decides alone, either way.
    return g.skip_intro.set && g.skip_intro.value && !std::getenv(kSkipIntro);
}

bool vantorque_start_language_disc() { return vantorque::language::start_with_verified_disc() != 0; }

bool vantorque_skip_intro_requested() { return host_env_switch(kSkipIntro) == 1; }
