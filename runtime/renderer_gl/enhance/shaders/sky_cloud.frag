#version 330 core
// The cloud sky (three stacked bands, the storm's flash and bolt) and the single band:
// a band row from the elevation, the fog colour near the horizon.
uniform float lightning;

// Distance in turns to a bolt of five segments and a fork hanging from the top.
float bolt(float turn, float e) {
  const float x[6] = float[6](0.0, 0.006, -0.004, 0.009, 0.002, 0.007);
  float t = clamp((0.9 - e) / 0.75, 0.0, 0.999) * 5.0;
  int i = int(t);
  float along = mix(x[i], x[i + 1], fract(t));
  float d = abs(fract(turn - 0.31 + 0.5) - 0.5 - along);
  if (t > 2.0 && t < 4.0) d = min(d, abs(fract(turn - 0.31 + 0.5) - 0.5 - (along + 0.004 * (t - 2.0))));
  return e < 0.15 ? 1.0 : d;
}

void main() {
  vec2 at = view_at();
  float e = elevation(at), turn = turn_at(at);
  bool single = camera.z > 0.2 && camera.z < 0.3;
  float band = single ? 0.0 : camera.z, bands = single ? 1.0 : 3.0;
  float h = float(textureSize(sky, 0).y) / bands;
  float row = clamp(1.0 - e / 1.5707963, 0.0, 1.0);
  float v = (band * h + 1.5 + row * (h - 3.0)) / (h * bands);
  vec3 c = texture(sky, vec2(turn, v)).rgb;
  if (!single && band < 0.5 && lightning > 0.0) {
    vec3 glow = vec3(1.0, 0.86, 0.60) * lightning;
    float d = bolt(turn, e);
    c += glow * (smoothstep(0.003, 0.0, d) + 0.25 * smoothstep(0.08, 0.0, d));
  }
  float near = pow(1.0 - clamp(e / 0.35, 0.0, 1.0), max(fog.w, 1.0));
  colour = vec4(mix(c, fog.rgb, near), 1.0);
}
