  // The held sprite's depth test, and the alpha marks the presenter and the occlusion
  // pass read.
  int sample_mask = -1;
  if (u_ground_samples == 1) {
    if (ground_hides(texelFetch(u_scene_depth, ivec2(gl_FragCoord.xy), 0).r, gl_FragCoord.y)) discard;
  } else if (u_ground_samples > 1) {
    sample_mask = 0;
    for (int i = 0; i < 8; ++i) {
      if (i >= u_ground_samples) break;
      vec4 pair = u_sample_at[i / 2];
      float at = (i & 1) == 0 ? pair.y : pair.w;
      float sd = texelFetch(u_scene_depth_ms, ivec2(gl_FragCoord.xy), i).r;
      if (!ground_hides(sd, floor(gl_FragCoord.y) + at)) sample_mask |= 1 << i;
    }
    if (sample_mask == 0) discard;
  }
  gl_SampleMask[0] = sample_mask;
  bool semi_ = stp != 0 && ((u_semimode == 4 && v_semi != 0) || u_semipass == 2);
  bool blended_ = cover > 0.0 || semi_;
  bool additive_ = semi_ && (u_semimode == 1 || u_semimode == 3 || (u_semimode == 4 && (v_semi == 2 || v_semi == 4)));
  bool emits_ = additive_ && any(greaterThan(frag.rgb, vec3(0.0)));
  float glow_ = min(1.0, min(frag.r, min(frag.g, frag.b)));
  if (u_semimode == 3 && !night) glow_ *= 0.25;
  bool held_ = v_bill > 0.5 && v_bill < 0.9;
  if (held_) frag.a = !blended_ && !(frag.a < 0.5) ? 0.95 : 0.75;
  if (held_ && blended_) frag.a = emits_ ? (66.0 + floor(9.0 * glow_)) / 255.0 : 0.25;
  if (v_bill > 1.5) frag.a = 0.5;
  if (held_ && v_deep > -999.5 && v_deep < 0.999 && !(emits_ && v_bill > 1.5)) frag.a = 0.25;
  if (u_fade_at.w > 0.5 && v_bill > 0.0) {
    if (blended_ && v_bill > 1.5) discard;
    blend_factor = vec4(0.0);
    frag.rgb = vec3(fract(uv / 32.0), float((int(uv.x) / 16 + int(uv.y) / 16) & 15) / 15.0);
  }
