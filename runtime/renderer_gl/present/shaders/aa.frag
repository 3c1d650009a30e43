#version 330 core
// The anti-aliasing target drawn into the window: averaged down by the linear filter,
// and with u_px.z set, edges smoothed along their direction.
uniform sampler2D u_tex;
uniform vec4 u_px;  // 1 / width, 1 / height, smoothing, unused
in vec2 v_uv;
out vec4 frag;
bool is_ui(vec4 c) { return c.a > 0.0 && c.a < 1.0 && is_ui_alpha(c.a); }
float luma(vec2 uv) { return dot(texture(u_tex, uv).rgb, vec3(0.299, 0.587, 0.114)); }
void main() {
  vec2 px = u_px.xy;
  vec4 centre = present_sample(u_tex, v_uv);
  if (u_px.z == 0.0 || is_ui(centre)) { frag = vec4(centre.rgb, 1.0); return; }
  vec4 cn = texture(u_tex, v_uv + vec2(0, -px.y)), cs = texture(u_tex, v_uv + vec2(0, px.y));
  vec4 ce = texture(u_tex, v_uv + vec2(px.x, 0)), cw = texture(u_tex, v_uv + vec2(-px.x, 0));
  if (is_ui(cn) || is_ui(cs) || is_ui(ce) || is_ui(cw)) { frag = vec4(centre.rgb, 1.0); return; }
  const vec3 k = vec3(0.299, 0.587, 0.114);
  float m = dot(centre.rgb, k), n = dot(cn.rgb, k), s = dot(cs.rgb, k), e = dot(ce.rgb, k), w = dot(cw.rgb, k);
  float hi = max(m, max(max(n, s), max(e, w))), lo = min(m, min(min(n, s), min(e, w)));
  float contrast = hi - lo;
  if (contrast < max(0.0312, 0.125 * hi)) { frag = vec4(centre.rgb, 1.0); return; }
  float nw = luma(v_uv + vec2(-px.x, -px.y)), ne = luma(v_uv + vec2(px.x, -px.y));
  float sw = luma(v_uv + vec2(-px.x, px.y)), se = luma(v_uv + vec2(px.x, px.y));
  float rows = abs(nw + sw - 2.0 * w) + 2.0 * abs(n + s - 2.0 * m) + abs(ne + se - 2.0 * e);
  float cols = abs(nw + ne - 2.0 * n) + 2.0 * abs(w + e - 2.0 * m) + abs(sw + se - 2.0 * s);
  bool horizontal = rows >= cols;
  float a = horizontal ? n : w, b = horizontal ? s : e;
  float step_a = abs(a - m), step_b = abs(b - m);
  bool toward_b = step_b >= step_a;
  float grad = max(step_a, step_b) * 0.25;
  float stride = horizontal ? px.y : px.x;
  if (!toward_b) stride = -stride;
  float edge_mean = 0.5 * (m + (toward_b ? b : a));
  vec2 uv = v_uv;
  if (horizontal) uv.y += stride * 0.5; else uv.x += stride * 0.5;
  vec2 along = horizontal ? vec2(px.x, 0) : vec2(0, px.y);
  const float strides[11] = float[11](1.0, 1.0, 1.0, 1.0, 1.0, 1.5, 2.0, 2.0, 2.0, 2.0, 4.0);
  vec2 p1 = uv - along, p2 = uv + along;
  float l1 = luma(p1) - edge_mean, l2 = luma(p2) - edge_mean;
  bool done1 = abs(l1) >= grad, done2 = abs(l2) >= grad;
  for (int i = 1; i < 11 && !(done1 && done2); ++i) {
    float st = i == 10 ? 8.0 : strides[i];
    if (!done1) { p1 -= along * st; l1 = luma(p1) - edge_mean; done1 = abs(l1) >= grad; }
    if (!done2) { p2 += along * st; l2 = luma(p2) - edge_mean; done2 = abs(l2) >= grad; }
  }
  float d1 = horizontal ? v_uv.x - p1.x : v_uv.y - p1.y;
  float d2 = horizontal ? p2.x - v_uv.x : p2.y - v_uv.y;
  bool nearer1 = d1 < d2;
  float dist = min(d1, d2);
  float shift = -dist / (d1 + d2) + 0.5;
  bool centre_below = (m - edge_mean) < 0.0;
  if (((nearer1 ? l1 : l2) < 0.0) == centre_below) shift = 0.0;
  float lone = clamp(abs((2.0 * (n + s + e + w) + nw + ne + sw + se) / 12.0 - m) / contrast, 0.0, 1.0);
  float sub = (3.0 - 2.0 * lone) * lone * lone;
  shift = max(shift, 0.75 * sub * sub);
  vec2 out_uv = v_uv;
  if (horizontal) out_uv.y += shift * stride; else out_uv.x += shift * stride;
  frag = vec4(texture(u_tex, out_uv).rgb, 1.0);
}
