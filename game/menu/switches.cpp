/*
 * Answers whether a prerequisite switch is on by asking the feature that holds it, and from that
 * whether an option can be used. switch_is_on looks up the option's key path in a fixed table of
 * getters; option_available passes it to prerequisites_met as the callback. Nothing is cached
 * here, so an answer holds only for the moment of the call.
 */
#include "game/menu/switches.h"

#include "game/neighbours/neighbours.h"
#include "gpu/wide/gpu_enhance.h"
#include "renderer_gl/backend/gl_settings.h"

namespace vantorque::menu {
namespace {

// The getter is a plain function pointer, so the table's lambdas can capture nothing. One row is
// inverted: separate_vertical_speed is on exactly when shared_vertical_speed() is false.
struct Switch {
    std::string_view key_path;
    bool (*on)();
};

// The pad's stick layout and the achievements' notifications join with their features;
// until then they count as off.
const Switch kSwitches[] = {
    {"vantorque.geometry_correction", [] { return gpu_geometry_correction_enabled() != 0; }},
    {"vantorque.mouse_aim", controls::mouse_aim_on},
    {"vantorque.vertical_look", controls::vertical_look_on},
    {"vantorque.separate_vertical_speed", [] { return !controls::shared_vertical_speed(); }},
    {"vantorque.crosshair", controls::crosshair_on},
    {"vantorque.number_keys", controls::number_keys_on},
    {"vantorque.ambient_occlusion", [] { return gl_renderer_get_ssao() != 0; }},
    {"vantorque.smooth_fade", [] { return gl_renderer_get_smooth_fade() != 0; }},
    {"vantorque.probe_lighting", [] { return gl_renderer_get_ddgi() != 0; }},
    {"vantorque.shot_lights", [] { return gl_renderer_get_ddgi_lamps() != 0; }},
    {"vantorque.dynamic_shadows", [] { return gl_renderer_get_ddgi_shadows() != 0; }},
    {"vantorque.sun_lighting", [] { return gl_renderer_get_ddgi_sun() != 0; }},
    {"vantorque.air_light", [] { return gl_renderer_get_ddgi_air() != 0; }},
};

}  // namespace

bool switch_is_on(const settings::Option& option) {
    for (const Switch& s : kSwitches)
        if (s.key_path == option.key_path) return s.on();
    return false;
}

}  // namespace vantorque::menu

namespace vantorque::settings {

bool option_available(std::string_view key_path) {
    const Option* option = find_option(key_path);
    // The null test has to come first, since the option is dereferenced for the call.
    return option && prerequisites_met(*option, menu::switch_is_on);
}

}  // namespace vantorque::settings
