#version 330 core
// The plume's density: two octaves of value noise of grain 32, faded at the ends and
// by distance.
uniform float smoke;
uniform vec4 fog;
in vec2 v_plume;
in float v_depth;
out vec4 colour;

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}

void main() {
  vec2 p = gl_FragCoord.xy / 32.0 + vec2(0.0, -smoke * 8.0);
  float density = 0.65 * noise(p) + 0.35 * noise(p * 2.0 + 17.0);
  float ends = smoothstep(0.0, 0.1, v_plume.x) * (1.0 - smoothstep(0.7, 1.0, v_plume.x));
  float edge = 1.0 - abs(v_plume.y);
  float far = fog.y > fog.x ? 1.0 - smoothstep(fog.x, fog.y, v_depth) : 1.0;
  colour = vec4(0.105, 0.096, 0.083, clamp(density * ends * edge * far * 1.4, 0.0, 1.0));
}
