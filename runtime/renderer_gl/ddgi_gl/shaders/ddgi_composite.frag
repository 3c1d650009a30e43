#version 330 core
// The lit picture: the lamp pass's light and shadow, upsampled where depths and normals
// agree, applied in linear light; flat pictures (the HUD, the weapon in hand) and the
// sky stay exactly as drawn. Emissive pixels keep their glow.
in vec2 v_uv;
uniform sampler2D u_tex;
uniform sampler2D u_shade;
uniform sampler2D u_depth;
uniform sampler2D u_lamps;
uniform sampler2D u_lamp_geo;
uniform sampler2D u_lamp_air;
uniform vec4 u_uv_rect;
uniform vec4 u_rect;     // the lamp pass's rectangle in uv
uniform vec4 u_span;     // box corner x, y, shade mode, anti-aliasing factor
uniform vec4 u_lit;      // on, lamps alone, air alone, air drawn
uniform vec4 u_fog;
uniform vec4 u_texel;
uniform vec4 u_proj;  // focal x, y and centre x, y in depth texels
out vec4 frag;

float depth_at(vec2 uv) {
  float z = texture(u_depth, uv).r;
  if (z < 0.00002 || z > 0.99998) return 0.0;
  return 16.0 / (1.0 - z);
}

vec3 camera_point(vec2 uv, float d) { return vec3((uv / u_texel.xy - u_proj.zw) / u_proj.xy * d, d); }

// The pixel's camera-space normal from its depth's neighbours (the nearer difference on
// each axis), facing the eye; zero when it has none.
vec3 pixel_normal(vec2 uv, float d) {
  vec3 p = camera_point(uv, d), dx = vec3(0.0), dy = vec3(0.0);
  float best_x = 1e30, best_y = 1e30;
  for (int s = -1; s <= 1; s += 2) {
    vec2 ox = uv + vec2(float(s) * u_texel.x, 0.0), oy = uv + vec2(0.0, float(s) * u_texel.y);
    float zx = depth_at(ox), zy = depth_at(oy);
    if (zx > 0.0 && abs(zx - d) < best_x) {
      best_x = abs(zx - d);
      dx = (camera_point(ox, zx) - p) * float(s);
    }
    if (zy > 0.0 && abs(zy - d) < best_y) {
      best_y = abs(zy - d);
      dy = (camera_point(oy, zy) - p) * float(s);
    }
  }
  vec3 c = cross(dx, dy);
  if (dot(c, c) <= 0.0) return vec3(0.0);
  vec3 n = normalize(c);
  return dot(n, -p) < 0.0 ? -n : n;
}

// The shade's gain: the mean of the 4 x 4 texels whose depth code agrees.
float shade_gain() {
  if (u_span.z < 0.5) return 1.0;
  ivec2 at = ivec2(floor((gl_FragCoord.xy - u_span.xy) / max(u_span.w, 1.0)));
  ivec2 size = textureSize(u_shade, 0);
  at = clamp(at, ivec2(0), size - 1);
  vec4 o = texelFetch(u_shade, at, 0);
  if (o.g <= 0.0) return 1.0;
  float sum = 0.0, n = 0.0;
  for (int y = -2; y <= 1; ++y)
    for (int x = -2; x <= 1; ++x) {
      vec4 s = texelFetch(u_shade, clamp(at + ivec2(x, y), ivec2(0), size - 1), 0);
      if (s.g > 0.0 && abs(s.g - o.g) <= 2.5 / 255.0) {
        sum += s.r;
        n += 1.0;
      }
    }
  return n > 0.0 ? sum / n : o.r;
}

void main() {
  vec4 picture = present_sample(u_tex, v_uv);
  if (is_ui_alpha(picture.a)) {
    frag = picture;
    return;
  }
  float d = depth_at(v_uv);
  ivec2 size = textureSize(u_lamps, 0);
  vec2 at = (v_uv - u_rect.xy) / (u_rect.zw - u_rect.xy) * vec2(size) - 0.5;
  ivec2 base = ivec2(floor(at + 0.5));
  vec4 light = vec4(0.0);
  vec3 air = vec3(0.0);
  float total = 0.0;
  vec3 normal = d > 0.0 ? pixel_normal(v_uv, d) : vec3(0.0);
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) {
      ivec2 t = clamp(base + ivec2(x, y), ivec2(0), size - 1);
      vec4 g = texelFetch(u_lamp_geo, t, 0);
      vec2 off = vec2(t) - at;
      float w = exp(-1.5 * dot(off, off)) + 1e-6;
      if (d > 0.0 && g.w > 0.0) {
        w *= exp(-abs(g.w - d) / (0.02 * d + 2.0));
        if (dot(normal, normal) > 0.25 && dot(g.xyz, g.xyz) > 0.25) w *= pow(max(dot(normal, g.xyz), 0.0), 8.0) + 1e-4;
      } else if (d > 0.0 || g.w > 0.0) {
        w *= 1e-3;
      }
      light += w * texelFetch(u_lamps, t, 0);
      if (u_lit.w > 0.5) air += w * texelFetch(u_lamp_air, t, 0).rgb;
      total += w;
    }
  light /= total;
  air /= total;
  if (u_lit.z > 0.5) {
    frag = vec4(pow(max(air, vec3(0.0)), vec3(1.0 / 2.2)), picture.a);
    return;
  }
  if (u_lit.y > 0.5) {
    frag = vec4(pow(max(vec3(0.5 * light.a) + light.rgb + air, vec3(0.0)), vec3(1.0 / 2.2)), picture.a);
    return;
  }
  if (d <= 0.0) {
    // The sky takes only the air's light.
    frag = any(greaterThan(air, vec3(0.0))) ? vec4(pow(pow(picture.rgb, vec3(2.2)) + air, vec3(1.0 / 2.2)), picture.a)
                                            : picture;
    return;
  }
  vec3 c = picture.rgb;
  float g = shade_gain();
  float fog = 0.0;
  if (u_fog.w > 0.5) {
    float across = abs(2.0 * (v_uv.x - u_uv_rect.x) / (u_uv_rect.z - u_uv_rect.x) - 1.0);
    fog = clamp((d * (1.0 + u_fog.z * across) - u_fog.x) / u_fog.y, 0.0, 1.0);
  }
  float a = mix(clamp(light.a, 0.2, 2.0), 1.0, fog);
  vec3 added = light.rgb * (1.0 - fog) + air;
  if (a == 1.0 && g == 1.0 && all(equal(added, vec3(0.0)))) {
    frag = picture;
    return;
  }
  int n = int(floor(picture.a * 255.0 + 0.5)) - 66;
  float glow_strength = n >= 0 && n <= 9 ? float(n) / 9.0 : 0.0;
  if (all(greaterThanEqual(c, vec3(0.999999)))) glow_strength = 1.0;
  vec3 glow = min(c, vec3(glow_strength));
  vec3 lit = pow(pow(max(c - glow, vec3(0.0)) * g, vec3(2.2)) * a + added, vec3(1.0 / 2.2)) + glow;
  frag = vec4(lit, picture.a);
}
