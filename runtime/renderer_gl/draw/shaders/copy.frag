#version 330 core
// Copies texels of u_src; pass 1 takes those without the mask bit (alpha), pass 2 those
// with it, so each pass can write its own stencil bit 0.
uniform sampler2D u_src;
uniform int u_stp_pass;
uniform int u_maskset;
uniform int u_src_div;
uniform ivec2 u_src_off;
out vec4 frag;
void main() {
  vec4 t = texelFetch(u_src, ivec2(gl_FragCoord.xy) / u_src_div + u_src_off, 0);
  bool mask = t.a >= 0.5;
  if (u_stp_pass == 1 && mask) discard;
  if (u_stp_pass == 2 && !mask) discard;
  frag = vec4(t.rgb, mask || u_maskset != 0 ? 1.0 : 0.0);
}
