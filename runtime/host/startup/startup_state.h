/* The working values of one start-up, handed from phase to phase. */
#ifndef MORVELANT_HOST_STARTUP_STATE_H
#define MORVELANT_HOST_STARTUP_STATE_H
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/game/game_config.h"
#include "config/settings/settings_record.h"
#include "core/cpu/cpu_state.h"
#include "host/startup/command_line.h"

struct startup_state {
    int argc = 0;
    char** argv = nullptr;
    const char* argv0 = "";
    startup_options opt;
    std::filesystem::path data_dir;
    std::filesystem::path game_toml;   // empty: no game description
    std::unique_ptr<game_config> game;
    user_settings settings;
    std::filesystem::path writable_dir;
    std::filesystem::path card1, card2;
    bool card1_enabled = true, card2_enabled = true;
    std::filesystem::path disc;         // the chosen image
    std::filesystem::path mount;        // the image mounted
    int selected_disc = 1;
    std::filesystem::path bios;
    bool openbios = true;
    std::string language = "en";
    cpu_state cpu{};
};

/* Each phase answers -1 to go on, else the exit status. */
int startup_configure(startup_state& s);
int startup_media(startup_state& s);
int startup_devices(startup_state& s);
int startup_run(startup_state& s);

#endif
