#include "game/glue/start_settings.h"

#include <cstdlib>

#include "config/settings/settings_record.h"
#include "game/audio/bass_cut.h"
#include "game/diagnostics/run_diagnostics.h"
#include "game/neighbours/neighbours.h"
#include "host/startup/command_line.h"

namespace {
constexpr const char* kSkipIntro = "PSX_VANTORQUE_SKIP_INTRO";
constexpr const char* kLanguageDisc = "PSX_VANTORQUE_LANGUAGE_DISC";
}

bool vantorque_apply_start_settings(const user_settings& settings) {
    const game_settings_block& g = settings.game;
    namespace v = vantorque;
    v::diagnostics::apply_logging_setting(g.has_detailed_logging && g.detailed_logging);
    v::hd_movies::set_enabled(g.has_hd_movies && g.hd_movies);
    // Muting in the background is the host's, set by its device start-up.
    v::audio::set_bass_cut(g.has_bass_cut ? g.bass_cut : 1);
    v::achievements::set_enabled(!g.has_achievements || g.achievements);
    v::achievements::apply_settings(settings);
    v::controls::apply_pad_look_settings(settings);
    v::controls::apply_key_table(settings);
    // The variable chooses the language disc itself, even when empty.
    if (g.has_language_disc && !std::getenv(kLanguageDisc)) v::language::choose_disc(g.language_disc);
    // With the variable set, vantorque_skip_intro_requested decides alone, either way.
    return g.has_skip_intro && g.skip_intro && !std::getenv(kSkipIntro);
}

bool vantorque_skip_intro_requested() { return host_env_switch(kSkipIntro) == 1; }
