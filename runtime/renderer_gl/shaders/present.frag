#version 330 core
// The picture with the texture's filter; flat UI pixels (alpha marks 0.75 and 0.95)
// stay point-sampled.
uniform sampler2D u_tex;
in vec2 v_uv;
out vec4 frag;
vec4 present_sample(sampler2D t, vec2 uv) {
  vec4 f = texture(t, uv);
  if (!(f.a > 0.0 && f.a < 1.0)) return f;
  ivec2 size = textureSize(t, 0);
  ivec2 p = clamp(ivec2(floor(uv * vec2(size))), ivec2(0), size - 1);
  vec4 n = texelFetch(t, p, 0);
  bool ui = abs(n.a - 0.75) <= 0.02 || abs(n.a - 0.95) <= 0.02;
  return ui ? n : vec4(f.rgb, n.a);
}
void main() { frag = vec4(present_sample(u_tex, v_uv).rgb, 1.0); }
