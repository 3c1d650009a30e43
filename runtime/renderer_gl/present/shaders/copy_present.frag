#version 330 core
// A plain filtered copy.
uniform sampler2D u_tex;
in vec2 v_uv;
out vec4 frag;
void main() { frag = texture(u_tex, v_uv); }
