// The lamp pass at a third of the shown size: per pixel the surface from the depth, how
// much the casters hide the fitted lamps (the shadow factor), the frame lamps' and the
// probe grid's added light through the surface colour, and its camera-space normal.
uniform sampler2D u_tex;
uniform sampler2D u_depth;
uniform sampler2D u_irr;
uniform sampler2D u_dist;
uniform sampler2D u_state;
uniform sampler2D u_nodes;
uniform sampler2D u_tris;
uniform sampler2D u_level_nodes;
uniform sampler2D u_level_tris;
uniform vec4 u_rect;     // the shown rectangle in uv
uniform vec4 u_size;     // the pass size
uniform vec4 u_proj;     // focal x, y and centre x, y in depth texels
uniform vec4 u_texel;    // 1 / width, 1 / height of the depth
uniform vec4 u_back0;    // the inverse view rotation's rows, the camera shift in w
uniform vec4 u_back1;
uniform vec4 u_back2;
uniform vec4 u_offset;   // world origin
uniform vec4 u_origin;   // the grid's corner cell
uniform vec4 u_ddgi;     // probe strength, light view, spacing, reach
uniform vec4 u_count;    // casters, lamps, -, shadow fill x ambient
uniform vec4 u_shadow;   // shadow strength, contact strength, most shade, lamp strength
uniform vec4 u_fog;      // start, length, side term, known
uniform vec4 u_level;    // x: a level is bound
uniform sampler2D u_sunmap;
uniform vec4 u_sunrow0;  // world to the sun map's x, y and depth
uniform vec4 u_sunrow1;
uniform vec4 u_sunrow2;
uniform vec4 u_sun;      // toward the sun, strength while the map is bound
uniform vec4 u_sunlook;  // sun light, sun shade, spread, map bound
uniform vec4 u_sun_colour;
uniform sampler2D u_skymap;
uniform vec4 u_skyrow[15];  // three rows a sky map; all zero without them
uniform sampler2D u_air;     // the air volume's light and shots (x + 64 y across, z down)
uniform sampler2D u_airshot;
uniform vec4 u_airbox;   // the volume's corner and cell
uniform vec4 u_airlook;  // density, air sun while the sun's maps are bound, steps, far
uniform vec4 u_airtint;  // the fog's tint
uniform vec4 u_airmode;  // on, scattering g, open haze, ray ends instead of light
uniform sampler2D u_cast;   // per caster: loose half sizes and facing, loose centre and depth
uniform usampler2D u_mask;  // row r of caster i at (r, i)
uniform vec4 u_caster[128];
uniform vec4 u_lamp[78];
layout(location = 0) out vec4 o_light;
layout(location = 1) out vec4 o_geometry;
layout(location = 2) out vec4 o_air;

bool flat_mark(float a) { return abs(a - 0.75) <= 0.02 || abs(a - 0.95) <= 0.02; }

float depth_at(vec2 uv) {
  float z = texture(u_depth, uv).r;
  if (z < 0.00002 || z > 0.99998) return 0.0;
  return 16.0 / (1.0 - z);
}

vec3 world_at(vec2 uv, float d) {
  vec3 c = vec3((uv / u_texel.xy - u_proj.zw) / u_proj.xy * d, d);
  return vec3(dot(u_back0.xyz, c) + u_back0.w, dot(u_back1.xyz, c) + u_back1.w, dot(u_back2.xyz, c) + u_back2.w) +
         u_offset.xyz;
}

vec3 eye() { return vec3(u_back0.w, u_back1.w, u_back2.w) + u_offset.xyz; }

// Caster i's opacity mask at f (0..1 over its loose box), bilinear.
float mask_at(int i, vec2 f) {
  vec2 g = f * 32.0 - 0.5, t = g - floor(g);
  ivec2 b = ivec2(floor(g));
  float sum = 0.0;
  for (int k = 0; k < 4; ++k) {
    ivec2 q = b + ivec2(k & 1, k >> 1);
    if (q.x < 0 || q.y < 0 || q.x > 31 || q.y > 31) continue;
    float bit = float((texelFetch(u_mask, ivec2(q.y, i), 0).r >> uint(q.x)) & 1u);
    sum += bit * ((k & 1) != 0 ? t.x : 1.0 - t.x) * ((k >> 1) != 0 ? t.y : 1.0 - t.y);
  }
  return sum;
}

