// What the two appliers share: one value's road to its service.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/settings/settings_record.h"
#include "game/glue/wake.h"

namespace vantorque::settings::apply_step {

inline bool env_set(const char* name) { return std::getenv(name) != nullptr; }
inline bool capsule_replay() { return env_set("PSX_VANTORQUE_CAPSULE_REPLAY"); }
// The controls, the camera, far rendering and the game's option words reach game
// addresses: off the supported disc their appliers stay quiet.
inline bool game_layer() { return wake::awake(); }
std::int32_t effective(const user_settings& s, std::string_view key_path);
void crosshair_style(const user_settings& s);
void window_mode(std::int32_t mode);
void audio(const user_settings& s);
void diagnostic_view(std::int32_t view);
// PSX_GL_SSAO_RADIUS and PSX_GL_SSAO_STRENGTH keep theirs when `keep_variables`.
void occlusion_shape(const user_settings& s, bool keep_variables);
void multisampling(const user_settings& s);
void far_rendering(const user_settings& s);
void dynamic_resolution(const user_settings& s, bool all);

}  // namespace vantorque::settings::apply_step
