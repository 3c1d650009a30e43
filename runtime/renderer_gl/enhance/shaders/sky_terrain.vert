#version 330 core
// The scene's terrain triangles in the camera's frame.
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in uvec2 a_material;  // texture page word, CLUT word (65535: rim)
uniform vec4 camera;      // camera position x, y, z, heading in turns
uniform vec4 project;     // frame width / 2, horizon row + row offset, focal x, focal y
uniform vec4 projection;  // target width and height in pixels, scale
out vec2 v_uv;
flat out uvec2 v_material;
out float v_height;
void main() {
  float turn = camera.w * 6.2831853;
  vec3 rel = a_pos - camera.xyz;
  vec3 view = vec3(rel.x * cos(turn) - rel.z * sin(turn), rel.y, rel.x * sin(turn) + rel.z * cos(turn));
  float depth = max(view.z, 1.0);
  vec2 native = vec2(project.x + project.z * view.x / depth, project.y - project.w * view.y / depth);
  v_uv = a_uv;
  v_material = a_material;
  v_height = rel.y;
  gl_Position = vec4(native * projection.z / projection.xy * 2.0 - 1.0, 0.0, view.z > 1.0 ? 1.0 : -1.0);
}
