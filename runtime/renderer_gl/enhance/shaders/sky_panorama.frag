#version 330 core
// The outdoor panorama: looked up by heading and elevation, dimmed, hazy below a
// horizon band that the openness moves; the rim takes the haze and fades upward.
void main() {
  vec2 at = view_at();
  float e = elevation(at);
  const vec3 haze = vec3(4.0, 5.0, 6.0) / 31.0;
  float open = clamp(fog.w, 0.0, 1.0);
  if (camera.w > 0.5) {
    colour = vec4(haze, (1.0 - v_rim) * clamp(fog.w, 0.0, 1.0));
    return;
  }
  float row = 1.0 - sqrt(sin(max(e, 0.0)));
  vec3 c = texture(sky, vec2(turn_at(at), row)).rgb * 0.87;
  c = mix(haze, c, smoothstep(-0.04 - 0.04 * open, 0.06 - 0.04 * open, e));
  colour = vec4(c, 1.0);
}
