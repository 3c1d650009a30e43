#version 330 core
// The occlusion term of a wide target's depth, one texel of the occlusion target per
// window pixel: red the occlusion factor (1 none .. 0.4 strongest), green the depth
// code (0 where there is no depth), blue the fade or the depth detail of the views.
in vec2 v_uv;
uniform sampler2D u_depth;
uniform sampler2D u_tex;
uniform vec4 u_uv_rect;
uniform vec4 u_span;  // 1 / target width, 1 / target height, mode
uniform vec4 u_proj;  // focal x, focal y (texels), centre x, centre y (texels)
uniform vec4 u_ao;    // radius, strength, most reach in texels, scale
uniform vec4 u_fade;  // fade near, fade far, tilt
out vec4 frag;

float half_native() { return 0.5 * u_ao.w; }

bool marked(float a) { return (a >= 0.2 && a <= 0.6) || (a >= 0.7 && a <= 0.8); }

// Camera depth at a texel position, 0 where there is none.
float depth_at(vec2 texel) {
  vec2 uv = texel * u_span.xy;
  float top = u_uv_rect.y / u_span.y - half_native(), bottom = u_uv_rect.w / u_span.y + half_native();
  if (texel.y < top || texel.y > bottom) return 0.0;
  float z = texture(u_depth, uv).r;
  if (z < 0.00002 || z > 0.99998) return 0.0;
  return 16.0 / (1.0 - z);
}

float neighbour(vec2 texel) {
  if (marked(texture(u_tex, texel * u_span.xy).a)) return 0.0;
  return depth_at(texel);
}

vec3 position(vec2 texel, float d) { return vec3((texel - u_proj.zw) / u_proj.xy * d, d); }

void main() {
  vec2 texel = v_uv / u_span.xy;
  int mode = int(u_span.z + 0.5);
  frag = vec4(1.0, 0.0, 0.0, 1.0);
  float d = depth_at(texel);
  if (d <= 0.0) return;
  // Hairlines: a centre that differs from two agreeing sides takes their mean.
  for (int axis = 0; axis < 2; ++axis) {
    for (int k = 1; k <= 2; ++k) {
      vec2 step = (axis == 0 ? vec2(1.0, 0.0) : vec2(0.0, 1.0)) * half_native() * float(k);
      float a = neighbour(texel - step), b = neighbour(texel + step);
      if (a > 0.0 && b > 0.0 && abs(a - b) < 0.03 * min(a, b) + 1.0 && abs(d - 0.5 * (a + b)) > 0.04 * d + 4.0)
        d = 0.5 * (a + b);
    }
  }
  frag.g = clamp(log2(d) / 16.0, 1.0 / 255.0, 1.0);
  float fade = u_fade.y > u_fade.x ? 1.0 - smoothstep(u_fade.x, u_fade.y, d) : 1.0;
  if (mode == 5) {
    frag.r = frag.b = fade;
    return;
  }
  if (fade <= 0.0) return;
  if (mode == 3) {
    frag.r = fract(d / 256.0);
    frag.b = d / 4096.0;
    return;
  }
  vec3 p = position(texel, d);
  vec3 ex = vec3(0.0), ey = vec3(0.0);
  for (int axis = 0; axis < 2; ++axis) {
    vec2 step = axis == 0 ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
    float a = depth_at(texel - step), b = depth_at(texel + step);
    bool use_b = b > 0.0 && (a <= 0.0 || abs(b - d) < abs(a - d));
    vec3 e = use_b ? position(texel + step, b) - p : (a > 0.0 ? p - position(texel - step, a) : vec3(0.0));
    if (axis == 0) ex = e; else ey = e;
  }
  vec3 n = cross(ey, ex);
  if (dot(n, n) < 1e-12) return;
  n = normalize(n);
  if (dot(n, p) > 0.0) n = -n;
  float a = texture(u_tex, v_uv).a;
  bool flat_ui = abs(a - 0.95) <= 0.02;
  if (mode == 4) {
    frag.rgb = vec3(n * 0.5 + 0.5);
    return;
  }
  if (marked(a) || flat_ui) return;
  float radius = u_ao.x, strength = u_ao.y;
  if (strength <= 0.0) return;
  float reach = min(radius * u_proj.x / d, u_ao.z);
  if (reach < u_ao.w) return;
  float r2 = radius * radius, tilt = u_fade.z;
  float noise = 6.2831853 * fract(52.9829189 * fract(0.06711056 * gl_FragCoord.x + 0.00583715 * gl_FragCoord.y));
  float sum = 0.0;
  for (int i = 0; i < 16; ++i) {
    float r = sqrt((float(i) + 0.5) / 16.0) * reach;
    float angle = radians(78.75 + 157.5 * float(i)) + noise;
    vec2 at = texel + r * vec2(cos(angle), sin(angle));
    float sd = depth_at(at);
    if (sd <= 0.0) continue;
    vec3 v = position(at, sd) - p;
    float vv = dot(v, v);
    float fall = max(r2 - vv, 0.0);
    float facing = ((dot(v, n) - tilt * sqrt(vv)) / (1.0 - tilt) - 0.012 * radius - 0.0015 * d) / (vv + 0.0001 * r2);
    sum += fall * fall * fall * max(facing, 0.0);
  }
  float occlusion = max(0.4, 1.0 - strength * 5.0 * radius * sum / (r2 * r2 * r2 * 16.0));
  frag.r = mix(1.0, occlusion, fade);
}
