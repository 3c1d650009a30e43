#version 330 core
// Bicubic resampling with the Mitchell-Netravali filter (B = C = 1/3) over the 4 x 4
// texels around the sample, texel positions kept inside u_bounds.
uniform sampler2D u_tex;
uniform vec4 u_bounds;  // first x, first y, last x, last y
in vec2 v_uv;
out vec4 frag;
float mitchell(float x) {
  const float B = 1.0 / 3.0, C = 1.0 / 3.0;
  x = abs(x);
  if (x < 1.0) return ((12.0 - 9.0 * B - 6.0 * C) * x * x * x + (-18.0 + 12.0 * B + 6.0 * C) * x * x + (6.0 - 2.0 * B)) / 6.0;
  if (x < 2.0) return ((-B - 6.0 * C) * x * x * x + (6.0 * B + 30.0 * C) * x * x + (-12.0 * B - 48.0 * C) * x + (8.0 * B + 24.0 * C)) / 6.0;
  return 0.0;
}
void main() {
  vec2 size = vec2(textureSize(u_tex, 0));
  vec2 pos = v_uv * size - 0.5;
  vec2 base = floor(pos);
  vec2 f = pos - base;
  vec3 sum = vec3(0.0);
  float weights = 0.0;
  for (int j = -1; j <= 2; ++j)
    for (int i = -1; i <= 2; ++i) {
      float w = mitchell(float(i) - f.x) * mitchell(float(j) - f.y);
      ivec2 p = ivec2(clamp(base + vec2(i, j), u_bounds.xy, u_bounds.zw));
      sum += w * texelFetch(u_tex, p, 0).rgb;
      weights += w;
    }
  frag = vec4(clamp(sum / weights, 0.0, 1.0), 1.0);
}