// How much caster i hides a light at l from p: in the space where the caster is a
// unit sphere, the light's disc (of radius `size`, or of angular radius `angle` when
// that is above 0) against the caster's.
float hides_disc(int i, vec3 p, vec3 l, float size, float angle) {
  vec4 a = u_caster[2 * i], b = u_caster[2 * i + 1];
  vec3 scale = vec3(1.0 / a.w, 1.0 / b.x, 1.0 / a.w);
  vec3 q = (p - a.xyz) * scale, lq = (l - a.xyz) * scale;
  float dq = length(q);
  if (dq < 1.0) return 1.0;
  vec3 to_light = lq - q;
  float dl = length(to_light);
  if (dl < dq - 1.0) return 0.0;  // the light is nearer than the caster
  float mean_scale = (2.0 * scale.x + scale.y) / 3.0;
  float rl = angle > 0.0 ? angle : clamp(atan(size * mean_scale / dl), 0.02, 1.2), rc = asin(1.0 / dq);
  float theta = acos(clamp(dot(to_light / dl, -q / dq), -1.0, 1.0));
  float full = (1.0 - cos(min(rl, rc))) / (1.0 - cos(rl));
  float sphere = full * (1.0 - smoothstep(abs(rl - rc), rl + rc, theta));
  // A light away from the vertical meets the caster's picture: its mask stood at the
  // caster turned toward the light, where the ray from p crosses that plane.
  vec3 to = l - p;
  float reach = length(to);
  vec3 dir = to / max(reach, 1e-3);
  float picture = smoothstep(0.2, 0.4, length(dir.xz));
  if (picture <= 0.0 || angle > 0.0) return sphere;
  vec4 ca = texelFetch(u_cast, ivec2(0, i), 0), cb = texelFetch(u_cast, ivec2(1, i), 0);
  vec3 facing = normalize(vec3(dir.x, 0.0, dir.z));
  float t = dot(cb.xyz - p, facing) / dot(dir, facing);
  float seen = 0.0;
  if (t > 0.0 && t < reach) {
    vec3 rel = p + dir * t - cb.xyz;
    vec2 f = vec2(dot(rel, vec3(-facing.z, 0.0, facing.x)) / max(ca.x, 1e-3), rel.y / max(ca.y, 1e-3)) * 0.5 + 0.5;
    float spread = size * t / max(reach, 1e-3) / max(ca.x, 1e-3) * 0.5;
    for (int k = 0; k < 4; ++k) {
      vec2 tap = f + (vec2(k & 1, k >> 1) * 2.0 - 1.0) * spread;
      if (all(greaterThanEqual(tap, vec2(0.0))) && all(lessThanEqual(tap, vec2(1.0)))) seen += 0.25 * mask_at(i, tap);
    }
  }
  return mix(sphere, seen, picture);
}

float hides(int i, vec3 p, vec3 l, float size) { return hides_disc(i, p, l, size, 0.0); }

// Whether p (at camera depth d) lies on caster i's card: near its depth, inside its
// loose rectangle and where its mask is opaque.
bool on_card(int i, vec3 p, float d) {
  vec4 a = texelFetch(u_cast, ivec2(0, i), 0), b = texelFetch(u_cast, ivec2(1, i), 0);
  if (abs(d - b.w) > max(6.0, 0.012 * d)) return false;
  vec3 rel = p - b.xyz;
  vec2 f = vec2(dot(rel, vec3(a.z, 0.0, a.w)) / max(a.x, 1e-3), rel.y / max(a.y, 1e-3));
  if (abs(f.x) > 1.0 || abs(f.y) > 1.0) return false;
  return mask_at(i, f * 0.5 + 0.5) > 0.35;
}

