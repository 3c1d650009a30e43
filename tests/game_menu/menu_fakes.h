#pragma once
#include <string>

// What the menu's neighbours answer and were handed, for the features not built yet.
struct MenuFakes {
    bool wheel_open = false;
    int wheel_cancels = 0;
    int stick_axis = -1, stick_value = 0;
    bool mark_key_taken = false;
    int mark_keys = 0;
    std::string capsule_key;  // "repeat ctrl shift" of the last F12, as 0s and 1s
    bool state_load_pending = false;
    const char* status = nullptr;
    bool achievements_busy = false;
};
extern MenuFakes menu_fakes;
