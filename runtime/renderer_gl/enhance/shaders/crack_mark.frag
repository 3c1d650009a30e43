#version 330 core
// The copy marks the grown-under faces leave in the depth (24-bit depths 16777209 to
// 16777213; geometry lies at 16777208 and nearer): a filler pixel that nothing covered
// stays where geometry lies within u_reach pixels on both sides across or on both
// sides down (a crack), and takes u_clear elsewhere (it stuck out of the object).
uniform sampler2D u_depth;
uniform vec4 u_clear;
uniform int u_reach;
uniform ivec2 u_rows;
out vec4 frag;

// 0 nothing, 1 geometry, 2 a copy's mark.
int kind(ivec2 p) {
  ivec2 size = textureSize(u_depth, 0);
  if (any(lessThan(p, ivec2(0))) || any(greaterThanEqual(p, size)) || p.y < u_rows.x || p.y >= u_rows.y) return 0;
  float q = floor(texelFetch(u_depth, p, 0).r * 16777215.0 + 0.5);
  if (q <= 16777208.0) return 1;
  return q <= 16777213.0 ? 2 : 0;
}

bool geometry_along(ivec2 p, ivec2 step) {
  for (int i = 1; i <= 16 && i <= u_reach; ++i)
    if (kind(p + step * i) == 1) return true;
  return false;
}

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  if (kind(p) != 2) discard;
  if (geometry_along(p, ivec2(-1, 0)) && geometry_along(p, ivec2(1, 0))) discard;
  if (geometry_along(p, ivec2(0, -1)) && geometry_along(p, ivec2(0, 1))) discard;
  frag = u_clear;
}
