// Source rewrites of the draw programs: the depth statements appended to a vertex
// source, and the depth-only fragment variant cut from the draw fragment source.
#include <string.h>

#include <string>

#include "renderer_gl/gl_paths.h"

namespace {

// Shader text is rewritten here by matching fixed fragments, with no parsing: one function extends
// a vertex source at its end, the other cuts a fragment source short. Both return a new[] copy
// that the caller hands to gl_free_source, or null when the expected text is absent, so an edit to
// the shaders must keep these fragments byte for byte.
constexpr const char kVertexEnd[] = "0.0, 1.0); }\n";
constexpr const char kMixRows[] = "  if (mix_rows) {\n";

char* copy_out(const std::string& text) {
    char* out = new char[text.size() + 1];
    memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace

char* gl_add_depth_output(const char* source, int location, int with_ground) {
    if (!source) return nullptr;
    const std::string s = source;
    const size_t end_len = sizeof kVertexEnd - 1;
    const size_t first_line = s.find('\n');
    if (s.size() < end_len || s.compare(s.size() - end_len, end_len, kVertexEnd) != 0 ||
        first_line == std::string::npos || s.compare(0, 8, "#version") != 0)
        return nullptr;
    // Declarations go in after the first line because GLSL wants #version ahead of them.
    std::string decl = "layout(location = " + std::to_string(location) + ") in float a_camz;\n";
    if (with_ground) decl += "out vec2 v_fade;\n";
    std::string body = s.substr(first_line + 1, s.size() - end_len - first_line - 1);
    std::string out = s.substr(0, first_line + 1) + decl + body + "0.0, 1.0);\n";
    // A known camera depth (magnitude above 16) becomes the clip depth; unknown is 0.
    out += "  float camz_known = abs(a_camz) > 16.0 ? 1.0 : 0.0;\n";
    // With w at 1.0 the depth is linear: 16384 gives 0.25 * 2 - 1 = -0.5, and magnitudes from
    // 65536 up clamp to 1.0.
    out += "  gl_Position.z = camz_known * (clamp(abs(a_camz) / 65536.0, 0.0, 1.0) * 2.0 - 1.0);\n";
    if (with_ground) out += "  v_fade = camz_known > 0.5 ? vec2(1.0 / abs(a_camz), a_pos.x) : vec2(-1.0, 0.0);\n";
    out += "}\n";
    return copy_out(out);
}

// The text before the marker is kept, so the names tested in the new tail must be declared there,
// with only main's brace still open.
char* gl_derive_depth_program_source(const char* fragment_source) {
    if (!fragment_source) return nullptr;
    const char* at = strstr(fragment_source, kMixRows);
    if (!at) return nullptr;
    std::string out(fragment_source, (size_t)(at - fragment_source));
    out +=
        "  if (u_semipass == 4 && stp != 0 && (u_semimode != 4 || v_semi != 0)) discard;\n"
        "  frag = vec4(0.0); blend_factor = vec4(0.0);\n}\n";
    return copy_out(out);
}

void gl_free_source(char* source) { delete[] source; }
