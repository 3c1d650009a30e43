#version 330 core
// PlayStation texture sampling from the 16-bit VRAM texture (page, CLUT, depth, texture
// window, limits), the semi-transparency and mask passes, and the two outputs the
// dual-source blend reads. Channels are modulated and written as the software
// renderer does (5-bit integers, stored as value << 3). This is the wide targets'
// program: there corrected geometry may also be filtered, fogged by palette rows and
// given the animated water, signs and panels, and shrunk text gets its edges back.
noperspective centroid in vec2 v_uv;
noperspective centroid in vec3 v_uvq;
centroid in vec2 v_uvw;
flat in int v_perspective;
noperspective in vec4 v_col;
flat in ivec2 v_tpage;
flat in ivec2 v_clut;
flat in int v_depth;
flat in int v_raw;
flat in int v_semi;
flat in ivec4 v_limits;
flat in ivec4 v_sampled;
flat in int v_filtered;
flat in vec2 v_material_animation;
flat in vec2 v_column_clip;
in vec2 v_column_position;
noperspective in float v_tint;
noperspective in vec2 v_fade;
uniform usampler2D u_vram;
uniform int u_semipass;
uniform int u_semimode;
uniform ivec4 u_twin;
uniform int u_maskset;
uniform int u_filter;
uniform float u_mirror;
uniform float u_visual;
uniform vec4 u_visual_options;
uniform vec4 u_fade;
uniform vec4 u_fade_at;
uniform float u_fade_power;
uniform ivec2 u_fade_blocks[64];
uniform int u_fade_block_count;
uniform vec4 u_dissolve;
uniform vec4 u_clear;
uniform float u_water_tick;
uniform int u_water_ready;
uniform usampler2D u_water;
uniform int u_sign_ready;
uniform usampler2D u_sign;
uniform sampler2D u_panel;
out vec4 frag;
out vec4 blend_factor;

uint vram_at(int x, int y) { return texelFetch(u_vram, ivec2(x & 1023, y & 511), 0).r; }

bool has_window() { return u_twin.x != 0 || u_twin.y != 0; }

uint clut_entry(int index, int row) { return vram_at(v_clut.x + index, row); }

uint fetch(ivec2 uv, int clut_row) {
  uv &= 255;
  if (has_window()) {
    uv.x = (uv.x & ~(u_twin.x * 8)) | ((u_twin.z & u_twin.x) * 8);
    uv.y = (uv.y & ~(u_twin.y * 8)) | ((u_twin.w & u_twin.y) * 8);
  } else {
    uv = clamp(uv, v_limits.xy, v_limits.zw);
  }
  int y = v_tpage.y + uv.y;
  if (v_depth == 0) {
    uint index = (vram_at(v_tpage.x + uv.x / 4, y) >> uint((uv.x & 3) * 4)) & 15u;
    return clut_entry(int(index), clut_row);
  }
  if (v_depth == 1) {
    uint index = (vram_at(v_tpage.x + uv.x / 2, y) >> uint((uv.x & 1) * 8)) & 255u;
    return clut_entry(int(index), clut_row);
  }
  return vram_at(v_tpage.x + uv.x, y);
}

// A neighbour of the filters: clamped to what the game samples before the fetch.
uint neighbour(ivec2 uv, int row) {
  if (!has_window()) uv = clamp(uv, v_sampled.xy, v_sampled.zw);
  return fetch(uv, row);
}

vec3 channels(uint t) { return vec3(float(t & 31u), float((t >> 5) & 31u), float((t >> 10) & 31u)) / 31.0; }

// Filtered colour: rgb 0..1, mask share, opaque weight.
struct Filtered {
  vec3 rgb;
  float mask, weight;
};

