#pragma once
#include <cstdint>

// What the recording fakes were handed last; -1 for nothing.
struct ApplyRecord {
    int render_thread_wanted = -1;
    int mouse_aim = -1;
    int shared_vertical_speed = -1;
    double vertical_sensitivity = -1;
    std::int32_t draw_distance = -1;
    std::int32_t field_of_view = -1;
};
extern ApplyRecord apply_record;
