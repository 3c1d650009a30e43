#version 330 core
// PlayStation texture sampling from the 16-bit VRAM texture (page, CLUT, depth, texture
// window, limits), the semi-transparency and mask passes, and the two outputs the
// dual-source blend reads. Channels are modulated and written as the software
// renderer does (5-bit integers, stored as value << 3).
noperspective centroid in vec2 v_uv;
noperspective in vec4 v_col;
flat in ivec2 v_tpage;
flat in ivec2 v_clut;
flat in int v_depth;
flat in int v_raw;
flat in int v_semi;
flat in ivec4 v_limits;
flat in ivec4 v_sampled;
noperspective in float v_tint;
uniform usampler2D u_vram;
uniform int u_semipass;
uniform int u_semimode;
uniform ivec4 u_twin;
uniform int u_maskset;
uniform int u_filter;
out vec4 frag;
out vec4 blend_factor;

uint vram_at(int x, int y) { return texelFetch(u_vram, ivec2(x & 1023, y & 511), 0).r; }

uint fetch(ivec2 uv, int clut_row) {
  uv &= 255;
  if (u_twin.x != 0 || u_twin.y != 0) {
    uv.x = (uv.x & ~(u_twin.x * 8)) | ((u_twin.z & u_twin.x) * 8);
    uv.y = (uv.y & ~(u_twin.y * 8)) | ((u_twin.w & u_twin.y) * 8);
  } else {
    uv = clamp(uv, v_limits.xy, v_limits.zw);
  }
  int y = v_tpage.y + uv.y;
  if (v_depth == 0) {
    uint index = (vram_at(v_tpage.x + uv.x / 4, y) >> uint((uv.x & 3) * 4)) & 15u;
    return vram_at(v_clut.x + int(index), clut_row);
  }
  if (v_depth == 1) {
    uint index = (vram_at(v_tpage.x + uv.x / 2, y) >> uint((uv.x & 1) * 8)) & 255u;
    return vram_at(v_clut.x + int(index), clut_row);
  }
  return vram_at(v_tpage.x + uv.x, y);
}

void main() {
  uint texel = fetch(ivec2(floor(v_uv)), v_clut.y);
  if (texel == 0u) discard;
  int stp = int(texel >> 15);
  bool mix_rows = false;
  if (mix_rows) {
    texel = fetch(ivec2(floor(v_uv)), v_clut.y + 1);
  }
  if (u_semipass == 1 && stp != 0) discard;
  if (u_semipass == 2 && stp == 0) discard;
  if (u_semipass == 4 && stp != 0 && (u_semimode != 4 || v_semi != 0)) discard;
  ivec3 c = ivec3(int(texel & 31u), int((texel >> 5) & 31u), int((texel >> 10) & 31u));
  if ((v_raw & 1) == 0) {
    // The colour arrives as its 5-bit step plus a half, so interpolated colours round.
    ivec3 m = clamp(ivec3(floor(v_col.rgb * 31.875)), ivec3(0), ivec3(31));
    c = min(ivec3(31), (c * m) >> 4);
  }
  // Mode 3 adds the console's quarter, cut to whole steps: with the quarter's low bits
  // gone the blend's 0.25 lands on a step, and stacked layers add what the console adds.
  if (stp != 0 && ((u_semimode == 3 && u_semipass == 2) || (u_semimode == 4 && v_semi == 4))) c = (c >> 2) << 2;
  vec3 rgb = vec3(c << 3) / 255.0;
  rgb = mix(rgb, vec3(1.0, 0.15, 0.85), v_tint);
  float d = 0.0;
  if (u_semimode == 4 && v_semi != 0 && stp != 0) {
    int mode = v_semi - 1;
    if (mode == 0) {
      d = 0.5;
      rgb *= 0.5;
    } else if (mode == 3) {
      d = 1.0;
      rgb *= 0.25;
    } else {
      d = 1.0;
    }
  }
  frag = vec4(rgb, stp != 0 || u_maskset != 0 ? 1.0 : 0.0);
  blend_factor = vec4(0.0, 0.0, 0.0, d);
}