// The sun's reach at p from the coarse map: four taps with a slope-scaled bias; outside
// the map counts as lit.
float sun_visible(vec3 p, float facing) {
  vec3 q = vec3(dot(u_sunrow0.xyz, p) + u_sunrow0.w, dot(u_sunrow1.xyz, p) + u_sunrow1.w,
                dot(u_sunrow2.xyz, p) + u_sunrow2.w);
  if (any(lessThan(q.xy, vec2(0.0))) || any(greaterThan(q.xy, vec2(1.0)))) return 1.0;
  float f = clamp(facing, 0.05, 1.0);
  float bias = 0.0003 + 0.0006 * sqrt(1.0 - f * f) / f;
  vec2 texel = 1.0 / vec2(textureSize(u_sunmap, 0));
  float lit = 0.0;
  for (int k = 0; k < 4; ++k) {
    vec2 off = (vec2(k & 1, k >> 1) - 0.5) * texel;
    lit += q.z - bias <= texture(u_sunmap, q.xy + off).r ? 0.25 : 0.0;
  }
  return lit;
}

// The share of the five sky directions that p sees open, weighed by how squarely the
// surface faces each; 1 without sky maps.
float sky_seen(vec3 p, vec3 n) {
  if (dot(u_skyrow[0].xyz, u_skyrow[0].xyz) == 0.0) return 1.0;
  const vec3 dirs[5] = vec3[5](vec3(0.0, -1.0, 0.0), vec3(0.707107, -0.707107, 0.0), vec3(-0.707107, -0.707107, 0.0),
                               vec3(0.0, -0.707107, 0.707107), vec3(0.0, -0.707107, -0.707107));
  float seen = 0.0, total = 0.0;
  for (int k = 0; k < 5; ++k) {
    float w = max(dot(n, dirs[k]), 0.0);
    if (w <= 0.0) continue;
    vec4 r0 = u_skyrow[3 * k], r1 = u_skyrow[3 * k + 1], r2 = u_skyrow[3 * k + 2];
    vec3 q = vec3(dot(r0.xyz, p) + r0.w, dot(r1.xyz, p) + r1.w, dot(r2.xyz, p) + r2.w);
    float open = 1.0;
    if (all(greaterThanEqual(q.xy, vec2(0.0))) && all(lessThanEqual(q.xy, vec2(1.0))))
      open = q.z - 0.001 <= texture(u_skymap, vec2((float(k) + q.x) / 7.0, q.y)).r ? 1.0 : 0.0;
    seen += w * open;
    total += w;
  }
  return total > 0.0 ? seen / total : 1.0;
}

// Kinds 1 and 2 over a surface facing up: how much of caster i's picture lies over p,
// standing (its lowest rows) or lying (the whole picture on the ground along its
// facing), blurred the more the higher the caster is above p.
float silhouette(int i, vec3 p, int kind) {
  vec4 ca = texelFetch(u_cast, ivec2(0, i), 0), cb = texelFetch(u_cast, ivec2(1, i), 0);
  vec3 rel = p - cb.xyz;
  float w = max(ca.x, 1e-3), h = max(ca.y, 1e-3);
  float gap = max(rel.y - h, 0.0);
  float blur = 0.04 + 0.5 * gap / w;
  float across = kind == 1 ? dot(rel, vec3(-ca.w, 0.0, ca.z)) / h : 0.75;
  vec2 f = vec2(dot(rel, vec3(ca.z, 0.0, ca.w)) / w, across) * 0.5 + 0.5;
  vec2 spread = vec2(blur, kind == 1 ? blur : 0.1);
  float sum = 0.0;
  for (int k = 0; k < 9; ++k) sum += mask_at(i, f + (vec2(k % 3, k / 3) - 1.0) * spread);
  return sum / 9.0;
}

// A long weapon's shade reaches twice as far along it as across it.
const float kWeaponSqueeze = 0.5;

