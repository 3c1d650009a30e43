#version 330 core
// One triangle over the viewport from the vertex number, its texture coordinates
// spanning u_uv_rect (left, top, right, bottom; the top row first).
uniform vec4 u_uv_rect;
out vec2 v_uv;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vec2 t = (p + 1.0) * 0.5;  // 0 at the viewport's bottom left, 1 at its top right
  v_uv = vec2(mix(u_uv_rect.x, u_uv_rect.z, t.x), mix(u_uv_rect.w, u_uv_rect.y, t.y));
  gl_Position = vec4(p, 0.0, 1.0);
}
