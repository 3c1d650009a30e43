#version 330 core
// Terrain texels from VRAM through the triangle's page and palette (4-, 8- or 15-bit);
// texel 0 is transparent; rim triangles fade with their height.
uniform usampler2D vram;
uniform vec4 fog;  // fog start, fog end, highest point - height, strength
in vec2 v_uv;
flat in uvec2 v_material;
in float v_height;
out vec4 colour;

uint at(int x, int y) { return texelFetch(vram, ivec2(x & 1023, y & 511), 0).r; }

void main() {
  int page = int(v_material.x), clut = int(v_material.y);
  bool rim = clut == 65535;
  if (rim) {
    float a = 1.0 - clamp(v_height / max(fog.z, 1.0), 0.0, 1.0);
    colour = vec4(vec3(4.0, 5.0, 6.0) / 31.0, a * fog.w);
    return;
  }
  ivec2 uv = ivec2(floor(v_uv)) & 255;
  int px = (page & 15) * 64, py = ((page >> 4) & 1) * 256, depth = (page >> 7) & 3;
  int cx = (clut & 63) * 16, cy = (clut >> 6) & 511;
  uint t;
  if (depth == 0)
    t = at(cx + int((at(px + uv.x / 4, py + uv.y) >> uint((uv.x & 3) * 4)) & 15u), cy);
  else if (depth == 1)
    t = at(cx + int((at(px + uv.x / 2, py + uv.y) >> uint((uv.x & 1) * 8)) & 255u), cy);
  else
    t = at(px + uv.x, py + uv.y);
  if (t == 0u) discard;
  vec3 c = vec3(float(t & 31u), float((t >> 5) & 31u), float((t >> 10) & 31u)) / 31.0;
  colour = vec4(c, 1.0);
}
