// The held-sprite part of the draw program (inserted after its #version line): a held
// sprite reads the scene depth under it and hides where the ground is in front.
flat in float v_bill;
noperspective in float v_deep;
flat in vec3 v_ground;
noperspective in float v_texel;
uniform sampler2D u_scene_depth;
uniform sampler2DMS u_scene_depth_ms;
uniform int u_ground_samples;
uniform float u_ground_share;
uniform vec4 u_ground_view;  // centre row, scale, focal y
uniform vec4 u_sample_at[4];

// Ground height v_ground.x, ground distance v_ground.y, the sprite's fallback depth z.
bool ground_hides(float depth, float row) {
  if (depth > 0.99998) return false;
  float z = 16.0 / max(1.0 - depth, 1e-6);
  float own = v_texel > 0.0 ? 1.0 / v_texel : v_ground.z;
  float ray = u_ground_view.x - row / u_ground_view.y;
  bool ground = v_ground.x > 0.0;
  if (ray > 0.0 && (!ground || v_ground.y > 16.0)) return z < own;
  if (!ground) return z < own * (1.0 - u_ground_share);
  if (z >= own - min(v_ground.x, u_ground_share * own)) return false;
  return ray * z / u_ground_view.z > v_ground.y + 16.0;
}
