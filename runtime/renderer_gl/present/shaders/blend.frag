#version 330 core
// An in-between frame: the previous and current pictures mixed by u_alpha; in blend
// mode 1 pixels that change much snap to the nearer frame.
uniform sampler2D u_prev;
uniform sampler2D u_curr;
uniform float u_alpha;
uniform int u_blend_mode;
in vec2 v_uv;
out vec4 frag;
void main() {
  if (u_alpha >= 1.0) { frag = present_sample(u_curr, v_uv); return; }
  vec4 a = present_sample(u_prev, v_uv), b = present_sample(u_curr, v_uv);
  float k = u_alpha;
  if (u_blend_mode == 1) {
    vec3 d3 = abs(a.rgb - b.rgb);
    float d = max(d3.r, max(d3.g, d3.b));
    float weight = 1.0 - smoothstep(0.08, 0.20, d);
    k = mix(step(0.5, u_alpha), u_alpha, weight);
  }
  frag = vec4(mix(a.rgb, b.rgb, k), k < 0.5 ? a.a : b.a);
}