Filtered bilinear(vec2 uv, int row) {
  ivec2 i = ivec2(floor(uv));
  vec2 f = uv - vec2(i) - 0.5;
  ivec2 s = ivec2(f.x < 0.0 ? -1 : 1, f.y < 0.0 ? -1 : 1);
  f = abs(f);
  Filtered r = Filtered(vec3(0.0), 0.0, 0.0);
  for (int k = 0; k < 4; ++k) {
    ivec2 o = ivec2(k & 1, k >> 1) * s;
    float w = ((k & 1) != 0 ? f.x : 1.0 - f.x) * ((k >> 1) != 0 ? f.y : 1.0 - f.y);
    uint t = neighbour(i + o, row);
    if (t == 0u) continue;
    r.rgb += channels(t) * w;
    r.mask += float(t >> 15) * w;
    r.weight += w;
  }
  if (r.weight > 0.0) {
    r.rgb /= r.weight;
    r.mask /= r.weight;
  }
  return r;
}

float luma_distance(uint a, uint b) {
  vec3 d = channels(a) - channels(b);
  float y = dot(d, vec3(0.299, 0.587, 0.114)), u = dot(d, vec3(-0.169, -0.331, 0.5)),
        v = dot(d, vec3(0.5, -0.419, -0.081));
  float both = (a == 0u) != (b == 0u) ? 64.0 : 0.0;
  return 48.0 * abs(y) + 7.0 * abs(u) + 6.0 * abs(v) + both;
}

// Edge interpolation: E keeps its colour unless a diagonal edge runs through it.
Filtered edge_interpolated(vec2 uv, int row) {
  ivec2 e_at = ivec2(floor(uv));
  uint E = neighbour(e_at, row);
  Filtered r = Filtered(channels(E), float(E >> 15), E == 0u ? 0.0 : 1.0);
  vec2 fw = abs(dFdx(uv)) + abs(dFdy(uv));
  if (E == 0u || max(fw.x, fw.y) >= 0.5) return r;
  vec2 f = fract(uv);
  ivec2 s = ivec2(f.x < 0.5 ? -1 : 1, f.y < 0.5 ? -1 : 1);
#define AT(x, y) neighbour(e_at + ivec2(x, y) * s, row)
  uint F = AT(1, 0), H = AT(0, 1), I = AT(1, 1), B = AT(0, -1), C = AT(1, -1), D = AT(-1, 0), G = AT(-1, 1);
  uint F4 = AT(2, 0), I4 = AT(2, 1), H5 = AT(0, 2), I5 = AT(1, 2);
#undef AT
  if (E == F || E == H) return r;
  float we = luma_distance(E, C) + luma_distance(E, G) + luma_distance(I, H5) + luma_distance(I, F4) +
             4.0 * luma_distance(H, F);
  float wi = luma_distance(H, D) + luma_distance(H, I5) + luma_distance(F, I4) + luma_distance(F, B) +
             4.0 * luma_distance(E, I);
  if (!(we < wi)) return r;
  uint side = luma_distance(E, F) <= luma_distance(E, H) ? F : H;
  if (side == 0u || (side >> 15) != (E >> 15)) return r;
  vec2 l = vec2(s.x < 0 ? 1.0 - f.x : f.x, s.y < 0 ? 1.0 - f.y : f.y);
  float t = clamp((l.x + l.y - 1.5) / max(fw.x + fw.y, 0.001) + 0.5, 0.0, 1.0);
  r.rgb = mix(r.rgb, channels(side), t);
  return r;
}

