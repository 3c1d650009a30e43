// Shared by the present programs (inserted after their #version line): the picture with
// the texture's filter, flat UI pixels (alpha marks 0.75 and 0.95) point-sampled.
bool is_ui_alpha(float a) { return abs(a - 0.75) <= 0.02 || abs(a - 0.95) <= 0.02; }
vec4 present_sample(sampler2D t, vec2 uv) {
  vec4 f = texture(t, uv);
  if (!(f.a > 0.0 && f.a < 1.0)) return f;
  ivec2 size = textureSize(t, 0);
  ivec2 p = clamp(ivec2(floor(uv * vec2(size))), ivec2(0), size - 1);
  vec4 n = texelFetch(t, p, 0);
  return is_ui_alpha(n.a) ? n : vec4(f.rgb, n.a);
}
