// Recording forms of the features the appliers hand settings to, where those features are
// still neutral in the game layer.
#include "apply_fakes.h"

#include "game/neighbours/neighbours.h"

ApplyRecord apply_record;

extern "C" void render_thread_set_wanted(int wanted) { apply_record.render_thread_wanted = wanted; }

namespace vantorque {
void controls::set_mouse_aim(bool on) { apply_record.mouse_aim = on; }
void controls::set_shared_vertical_speed(bool on) { apply_record.shared_vertical_speed = on; }
double controls::set_vertical_sensitivity(double v) {
    apply_record.vertical_sensitivity = v;
    return v;
}
int32_t far_rendering::set_draw_distance(int32_t choice) {
    apply_record.draw_distance = choice;
    return 1;
}
void vertical_camera::set_field_of_view(int32_t zoom) { apply_record.field_of_view = zoom; }
}  // namespace vantorque
