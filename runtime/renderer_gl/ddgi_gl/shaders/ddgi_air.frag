// One cell of the air volume (x + 64 y across, z down): the light the fitted lamps
// scatter into it, one lamp picked at random in proportion to what it gives and tested
// against the faces, mixed a tenth into the volume before; and the frame lamps' shots.
uniform sampler2D u_nodes;
uniform sampler2D u_tris;
uniform sampler2D u_level_nodes;
uniform sampler2D u_level_tris;
uniform sampler2D u_was;  // the previous light volume
uniform vec4 u_level;
uniform vec4 u_layer;    // 0, the jitter of this frame
uniform vec4 u_box;      // corner, cell size
uniform vec4 u_box2;     // frame, lamps, air lamps, air shots (with the lamp strength)
uniform vec4 u_was_box;  // the previous volume's corner and cell; w 0 without one
uniform vec4 u_lamp[78];
layout(location = 0) out vec4 o_light;
layout(location = 1) out vec4 o_shot;

uint mix_hash(uint x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

bool hidden(vec3 p, vec3 l, bool level) {
  vec3 to = l - p;
  float dist = length(to), reach = 0.95 * dist - 16.0;
  if (reach <= 40.0) return false;
  vec3 d = to / dist;
  if (bvh_hit(u_nodes, u_tris, p, d, 2.0, reach)) return true;
  return level && u_level.x > 0.5 && bvh_hit(u_level_nodes, u_level_tris, p, d, 2.0, reach);
}

void main() {
  int ix = int(gl_FragCoord.x), iz = int(gl_FragCoord.y);
  ivec3 cell = ivec3(ix % 64, ix / 64, iz);
  vec3 p = u_box.xyz + (vec3(cell) + 0.5 + u_layer.yzw) * u_box.w;
  int lamps = int(u_box2.y);
  float give[26];
  float total = 0.0;
  for (int i = 0; i < lamps; ++i) {
    give[i] = 0.0;
    vec4 a = u_lamp[3 * i], b = u_lamp[3 * i + 1], c = u_lamp[3 * i + 2];
    if (c.w <= 0.0) continue;
    vec3 to = a.xyz - p;
    float d2 = dot(to, to);
    vec3 l = to / max(sqrt(d2), 1e-3);
    float facing = dot(c.xyz, c.xyz) > 0.25 ? max(0.15, dot(c.xyz, -l)) : 1.0;
    give[i] = b.w * c.w * facing / (d2 + a.w * a.w);
    total += give[i];
  }
  vec3 light = vec3(0.0);
  if (total > 0.0) {
    uint seed = uint(cell.x + 128 * (cell.y + 32 * (cell.z + 128 * int(u_box2.x))));
    float pick = float(mix_hash(seed) & 0xFFFFFFu) / 16777216.0 * total;
    int chosen = -1;
    for (int i = 0; i < lamps && chosen < 0; ++i) {
      pick -= give[i];
      if (give[i] > 0.0 && pick <= 0.0) chosen = i;
    }
    if (chosen >= 0 && !hidden(p, u_lamp[3 * chosen].xyz, true)) {
      vec3 colour = u_lamp[3 * chosen + 1].rgb;
      light = colour / max(luma(colour), 0.001) * u_box2.z * total;
    }
  }
  if (u_was_box.w > 0.0) {
    vec3 q = (p - u_was_box.xyz) / u_was_box.w;
    ivec3 c = ivec3(floor(q));
    if (all(greaterThanEqual(c, ivec3(0))) && all(lessThan(c, ivec3(64, 16, 64))))
      light = mix(texelFetch(u_was, ivec2(c.x + 64 * c.y, c.z), 0).rgb, light, 0.1);
  }
  vec3 shot = vec3(0.0);
  for (int i = 0; i < lamps; ++i) {
    vec4 a = u_lamp[3 * i], b = u_lamp[3 * i + 1], c = u_lamp[3 * i + 2];
    if (c.w >= 0.0) continue;
    float dist = distance(a.xyz, p);
    if (dist >= a.w) continue;
    float g = b.w / (b.w + 20000.0) * 2.0 * -c.w * lamp_falloff(dist, a.w);
    if (g < 0.002 || hidden(p, a.xyz, false)) continue;
    shot += b.rgb / max(luma(b.rgb), 0.001) * g * u_box2.w;
  }
  o_light = vec4(light, 1.0);
  o_shot = vec4(shot, 1.0);
}
