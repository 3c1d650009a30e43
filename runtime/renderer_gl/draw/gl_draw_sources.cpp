// Source rewrites of the draw programs: the depth statements appended to a vertex
// source, the depth-only fragment variant cut from the draw fragment source, and the
// held-sprite variant that reads the depth under a sprite.
#include <string.h>

#include <string>

#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_shaders.h"

namespace {

// Builds shader variants by cutting and joining GLSL text around exact anchor strings. The add and
// derive functions return null when their source is null or an anchor does not match, so a change
// in a base shader's layout or spacing can disable a variant. Otherwise they return a new copy
// that the caller hands to gl_free_source; the mirror source is a shared static string and must
// not be freed.
constexpr const char kVertexEnd[] = "0.0, 1.0); }\n";
constexpr const char kMixRows[] = "  if (mix_rows) {\n";

// Copies the terminator too; the array form of new matches the delete[] in gl_free_source.
char* copy_out(const std::string& text) {
    char* out = new char[text.size() + 1];
    memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The clip depth of the mirror: a camera depth of magnitude above 16 is known; the
// special passes (p below 0, fillers and outlines above 0) draw at fixed far depths,
// which the crack marks and the occlusion pass tell from geometry.
constexpr const char kDepthStatements[] = R"glsl(
  {
    float p_ = u_visual_options.w;
    bool mirror_ = u_visual > 0.5;
    float camz_ = abs(a_camz);
    bool known_ = camz_ > 16.0;
    float z_ = 0.999999;
    if (p_ < -3.5) z_ = 0.99999925;
    else if (p_ < -2.5 || p_ >= 1.0) z_ = 0.99999;
    else if (p_ > 0.0 || p_ < -1.5) z_ = 0.9999995;
    else if (mirror_ && known_) z_ = max(1.0 - 32.0 * (1.0 + u_pull) / (camz_ * (1.0 + max(p_, 0.0))), -1.0);
    gl_Position.z = z_;
    bool grown_ = a_visual_flags > 5.5;
    bool off_ = mirror_ && ((p_ == 0.0 && grown_) || (p_ >= 1.0 && (grown_ || a_visual_flags < 1.5)) ||
                            (p_ > 0.0 && p_ < 1.0 && !grown_));
    v_deep = known_ ? 1.0 : -1000.0;
    v_bill = !mirror_ ? 0.0 : (a_visual_flags > -1.5 && a_visual_flags < -0.5 ? 0.75
                                : (known_ && a_visual_flags < 1.5 ? 2.0 : 1.0));
)glsl";

// Uses locals of the block kDepthStatements leaves open, so it must follow it. A closed vertex is
// scaled by hw after its depth is set: hw 64 without pull gives z 0.5, then z 32 and w 64, which
// divides back to 0.5. The ground distance replaces camz_ after gl_Position.z is written, so it
// reaches only v_texel and the hold depth.
constexpr const char kGroundStatements[] = R"glsl(
    v_fade = mirror_ && known_ && a_visual_flags > 1.5 ? vec2(1.0 / camz_, a_pos.x) : vec2(-1.0, 0.0);
    bool closed_ = mirror_ && abs(a_visual_flags - 4.0) < 0.5;
    if (closed_) {
      v_deep = 1.0;
      v_fade = vec2(-1.0, 0.0);
      if (p_ > 0.0) {
        off_ = true;
      } else {
        if (p_ > -1.5) gl_Position.z = 1.0 - 32.0 * (1.0 + u_pull) / max(hw, 1e-6);
        gl_Position *= hw;
      }
    }
    v_ground = a_ground;
    // A ground sprite without a camera depth stands at its ground's distance.
    if (!known_ && !closed_ && a_ground.z > 16.0) {
      camz_ = a_ground.z;
      known_ = true;
    }
    v_texel = known_ ? 1.0 / camz_ : 0.0;
)glsl";

// Runs last so that it overrides the depths above. Camera depth 64 with u_hold 0.5 gives 1 - 32 /
// 32 = 0; the product with w keeps this right for scaled vertices, and an unknown distance goes to
// the near plane. Switched-off vertices move outside the clip volume. The last brace closes the
// block kDepthStatements opened.
constexpr const char kHoldStatements[] = R"glsl(
    if (u_hold > 0.0)
      gl_Position.z = known_ ? max(1.0 - 32.0 / (camz_ * (1.0 - u_hold)), -1.0) * gl_Position.w : -gl_Position.w;
    if (off_) gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
  }
)glsl";

}  // namespace

