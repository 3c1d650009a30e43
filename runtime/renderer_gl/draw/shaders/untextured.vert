#version 330 core
// Untextured primitives in VRAM pixels; the mirror (u_visual 1) places them at
// a_visual_pos where the geometry was corrected.
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec4 a_col;
layout(location = 2) in float a_visual_flags;
layout(location = 3) in vec2 a_visual_pos;
uniform float u_shift;
uniform float u_xoff;
uniform float u_xhalf;
uniform float u_xscale;
uniform float u_xcenter;
uniform float u_visual;
uniform vec4 u_camera;
uniform vec4 u_visual_options;
out vec4 v_col;
out float v_tint;
void main() {
  bool corrected = u_visual > 0.5 && a_visual_flags > 0.5;
  vec2 p = corrected ? a_visual_pos : a_pos;
  float x = (p.x + u_xoff - u_xcenter) * u_xscale + u_xcenter;
  v_col = a_col;
  v_tint = corrected && a_visual_flags > 1.5 ? u_visual_options.z : 0.0;
  gl_Position = vec4((x + u_shift) / u_xhalf - 1.0, (p.y + u_shift) / 256.0 - 1.0, 0.0, 1.0); }
