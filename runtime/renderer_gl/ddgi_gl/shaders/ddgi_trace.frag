// One ray of one probe of the traced half: x the ray, y the probe row. Writes the light
// the ray brings back (the probe lamps at its hit, times the surface) and its length;
// a skipped probe -1e9, a back face -0.2 t.
uniform sampler2D u_nodes;
uniform sampler2D u_tris;
uniform sampler2D u_level_nodes;
uniform sampler2D u_level_tris;
uniform vec4 u_origin;  // corner cell, spacing
uniform vec3 u_rot0;
uniform vec3 u_rot1;
uniform vec3 u_rot2;
uniform vec4 u_camera;  // camera, the level's normal sign
uniform vec4 u_sky;     // w: the farthest a ray goes
uniform vec4 u_view;    // w: the traced half
uniform vec4 u_level;   // x: a level is bound
uniform vec4 u_lamp[78];
uniform vec4 u_lamps;   // probe lamps, lamp strength
out vec4 frag;

void main() {
  int ray = int(gl_FragCoord.x), index = 2 * int(gl_FragCoord.y) + int(u_view.w);
  vec3 probe = vec3(slot_cell(probe_slot(index), ivec3(u_origin.xyz))) * u_origin.w;
  int lamps = int(u_lamps.x);
  bool reach = false;
  for (int i = 0; i < lamps; ++i) {
    vec4 p = u_lamp[3 * i];
    if (distance(p.xyz, probe) <= p.w + 800.0) reach = true;
  }
  if (!reach) {
    frag = vec4(0.0, 0.0, 0.0, -1e9);
    return;
  }
  vec3 d = mat3(u_rot0, u_rot1, u_rot2) * fibonacci(ray);
  float far = u_sky.w;
  Hit h = bvh_hit_in(u_nodes, u_tris, probe, d, 0.0, far, false, false);
  bool level = false;
  if (u_level.x > 0.5) {
    Hit l = bvh_hit_in(u_level_nodes, u_level_tris, probe, d, 0.0, h.t, false, false);
    if (l.face >= 0) {
      h = l;
      level = true;
    }
  }
  if (h.face < 0) {
    frag = vec4(0.0, 0.0, 0.0, far);
    return;
  }
  vec3 p = probe + d * h.t;
  vec3 n;
  vec3 albedo;
  if (level) {
    n = face_normal(u_level_tris, h.face) * u_camera.w;
    albedo = face_albedo(u_level_tris, h);
  } else {
    vec3 c0 = fetch(u_tris, 5 * h.face).xyz;
    n = face_normal(u_tris, h.face);
    if (dot(n, u_camera.xyz - c0) < 0.0) n = -n;
    albedo = face_albedo(u_tris, h);
  }
  n = normalize(n);
  if (dot(n, d) > 0.0) {
    frag = vec4(0.0, 0.0, 0.0, -0.2 * h.t);
    return;
  }
  vec3 q = p + n * 8.0, light = vec3(0.0);
  for (int i = 0; i < lamps; ++i) {
    vec4 a = u_lamp[3 * i], b = u_lamp[3 * i + 1], c = u_lamp[3 * i + 2];
    vec3 to = a.xyz - q;
    float dist = length(to);
    if (dist >= a.w || dist <= 0.0) continue;
    vec3 l = to / dist;
    float nl = dot(n, l);
    if (nl <= 0.0) continue;
    float give = u_lamps.y * b.w / (b.w + 20000.0) * 2.0 * -c.w * lamp_falloff(dist, a.w) * nl;
    if (give < 0.002) continue;
    float reach_to = 0.95 * dist - 16.0;
    if (u_level.x > 0.5 && reach_to > 2.0 && bvh_hit(u_level_nodes, u_level_tris, q, l, 2.0, reach_to)) continue;
    light += b.rgb / max(luma(b.rgb), 0.001) * give;
  }
  frag = vec4(pow(albedo, vec3(2.2)) * light, h.t);
}
