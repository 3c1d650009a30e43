#version 330 core
// Textured primitives in VRAM pixels, one 120-byte batch vertex each; the mirror
// (u_visual 1) places corrected geometry at a_visual_pos.
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_col;
layout(location = 3) in vec2 a_tpage;
layout(location = 4) in vec2 a_clut;
layout(location = 5) in float a_depth;
layout(location = 6) in float a_raw;
layout(location = 7) in vec4 a_limits;
layout(location = 8) in float a_semi;
layout(location = 9) in float a_visual_flags;
layout(location = 10) in vec2 a_visual_pos;
layout(location = 11) in float a_q;
uniform float u_shift;
uniform float u_xoff;
uniform float u_xhalf;
uniform float u_xscale;
uniform float u_xcenter;
uniform float u_visual;
uniform vec4 u_camera;
uniform vec4 u_visual_options;
noperspective centroid out vec2 v_uv;
noperspective out vec4 v_col;
flat out ivec2 v_tpage;
flat out ivec2 v_clut;
flat out int v_depth;
flat out int v_raw;
flat out int v_semi;
flat out ivec4 v_limits;
flat out ivec4 v_sampled;
noperspective out float v_tint;
void main() {
  bool corrected = u_visual > 0.5 && a_visual_flags > 0.5;
  vec2 p = corrected ? a_visual_pos : a_pos;
  v_uv = a_uv;
  v_col = a_col;
  v_tpage = ivec2(floor(a_tpage + 0.5));
  v_clut = ivec2(floor(a_clut + 0.5));
  v_depth = int(a_depth + 0.5);
  v_raw = int(a_raw + 0.5);
  v_semi = int(a_semi + 0.5);
  v_limits = ivec4(floor(a_limits + 0.5));
  v_sampled = v_limits;
  v_tint = corrected && a_visual_flags > 1.5 ? u_visual_options.z : 0.0;
  float x = u_xscale < 0.0 ? p.x : (p.x - u_xcenter) * u_xscale + u_xcenter;
  gl_Position = vec4((x + u_shift + u_xoff) / u_xhalf - 1.0, (p.y + u_shift) / 256.0 - 1.0, 0.0, 1.0); }
