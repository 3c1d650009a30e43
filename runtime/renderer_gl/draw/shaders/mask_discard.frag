#version 330 core
// Survives where the pixel's mask bit is set; the stencil pass marks those pixels.
uniform sampler2D u_src;
out vec4 frag;
void main() {
  float a = texelFetch(u_src, ivec2(gl_FragCoord.xy), 0).a;
  if (a < 0.5 || (a > 0.7 && a < 0.8)) discard;
  frag = vec4(0.0);
}
