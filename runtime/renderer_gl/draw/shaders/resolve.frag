#version 330 core
// One 16-bit VRAM pixel from the top-left sample of its block in the scaled target.
uniform sampler2D u_hr;
uniform int u_scale;
out uvec4 frag;
void main() {
  vec4 c = texelFetch(u_hr, ivec2(gl_FragCoord.xy) * u_scale, 0);
  uvec3 v = uvec3(round(clamp(c.rgb, 0.0, 1.0) * 255.0)) >> 3u;
  uint p = v.r | (v.g << 5u) | (v.b << 10u) | (c.a >= 0.5 ? 0x8000u : 0u);
  frag = uvec4(p, 0u, 0u, 0u);
}
