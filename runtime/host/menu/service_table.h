/* The host services handed to an overlay provider: one constant table of eleven entry
 * points (version 1), the display-settings snapshot they read, and the requests they post
 * for the next in-game menu frame. Any thread may call the slots: single-word requests
 * are atomic exchanges, the rest sits under the service lock. */
#ifndef MORVELANT_HOST_SERVICE_TABLE_H
#define MORVELANT_HOST_SERVICE_TABLE_H
#include <stdint.h>

#include <string>
#include <vector>

extern "C" {

typedef struct DisplaySettings {
    int32_t fullscreen;          /* the [video] fullscreen window mode code */
    int32_t frame_generation;    /* 0/1 */
    int32_t renderer;            /* 0 software, 1 OpenGL, 2 Vulkan */
    int32_t internal_resolution; /* resolution code; -2 while the automatic choice is on */
    int32_t supersampling;       /* integer factor */
    int32_t render_thread;       /* 0/1 */
    int32_t present_thread;      /* 0/1 */
    int32_t supersample;         /* thousandths, 1000 none */
} DisplaySettings;
typedef DisplaySettings HostDisplaySettings;

typedef struct HostServiceTable {
    uint64_t version;
    int32_t (*request_overlay)(int32_t flag);
    int32_t (*netplay_active)(void);
    void (*get_display_settings)(DisplaySettings* dst);
    uint32_t (*apply_display_settings)(const DisplaySettings* request);
    int32_t (*set_option)(const char* mod_id, const char* option_key, const char* choice, const char* value);
    int32_t (*reload_keybinds)(void);
    int32_t (*request_action)(uint32_t action);
    int32_t (*disc_count)(void);
    int32_t (*disc_current_number)(void);
    const char* (*disc_name)(int32_t disc_number);
    int32_t (*disc_select)(int32_t disc_number);
} HostServiceTable;

const HostServiceTable* host_service_table(void);
void host_display_snapshot(void);
}

/* The requested actions as the menu frame takes them. */
enum { HOST_ACTION_NONE = 0, HOST_ACTION_QUIT = 1, HOST_ACTION_FRONT_END = 2, HOST_ACTION_RELAUNCH = 3 };

/* What the services read and change of their neighbours (display, resolution, netplay,
 * mods, the disc roster, bindings). Empty entries answer neutrally. */
struct host_service_neighbours {
    void (*display_settings)(DisplaySettings* out);
    void (*apply_display)(const DisplaySettings* settings);
    /* The resolution state's recorded internal_resolution and supersample (its own lock). */
    void (*resolution_recorded)(int32_t* internal_resolution, int32_t* supersample);
    bool (*netplay_active)(void);
    void (*netplay_end)(const char* reason);
    bool (*netplay_option_allowed)(const char* mod_id, const char* key, const char* choice, const char* value);
    int (*option_check)(const char* mod_id, const char* key, const char* choice, const char* value);
    void (*set_choice_option)(const char* mod_id, const char* key, const char* choice, const char* value);
    void (*set_option_value)(const char* mod_id, const char* key, const char* choice, const char* value);
    void (*set_bool_option)(const char* mod_id, const char* key, bool on);
    void (*save_catalog)(void);
    int (*disc_configured)(void); /* discs in the roster */
    int (*disc_index)(void);
    const char* (*disc_path)(int number);
    int (*disc_roster_select)(int number, int flag);
    void (*reload_keybinds)(void);
    void (*reload_input_mapping)(const char* argv0);
};
void host_set_service_neighbours(const host_service_neighbours* table);
const host_service_neighbours& host_service_neighbours_in_use();

struct host_option_edit {
    std::string mod_id, key, choice, value;
};
/* What the menu frame takes: each exchanged with 0 or moved out under the lock. */
uint32_t host_service_take_action();
int32_t host_service_take_disc();
bool host_service_take_keybind_reload();
bool host_service_overlay_requested();
void host_service_clear_overlay_request();
bool host_service_take_display(DisplaySettings* out);
std::vector<host_option_edit> host_service_take_options();
/* Tests: no requests, no snapshot, no start record. */
void host_service_reset();

#endif
