// The in-game settings menu, the host's menu provider: attach and detach with the window,
// the events it claims, what it asks of each frame (poll) and what it draws over it.
#pragma once
#include <cstdint>

namespace vantorque::menu {

struct MenuState {
    void* window = nullptr;
    uint32_t mode = 0;  // the host's presentation mode; 2 is OpenGL
    bool imgui_ready = false;
    bool open = false;
    bool hint = false;  // open as the options hint instead of the settings window
    int32_t hint_button = -1;
    uint32_t hint_pad = 0;
    float last_window_size[2] = {0, 0};
    float last_display_size[2] = {0, 0};
    bool mouse_was_captured = false;
};
const MenuState& state();

// The provider's five callbacks (the user data is ignored).
void attach(uint64_t user, void* window, int mode);
void detach(uint64_t user);
int handle_event(uint64_t user, const void* event);
int poll(uint64_t user);
void render(uint64_t user, int width, int height);
void register_provider();

void set_open(bool want);
void open_options_hint();
bool ensure_imgui();
void begin_plain_frame(int width, int height);

// The last gamepad that was used (0 none) and whether the last input came from it.
uint32_t last_gamepad();
bool pad_in_use();

}  // namespace vantorque::menu
