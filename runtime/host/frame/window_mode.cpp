/*
 * Moves the window between windowed, borderless and exclusive fullscreen. A switch saves the
 * windowed geometry when it starts from windowed mode, looks up the display mode it needs, drops
 * any fullscreen state and only then enters the target. The record passed in carries the mode in
 * force from one switch to the next. Size requests and the reapplied exclusive mode work on this
 * file's own record instead, so they follow a switch only when it was made with
 * host_window_modes().
 */
#include "host/frame/window_mode.h"

#include <cmath>
#include <cstdlib>

#include "host/frame/front_end_state.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_window.h"

namespace {

host_window_mode_record record;

// SDL2 has no window sync; a switch waits for the window's events this long at most.
constexpr int kSyncBoundMs = 1000;

// A window whose display is unknown is treated as being on display 0.
int display_of(platform_sdl_window* window) {
    const int d = platform_sdl_window_display(window);
    return d >= 0 ? d : 0;
}

// The closest-mode callback has no parameter for a display, so the display travels here and must
// be set before display_closest is passed on.
thread_local int closest_display = 0;
bool display_closest(const platform_sdl_mode* want, platform_sdl_mode* out) {
    return platform_sdl_display_closest_mode(closest_display, want, out) != 0;
}

double refresh_request(const char* text) {
    if (!text) return 0.0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Leading digits are enough: "60Hz" gives 60, while "abc" and "inf" give 0, which the range
    // check of the caller turns down.
    return end != text && std::isfinite(v) ? v : 0.0;
}

void remember_windowed(platform_sdl_window* window, host_window_mode_record* r) {
    platform_sdl_window_state s{};
    platform_sdl_window_get_state(window, &s);
    r->maximized = s.maximized != 0;
    r->bordered = s.bordered != 0;
    r->resizable = s.resizable != 0;
    // A maximized window is restored first, and the change waited for, so that the position and
    // size read below are its normal ones. The flag was taken before and brings the maximizing
    // back later.
    if (r->maximized) {
        platform_sdl_window_restore(window);
        platform_sdl_window_wait_state(window, -1, 0, kSyncBoundMs);
    }
    platform_sdl_window_position(window, &r->x, &r->y);
    platform_sdl_window_size(window, &r->width, &r->height);
    r->cursor_visible = platform_sdl_cursor_visible() != 0;
}

void restore_windowed(platform_sdl_window* window, host_window_mode_record* r) {
    platform_sdl_window_set_bordered(window, r->bordered);
    platform_sdl_window_set_resizable(window, r->resizable);
    // A size that was never recorded is left alone. Maximizing comes after size and position, so
    // that un-maximizing later returns to them.
    if (r->width > 0 && r->height > 0) platform_sdl_window_set_size(window, r->width, r->height);
    platform_sdl_window_set_position(window, r->x, r->y);
    if (r->maximized) {
        platform_sdl_window_maximize(window);
        platform_sdl_window_wait_state(window, -1, 1, kSyncBoundMs);
    }
    r->mode = 0;
    platform_sdl_cursor_show(r->cursor_visible);
}

}  // namespace

host_window_mode_record& host_window_modes() { return record; }

bool host_exclusive_mode_for(const platform_sdl_mode& desktop, const char* refresh_text, host_closest_mode_fn closest,
                             platform_sdl_mode* out) {
    if (!closest || !out) return false;
    platform_sdl_mode chosen{};
    // This first choice stands whenever the refresh text is missing, out of range or has no close
    // match.
    if (!closest(&desktop, &chosen)) return false;
    const double hz = refresh_request(refresh_text);
    if (hz >= 30.0 && hz <= 1000.0) {
        const platform_sdl_mode want{desktop.width, desktop.height, hz};
        platform_sdl_mode at{};
        // Asking for 60 Hz allows 0.12 either way, so a 59.94 Hz mode is taken and a 59 Hz one is
        // not.
        if (closest(&want, &at) && at.width == desktop.width && at.height == desktop.height &&
            std::fabs(at.refresh_hz - hz) <= hz * 0.002)
            chosen = at;
    }
    *out = chosen;
    return true;
}

int host_apply_window_mode(platform_sdl_window* window, host_window_mode_record* r, int target) {
    if (!window || !r || target < 0 || target > 2) return -1;
    if (target == r->mode) return 0;
    // Going from one fullscreen mode to the other must not save again, or the fullscreen geometry
    // would replace the windowed one.
    if (r->mode == 0) remember_windowed(window, r);
    const int display = display_of(window);
    // Borderless needs no mode of its own; the call only checks that the display can be queried.
    if (target == 1 && !platform_sdl_display_bounds(display, nullptr, nullptr, nullptr, nullptr)) return -1;
    platform_sdl_mode exclusive{};
    if (target == 2) {
        platform_sdl_mode desktop{};
        if (!platform_sdl_display_desktop_mode(display, &desktop)) return -1;
        closest_display = display;
        if (!host_exclusive_mode_for(desktop, std::getenv("PSX_EXCLUSIVE_REFRESH_HZ"), display_closest, &exclusive))
            return -1;
    }
    // Fullscreen is left even between modes 1 and 2, so the display mode is set on a window that
    // is not fullscreen.
    if (!platform_sdl_window_set_fullscreen(window, 0)) return -1;
    if (!platform_sdl_window_set_display_mode(window, target == 2 ? &exclusive : nullptr)) return -1;
    platform_sdl_window_wait_state(window, 0, -1, kSyncBoundMs);
    if (target == 0) {
        // Runs after the wait, so the geometry is applied once the window has had time to leave
        // fullscreen.
        restore_windowed(window, r);
        return 0;
    }
    if (!platform_sdl_window_set_fullscreen(window, target)) return -1;
    platform_sdl_window_wait_state(window, target, -1, kSyncBoundMs);
    r->mode = target;
    platform_sdl_cursor_show(0);
    return 0;
}

void host_reapply_exclusive_mode() {
    platform_sdl_window* window = host_front().window;
    if (!window || record.mode != 2) return;
    const int display = display_of(window);
    platform_sdl_mode desktop{};
    if (!platform_sdl_display_desktop_mode(display, &desktop)) return;
    // Each side falls back by itself: a configured width of 1920 with height 0 takes the desktop's
    // height.
    platform_sdl_mode want{record.exclusive_width > 0 ? record.exclusive_width : desktop.width,
                           record.exclusive_height > 0 ? record.exclusive_height : desktop.height,
                           desktop.refresh_hz};
    platform_sdl_mode found{};
    if (platform_sdl_display_closest_mode(display, &want, &found)) platform_sdl_window_set_display_mode(window, &found);
}

void host_window_size_request(int width, int height) {
    platform_sdl_window* window = host_front().window;
    if (!window) return;
    if (record.mode == 2) {
        // The size is stored even when no display mode matches it, and later reapplies use it
        // again. Borderless mode ignores size requests.
        record.exclusive_width = width, record.exclusive_height = height;
        host_reapply_exclusive_mode();
    } else if (record.mode == 0 && width > 0) {
        platform_sdl_window_set_size(window, width, height);
        int x = 0, y = 0, w = 0, h = 0;
        // On a display starting at x 1920 and 2560 wide, a 1280 wide window lands at 1920 + 640 =
        // 2560.
        if (platform_sdl_display_bounds(display_of(window), &x, &y, &w, &h))
            platform_sdl_window_set_position(window, x + (w - width) / 2, y + (h - height) / 2);
    }
}

int host_fix_borderless_height() { return 0; }
