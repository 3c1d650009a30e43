// The game's sky panorama for sky tiles of the widened picture: its cells in VRAM, the
// sky picture's rows grown above them (or a high-definition picture above the
// horizon), all in the primitive's palette.
noperspective in vec4 v_sky;
flat in int v_sky_on;
uniform vec4 u_sky;         // mode, angle scale, frequency, height
uniform vec4 u_sky_frame;   // projection centre x and y, focal, horizon shift
uniform ivec4 u_sky_shape;  // rows, columns, rows a cell, high-definition picture
uniform ivec3 u_sky_grown;  // sky picture height, horizon row, period mode
uniform float u_sky_focal_scale;
uniform ivec2 u_sky_cells[96];
uniform usampler2D u_sky_ext;

const Filtered kSkyNone = Filtered(vec3(0.0), 0.0, 0.0);

uint sky_texel(ivec2 p, bool grown, int row) {
  int width = 64 * u_sky_shape.y;
  int u = ((p.x % width) + width) % width;
  if (u_sky_shape.w == 0 && u_sky_grown.x > 0 && p.y < (grown ? u_sky_grown.y : 0)) {
    ivec2 at = ivec2(u, max(u_sky_grown.x - u_sky_grown.y + p.y, 0));
    at = clamp(at, ivec2(0), textureSize(u_sky_ext, 0) - 1);
    return clut_entry(int(texelFetch(u_sky_ext, at, 0).r), row);
  }
  int v = clamp(p.y, 0, u_sky_shape.x * u_sky_shape.z - 1);
  ivec2 cell = u_sky_cells[(v / u_sky_shape.z) * u_sky_shape.y + u / 64];
  uint word = vram_at(cell.x + (u & 63) / 2, cell.y + v % u_sky_shape.z);
  return clut_entry(int((word >> uint((u & 1) * 8)) & 255u), row);
}

