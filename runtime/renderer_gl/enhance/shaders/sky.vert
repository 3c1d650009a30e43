#version 330 core
// The sky's full-screen triangle; with `surface` 1 the rim instead: five bands along
// the horizon whose tops follow the scene's outline, fading upward.
uniform vec4 frame;   // frame width / 2, row offset, horizon row, scale
uniform vec4 camera;  // -heading / 256, focal x, band (or 0.25), -rim level or 1
uniform float focal_y;
uniform int surface;
uniform vec4 eye;         // the camera's height, the rim's base and top above it
uniform vec4 projection;  // target width and height in pixels
out float v_rim;
void main() {
  if (surface == 0) {
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    v_rim = 0.0;
    gl_Position = vec4(corner, 0.0, 1.0);
    return;
  }
  // Corner c of band b: columns split the frame in five, the top edge rises and falls.
  const float tops[6] = float[6](0.55, 0.8, 0.45, 0.9, 0.6, 0.7);
  int b = gl_VertexID / 6, c = gl_VertexID % 6;
  int right = (c == 1 || c == 2 || c == 4) ? 1 : 0, top = (c == 2 || c >= 4) ? 1 : 0;
  float column = (float(b + right) / 5.0) * 2.0 * frame.x;
  float height = mix(eye.y, eye.z, tops[b + right]) - eye.x;
  float row = frame.z - float(top) * focal_y * max(height, 0.0) / 1024.0;
  v_rim = float(top);
  vec2 px = vec2(column, row + frame.y) * frame.w;
  gl_Position = vec4(px / projection.xy * 2.0 - 1.0, 0.0, 1.0);
}
