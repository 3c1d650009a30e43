/*
 * Attaches an installed overlay provider as the in-game menu and, once per frame, carries out the
 * requests waiting in the host services. Initialisation routes events and drawing to the provider;
 * each frame then handles the disc, the pause, display and option changes, key binds and last the
 * action, which may end the process. Nearly all state sits in one overlay record that the shutdown
 * resets, after which initialisation may attach again. The command line is kept apart from it,
 * because a relaunch still needs it after the teardown has run that shutdown.
 */
#include "host/menu/ingame_menu.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dispatch/run_loop.h"
#include "core/report/fault.h"
#include "core/time/host_pause.h"
#include "host/frame/host_frame.h"
#include "host/host_relaunch.h"
#include "host/host_teardown.h"
#include "host/menu/menu_provider.h"
#include "host/menu/service_table.h"

namespace {

// Borrowed, not copied: an installed provider must outlive its use here.
const OverlayProvider* installed = nullptr;
ingame_menu_neighbours neighbours{};

struct OverlayHost {
    // Separate from the installed slot: changing that slot does not move the calls to another
    // provider until the menu is shut down and initialised again.
    const OverlayProvider* attached = nullptr;
    bool ready = false;
    // True while one pause push of this menu is outstanding, so that it is popped exactly once.
    bool pause_held = false;
    int default_selection = 0;
    std::string title, argv0, keybinds_path, config_path, assets_path;
};
OverlayHost overlay;

struct KeptArgs {
    int argc = 0;
    char** argv = nullptr;
};
KeptArgs kept;

// Calls an optional table entry; a missing one yields the zero value of its return type, such as
// null or false.
template <typename R, typename... A>
R ask(R (*fn)(A...), A... args) {
    return fn ? fn(args...) : R{};
}

int overlay_route_event(const void* event, void*) {
    const OverlayProvider* p = overlay.attached;
    return p && p->handle_event ? p->handle_event(p->user_data, event) : 0;
}

void overlay_route_render(int width, int height) {
    const OverlayProvider* p = overlay.attached;
    if (p && p->render) p->render(p->user_data, width, height);
}

// Adds a slash only where one is missing: "data" and "data/" both give "data/config.ini". A null
// or empty folder gives the bare name.
std::string in_folder(const char* folder, const char* name) {
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

void release_pause() {
    if (!overlay.pause_held) return;
    host_pause_pop();
    overlay.pause_held = false;
}

void take_disc_request() {
    const int32_t number = host_service_take_disc();
    // Zero means no disc was asked for.
    if (number == 0) return;
    const host_service_neighbours& s = host_service_neighbours_in_use();
    // With no roster function the status stays 1. Any nonzero status opens the overlay again, so
    // the player is back in the menu when the disc was not selected. The frame has already checked
    // that a provider is attached.
    const int status = s.disc_roster_select ? s.disc_roster_select(number, 1) : 1;
    const OverlayProvider* p = overlay.attached;
    if (status != 0 && p->set_open) p->set_open(p->user_data, 1);
    std::printf("morvelant: in-game menu disc %d -> %d\n", number, status);
}

void hold_overlay_pause(bool open) {
    // The pause needs both the request and an open overlay; losing either one pops it. A refused
    // push leaves the mark false, so the next frame tries again.
    if (host_service_overlay_requested() && open) {
        if (!overlay.pause_held) overlay.pause_held = host_pause_push("overlay") != 0;
    } else {
        release_pause();
    }
}

void apply_options(const std::vector<host_option_edit>& edits) {
    const host_service_neighbours& s = host_service_neighbours_in_use();
    for (const host_option_edit& e : edits) {
        const char *mod = e.mod_id.c_str(), *key = e.key.c_str(), *choice = e.choice.c_str(), *value = e.value.c_str();
        // An edit with a choice goes to both setters that take one. An edit without a choice is a
        // switch, and only the exact text "true" turns it on; "1" turns it off.
        if (!e.choice.empty()) {
            if (s.set_choice_option) s.set_choice_option(mod, key, choice, value);
            if (s.set_option_value) s.set_option_value(mod, key, choice, value);
        } else if (s.set_bool_option) {
            s.set_bool_option(mod, key, e.value == "true");
        }
    }
    // One save covers the whole batch, and a frame without edits writes nothing.
    if (!edits.empty() && s.save_catalog) s.save_catalog();
}

// In an active netplay session the session is ended with the reason and the local action is not
// run from here.
void netplay_or(const char* reason, void (*otherwise)()) {
    const host_service_neighbours& s = host_service_neighbours_in_use();
    if (s.netplay_active && s.netplay_active()) {
        if (s.netplay_end) s.netplay_end(reason);
        return;
    }
    otherwise();
}

void to_front_end() {
    std::fputs("morvelant: in-game menu -> frontend loop\n", stdout);
    // Set before the exit request, so the flag is already in place when the scheduler returns and
    // start-up reads it.
    if (neighbours.set_front_end_return) neighbours.set_front_end_return();
    sched_request_exit();
}

[[noreturn]] void quit() {
    fatal_set_exit_origin("menu_quit");
    std::fflush(stdout);
    host_teardown();
    std::exit(0);
}

void act(uint32_t action) {
    const OverlayProvider* p = overlay.attached;
    if (action == HOST_ACTION_FRONT_END) {
        // The request and the pause are dropped before the netplay question, so neither outlives
        // the menu whichever way the run ends.
        host_service_clear_overlay_request();
        release_pause();
        if (p->set_open) p->set_open(p->user_data, 0);
        netplay_or("menu_to_frontend", to_front_end);
    } else if (action == HOST_ACTION_RELAUNCH) {
        // Does not return, and unlike the two other actions it does not ask about netplay.
        ingame_menu_relaunch();
    } else if (action != HOST_ACTION_NONE) {
        // Every other nonzero action counts as quit.
        netplay_or("menu_quit", [] { quit(); });
    }
}

}  // namespace

const OverlayProvider* host_overlay_provider() { return installed; }
void host_overlay_provider_install(const OverlayProvider* provider) { installed = provider; }

void host_set_ingame_menu_neighbours(const ingame_menu_neighbours* table) {
    neighbours = table ? *table : ingame_menu_neighbours{};
}

void init_ingame_menu(const char* argv0, const char* title) {
    // Done ahead of the early return, so it happens even without a provider.
    overlay.default_selection = 0;
    const OverlayProvider* p = host_overlay_provider();
    const char* env = std::getenv("PSX_OVERLAY");
    // A value of PSX_OVERLAY that begins with 0 keeps the menu off; unset or empty leaves it on. A
    // menu that is already ready is not initialised twice.
    if (!p || overlay.ready || !ask(neighbours.renderer_opengl) || host_frame_state().headless || (env && env[0] == '0'))
        return;
    overlay.title = title ? title : "";
    overlay.argv0 = argv0 ? argv0 : "";
    // Joined without a separator, unlike the two paths below, so the player folder has to end in
    // one.
    overlay.keybinds_path = std::string(ask(neighbours.player_folder) ? neighbours.player_folder() : "") + "keybinds.ini";
    overlay.config_path = in_folder(ask(neighbours.program_folder), "config.ini");
    overlay.assets_path = in_folder(ask(neighbours.program_folder), "assets");
    host_display_snapshot();
    // When the provider is refused, nothing is attached and no hook is set, so the frames stay
    // idle and a later call may try again.
    if (!p->init || !p->init(p->user_data, ask(neighbours.window), ask(neighbours.gl_context), host_service_table()))
        return;
    overlay.attached = p;
    host_event_filter_set(overlay_route_event, nullptr);
    host_render_hook_set(overlay_route_render);
    overlay.ready = true;
    std::printf("morvelant: in-game menu ready (%s)\n", p->name ? p->name : "provider");
}

void ingame_menu_frame() {
    if (!overlay.ready || !overlay.attached) return;
    const OverlayProvider* p = overlay.attached;
    host_display_snapshot();
    // Comes before the open question: a failed disc change opens the overlay, and the capture and
    // pause below then already follow it in this frame.
    take_disc_request();
    const bool open = p->is_open && p->is_open(p->user_data) != 0;
    host_set_ui_capture(open);
    hold_overlay_pause(open);
    DisplaySettings display{};
    const bool display_pending = host_service_take_display(&display);
    const std::vector<host_option_edit> edits = host_service_take_options();
    const host_service_neighbours& s = host_service_neighbours_in_use();
    if (display_pending && s.apply_display) s.apply_display(&display);
    apply_options(edits);
    if (host_service_take_keybind_reload()) {
        if (s.reload_keybinds) s.reload_keybinds();
        if (s.reload_input_mapping) s.reload_input_mapping(overlay.argv0.c_str());
    }
    // Taken again because the requests above may have changed the display since the first
    // snapshot.
    host_display_snapshot();
    // Kept last, since quit and relaunch never come back to finish the frame.
    act(host_service_take_action());
}

int ingame_menu_ready() { return overlay.ready; }
int ingame_menu_default_selection() { return overlay.default_selection; }

void ingame_menu_shutdown() {
    // The hook slots are shared with the menu provider, so they are emptied only if this menu had
    // filled them.
    if (overlay.ready) {
        host_event_filter_set(nullptr, nullptr);
        host_render_hook_set(nullptr);
    }
    host_set_ui_capture(0);
    release_pause();
    host_service_clear_overlay_request();
    // The provider is told before the reset, which drops the pointer needed for this call.
    if (overlay.attached && overlay.attached->detach) overlay.attached->detach(overlay.attached->user_data, 0);
    overlay = OverlayHost{};
}

void ingame_menu_relaunch() {
    std::fputs("morvelant: in-game menu -> relaunch for restart-only settings\n", stdout);
    std::fflush(stdout);
    fatal_set_exit_origin("menu_relaunch");
    // Runs before the new program starts, so the memory cards are written and the devices closed
    // by then.
    host_teardown();
    std::fputs("morvelant: relaunching\n", stderr);
    host_relaunch(kept.argc, kept.argv);
    std::fprintf(stderr, "morvelant: relaunch failed (%s)\n", std::strerror(errno));
    std::exit(1);
}

// Only the pointer is kept, so the argument array must stay valid until a relaunch, as the one
// given to main does.
void host_keep_command_line(int argc, char** argv) { kept = {argc, argv}; }
int host_kept_argc() { return kept.argc; }
char** host_kept_argv() { return kept.argv; }
