// A probe of the traced half is live (1) unless all its rays were skipped or more than
// a quarter met back faces (0); the rest keep their state (alpha 0).
uniform sampler2D u_rays;
uniform vec4 u_half;  // x: the traced half
out vec4 frag;

void main() {
  int index = int(gl_FragCoord.x) + 64 * int(gl_FragCoord.y);
  if (index >= 3200 || (index & 1) != int(u_half.x)) {
    frag = vec4(0.0);
    return;
  }
  int skipped = 0, back = 0;
  for (int i = 0; i < 128; ++i) {
    float t = texelFetch(u_rays, ivec2(i, index / 2), 0).a;
    if (t < -1e8) ++skipped;
    else if (t < 0.0) ++back;
  }
  float live = skipped == 128 || back > 32 ? 0.0 : 1.0;
  frag = vec4(live, live, live, 1.0);
}
