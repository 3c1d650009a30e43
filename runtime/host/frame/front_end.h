/* The game program's three front ends: the window (shown or hidden), the plain headless
 * one without SDL, and the hidden OpenGL validation. */
#ifndef MORVELANT_HOST_FRONT_END_H
#define MORVELANT_HOST_FRONT_END_H
#include <string>

struct front_end_request {
    bool headless = false;
    bool headless_opengl = false;
    bool hidden_window = false;
    std::string title = "Vantorque Native";
    int window_width = 0;          // the settings' width; 0 chooses one
    int aspect_w = 4, aspect_h = 3;
    int fullscreen = 0;            // 0 windowed, 1 borderless, 2 exclusive
    int vsync = 1;
    bool antialias = false;
    bool linear_filter = false;
    bool low_latency_input = true;
    bool live_scale = true;        // the internal scale may change while running (not in netplay)
    double audio_buffer_ms = 180.0;  // the output's target latency
};

/* Opens the front end: -1 to go on, else the exit status (after its lines). */
int host_open_front_end(const front_end_request& request);

/* The initial window size for the aspect: width in (0 chooses), height out. */
void host_default_window_size(int* width, int* height, int aspect_w, int aspect_h);
/* A windowed window's size for a new aspect n:d: its width (640 at least), within the
 * usable width and the usable height's share; the height follows the aspect. */
void host_aspect_window_size(int* width, int* height, int n, int d);
/* The usable bounds the window size rule reads; tests give their own. */
struct host_usable_bounds {
    bool (*read)(int* width, int* height);
};
void host_set_usable_bounds(const host_usable_bounds* source);
/* OpenGL 3.3 core, double buffered, 8-bit stencil, before the window exists. */
void host_set_gl_attributes();


#endif