float contact(int i, vec3 p, vec3 n) {
  vec4 a = u_caster[2 * i], b = u_caster[2 * i + 1];
  vec3 scale = vec3(1.0 / a.w, 1.0 / b.x, 1.0 / a.w);
  vec3 q = (p - a.xyz) * scale, ns = n / scale;
  int kind = int(b.w + 0.5);
  bool hinted = dot(b.yz, b.yz) > 0.5;
  if (kind == 3 && hinted) {
    // x and z share one scale, so the facing is the same in the scaled space; the
    // normal goes through the inverse squeeze.
    vec3 f = normalize(vec3(b.y, 0.0, b.z));
    q -= (1.0 - kWeaponSqueeze) * dot(q, f) * f;
    ns += (1.0 / kWeaponSqueeze - 1.0) * dot(ns, f) * f;
  }
  float dq = length(q);
  if (dq >= 3.5) return 0.0;
  if (dq < 1.0) return 1.0;
  ns = normalize(ns);
  float shade = clamp(max(dot(ns, -q / dq), 0.0) / (dq * dq), 0.0, 1.0) * (1.0 - smoothstep(2.0, 3.5, dq));
  if ((kind == 1 || kind == 2) && hinted && n.y < -0.5 && shade > 0.0) shade *= silhouette(i, p, kind);
  return shade;
}

vec4 tile_sample(sampler2D atlas, int index, vec3 dir, int n) {
  ivec2 tile = ivec2(index % 400, index / 400);
  vec2 e = oct_encode(dir) * 0.5 + 0.5;
  vec2 px = vec2(tile * (n + 2)) + 1.0 + e * float(n);
  return texture(atlas, px / vec2(textureSize(atlas, 0)));
}

// The grid's irradiance at p: its eight probes weighed by facing, visibility and place.
bool probe_light(vec3 p, vec3 n, vec3 v, out vec3 light) {
  float sp = u_ddgi.z;
  vec3 b = p + (0.25 * n + 0.75 * v) * 0.2 * sp;
  vec3 g = b / sp, base = floor(g), f = g - base;
  ivec3 corner = ivec3(u_origin.xyz);
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int i = 0; i < 8; ++i) {
    ivec3 off = ivec3(i & 1, (i >> 1) & 1, (i >> 2) & 1);
    ivec3 cell = clamp(ivec3(base) + off, corner, corner + kGrid - 1);
    int index = slot_index((cell % kGrid + kGrid) % kGrid);
    if (texelFetch(u_state, ivec2(index % 64, index / 64), 0).r < 0.5) continue;
    vec3 to = vec3(cell) * sp - b;
    float dist = length(to);
    vec3 dir = dist < 0.001 ? n : to / dist;
    float w = pow((dot(dir, n) + 1.0) * 0.5, 2.0) + 0.2;
    vec2 m = tile_sample(u_dist, index, -dir, 16).rg;
    if (dist > m.x) {
      float var = abs(m.y - m.x * m.x), c = var / (var + (dist - m.x) * (dist - m.x));
      w *= max(0.05, c * c * c);
    }
    if (w < 0.2) w = 25.0 * w * w * w;
    vec3 t = mix(1.0 - f, f, vec3(off));
    w *= t.x * t.y * t.z;
    sum += w * tile_sample(u_irr, index, n, 8).rgb;
    total += w;
  }
  light = total > 1e-5 ? sum / total : vec3(0.0);
  return total > 1e-5;
}

// The volume at x: its two nearest layers mixed; nothing outside it.
vec3 air_at(sampler2D volume, vec3 x) {
  vec3 q = (x - u_airbox.xyz) / u_airbox.w - 0.5;
  if (any(lessThan(q, vec3(0.0))) || any(greaterThan(q, vec3(63.0, 15.0, 63.0)))) return vec3(0.0);
  float y0 = floor(q.y), fy = q.y - y0, y1 = min(y0 + 1.0, 15.0);
  vec2 size = vec2(1024.0, 64.0);
  vec3 a = texture(volume, vec2(q.x + 0.5 + 64.0 * y0, q.z + 0.5) / size).rgb;
  vec3 b = texture(volume, vec2(q.x + 0.5 + 64.0 * y1, q.z + 0.5) / size).rgb;
  return mix(a, b, fy);
}