// Footprint sampling: at most 64 texels, n taps along the major derivative of k x k.
Filtered footprint(vec2 uv, int row, Filtered base, uint centre) {
  vec2 dx = dFdx(uv), dy = dFdy(uv);
  float lx = length(dx), ly = length(dy);
  vec2 major = lx >= ly ? dx : dy, minor_d = lx >= ly ? dy : dx;
  float ma = max(lx, ly), mi = max(min(lx, ly), 1.0);
  if (ma <= 1.0) return base;
  // n itself is held to 64 too, so that k = 1 cannot pass the bound.
  int n = clamp(int(ceil(ma / mi)), 1, min(max(u_filter >> 8, 1), 64));
  float box = max(mi, ma / float(n));
  int k = clamp(int(ceil(box)), 1, 8);
  while (k > 1 && n * k * k > 64) --k;
  vec2 a = length(major) < 1e-6 ? vec2(1.0, 0.0) : normalize(major);
  vec2 b = length(minor_d) < 1e-6 ? vec2(0.0, 1.0) : normalize(minor_d);
  vec3 sum = vec3(0.0);
  float count = 0.0;
  for (int t = 0; t < n; ++t) {
    vec2 c = uv + major * ((float(t) + 0.5) / float(n) - 0.5);
    for (int j = 0; j < k; ++j)
      for (int i = 0; i < k; ++i) {
        vec2 p = c + (a * ((float(i) + 0.5) / float(k) - 0.5) + b * ((float(j) + 0.5) / float(k) - 0.5)) * box;
        uint s = neighbour(ivec2(floor(p)), row);
        if (s == 0u || (s >> 15) != (centre >> 15)) continue;
        sum += channels(s);
        count += 1.0;
      }
  }
  if (count > 0.0) base.rgb = sum / count;
  return base;
}

// The first row of the fade whose block holds this CLUT, -1 when none.
int fade_first_row(int rows) {
  for (int i = 0; i < 64; ++i) {
    if (i >= u_fade_block_count) break;
    ivec2 b = u_fade_blocks[i];
    if (b.x == v_clut.x && v_clut.y >= b.y && v_clut.y <= b.y + rows - 1) return b.y;
  }
  return -1;
}

// Water: the tiles the game cycles, redrawn at the internal scale.
uint water_texel(vec2 pos, int side, int phase, int row) {
  ivec2 p = ivec2(floor(mod(pos, vec2(32.0 * float(side)))));
  if (side == 5 && phase == 1) {
    bool still = (p.x >= 62 && p.x <= 67 && p.y >= 9 && p.y <= 11) ||
                 (p.x >= 154 && p.x <= 156 && p.y >= 106 && p.y <= 108) ||
                 (p.x >= 126 && p.x <= 128 && p.y >= 133 && p.y <= 135) ||
                 (p.x >= 117 && p.x <= 119 && p.y >= 152 && p.y <= 154);
    if (still) phase = 0;
  }
  int tile = (p.y / 32) * side + p.x / 32;
  ivec2 cell;
  if (side == 2) {
    cell = phase == 0 ? ivec2(43 - 2 * tile, 14) : ivec2(42 - 2 * tile, 13);
  } else if (side == 3) {
    int i = 15 + 9 * phase - tile;
    cell = ivec2(36 + i / 10, 6 + i % 10);
  } else if ((tile & 1) != 0) {
    cell = ivec2(35 - tile / 2 - (phase == 2 ? 1 : 0), phase == 2 ? 15 : 11 - phase);
  } else {
    cell = ivec2(35 - tile / 2, 14 - phase);
  }
  uint word = vram_at(cell.x * 16 + (p.x & 31) / 2, cell.y * 32 + (p.y & 31));
  uint index = (word >> uint((p.x & 1) * 8)) & 255u;
  if (side == 3 && u_water_ready != 0) {
    ivec2 lane = (p + 1) & 31;
    bool horizontal = lane.y < 2;
    if (horizontal || lane.x < 2) {
      int across = horizontal ? p.x : p.y;
      int seam = ((horizontal ? p.y : p.x) + 1) % 96;
      int stripe = phase * 12 + (horizontal ? 0 : 6) + (seam / 32) * 2 + (seam & 31);
      uint patch = texelFetch(u_water, ivec2(across % 96, stripe % 36), 0).r;
      if (patch != 0u && (patch & 255u) == index) index = patch >> 8;
    }
  }
  return clut_entry(int(index), row);
}

