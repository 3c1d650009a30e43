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
#include "core/dispatch/backend.h"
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
    // The BIOS plan's requests as the game description and then the settings give them;
    // the PSX_ switches are read when the plan is made.
    bool bios_hle_request = false;
    bool bios_hle_keep_intro = false;
    bool boot_skip_request = false;
    std::string language = "en";
    cpu_state cpu{};
};

/* What the title offers of the display and the renderers. */
struct display_offer {
    bool widescreen = true, ultrawide = false, adaptive_view = false, frame_interpolation = true, vulkan = false;
};
display_offer display_offer_of(const game_config* game);
/* The aspect the title allows, each clamp reported; the adaptive view only when offered. */
void clamp_display_aspect(const display_offer& offer, int32_t* numerator, int32_t* denominator, bool* adaptive_view);
/* The game description's deprecated and opt-in keys, reported. */
void report_game_values(const game_config& game);
/* The player's values after the settings file: the renderer offered, the mod-owned
 * legacy values, the display aspect (into the host's display record) and the video
 * switches of the environment. */
void apply_player_values(startup_state& s);
/* The video configuration once the renderer is chosen (0 software, 1 OpenGL). */
void configure_video(startup_state& s, int renderer_kind);
/* The factor within the renderer's maximum, a clamp reported. */
int32_t clamp_supersampling(int32_t factor, bool opengl);

/* Each phase answers -1 to go on, else the exit status. */
int startup_configure(startup_state& s);
int startup_media(startup_state& s);
int startup_devices(startup_state& s);
int startup_run(startup_state& s);

/* The BIOS plan's six inputs for the selected backend's descriptor. */
bios_plan_request startup_bios_request(const startup_state& s, const bios_descriptor& head);
/* settings.toml with a syntax error moved to settings.toml.bad with its box; an
 * unreadable one reported on standard error and left. */
void report_unusable_settings(const user_settings& u, const std::filesystem::path& path);
/* The game's persistent options (game_options.toml beside game.toml), read from the
 * writable folder; a table that cannot be read is reported and left out. */
void arm_game_options(const startup_state& s);
/* "<serial>.options", or "game.options" when the serial is empty or not a plain name. */
std::string game_options_file_name(const std::string& serial);
/* The game description's guest timing (clock divisor, gates, batching, the thread
 * scheduler's default) and PSX_EVENT_STEP_CONSERVATIVE, before the devices run. */
void configure_guest_timing(const game_config* game);
/* The game description's draw-distance clamps and mod immediate sites into the
 * interpreter's tables (empty without one), with the clamp off and no selection. */
void install_site_tables(const game_config* game);
/* The game text's window into the memory bus (nothing without a game description). */
void install_image_window(const game_config* game);
// The widescreen site lists and switches of the game description.
void ws_configure_from_game(const game_config* game);
/* Plans and configures the accelerations of the selected backend and prints the plan. */
void plan_bios_backend(const startup_state& s);

#endif
