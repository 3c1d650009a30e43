/* The overlay provider slot and the in-game menu frame that carries out its requests.
 * Nothing in the program installs an overlay provider (the accessor answers null), so
 * init_ingame_menu only clears the default selection and ingame_menu_frame does nothing;
 * tests install one to reach the requests. */
#ifndef MORVELANT_HOST_INGAME_MENU_H
#define MORVELANT_HOST_INGAME_MENU_H
#include <stdint.h>

struct HostServiceTable;

extern "C" {
typedef struct OverlayProvider {
    uint64_t leading; /* not read */
    const char* name;
    uint64_t user_data;
    int32_t (*init)(uint64_t user_data, void* window, void* gl_context, const struct HostServiceTable* services);
    int32_t (*handle_event)(uint64_t user_data, const void* event);
    int32_t (*is_open)(uint64_t user_data);
    void (*set_open)(uint64_t user_data, int32_t open);
    void (*render)(uint64_t user_data, int width, int height);
    void (*detach)(uint64_t user_data, int32_t flag);
} OverlayProvider;
}

/* The installed overlay provider: null in this program. */
const OverlayProvider* host_overlay_provider();
/* Tests only: a provider for the slot (null empties it). */
void host_overlay_provider_install(const OverlayProvider* provider);

/* Start-up, once the window and renderer exist. */
void init_ingame_menu(const char* argv0, const char* title);
/* Once per host frame and per pause-loop pass. */
void ingame_menu_frame();
int ingame_menu_ready();
int ingame_menu_default_selection();
/* Shutdown: hooks and UI capture cleared, a held "overlay" pause popped, the request
 * cleared, detach(user data, 0), the provider forgotten. */
void ingame_menu_shutdown();

/* What the frame needs beyond the services: the window, context and renderer kind, the
 * data folder and program folder, and the two ends of a run. Empty entries are neutral. */
struct ingame_menu_neighbours {
    void* (*window)(void);
    void* (*gl_context)(void);
    bool (*renderer_opengl)(void);
    const char* (*player_folder)(void);
    const char* (*program_folder)(void);
    /* Front end: the flag start-up reads after the scheduler returns. */
    void (*set_front_end_return)(void);
};
void host_set_ingame_menu_neighbours(const ingame_menu_neighbours* table);

/* The relaunch path of the menu: lines, origin, orderly end, relaunch; a relaunch that
 * returns prints the failure and ends with status 1. */
[[noreturn]] void ingame_menu_relaunch();
/* The command line kept for the relaunch and the input mapping reload. */
void host_keep_command_line(int argc, char** argv);
int host_kept_argc();
char** host_kept_argv();

#endif
