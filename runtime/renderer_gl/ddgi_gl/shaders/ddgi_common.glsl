#version 330 core
// What every probe-lighting program shares: texel fetches of the two hierarchies (five
// texels a face, two a node, rows of 1024), VRAM texels as the texture unit reads them
// and the traversal.
uniform usampler2D u_vram;

const float kNoHit = 1e30;

vec4 fetch(sampler2D t, int i) { return texelFetch(t, ivec2(i & 1023, i >> 10), 0); }

int vram_at(int x, int y) { return int(texelFetch(u_vram, ivec2(x & 1023, y & 511), 0).r); }

int texel(vec2 uv, int page, int clut) {
  int u = int(floor(uv.x)) & 255, v = int(floor(uv.y)) & 255;
  int px = (page & 15) * 64, py = ((page >> 4) & 1) * 256, depth = (page >> 7) & 3;
  int cx = (clut & 63) * 16, cy = (clut >> 6) & 511;
  if (depth == 0) return vram_at(cx + ((vram_at(px + u / 4, py + v) >> ((u & 3) * 4)) & 15), cy);
  if (depth == 1) return vram_at(cx + ((vram_at(px + u / 2, py + v) >> ((u & 1) * 8)) & 255), cy);
  return vram_at(px + u, py + v);
}

vec3 texel_rgb(int t) { return vec3(t & 31, (t >> 5) & 31, (t >> 10) & 31) / 31.0; }
vec3 unpack_colour(float w) {
  int c = int(w);
  return vec3(c & 255, (c >> 8) & 255, (c >> 16) & 255) / 255.0;
}
vec2 unpack_uv(float w) {
  int c = int(w);
  return vec2(c & 255, (c >> 8) & 255) + 0.5;
}
float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

struct Hit {
  float t;
  int face;  // -1: none
  vec2 bary;
};

// The nearest face strictly between tmin and tmax; any: the first one met. A texel of 0
// lets the ray pass; solid: so does a mask-bit texel of a semi-transparent face.
Hit bvh_hit_in(sampler2D nodes, sampler2D tris, vec3 o, vec3 d, float tmin, float tmax, bool any, bool solid) {
  d = vec3(abs(d.x) < 1e-7 ? 1e-7 : d.x, abs(d.y) < 1e-7 ? 1e-7 : d.y, abs(d.z) < 1e-7 ? 1e-7 : d.z);
  vec3 inv = 1.0 / d;
  Hit h = Hit(tmax, -1, vec2(0.0));
  int stack[32];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    int n = stack[--top];
    vec4 a = fetch(nodes, 2 * n), b = fetch(nodes, 2 * n + 1);
    vec3 t0 = (a.xyz - o) * inv, t1 = (b.xyz - o) * inv;
    vec3 lo = min(t0, t1), hi = max(t0, t1);
    float tn = max(max(lo.x, lo.y), max(lo.z, 0.0)), tf = min(min(hi.x, hi.y), min(hi.z, h.t));
    if (tn > tf || tf <= tmin) continue;
    int first = int(a.w), count = int(b.w);
    if (count == 0) {
      if (top < 31) {
        stack[top++] = first;
        stack[top++] = first + 1;
      }
      continue;
    }
    for (int k = first; k < first + count; ++k) {
      vec4 p0 = fetch(tris, 5 * k), p1 = fetch(tris, 5 * k + 1), p2 = fetch(tris, 5 * k + 2);
      vec3 e1 = p1.xyz - p0.xyz, e2 = p2.xyz - p0.xyz;
      vec3 pv = cross(d, e2);
      float det = dot(e1, pv);
      if (abs(det) < 1e-9) continue;
      float id = 1.0 / det;
      vec3 tv = o - p0.xyz;
      float u = dot(tv, pv) * id;
      if (u < 0.0 || u > 1.0) continue;
      vec3 qv = cross(tv, e1);
      float v = dot(d, qv) * id;
      if (v < 0.0 || u + v > 1.0) continue;
      float t = dot(e2, qv) * id;
      if (!(t > tmin && t < h.t)) continue;
      vec4 m = fetch(tris, 5 * k + 3);
      int flags = int(m.z);
      int tx = 0x8000;
      if ((flags & 1) != 0)
        tx = texel(unpack_uv(p0.w) * (1.0 - u - v) + unpack_uv(p1.w) * u + unpack_uv(p2.w) * v, int(m.y), int(m.x));
      if (tx == 0) continue;
      if (solid && (flags & 2) != 0 && (tx & 0x8000) != 0) continue;
      h = Hit(t, k, vec2(u, v));
      if (any) return h;
    }
  }
  return h;
}

