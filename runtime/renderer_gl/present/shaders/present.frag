#version 330 core
// The picture through present_sample.
uniform sampler2D u_tex;
in vec2 v_uv;
out vec4 frag;
void main() { frag = vec4(present_sample(u_tex, v_uv).rgb, 1.0); }
