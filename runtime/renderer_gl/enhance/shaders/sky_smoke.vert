#version 330 core
// Three plumes of 16 sections, each a tapered ribbon rising from a fixed point of the
// scene and meandering with time, in the camera's frame.
uniform vec4 frame;   // frame width / 2, row offset, horizon row, scale
uniform vec4 camera;  // -heading / 256, focal x
uniform float focal_y;
uniform vec4 eye;         // camera position x, y, z
uniform vec4 projection;  // target width and height in pixels
uniform float smoke;      // time 0..1
out vec2 v_plume;         // along the ribbon 0..1, across -1..1
out float v_depth;
void main() {
  const vec2 origins[3] = vec2[3](vec2(12704.0, 3136.0), vec2(12904.0, 3036.0), vec2(12504.0, 3286.0));
  int plume = gl_VertexID / 96, section = (gl_VertexID % 96) / 6, corner = gl_VertexID % 6;
  int up = (corner == 2 || corner >= 4) ? 1 : 0, side = (corner == 1 || corner == 2 || corner == 4) ? 1 : 0;
  float t = (float(section + up)) / 16.0;
  float phase = smoke * 6.2831853 + float(plume) * 2.1;
  vec2 o = origins[plume] + vec2(sin(phase + t * 4.0), cos(phase * 0.7 + t * 3.0)) * 260.0 * t;
  float width = mix(90.0, 420.0, t);
  vec3 p = vec3(o.x, mix(1788.0, 3320.0, t), o.y);
  float turn = -camera.x * 6.2831853;
  vec3 rel = p - eye.xyz;
  vec3 view = vec3(rel.x * cos(turn) - rel.z * sin(turn), rel.y, rel.x * sin(turn) + rel.z * cos(turn));
  view.x += (float(side) * 2.0 - 1.0) * width;
  float depth = max(view.z, 1.0);
  vec2 native = vec2(frame.x + camera.y * view.x / depth, frame.z - focal_y * view.y / depth + frame.y);
  v_plume = vec2(t, float(side) * 2.0 - 1.0);
  v_depth = view.z;
  gl_Position = vec4(native * frame.w / projection.xy * 2.0 - 1.0, 0.0, view.z > 1.0 ? 1.0 : -1.0);
}