vec3 water_sample(vec2 point, int side, int phase, int row) {
  vec2 at = point - 0.5;
  if (side != 3) {
    vec2 edge = mod(point + 16.0, 32.0) - 16.0;
    at = point - 0.65 * edge * (1.0 - smoothstep(0.0, 3.0, abs(edge))) - 0.5;
  }
  vec2 i = floor(at), f = at - i;
  vec3 a = channels(water_texel(i, side, phase, row)), b = channels(water_texel(i + vec2(1, 0), side, phase, row));
  vec3 c = channels(water_texel(i + vec2(0, 1), side, phase, row)),
       d = channels(water_texel(i + vec2(1, 1), side, phase, row));
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

// The water family's colour, or false when this texel is not water.
bool water(int family, vec2 uv, int row, int next_row, bool mixing, inout vec3 rgb) {
  int base = family == 1 ? 288 : (v_clut.y < 240 ? 228 : 300);
  if (row < base || row > base + 11 || (mixing && (next_row < base || next_row > base + 11))) return false;
  if ((v_sampled.x & 224) != (v_sampled.z & 224) || (v_sampled.y & 224) != (v_sampled.w & 224)) return false;
  ivec2 cell = ivec2(v_sampled.x & 224, v_sampled.y & 224);
  ivec2 place = ivec2((v_tpage.x * 2 + cell.x) & 2047, (v_tpage.y + cell.y) & 511) / 32;
  int X = place.x, Y = place.y, side = 2, phase = 0, tile = -1;
  if (family == 1) {
    if (Y >= 6 && Y <= 14 && X >= 36 && X <= 43) tile = (42 + (X & 1) - X) / 2;
    if (Y == 15 && X >= 35 && X <= 42) tile = (42 - (X & 1) - X) / 2;
  } else if (base == 228) {
    side = 3;
    int i = (X - 36) * 10 + Y - 13;
    if (i >= 0 && i <= 26 && Y >= 6 && Y <= 15) {
      tile = 8 - i % 9;
      phase = i / 9;
    }
  } else {
    side = 5;
    if (X >= 23 && X <= 35) {
      if (Y >= 12 && Y <= 14) { tile = 2 * (35 - X); phase = 14 - Y; }
      if (Y == 10 || Y == 11) { tile = 2 * (35 - X) + 1; phase = 11 - Y; }
      if (Y == 15 && X <= 34) { tile = 2 * (34 - X) + 1; phase = 2; }
    }
    if (tile >= 25) tile = -1;
  }
  if (tile < 0) return false;
  vec2 point = (vec2(float(tile % side), float(tile / side)) + clamp((uv - vec2(cell)) / 31.0, 0.0, 1.0)) * 32.0;
  if (side == 3) {
    int s = int(v_material_animation.y);
    point += 32.0 * vec2(float(s % 3), float(s / 3));
  }
  if (family == 2) {
    rgb = water_sample(point, side, phase, row);
    return true;
  }
  float tick = u_water_tick > 0.0 ? u_water_tick - 1.0 : v_material_animation.y;
  float t = tick / 1024.0;
  vec3 broad = water_sample(point + vec2(0.0, -790.0) * t, 2, 0, row);
  vec2 dx = dFdx(uv), dy = dFdy(uv);
  float detail = 0.19 * (1.0 - smoothstep(0.6, 2.0, max(length(dx), length(dy))));
  if (detail > 0.0) {
    vec2 q = vec2(2.0 * point.x - point.y + 679.0 * t, point.x + 2.0 * point.y - 1922.0 * t);
    broad = mix(broad, water_sample(q, 2, 1, row), detail);
  }
  float visibility = clamp(float(299 - row) / 11.0, 0.0, 1.0);
  float grey = dot(broad, vec3(0.299, 0.587, 0.114));
  rgb = mix(broad, 0.86 * mix(vec3(grey), broad, 0.88), visibility);
  return true;
}

int sign_index(ivec2 p) {
  int n = p.y * 52 + p.x;
  uint word = texelFetch(u_sign, ivec2(n / 8, 0), 0).r;
  return int((word >> uint((n & 7) * 4)) & 15u);
}

const int kSignColumns[16] = int[16](0, 17, 21, 46, 51, 76, 86, 94, 120, 185, 201, 4, 12, 52, 63, 172);

// A sign's picture over its cell; false where the sign does not apply.
bool sign_picture(int number, vec2 uv, int row, int fmode, inout vec3 rgb) {
  if (u_sign_ready == 0 || v_clut.y < 216 || v_clut.y > 227) return false;
  vec2 local = uv - vec2(ivec2(v_sampled.xy) & 224);
  if (any(lessThan(local, vec2(0.0))) || any(greaterThanEqual(local, vec2(32.0)))) return false;
  bool mirrored = dFdx(uv.x) * dFdy(uv.y) < dFdy(uv.x) * dFdx(uv.y);
  vec2 point = (vec2(float(number & 1), float(number >> 1)) + clamp(local / 31.0, 0.0, 1.0)) * 64.0;
  if (mirrored) point.x = 128.0 - point.x;
  point -= vec2(38.0, 16.0);
  if (point.x < 0.0 || point.y < 0.0 || point.x > 51.0 || point.y > 59.0) return false;
  if (fmode == 0 || fmode == 3) {
    int i = sign_index(ivec2(floor(point)));
    if (i == 0) return false;
    rgb = channels(clut_entry(kSignColumns[i], row));
    return true;
  }
  vec2 at = max(point - 0.5, vec2(0.0)), f = fract(at);
  ivec2 b = ivec2(floor(at));
  vec3 sum = vec3(0.0);
  bool any_index = false;
  for (int k = 0; k < 4; ++k) {
    ivec2 p = min(b + ivec2(k & 1, k >> 1), ivec2(51, 59));
    int i = sign_index(p);
    float w = ((k & 1) != 0 ? f.x : 1.0 - f.x) * ((k >> 1) != 0 ? f.y : 1.0 - f.y);
    any_index = any_index || i != 0;
    sum += w * (i == 0 ? rgb : channels(clut_entry(kSignColumns[i], row)));
  }
  if (!any_index) return false;
  rgb = sum;
  return true;
}

// A terminal panel's picture inside its frame; false outside it.
bool panel_picture(int tag, vec2 uv, inout vec3 rgb) {
  int side = tag & 1, panel = tag >> 1;
  ivec2 cell = ivec2(floor(mod(uv, 32.0)));
  if (side == 1) cell.x = (cell.x + 31) % 32;
  if (cell.x < 6 || cell.x > 34 || cell.y < 6 || cell.y > 26) return false;
  if ((cell.y == 6 || cell.y == 26) && (cell.x == 6 || cell.x == 34)) return false;
  ivec2 size = textureSize(u_panel, 0);
  vec2 at = vec2(float(cell.x - 6) / 29.0, (float(cell.y - 6) / 21.0 + float(panel)) / 8.0);
  rgb = texture(u_panel, vec2(at.x, at.y)).rgb;
  return size.x > 0;
}

bool glyph_opaque_at(vec2 p, int row, out uint t) {
  ivec2 i = ivec2(floor(p));
  t = 0u;
  if (any(lessThan(i, v_limits.xy)) || any(greaterThan(i, v_limits.zw))) return false;
  t = fetch(i, row);
  return t != 0u;
}

// Shrunk text: a transparent texel beside a glyph takes the glyph's colour or its rim.
bool glyph_edge(vec2 uv, int row, out uint texel) {
  texel = 0u;
  int g = (v_raw >> 2) & 0x3FFFF;
  if ((v_raw & 2) != 0 || (v_raw & 0x200000) != 0 || has_window() || g == 0) return false;
  float grow = float(g & 255) / 64.0, rim = grow + float((g >> 8) & 255) / 64.0, t = abs(dFdx(uv.x));
  uint s;
  if ((g & 0x10000) != 0 && u_visual > 0.5 && t > 1.0) {
    bool left = uv.x - float(v_limits.x) < 0.55 * t, right = float(v_limits.z) + 1.0 - uv.x <= t;
    if (left || right) {
      float dir = left ? -1.0 : 1.0;
      if (glyph_opaque_at(uv + vec2(dir, 0.0), row, s)) {
        for (int k = 1; k <= 7; ++k) {
          uint inner;
          vec2 p = uv - vec2(dir * float(k), 0.0);
          if (floor(p.x) < float(v_limits.x) || floor(p.x) > float(v_limits.z)) break;
          if (glyph_opaque_at(p, row, inner)) discard;
        }
        texel = s;
        return true;
      }
    }
  }
  const vec2 dirs[8] = vec2[8](vec2(1, 0), vec2(-1, 0), vec2(0, 1), vec2(0, -1), vec2(0.7071, 0.7071),
                               vec2(-0.7071, 0.7071), vec2(0.7071, -0.7071), vec2(-0.7071, -0.7071));
  if (grow > 0.0)
    for (int i = 0; i < 8; ++i)
      if (glyph_opaque_at(uv + dirs[i] * grow, row, s)) {
        texel = s;
        return true;
      }
  if (rim > grow)
    for (int i = 0; i < 8; ++i)
      if (glyph_opaque_at(uv + dirs[i] * rim, row, s)) {
        texel = s & 0x8000u;
        return true;
      }
  return false;
}

bool near_background(vec3 rgb) { return all(lessThanEqual(abs(rgb - u_clear.rgb), vec3(1.5 / 31.0))); }

void main() {
  bool mirror = u_mirror > 0.5;
  if (v_perspective == 2 && v_column_clip.x <= v_column_clip.y &&
      (v_column_position.x < v_column_clip.x * v_column_position.y ||
       v_column_position.x >= v_column_clip.y * v_column_position.y))
    discard;
  vec2 uv = v_uv;
  if (v_perspective == 1 && v_uvq.z > 1e-12) uv = v_uvq.xy / v_uvq.z;
  if (v_perspective == 2) uv = v_uvw;
  int filter_word = v_filtered != 0 && mirror ? u_filter : 0;
  int fmode = filter_word & 15;
  // Fog rows of the game's palette fades (wide targets only).
  int rows = int(floor(u_fade.z + 0.5)), clut_row = v_clut.y, first = -1;
  float level = 0.0, past = 0.0, dissolve = 0.0, cover = 0.0, local_cover = 0.0;
  bool night = u_clear.w > 1.0 && u_fade_at.w < 0.5;
  float f = float((v_raw >> 2) & 4095) / 256.0;
  if (mirror) {
    first = rows > 1 ? fade_first_row(rows) : -1;
    if (night && rows > 5 && (v_raw & 2) != 0 && (v_raw & 0x400000) == 0 && v_depth != 2) {
      cover = (u_clear.w - 1.0) * smoothstep(float(rows - 5), float(rows - 1), f);
      if (cover >= 1.0 || (cover > 0.0 && u_semipass >= 3)) discard;
    }
    if (rows > 1 && v_fade.x > 0.0 && v_depth != 2 && first >= 0) {
      float range = (1.0 + u_fade.w * abs(v_fade.y - u_fade_at.x) / u_fade_at.y) / (v_fade.x * u_fade_at.z);
      float into = (range - u_fade.x) / (u_fade.y * float(rows));
      float ramp = float(rows) * (into > 0.0 ? pow(min(into, 1.0), max(u_fade_power, 1.0)) : into);
      level = clamp(ramp, 0.0, float(rows - 1));
      past = clamp(ramp - float(rows) + 1.0, 0.0, 1.0);
      if (u_dissolve.y > 0.5) {
        dissolve = smoothstep(u_dissolve.x, u_dissolve.w, 1.0 / (v_fade.x * u_fade_at.z));
        if (night) dissolve = max(dissolve, (u_clear.w - 1.0) * smoothstep(0.0, 1.0, past));
      }
      clut_row = first + int(level);
    } else if ((v_raw & 2) != 0 && rows > 1) {
      level = f < float(rows - 1) ? fract(f) : 0.0;
    }
    if ((v_raw & 0x200000) != 0 && v_depth != 2 && u_clear.w > 0.5 && u_fade_at.w < 0.5) {
      int base = first >= 0 ? first : fade_first_row(12);
      if (base >= 0) {
        float visibility = float((v_raw >> 2) & 511) / 256.0;
        float l = level > 0.0 ? level : float(clut_row - base);
        local_cover = smoothstep(7.0, 11.0, l) * (1.0 - visibility);
        level = min(l, 7.0);
        clut_row = base + int(level);
        past = dissolve = 0.0;
      }
    }
  }
  // Sampling.
  int tag = mirror && u_semipass < 3 ? int(v_material_animation.x) : 0;
  uint texel;
  bool filtered = false;
  Filtered fc = Filtered(vec3(0.0), 0.0, 0.0);
  vec3 special;
  if (v_sky_on != 0) {
    fc = sky_sample(fmode, clut_row);
    filtered = true;
    texel = fc.weight < 0.5 ? 0u : 1u;
  } else if (tag < 0 && panel_picture(-tag - 1, uv, special)) {
    texel = 1u;
    filtered = true;
    fc = Filtered(special, 0.0, 1.0);
  } else if (fmode == 1 || fmode == 2) {
    fc = bilinear(uv, clut_row);
    filtered = true;
    texel = fc.weight < 0.5 ? 0u : 1u;
  } else if (fmode == 3) {
    fc = edge_interpolated(uv, clut_row);
    filtered = true;
    texel = fc.weight > 0.5 ? 1u : 0u;
  } else {
    texel = fetch(ivec2(floor(uv)), clut_row);
  }
  bool mixing = fract(level) > 0.0 && u_semipass < 3 && int(level) < rows - 1;
  if (texel != 0u && tag > 0) {
    uint centre = filtered ? 1u : texel;
    if (!filtered) fc = Filtered(channels(texel), float(texel >> 15), 1.0);
    vec3 rgb = fc.rgb;
    bool changed = false;
    if ((tag & 3) == 3) {
      changed = sign_picture(tag >> 2, uv, clut_row, fmode, rgb);
    } else if (fc.mask < 0.5) {
      changed = water(tag & 3, uv, clut_row, clut_row + 1, mixing, rgb);
    }
    if (changed) {
      fc.rgb = rgb;
      filtered = true;
    } else if ((filter_word & 16) != 0) {
      fc = footprint(uv, clut_row, fc, centre == 1u ? fetch(ivec2(floor(uv)), clut_row) : centre);
      filtered = true;
    }
  } else if (texel != 0u && (filter_word & 16) != 0) {
    uint centre = fetch(ivec2(floor(uv)), clut_row);
    if (!filtered) fc = Filtered(channels(centre), float(centre >> 15), 1.0);
    fc = footprint(uv, clut_row, fc, centre);
    filtered = true;
  }
  if (texel == 0u) {
    uint edge;
    if (!mirror || !glyph_edge(uv, clut_row, edge)) discard;
    texel = edge;
    filtered = false;
  }
  int stp = filtered ? (fc.mask >= 0.5 ? 1 : 0) : int(texel >> 15);
  bool mix_rows = mixing && !filtered;
  if (mix_rows) {
    uint next = fetch(ivec2(floor(uv)), clut_row + 1);
    if (next != 0u) {
      fc = Filtered(mix(channels(texel), channels(next), fract(level)), float(stp), 1.0);
      filtered = true;
    }
  }
  if (u_semipass == 1 && stp != 0) discard;
  if (u_semipass == 2 && stp == 0) discard;
  if (u_semipass == 4 && stp != 0 && (u_semimode != 4 || v_semi != 0)) discard;
  vec3 rgb;
  if (filtered) {
    vec3 c = fc.rgb * 31.0;
    if ((v_raw & 1) == 0) c = min(vec3(31.0), c * floor(clamp(v_col.rgb * 31.875, 0.0, 31.0)) / 16.0);
    rgb = c * 8.0 / 255.0;
  } else {
    ivec3 c = ivec3(int(texel & 31u), int((texel >> 5) & 31u), int((texel >> 10) & 31u));
    if ((v_raw & 1) == 0) {
      // The colour arrives as its 5-bit step plus a half, so interpolated colours round.
      ivec3 m = clamp(ivec3(floor(v_col.rgb * 31.875)), ivec3(0), ivec3(31));
      c = min(ivec3(31), (c * m) >> 4);
    }
    // Mode 3's quarter in whole steps, as the VRAM draw takes it.
    if (stp != 0 && ((u_semimode == 3 && u_semipass == 2) || (u_semimode == 4 && v_semi == 4))) c = (c >> 2) << 2;
    rgb = vec3(c << 3) / 255.0;
  }
  float p = u_visual_options.w;
  bool known = u_clear.w > 0.5 && u_fade_at.w < 0.5;
  if (mirror) {
    if (known && (v_raw & 0x100000) != 0) rgb = u_clear.rgb;
    if (p == 2.0 && past >= 1.0) discard;
    if (p == -1.0 && past >= 1.0 && dissolve >= 1.0 && u_dissolve.z < 0.5 && v_semi == 0 && !near_background(rgb))
      discard;
    if (dissolve > 0.0 && u_dissolve.z < 0.5 && (u_semipass < 3 || p > 0.0)) {
      uint last = fetch(ivec2(floor(uv)), first + rows - 1);
      vec3 lc = channels(last);
      if ((v_raw & 1) == 0) lc = min(vec3(1.0), lc * v_col.rgb * 2.0);
      if (!known || last == 0u || !near_background(lc)) dissolve = 0.0;
    }
    if (local_cover > 0.0) rgb = mix(rgb, u_clear.rgb, local_cover);
  }
  rgb = mix(rgb, vec3(1.0, 0.15, 0.85), v_tint);
  float d = 0.0;
  if (u_semimode == 4 && v_semi != 0 && stp != 0) {
    int mode = v_semi - 1;
    if (mode == 0) {
      d = 0.5;
      rgb *= 0.5;
    } else if (mode == 3) {
      d = 1.0;
      rgb *= 0.25;
    } else {
      d = 1.0;
    }
  }
  if (mirror) {
    if (past > 0.0 && u_semipass <= 1 && d == 0.0 && known && near_background(rgb)) rgb = mix(rgb, u_clear.rgb, past);
    if (night && u_semipass == 2 && u_semimode < 4) {
      d = u_semimode == 0 ? 0.5 : 1.0;
      rgb *= u_semimode == 0 ? 0.5 : (u_semimode == 3 ? 0.25 : 1.0);
    }
    if (cover > 0.0) {
      rgb *= 1.0 - cover;
      d = mix(d, 1.0, cover);
    }
    if (dissolve > 0.0 && d == 0.0) {
      if (p > 0.0) discard;
      if (u_semipass == 0) {
        rgb *= 1.0 - dissolve;
        d = dissolve;
      }
    }
  }
  frag = vec4(rgb, stp != 0 || u_maskset != 0 ? 1.0 : 0.0);
  blend_factor = vec4(0.0, 0.0, 0.0, d);
}
