#version 330 core
// The picture composed into the window, darkened by the occlusion term: averaged over
// the 4 x 4 occlusion texels around the pixel whose depth code agrees with its own.
in vec2 v_uv;
uniform sampler2D u_tex;
uniform sampler2D u_shade;
uniform vec4 u_uv_rect;
uniform vec4 u_span;  // box corner x, y, mode, anti-aliasing factor
out vec4 frag;

void main() {
  vec4 picture = present_sample(u_tex, v_uv);
  int mode = int(u_span.z + 0.5);
  if (mode == 0) {
    frag = picture;
    return;
  }
  const vec3 no_depth = vec3(0.0, 0.0, 0.25);
  ivec2 at = ivec2(floor((gl_FragCoord.xy - u_span.xy) / max(u_span.w, 1.0)));
  ivec2 size = textureSize(u_shade, 0);
  at = clamp(at, ivec2(0), size - 1);
  vec4 o = texelFetch(u_shade, at, 0);
  if (mode == 5) {
    frag = vec4(o.g > 0.0 ? vec3(o.r) : no_depth, 1.0);
    return;
  }
  if (mode == 3 || mode == 4) {
    frag = vec4(o.g > 0.0 ? o.rgb : no_depth, 1.0);
    return;
  }
  if (mode == 1 && is_ui_alpha(picture.a)) {
    frag = picture;
    return;
  }
  if (o.g <= 0.0) {
    frag = mode == 2 ? vec4(no_depth, 1.0) : picture;
    return;
  }
  float sum = 0.0, n = 0.0;
  for (int y = -2; y <= 1; ++y)
    for (int x = -2; x <= 1; ++x) {
      vec4 s = texelFetch(u_shade, clamp(at + ivec2(x, y), ivec2(0), size - 1), 0);
      if (s.g > 0.0 && abs(s.g - o.g) <= 2.5 / 255.0) {
        sum += s.r;
        n += 1.0;
      }
    }
  float average = n > 0.0 ? sum / n : o.r;
  frag = mode == 1 ? vec4(picture.rgb * average, picture.a) : vec4(vec3(average), picture.a);
}