// How shut in x is: the share of the five sky directions its maps see covered.
float sky_closed(vec3 x) {
  if (dot(u_skyrow[0].xyz, u_skyrow[0].xyz) == 0.0) return 0.0;
  float closed = 0.0;
  for (int k = 0; k < 5; ++k) {
    vec4 r0 = u_skyrow[3 * k], r1 = u_skyrow[3 * k + 1], r2 = u_skyrow[3 * k + 2];
    vec3 q = vec3(dot(r0.xyz, x) + r0.w, dot(r1.xyz, x) + r1.w, dot(r2.xyz, x) + r2.w);
    if (all(greaterThanEqual(q.xy, vec2(0.0))) && all(lessThanEqual(q.xy, vec2(1.0))) &&
        q.z - 0.001 > texture(u_skymap, vec2((float(k) + q.x) / 7.0, q.y)).r)
      closed += 0.2;
  }
  return closed;
}

// The light the air scatters toward the eye along dir over length, in 24 jittered steps.
vec3 air_light(vec3 e, vec3 dir, float len, float far_column) {
  float sigma = u_airlook.x / 1000.0, steps = u_airlook.z, dt = len / steps;
  float jitter = fract(52.9829189 * fract(0.06711056 * gl_FragCoord.x + 0.00583715 * gl_FragCoord.y));
  float g = u_airmode.y, cosine = dot(dir, u_sun.xyz);
  float phase = (1.0 - g * g) / (4.0 * 3.14159265 * pow(1.0 + g * g - 2.0 * g * cosine, 1.5));
  vec3 sun = vec3(1.0, 0.94, 0.82) * phase * 3.14159265 * u_airlook.y;
  vec3 sum = vec3(0.0);
  for (int s = 0; s < 48; ++s) {
    if (float(s) >= steps) break;
    float t = (float(s) + jitter) * dt;
    vec3 x = e + dir * t;
    vec3 v = (air_at(u_air, x) + air_at(u_airshot, x)) * 0.25;
    if (u_airlook.y > 0.0) {
      float lit = t > u_airlook.w ? far_column : sun_visible(x, 1.0);
      if (u_airmode.z < 0.5) lit *= sky_closed(x);
      v += sun * lit;
    }
    float fog = u_fog.w > 0.5 ? clamp((t - u_fog.x) / u_fog.y, 0.0, 1.0) : 0.0;
    sum += v * (1.0 - fog) * exp(-sigma * t);
  }
  return sum * sigma * dt * u_airtint.rgb;
}

// How much deeper the fog reads toward the picture's sides.
float fog_scale(vec2 uv) {
  return 1.0 + u_fog.z * abs(2.0 * (uv.x - u_rect.x) / (u_rect.z - u_rect.x) - 1.0);
}

// The air attachment for a view ray: its light, or in the reference mode where the
// ray ends relative to the eye and the fog's depth scale, each / 16.
vec4 air_look(vec2 uv, vec3 e, vec3 dir, float len, float far_column) {
  if (u_airmode.w > 0.5) return vec4(dir * len, fog_scale(uv)) / 16.0;
  return vec4(air_light(e, dir, len, far_column), 0.0);
}

