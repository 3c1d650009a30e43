#version 330 core
// A corner of a level face (three a face, five texels a face) placed by the map's
// projection rows; its texture coordinates and material go to the fragment.
uniform sampler2D u_level_tris;
uniform vec4 u_row0;
uniform vec4 u_row1;
uniform vec4 u_row2;
out vec2 v_uv;
flat out ivec3 v_material;  // CLUT, page, flags

vec4 fetch_face(int i) { return texelFetch(u_level_tris, ivec2(i & 1023, i >> 10), 0); }

void main() {
  int face = gl_VertexID / 3, corner = gl_VertexID % 3;
  vec4 p = fetch_face(5 * face + corner), m = fetch_face(5 * face + 3);
  int uv = int(p.w);
  v_uv = vec2(uv & 255, (uv >> 8) & 255) + 0.5;
  v_material = ivec3(m.xyz);
  vec3 q = vec3(dot(u_row0.xyz, p.xyz) + u_row0.w, dot(u_row1.xyz, p.xyz) + u_row1.w, dot(u_row2.xyz, p.xyz) + u_row2.w);
  gl_Position = vec4(q * 2.0 - 1.0, 1.0);
}
