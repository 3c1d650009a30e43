#version 330 core
// Textured primitives in VRAM pixels, one 120-byte batch vertex each. The mirror
// (u_visual 1) places corrected geometry at a_visual_pos, turned by the view's yaw,
// with its perspective, and widens backdrop tiles; the depth statements that end this
// program are appended when it is built.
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
layout(location = 13) in vec3 a_ground;
layout(location = 14) in float a_sky_column;
layout(location = 15) in vec2 a_material_animation;
uniform float u_shift;
uniform float u_xoff;
uniform float u_xhalf;
uniform float u_xscale;
uniform float u_xcenter;
uniform float u_visual;
uniform vec4 u_camera;          // sin and cos of the yaw, centre x, centre y
uniform vec4 u_visual_options;  // focal x, full yaw, tint, pass value
uniform vec4 u_sky;             // mode (0 off), angle scale, frequency, height
uniform vec4 u_sky_frame;       // projection centre x and y, focal, horizon shift
uniform ivec4 u_sky_shape;      // rows, columns, rows a cell, high-definition picture
uniform int u_sky_irregular;
uniform float u_sky_focal_scale;
uniform ivec2 u_sky_cells[96];
noperspective centroid out vec2 v_uv;
noperspective centroid out vec3 v_uvq;
centroid out vec2 v_uvw;
flat out int v_perspective;
noperspective out vec4 v_col;
flat out ivec2 v_tpage;
flat out ivec2 v_clut;
flat out int v_depth;
flat out int v_raw;
flat out int v_semi;
flat out ivec4 v_limits;
flat out ivec4 v_sampled;
flat out int v_filtered;
flat out vec2 v_material_animation;
flat out vec2 v_column_clip;
out vec2 v_column_position;
noperspective out float v_tint;
noperspective out vec4 v_sky;
flat out int v_sky_on;
// The cell of the sky map holding texel t among those of `column` (every column for
// -1), the one whose panorama row lies nearest `row`; -1 for none.
int sky_cell(ivec2 t, int column, float row) {
  int found = -1;
  float best = 1e9;
  for (int k = 0; k < u_sky_shape.x * u_sky_shape.y; ++k) {
    if (column >= 0 && k % u_sky_shape.y != column) continue;
    ivec2 c = u_sky_cells[k];
    if (t.x < c.x || t.x >= c.x + 32 || t.y < c.y || t.y >= c.y + u_sky_shape.z) continue;
    float d = abs(float((k / u_sky_shape.y) * u_sky_shape.z + t.y - c.y) - row);
    if (d < best) { best = d; found = k; }
  }
  return found;
}
void main() {
  bool mirror = u_visual > 0.5;
  bool corrected = mirror && a_visual_flags > 0.5;
  bool close_face = corrected && abs(a_visual_flags - 4.0) < 0.5;
  vec2 p = corrected ? a_visual_pos : a_pos;
  if (mirror && a_visual_flags < -0.5 && a_visual_flags > -1.5) p.x = a_visual_pos.x;
  vec2 uv = a_uv;
  v_col = a_col;
  v_tpage = ivec2(floor(a_tpage + 0.5));
  v_clut = ivec2(floor(a_clut + 0.5));
  int depth_word = int(a_depth + 0.5);
  v_depth = depth_word & 3;
  v_raw = int(a_raw + 0.5);
  v_semi = int(a_semi + 0.5);
  ivec4 limits = ivec4(floor(a_limits + 0.5));
  // A triangle's bounds (depth word 4 and up) bind the mirror only: VRAM keeps its page.
  if (!mirror && depth_word >= 4) limits = ivec4(0, 0, 255, 255);
  v_sampled = limits;
  v_filtered = corrected ? 1 : 0;
  v_material_animation = mirror ? a_material_animation : vec2(0.0);
  v_tint = corrected && a_visual_flags > 1.5 ? u_visual_options.z : 0.0;
  // A backdrop tile placed by the resolver slides its texture within its column.
  if (mirror && a_visual_flags < -1.5) {
    p = vec2(a_visual_pos.x, a_pos.y);
    uv.x += a_q;
    limits.xz += ivec2(-64, 64);
  }
  float hw = 1.0;
  v_column_clip = vec2(1.0, -1.0);
  if (close_face) {
    hw = a_q;
    if (a_ground.z > 0.5) v_column_clip = a_ground.xy;
  }
  // The mirror's one-texel correction of marked bounds.
  float q = corrected && !close_face && a_q > 0.0 ? a_q : 0.0;
  if (corrected) {
    vec4 marks = a_limits - floor(a_limits + 0.5);
    if (marks.x >= 0.125) { uv.x -= 1.0; limits.x -= 1; }
    if (marks.y >= 0.125) { uv.y -= 1.0; limits.y -= 1; }
    if (marks.z >= 0.125) limits.z += 1;
    if (marks.w >= 0.125) limits.w += 1;
  }
  v_limits = limits;
  // A sky tile of an 8-bit page samples the game's panorama in the widened picture
  // (always an extended view, so irregular maps take part too); VRAM keeps its texels.
  v_sky = vec4(0.0);
  v_sky_on = 0;
  int sky_tag = int(a_sky_column);
  if (mirror && abs(sky_tag) >= 1 && v_depth == 1 && u_sky.x > 0.5 && u_sky_shape.x > 0) {
    int column = abs(sky_tag) - 1;
    ivec2 first = ivec2(v_tpage.x + (v_sampled.x >> 1), v_tpage.y + v_sampled.y);
    float row = p.y - u_sky_frame.y + 120.0 + u_sky_frame.w;
    int k = sky_cell(first, column, row);
    if (k < 0 && u_sky_irregular == 0) k = sky_cell(first, -1, row);
    if (k >= 0) {
      ivec2 c = u_sky_cells[k];
      float pu = float((k % u_sky_shape.y) * 64 + 2 * (first.x - c.x) + (v_sampled.x & 1)) + uv.x - float(v_sampled.x);
      float pv = float((k / u_sky_shape.y) * u_sky_shape.z + first.y - c.y) + uv.y - float(v_sampled.y);
      if (u_sky_shape.w != 0) {
        float out_x = uv.x > 0.5 * float(v_sampled.x + v_sampled.z) ? 0.5 : -0.5;
        p.x += out_x;
        pu += out_x;
      }
      if (sky_tag < 0 && u_sky_frame.w > 0.0) {
        p.y += u_sky_frame.w;
        pv += u_sky_frame.w;
      }
      v_sky = vec4(pu, pv, p.x - u_sky_frame.x, p.y - u_sky_frame.y);
      v_sky_on = 1;
    }
  }
  // The view's yaw turns corrected geometry about the centre column.
  float focal = u_visual_options.x;
  if (corrected && abs(u_camera.x) > 1e-7 && focal > 0.0) {
    float ux = (p.x - u_camera.z) / focal;
    float den = u_camera.y - ux * u_camera.x;
    if (close_face && abs(den) < 0.01) den = den < 0.0 ? -0.01 : 0.01;
    if (abs(den) > 0.01 || close_face) {
      p.x = u_camera.z + focal * (ux * u_camera.y + u_camera.x) / den;
      if (u_visual_options.y > 0.5) p.y = u_camera.w + (p.y - u_camera.w) / den;
      hw *= den;
    }
  }
  v_uv = uv;
  v_uvq = vec3(uv * q, q);
  v_uvw = uv;
  v_perspective = close_face ? 2 : (q > 0.0 ? 1 : 0);
  v_column_position = vec2(p.x * hw, hw);
  float x = p.x;
  if (u_xscale < 0.0) {
    // The mirrored stretch widens only what lies outside the centre band.
    float s = -u_xscale, d = x - u_xcenter, band = u_xhalf / s;
    if (abs(d) > band) x = u_xcenter + sign(d) * (band + (abs(d) - band) * s);
  } else {
    x = (x - u_xcenter) * u_xscale + u_xcenter;
  }
  gl_Position = vec4((x + u_shift + u_xoff) / u_xhalf - 1.0, (p.y + u_shift) / 256.0 - 1.0, 0.0, 1.0); }