void main() {
  vec2 uv = mix(u_rect.xy, u_rect.zw, gl_FragCoord.xy / u_size.xy);
  vec4 picture = texture(u_tex, uv);
  float mark = texelFetch(u_tex, ivec2(uv / u_texel.xy), 0).a;
  bool sprite = mark >= 0.4 && mark <= 0.6;
  float d = depth_at(uv);
  if (flat_mark(mark) && !sprite) d = 0.0;
  o_light = vec4(0.0, 0.0, 0.0, 1.0);
  o_geometry = vec4(0.0, 0.0, 0.0, d);
  o_air = vec4(0.0);
  bool air = u_airmode.x > 0.5;
  if (d <= 0.0) {
    if (air && !flat_mark(mark)) {
      // The sky: up to the far plane, cut at the first level face.
      vec3 c = vec3((uv / u_texel.xy - u_proj.zw) / u_proj.xy, 1.0);
      vec3 dir = normalize(vec3(dot(u_back0.xyz, c), dot(u_back1.xyz, c), dot(u_back2.xyz, c)));
      float len = u_airlook.w;
      if (u_level.x > 0.5) {
        Hit h = bvh_hit_in(u_level_nodes, u_level_tris, eye(), dir, 0.0, len, false, true);
        if (h.face >= 0) len = h.t;
      }
      o_air = air_look(uv, eye(), dir, len, 1.0);
    }
    return;
  }
  float fog = u_fog.w > 0.5 ? clamp((d * fog_scale(uv) - u_fog.x) / u_fog.y, 0.0, 1.0) : 0.0;
  vec3 p = world_at(uv, d), e = eye(), v = normalize(e - p);
  if (air) o_air = air_look(uv, e, -v, min(length(p - e), u_airlook.w), 0.0);
  if (fog >= 1.0) return;
  int casters = int(u_count.x), lamps = int(u_count.y);
  bool near[64];
  bool any_near = false;
  for (int i = 0; i < casters; ++i) {
    vec3 c = u_caster[2 * i].xyz - p;
    near[i] = dot(c, c) < 1.6e7;
    any_near = any_near || near[i];
  }
  int glow = int(floor(mark * 255.0 + 0.5)) - 66;
  if (!sprite && glow >= 0 && glow <= 9)
    for (int i = 0; i < casters; ++i)
      if (near[i] && on_card(i, p, d)) sprite = true;
  vec3 n = v;
  if (!sprite) {
    vec3 dx = vec3(0.0), dy = vec3(0.0);
    float best_x = 1e30, best_y = 1e30;
    for (int s = -1; s <= 1; s += 2) {
      vec2 ox = uv + vec2(float(s) * u_texel.x, 0.0), oy = uv + vec2(0.0, float(s) * u_texel.y);
      float zx = depth_at(ox), zy = depth_at(oy);
      if (zx > 0.0 && abs(zx - d) < best_x) {
        best_x = abs(zx - d);
        dx = (world_at(ox, zx) - p) * float(s);
      }
      if (zy > 0.0 && abs(zy - d) < best_y) {
        best_y = abs(zy - d);
        dy = (world_at(oy, zy) - p) * float(s);
      }
    }
    vec3 c = cross(dx, dy);
    if (dot(c, c) <= 0.0) return;
    n = normalize(c);
    if (dot(n, v) < 0.0) n = -n;
  }
  mat3 back = mat3(u_back0.xyz, u_back1.xyz, u_back2.xyz);  // columns: the rows of R^-1
  o_geometry = vec4(back * n, d);  // R n: the camera-space normal
  float shadow = 1.0;
  if (!sprite && any_near && (u_shadow.x > 0.0 || u_shadow.y > 0.0)) {
    float share[26];
    float total = u_count.w;
    for (int i = 0; i < lamps; ++i) {
      share[i] = 0.0;
      vec4 a = u_lamp[3 * i], b = u_lamp[3 * i + 1], c = u_lamp[3 * i + 2];
      if (c.w <= 0.0) continue;
      vec3 to = a.xyz - p;
      float dist = length(to);
      vec3 l = to / max(dist, 1e-3);
      float nl = dot(n, l);
      if (nl <= 0.0) continue;
      float facing = dot(c.xyz, c.xyz) > 0.25 ? max(0.15, dot(c.xyz, -l)) : 1.0;
      share[i] = b.w * nl * facing * c.w / (dist * dist + a.w * a.w);
      total += share[i];
    }
    float shade = 0.0;
    for (int i = 0; i < lamps; ++i) {
      if (share[i] <= 0.03 * total) continue;
      vec4 a = u_lamp[3 * i];
      float h = 0.0;
      for (int k = 0; k < casters; ++k)
        if (near[k]) h = max(h, hides(k, p, a.xyz, a.w));
      if (h <= 0.0) continue;
      vec3 q = p + 8.0 * n, to = a.xyz - q;
      float dist = length(to), reach = 0.95 * dist - 16.0;
      if (reach > 40.0) {
        bool blocked = bvh_hit(u_nodes, u_tris, q, to / dist, 2.0, reach);
        if (!blocked && u_level.x > 0.5) blocked = bvh_hit(u_level_nodes, u_level_tris, q, to / dist, 2.0, reach);
        if (blocked) h = 0.0;
      }
      shade += share[i] / total * h;
    }
    float open = 1.0;
    for (int k = 0; k < casters; ++k)
      if (near[k]) open *= 1.0 - contact(k, p, n);
    shadow = 1.0 - clamp(u_shadow.x * shade + u_shadow.y * (1.0 - open), 0.0, u_shadow.z);
  }
  if (u_sun.w > 0.0 && u_sunlook.w > 0.5) {
    float facing = sprite ? 0.7 : dot(n, u_sun.xyz);
    float visible = facing > 0.0 ? sun_visible(p + 8.0 * n, facing) : 0.0;
    if (visible > 0.0)
      for (int k = 0; k < casters; ++k)
        if (near[k]) visible *= 1.0 - hides_disc(k, p, p + u_sun.xyz * 1e5, 0.0, 0.05 * u_sunlook.z);
    float direct = u_sunlook.x * max(facing, 0.0) * visible;
    float darken = u_sunlook.y * (1.0 - visible) * (sprite ? 1.0 : sky_seen(p + 8.0 * n, n));
    if (u_sun_colour.w > 0.0) {
      shadow *= 1.0 - darken;
      if (u_airmode.w < 0.5) o_air.a = direct + u_sun_colour.w;
    } else {
      shadow *= 1.0 + direct - darken;
    }
  }
  vec3 added = vec3(0.0);
  if (u_shadow.w > 0.0) {
    for (int i = 0; i < lamps; ++i) {
      vec4 a = u_lamp[3 * i], b = u_lamp[3 * i + 1], c = u_lamp[3 * i + 2];
      if (c.w >= 0.0) continue;
      vec3 to = a.xyz - p;
      float dist = length(to);
      if (dist >= a.w || dist <= 0.0) continue;
      vec3 l = to / dist;
      float nl = sprite ? 0.6 + 0.4 * dot(n, l) : dot(n, l);
      if (nl <= 0.0) continue;
      float give = u_shadow.w * b.w / (b.w + 20000.0) * 2.0 * -c.w * lamp_falloff(dist, a.w) * nl;
      if (give < 0.002) continue;
      if (!sprite) {
        vec3 q = p + 8.0 * n;
        float reach = 0.95 * length(a.xyz - q) - 16.0;
        if (reach > 2.0 && bvh_hit(u_nodes, u_tris, q, normalize(a.xyz - q), 2.0, reach)) continue;
      }
      float left = 1.0;
      for (int k = 0; k < casters; ++k)
        if (near[k]) left = min(left, 1.0 - hides(k, p, a.xyz, 60.0));
      added += b.rgb / max(luma(b.rgb), 0.001) * give * left;
    }
  }
  vec3 grid;
  if (u_ddgi.x > 0.0 && probe_light(p, n, v, grid)) added += grid * u_ddgi.x;
  if (any(greaterThan(added, vec3(0.0)))) {
    vec3 albedo = picture.rgb;
    if (!sprite) {
      float dist = length(p - e);
      Hit h = bvh_hit_in(u_nodes, u_tris, e, (p - e) / dist, max(dist - 200.0, 0.0), dist + 100.0, false, true);
      if (h.face >= 0) albedo = face_albedo(u_tris, h);
    }
    added *= pow(albedo, vec3(2.2));
  }
  o_light = vec4(added, shadow);
  if (any(isnan(o_light)) || any(isinf(o_light))) o_light = vec4(0.0, 0.0, 0.0, 1.0);
}
