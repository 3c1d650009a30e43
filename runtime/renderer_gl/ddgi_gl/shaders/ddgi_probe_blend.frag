// One texel of the irradiance (mode x 8) or distance (16) atlas: the rays of its probe
// weighed toward the texel's direction, blended over what it held; a fresh probe starts
// anew, one outside the traced half is left alone (or cleared when fresh).
uniform sampler2D u_rays;
uniform sampler2D u_fresh;
uniform vec3 u_rot0;
uniform vec3 u_rot1;
uniform vec3 u_rot2;
uniform vec4 u_mode;  // tile size, distance flag, kept fraction, farthest ray
uniform vec4 u_half;
out vec4 frag;

void main() {
  int n = int(u_mode.x), side = n + 2;
  ivec2 px = ivec2(gl_FragCoord.xy);
  ivec2 tile = px / side, at = px % side;
  int index = tile.x + 400 * tile.y;
  // Border texels copy the interior texel they mirror.
  ivec2 inner = at;
  if (at.x == 0 || at.x == side - 1) inner.y = side - 1 - at.y;
  if (at.y == 0 || at.y == side - 1) inner.x = side - 1 - at.x;
  inner = clamp(inner, ivec2(1), ivec2(n));
  vec3 dir = oct_decode((vec2(inner - 1) + 0.5) / float(n) * 2.0 - 1.0);
  bool fresh = texelFetch(u_fresh, ivec2(index % 64, index / 64), 0).r > 0.5;
  if ((index & 1) != int(u_half.x)) {
    frag = fresh ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(0.0);
    return;
  }
  mat3 rot = mat3(u_rot0, u_rot1, u_rot2);
  bool distance_mode = u_mode.y > 0.5;
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 128; ++i) {
    vec4 r = texelFetch(u_rays, ivec2(i, index / 2), 0);
    float w = max(0.0, dot(dir, rot * fibonacci(i)));
    if (w <= 0.0) continue;
    if (r.a < -1e8) {
      if (!distance_mode) sum.w += w;
      continue;
    }
    if (distance_mode) {
      w = pow(w, 30.0);
      float d = min(abs(r.a), u_mode.w);
      sum += vec4(d * w, d * d * w, 0.0, w);
    } else if (r.a >= 0.0 && r.a <= u_mode.w) {
      sum += vec4(r.rgb * w, w);
    }
  }
  if (sum.w <= 1e-5) {
    frag = vec4(0.0, 0.0, 0.0, fresh ? 1.0 : 0.0);
    return;
  }
  vec3 mean = sum.xyz / sum.w;
  frag = vec4(distance_mode ? vec3(mean.xy, 0.0) : mean, fresh ? 1.0 : 1.0 - u_mode.z);
}