bool bvh_hit(sampler2D nodes, sampler2D tris, vec3 o, vec3 d, float tmin, float tmax) {
  return bvh_hit_in(nodes, tris, o, d, tmin, tmax, true, true).face >= 0;
}

// The face's surface colour at a hit: vertex colours, or its texel.
vec3 face_albedo(sampler2D tris, Hit h) {
  vec4 p0 = fetch(tris, 5 * h.face), p1 = fetch(tris, 5 * h.face + 1), p2 = fetch(tris, 5 * h.face + 2);
  vec4 m = fetch(tris, 5 * h.face + 3), c = fetch(tris, 5 * h.face + 4);
  float u = h.bary.x, v = h.bary.y;
  if ((int(m.z) & 1) != 0)
    return texel_rgb(texel(unpack_uv(p0.w) * (1.0 - u - v) + unpack_uv(p1.w) * u + unpack_uv(p2.w) * v, int(m.y),
                           int(m.x)));
  return unpack_colour(c.x) * (1.0 - u - v) + unpack_colour(c.y) * u + unpack_colour(c.z) * v;
}

vec3 face_normal(sampler2D tris, int k) {
  vec3 p0 = fetch(tris, 5 * k).xyz, p1 = fetch(tris, 5 * k + 1).xyz, p2 = fetch(tris, 5 * k + 2).xyz;
  return cross(p1 - p0, p2 - p0);
}

// A probe lamp's falloff inside its range: (1 - x^2)^2 / (1 + r^2).
float lamp_falloff(float d, float range) {
  float x = d / range, r = d / (0.35 * range);
  float s = max(1.0 - x * x, 0.0);
  return s * s / (1.0 + r * r);
}

// Ray i of 128 on the Fibonacci sphere.
vec3 fibonacci(int i) {
  float phi = 2.399963229728653 * float(i), z = 1.0 - (2.0 * float(i) + 1.0) / 128.0;
  float r = sqrt(max(0.0, 1.0 - z * z));
  return vec3(r * cos(phi), r * sin(phi), z);
}

vec2 sign_not_zero(vec2 v) { return vec2(v.x >= 0.0 ? 1.0 : -1.0, v.y >= 0.0 ? 1.0 : -1.0); }
vec2 oct_encode(vec3 n) {
  n /= abs(n.x) + abs(n.y) + abs(n.z);
  return n.z >= 0.0 ? n.xy : (1.0 - abs(n.yx)) * sign_not_zero(n.xy);
}
vec3 oct_decode(vec2 e) {
  vec3 n = vec3(e, 1.0 - abs(e.x) - abs(e.y));
  if (n.z < 0.0) n.xy = (1.0 - abs(n.yx)) * sign_not_zero(n.xy);
  return normalize(n);
}

// The grid: 20 x 8 x 20 probes; a world cell lives in slot cell mod size.
const ivec3 kGrid = ivec3(20, 8, 20);
ivec3 probe_slot(int index) { return ivec3(index % 20, index / 400, (index / 20) % 20); }
ivec3 slot_cell(ivec3 slot, ivec3 corner) { return corner + ((slot - corner) % kGrid + kGrid) % kGrid; }
int slot_index(ivec3 s) { return s.x + 20 * s.z + 400 * s.y; }
