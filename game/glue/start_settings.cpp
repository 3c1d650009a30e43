#include "game/glue/start_settings.h"

#include <cstdlib>

#include "config/settings/settings_record.h"
#include "game/audio/bass_cut.h"
#include "game/diagnostics/run_diagnostics.h"
#include "host/startup/command_line.h"

namespace {
constexpr const char* kSkipIntro = "PSX_VANTORQUE_SKIP_INTRO";
}

bool vantorque_apply_start_settings(const user_settings& settings) {
    const game_settings_block& g = settings.game;
    vantorque::diagnostics::apply_logging_setting(g.has_detailed_logging && g.detailed_logging);
    vantorque::audio::set_bass_cut(g.has_bass_cut ? g.bass_cut : 1);
    // With the variable set, vantorque_skip_intro_requested decides alone, either way.
    return g.has_skip_intro && g.skip_intro && !std::getenv(kSkipIntro);
}

bool vantorque_skip_intro_requested() { return host_env_switch(kSkipIntro) == 1; }
