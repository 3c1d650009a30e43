/* The settings-menu provider host: the one registration the game layer hands in, its
 * attach to the window, event and render routing, the poll bits, the UI capture flag, the
 * host event filter and render hook, and the save-state slot notices. Main thread only,
 * except render, which runs on whichever thread presents. */
#ifndef MORVELANT_HOST_MENU_PROVIDER_H
#define MORVELANT_HOST_MENU_PROVIDER_H
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Built by separately compiled code, so its layout is fixed (checked below). */
typedef struct MenuProviderRegistration {
    uint32_t version; /* must be 1 */
    uint32_t size;    /* at least 56 */
    uint64_t user_data;
    void (*attach)(uint64_t user_data, void* window, int mode);
    void (*detach)(uint64_t user_data);
    int (*handle_event)(uint64_t user_data, const void* event);
    int (*poll)(uint64_t user_data);
    void (*render)(uint64_t user_data, int width, int height);
} MenuProviderRegistration;

/* Attach modes: no window (headless), SDL 2D renderer, OpenGL, Vulkan (never chosen). */
enum { HOST_MENU_MODE_NONE = 0, HOST_MENU_MODE_SDL2D = 1, HOST_MENU_MODE_OPENGL = 2, HOST_MENU_MODE_VULKAN = 3 };

/* Poll bits. */
#define HOST_MENU_OPEN_BITS 0x07u
#define HOST_MENU_SUSPEND_INTERP 0x08u
#define HOST_MENU_WANTS_RENDER 0x10u
#define HOST_MENU_OVERLAY_RENDER 0x20u

/* 0 for null, version != 1, size < 56 or a second registration; else 1 (and attach at
 * once when the window is attached already). */
int host_menu_provider_register(const MenuProviderRegistration* registration);
/* Start-up, once the presentation path is chosen; a second attach detaches first. */
void host_menu_attach(void* window, int mode);
/* Shutdown's first step: hooks cleared, detach called, attached cleared. */
void host_menu_detach(void);
int host_menu_route_event(const void* event);
void host_menu_route_render(int width, int height);
int host_menu_attached(void);
int host_menu_mode(void);
/* The poll bits (0 when not attached, not registered or without poll). */
uint32_t host_menu_poll_bits(void);
int host_menu_open(void);
uint32_t host_menu_render_request(void);
/* Once per host frame before the pads: polls, sets the UI capture flag and answers
 * whether frame interpolation is to be suspended. */
int host_menu_frame_poll(int renderer_overlay);
/* The interpolation rule over the poll bits and the renderer's own overlay flag. */
int host_menu_suspends_interpolation(uint32_t bits, int renderer_overlay);

/* The host event filter: nonzero when it consumed the event. */
typedef int (*host_event_filter_fn)(const void* event, void* user);
void host_event_filter_set(host_event_filter_fn filter, void* user);
int host_event_filter(const void* event);
/* The render hook the presenter calls at the end of a presented OpenGL frame. */
typedef void (*host_render_hook_fn)(int width, int height);
void host_render_hook_set(host_render_hook_fn hook);
void host_render_hook(int width, int height);

void host_set_ui_capture(int flag);
int host_ui_capture(void);

/* A finished save or load: the notice text, then the load's input guard or the save's
 * menu redraw. */
void host_slot_notice(int is_load, int slot, int ok);
/* Formats the notice into 64 bytes. */
void host_slot_notice_text(int is_load, int slot, int ok, char out[64]);
/* Where notices go (shows nothing by default); null puts back the empty one. */
typedef void (*host_notice_fn)(const char* text, uint32_t display_ms);
void host_set_notice_hook(host_notice_fn hook);

/* Tests: nothing registered, nothing attached, no hooks. */
void host_menu_reset(void);

#ifdef __cplusplus
}
static_assert(offsetof(MenuProviderRegistration, user_data) == 8);
static_assert(offsetof(MenuProviderRegistration, attach) == 16);
static_assert(offsetof(MenuProviderRegistration, detach) == 24);
static_assert(offsetof(MenuProviderRegistration, handle_event) == 32);
static_assert(offsetof(MenuProviderRegistration, poll) == 40);
static_assert(offsetof(MenuProviderRegistration, render) == 48);
static_assert(sizeof(MenuProviderRegistration) == 56);
#endif
#endif