char* gl_add_depth_output(const char* source, int location, int with_ground) {
    if (!source) return nullptr;
    const std::string s = source;
    const size_t end_len = sizeof kVertexEnd - 1;
    const size_t first_line = s.find('\n');
    if (s.size() <= 12 || s.size() < end_len || s.compare(s.size() - end_len, end_len, kVertexEnd) != 0 ||
        first_line == std::string::npos)
        return nullptr;
    // Goes in after the first line, since a #version directive must stay ahead of declarations.
    std::string decl = "layout(location = " + std::to_string(location) + ") in float a_camz;\n";
    decl += "flat out float v_bill;\nnoperspective out float v_deep;\nuniform float u_pull;\nuniform float u_hold;\n";
    if (with_ground) decl += "noperspective out vec2 v_fade;\nflat out vec3 v_ground;\nnoperspective out float v_texel;\n";
    std::string body = s.substr(first_line + 1, s.size() - end_len - first_line - 1);
    // Puts back the end of the position assignment without main's closing brace, so the statements
    // that follow still belong to main.
    std::string out = s.substr(0, first_line + 1) + decl + body + "0.0, 1.0);";
    // Without pull and with p_ at 0, a mirrored camera depth of 64 gives z 1 - 32 / 64 = 0.5;
    // depth 16 would give -1, the near plane.
    out += kDepthStatements;
    if (with_ground) out += kGroundStatements;
    out += kHoldStatements;
    out += "}\n";
    return copy_out(out);
}

char* gl_derive_depth_program_source(const char* fragment_source) {
    if (!fragment_source) return nullptr;
    // All text from the first match on is dropped, so the replacement below must close main
    // itself.
    const char* at = strstr(fragment_source, kMixRows);
    if (!at) return nullptr;
    std::string out(fragment_source, (size_t)(at - fragment_source));
    // In pass 4 a texel with stp set survives only when u_semimode is 4 and v_semi is 0.
    out +=
        "  if (u_semipass == 4 && stp != 0 && (u_semimode != 4 || v_semi != 0)) discard;\n"
        "  frag = vec4(0.0); blend_factor = vec4(0.0);\n}\n";
    return copy_out(out);
}

char* gl_derive_hold_program_source(const char* fragment_source) {
    if (!fragment_source) return nullptr;
    const std::string s = fragment_source;
    const size_t first_line = s.find('\n');
    // The source must end in the brace that closes main, because the tail is inserted just before
    // it.
    if (first_line == std::string::npos || s.size() < 2 || s.compare(s.size() - 2, 2, "}\n") != 0) return nullptr;
    std::string out = s.substr(0, first_line + 1);
    // An #extension line has to precede ordinary GLSL code, hence its place ahead of the hold
    // declarations.
    out += "#extension GL_ARB_sample_shading : enable\n";
    out += gl_shader_draw_hold_glsl;
    out += s.substr(first_line + 1, s.size() - 2 - first_line - 1);
    out += gl_shader_draw_hold_tail_glsl;
    out += "}\n";
    return copy_out(out);
}

const char* gl_mirror_fragment_source(void) {
    // Built on the first call and kept, so the returned pointer stays valid on later calls.
    static const std::string source = [] {
        std::string s = gl_shader_draw_mirror_frag;
        const size_t at = s.find("\nvoid main() {");
        // The + 1 steps over the newline, placing the sky code at file scope just before main.
        if (at != std::string::npos) s.insert(at + 1, gl_shader_draw_sky_glsl);
        return s;
    }();
    return source.c_str();
}

void gl_free_source(char* source) { delete[] source; }
