/* The window's three modes (0 windowed, 1 borderless fullscreen on the desktop's mode,
 * 2 exclusive fullscreen) and the switches between them, with the windowed geometry
 * remembered while a fullscreen mode is in force. */
#ifndef MORVELANT_HOST_WINDOW_MODE_H
#define MORVELANT_HOST_WINDOW_MODE_H

struct platform_sdl_window;
struct platform_sdl_mode;

struct host_window_mode_record {
    int mode = 0;
    /* The windowed geometry, kept when leaving windowed mode. */
    int x = 0, y = 0, width = 0, height = 0;
    bool maximized = false, bordered = true, resizable = true, cursor_visible = true;
    /* The configured exclusive resolution; below 1 means the desktop's. */
    int exclusive_width = 0, exclusive_height = 0;
};
host_window_mode_record& host_window_modes();

/* The nearest fullscreen mode to the wanted one; false when none (the display's own,
 * or a test's list). */
using host_closest_mode_fn = bool (*)(const platform_sdl_mode* want, platform_sdl_mode* out);
/* The exclusive mode for a desktop mode: the closest to it, replaced by the closest at
 * the desktop's size and the refresh text (30..1000 Hz) when that one has the desktop's
 * size and lies within 0.2 percent of the asked refresh. False when there is none. */
bool host_exclusive_mode_for(const platform_sdl_mode& desktop, const char* refresh_text, host_closest_mode_fn closest,
                             platform_sdl_mode* out);

/* 0 on success, -1 on failure (the record's mode then stays). Target 3 and above fail;
 * the mode in force succeeds at once. */
int host_apply_window_mode(platform_sdl_window* window, host_window_mode_record* record, int target);
/* With a window in exclusive mode: the configured resolution (or the desktop's) at the
 * desktop's refresh becomes its fullscreen mode. */
void host_reapply_exclusive_mode();
/* A requested window size: in exclusive mode the resolution whose closest display mode
 * the window takes; windowed (width above 0) the window's size, centred on its display. */
void host_window_size_request(int width, int height);
/* The borderless one-row fix-up is a Windows matter: here the window is never moved and
 * no rows lie outside the screen. */
int host_fix_borderless_height();

#endif
