// Depth only: a transparent texel lets the sun through, and so does a mask-bit texel of
// a semi-transparent face.
in vec2 v_uv;
flat in ivec3 v_material;

void main() {
  if ((v_material.z & 1) == 0) return;
  int t = texel(v_uv, v_material.y, v_material.x);
  if (t == 0 || ((v_material.z & 2) != 0 && (t & 0x8000) != 0)) discard;
}
