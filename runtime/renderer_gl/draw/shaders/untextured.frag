#version 330 core
in vec4 v_col;
in float v_tint;
out vec4 frag;
void main() { frag = vec4(mix(v_col.rgb, vec3(1.0, 0.15, 0.85), v_tint), v_col.a); }