Filtered sky_plain(vec2 at, bool grown, int fmode, int row) {
  if (fmode == 0 && u_sky_grown.z == 0) {
    uint t = sky_texel(ivec2(floor(at)), grown, row);
    return t == 0u ? kSkyNone : Filtered(channels(t), float(t >> 15), 1.0);
  }
  ivec2 i = ivec2(floor(at));
  vec2 f = at - vec2(i) - 0.5;
  ivec2 s = ivec2(f.x < 0.0 ? -1 : 1, f.y < 0.0 ? -1 : 1);
  f = abs(f);
  if (u_sky_shape.w != 0) f = smoothstep(0.0, 1.0, f);
  Filtered r = kSkyNone;
  for (int k = 0; k < 4; ++k) {
    float w = ((k & 1) != 0 ? f.x : 1.0 - f.x) * ((k >> 1) != 0 ? f.y : 1.0 - f.y);
    uint t = sky_texel(i + ivec2(k & 1, k >> 1) * s, grown, row);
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

// Filtered colours mixed by share w, their weights kept apart.
Filtered sky_mix(Filtered a, Filtered b, float w) {
  Filtered r;
  r.weight = mix(a.weight, b.weight, w);
  if (r.weight <= 0.0) return kSkyNone;
  r.rgb = mix(a.rgb * a.weight, b.rgb * b.weight, w) / r.weight;
  r.mask = mix(a.mask * a.weight, b.mask * b.weight, w) / r.weight;
  return r;
}

// With period mode 2 the tiles' seams are blended: near an edge the sample moves away
// from it and mixes with its mirror image across it (across, down and the corner).
// The taps run in a loop of a bound the compiler cannot know: an unrolled sampler
// chain would not build in reasonable time on a software rasteriser.
Filtered sky_weighted(vec2 at, bool grown, int fmode, int row) {
  vec2 p = at, q = at, fade = vec2(0.0);
  if (u_sky_grown.z == 2 && at.y < 112.0) {
    float top = grown ? float(u_sky_grown.y - u_sky_grown.x) : 0.0;
    float bottom = grown ? float(u_sky_grown.y) : 112.0;
    vec2 size = vec2(64.0, float(max(u_sky_shape.z, 1)));
    vec2 edge = vec2(0.0, top) + floor((at - vec2(0.0, top)) / size + 0.5) * size;
    vec2 delta = at - edge;
    fade = 0.5 * (1.0 - smoothstep(0.0, 8.0, abs(delta))) * (1.0 - smoothstep(104.0, 112.0, at.y));
    if (edge.y <= top || edge.y >= bottom) fade.y = 0.0;
    p = at + vec2(delta.x < 0.0 ? -1.0 : 1.0, delta.y < 0.0 ? -1.0 : 1.0) * 4.0 * fade;
    q = 2.0 * edge - p;
  }
  int taps = fade.y > 0.0 ? 4 : (fade.x > 0.0 ? 2 : 1);
  Filtered r = kSkyNone;
  for (int k = 0; k < taps; ++k) {
    float w = ((k & 1) != 0 ? fade.x : 1.0 - fade.x) * ((k >> 1) != 0 ? fade.y : 1.0 - fade.y);
    Filtered f = sky_plain(vec2((k & 1) != 0 ? q.x : p.x, (k >> 1) != 0 ? q.y : p.y), grown, fmode, row);
    r.rgb += f.rgb * f.weight * w;
    r.mask += f.mask * f.weight * w;
    r.weight += f.weight * w;
  }
  if (r.weight > 0.0) {
    r.rgb /= r.weight;
    r.mask /= r.weight;
  }
  return r;
}

// The mean of the opaque texels of 16 columns about u in rows y and y + 1, which
// cancels the dithers of periods up to 16.
vec4 sky_row_mean(int u, int y, int row) {
  vec4 sum = vec4(0.0);
  int n = u_sky_shape.y > 0 ? 32 : 0;
  for (int k = 0; k < n; ++k) {
    uint t = sky_texel(ivec2(u - 8 + (k & 15), y + (k >> 4)), false, row);
    if (t != 0u) sum += vec4(channels(t), 1.0);
  }
  return sum;
}

vec4 sky_hd_at(ivec2 p, ivec2 size) {
  p.x = ((p.x % size.x) + size.x) % size.x;
  p.y = clamp(p.y, 0, size.y - 1);
  return vec4(texelFetch(u_sky_ext, p, 0)) / 255.0;
}

Filtered sky_sample(int fmode, int row) {
  vec2 at = vec2(v_sky.x, v_sky.y - u_sky_frame.w);
  float focal = u_sky_frame.z;
  if (focal > 0.0) {
    bool angular = u_sky.x > 1.5;
    float scale = angular ? 1.0 : u_sky.z;
    if (angular)
      at.x += u_sky.y * atan(v_sky.z / focal) - v_sky.z * u_sky.w / focal * u_sky_focal_scale;
    else
      at.x += v_sky.z * u_sky.w / focal * (scale - u_sky_focal_scale);
    at.y += v_sky.w * (scale / u_sky_focal_scale - 1.0);
  }
  float bottom = float(u_sky_shape.x * u_sky_shape.z);
  // High-definition picture above the horizon, premultiplied over the panorama.
  bool hd = u_sky_shape.w != 0 && at.y < float(u_sky_grown.y);
  vec4 c = vec4(0.0);
  if (hd) {
    ivec2 size = textureSize(u_sky_ext, 0);
    vec2 pos = (at + vec2(0.0, float(u_sky_grown.x - u_sky_grown.y))) * vec2(size) /
               vec2(64.0 * float(u_sky_shape.y), float(u_sky_grown.x)) - 0.5;
    ivec2 i = ivec2(floor(pos));
    vec2 f = pos - vec2(i);
    c = mix(mix(sky_hd_at(i, size), sky_hd_at(i + ivec2(1, 0), size), f.x),
            mix(sky_hd_at(i + ivec2(0, 1), size), sky_hd_at(i + ivec2(1, 1), size), f.x), f.y);
    if (c.a >= 0.999) return Filtered(c.rgb, 0.0, 1.0);
  }
  // Above the top and below the last row: towards the mean of the nearest two rows.
  bool cap = !hd && at.y < 0.0 && u_sky_grown.x == 0;
  bool under = !hd && !cap && at.y > bottom - 0.5;
  vec4 mean = vec4(0.0);
  if (cap || under) mean = sky_row_mean(int(floor(at.x)), cap ? 0 : int(bottom) - 2, row);
  if (cap) {
    uint top = sky_texel(ivec2(int(floor(at.x)), 0), false, row);
    if (mean.w == 0.0) return top == 0u ? kSkyNone : Filtered(channels(top), float(top >> 15), 1.0);
    if (top == 0u) return Filtered(mean.rgb / mean.w, 0.0, 1.0);
    return Filtered(mix(channels(top), mean.rgb / mean.w, clamp(-at.y / 8.0, 0.0, 1.0)), float(top >> 15), 1.0);
  }
  // The panorama, mixed with the grown rows by g; one sampling site for every case.
  float g = !hd && !under && u_sky_shape.w == 0 && u_sky_grown.x > 0 && u_sky_grown.y > 0
                ? 1.0 - smoothstep(0.0, float(u_sky_grown.y), at.y) : 0.0;
  vec2 pos = under ? vec2(at.x, bottom - 0.5) : at;
  Filtered s[2] = Filtered[2](kSkyNone, kSkyNone);
  for (int k = g >= 1.0 ? 1 : 0; k < (g > 0.0 ? 2 : 1); ++k) s[k] = sky_weighted(pos, k == 1, fmode, row);
  if (hd) {
    if (s[0].weight >= 0.5) return Filtered(c.rgb + s[0].rgb * (1.0 - c.a), s[0].mask, 1.0);
    return c.a > 0.0 ? Filtered(c.rgb / c.a, 0.0, 1.0) : kSkyNone;
  }
  if (under) {
    if (mean.w == 0.0) return s[0];
    if (s[0].weight < 0.5) return Filtered(mean.rgb / mean.w, 0.0, 1.0);
    s[0].rgb = mix(s[0].rgb, mean.rgb / mean.w, clamp((at.y - bottom + 0.5) / 16.0, 0.0, 1.0));
    return s[0];
  }
  Filtered r = sky_mix(s[0], s[1], g);
  return r.weight < 0.5 ? kSkyNone : r;
}

