// The presenter's redraw programs and vertex arrays.
#include "renderer_gl/interp/interp_programs.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_shaders.h"
#include "renderer_gl/backend/gl_utils.h"

// Builds the redraw programs by editing the renderer's vertex shader text so that depth comes from
// an extra a_order attribute, and makes the vertex arrays that feed them. interp_programs_build
// runs the whole chain: interp_order_patch, then interp_world_depth_source on its result, then
// compiling, uniform setup, and the streamed and mesh arrays. Both kinds of array read one vertex
// record of 30 floats. Everything is kept in interp_programs, which interp_programs_release
// deletes and resets, and vertex arrays belong to the context they were made on, so build and
// release need that same context current.
InterpPrograms interp_programs;

// Each pair is the offset in floats and the component count, and its index is the attribute
// location. Location 4 here, float 9, is the one a_order is patched to.
const int interp_untextured_layout[5][2] = {{0, 2}, {2, 4}, {6, 1}, {7, 2}, {9, 1}};
// The sixteen entries cover floats 0 to 29 without a gap, which is where the stride of 30 comes
// from. Here a_order is location 12, float 23.
const int interp_textured_layout[16][2] = {{0, 2},  {2, 2},  {4, 4},  {8, 2},  {10, 2}, {12, 1}, {13, 1}, {14, 4},
                                           {18, 1}, {19, 1}, {20, 2}, {22, 1}, {23, 1}, {24, 3}, {27, 1}, {28, 2}};

namespace {

// The patch works only on a source that ends in exactly this text. Its 0.0 is the z of the
// position, which kOrderEnd replaces with a_order while w stays 1.0.
constexpr const char kEnd[] = "0.0, 1.0); }\n";
constexpr const char kOrderEnd[] = "a_order, 1.0); }\n";

bool ends_with(const std::string& s, const char* tail) {
    const size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The copy comes from malloc and is the caller's to free; null when memory runs out.
char* copy_out(const std::string& text) {
    char* out = (char*)malloc(text.size() + 1);
    if (out) memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Declared near the top because the tail below writes these outputs and reads both uniforms.
// v_texel ends up as one over the camera depth: at depth 64 the order is 1 - 32 / 64 = 0.5, and (1
// - 0.5) / 32 is 1 / 64.
constexpr const char kWorldDepthOutputs[] =
    "flat out float v_bill;\nnoperspective out float v_deep;\nflat out vec3 v_ground;\n"
    "noperspective out float v_texel;\nuniform float u_pull;\nuniform float u_hold;\n";

// The order value o stands where the renderer's live draw has 1 - 32 / camera depth.
constexpr const char kWorldDepthTail[] = R"glsl(a_order, 1.0);
  {
    float o_ = a_order, p_ = u_visual_options.w, f_ = a_visual_flags;
    bool inside_ = o_ > -0.9999 && o_ < 0.9999;
    float z_ = o_;
    if (p_ < -3.5) z_ = 0.99999925;
    else if (p_ < -2.5 || p_ >= 1.0) z_ = 0.99999;
    else if (p_ > 0.0 || p_ < -1.5) z_ = 0.9999995;
    else if (u_pull > 0.0 && o_ > -0.99999 && o_ < 0.99999) z_ = max(1.0 - (1.0 - o_) * (1.0 + u_pull), -1.0);
    gl_Position.z = z_;
    gl_Position.w = 1.0;
    bool grown_ = f_ > 5.5;
    bool off_ = (p_ == 0.0 && grown_) || (p_ >= 1.0 && (grown_ || !(f_ > 1.5 && inside_))) ||
                (p_ > 0.0 && p_ < 1.0 && !grown_);
    v_deep = inside_ ? 1.0 : -1000.0;
    if (abs(f_ - 4.0) < 0.5) {
      v_deep = 1.0;
      if (p_ > 0.0) {
        off_ = true;
      } else {
        if (p_ > -1.5) gl_Position.z = 1.0 - 32.0 * (1.0 + u_pull) / max(hw, 1e-6);
        gl_Position *= hw;
      }
    }
    v_bill = f_ > -1.5 && f_ < -0.5 ? 0.75 : (f_ < 1.5 && inside_ ? 2.0 : 1.0);
    if (u_hold > 0.0)
      gl_Position.z = inside_ ? max(1.0 - (1.0 - o_) / (1.0 - u_hold), -1.0) * gl_Position.w : -gl_Position.w;
    v_ground = a_ground;
    v_texel = inside_ ? (1.0 - o_) / 32.0 : 0.0;
    if (off_) gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
  }
}
)glsl";

// A null source gives 0, which callers treat like a failed build, so the patch steps need no
// checks of their own.
GLuint build(const char* vertex, const char* fragment, int dual) {
    return vertex && fragment ? gl_build_program_vs_fs_dual(vertex, fragment, dual) : 0;
}

// Attribute pointers of one recorded layout on the bound buffer.
void pointers(const int (*layout)[2], int count) {
    for (int i = 0; i < count; ++i) {
        // The call records the buffer bound to GL_ARRAY_BUFFER at this moment, so the right one
        // must be bound before. Textured attribute 3, at float 8, starts at byte 32 of a 120-byte
        // vertex.
        glVertexAttribPointer((GLuint)i, layout[i][1], GL_FLOAT, GL_FALSE, 30 * sizeof(float),
                              (const void*)(uintptr_t)(layout[i][0] * sizeof(float)));
        glEnableVertexAttribArray((GLuint)i);
    }
}

void stream_pair(GLuint buffer, GLuint arrays[2]) {
    glGenVertexArrays(2, arrays);
    for (int textured = 0; textured < 2; ++textured) {
        glBindVertexArray(arrays[textured]);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        if (textured) {
            pointers(interp_textured_layout, 16);
            // The element buffer binding is part of the vertex array, so it has to be made while
            // that array is bound.
            if (gl.index_buffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.index_buffer);
        } else {
            pointers(interp_untextured_layout, 5);
        }
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Whether attribute i of a layout comes from the positions-only buffer in split arrays.
bool from_positions(int textured, int i) {
    // The positions-only buffer holds these attributes tightly packed in rising order: 2+2+2+1+1 =
    // 8 floats textured, 2+2+1 = 5 untextured. Whoever fills it must keep to that order.
    return textured ? (i == 0 || i == 1 || i == 10 || i == 11 || i == 12) : (i == 0 || i == 3 || i == 4);
}

void mesh_array(GLuint array, int textured, int split) {
    const int (*layout)[2] = textured ? interp_textured_layout : interp_untextured_layout;
    const int count = textured ? 16 : 5;
    glBindVertexArray(array);
    int packed = 0;
    for (int i = 0; i < count; ++i) {
        const bool positions = split && from_positions(textured, i);
        // A split attribute takes its offset from the packed run, not from the full record:
        // textured attribute 10 sits at float 20 in the full vertex but at float 4 in the packed
        // one.
        glVertexAttribFormat((GLuint)i, layout[i][1], GL_FLOAT, GL_FALSE,
                             (GLuint)((positions ? packed : layout[i][0]) * (int)sizeof(float)));
        glVertexAttribBinding((GLuint)i, positions ? 1 : 0);
        glEnableVertexAttribArray((GLuint)i);
        if (positions) packed += layout[i][1];
    }
    // Binding 0 is needed with split arrays too, since the attributes outside the positions set
    // still come from the full vertices.
    glBindVertexBuffer(0, interp_programs.mesh_full, 0, 30 * sizeof(float));
    if (split) glBindVertexBuffer(1, interp_programs.mesh_positions, 0, (GLsizei)(packed * sizeof(float)));
    if (textured && gl.index_buffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.index_buffer);
    glBindVertexArray(0);
}

}  // namespace

char* interp_order_patch(const char* vertex_source, int location) {
    if (!vertex_source) return nullptr;
    const std::string s = vertex_source;
    const size_t first_line = s.find('\n');
    // sizeof counts the terminating zero, which is not part of the text to match.
    const size_t end = sizeof kEnd - 1;
    // The ending is replaced in what follows the first line.
    if (first_line == std::string::npos || s.size() <= 12 || !ends_with(s, kEnd) || first_line + 1 > s.size() - end)
        return nullptr;
    std::string out = s.substr(0, first_line + 1);
    // GLSL wants a #version directive ahead of any declaration, so the new input goes after the
    // first line and not before it.
    out += "layout(location=" + std::to_string(location) + ") in float a_order;\n";
    out += s.substr(first_line + 1, s.size() - end - first_line - 1);
    out += kOrderEnd;
    return copy_out(out);
}

// Expects the output of interp_order_patch, as it looks for the ending written there. An unpatched
// source, or null, gives null.
char* interp_world_depth_source(const char* patched) {
    if (!patched) return nullptr;
    const std::string s = patched;
    const size_t first_line = s.find('\n');
    const size_t end = sizeof kOrderEnd - 1;
    if (first_line == std::string::npos || !ends_with(s, kOrderEnd) || first_line + 1 > s.size() - end) return nullptr;
    std::string out = s.substr(0, first_line + 1) + kWorldDepthOutputs;
    out += s.substr(first_line + 1, s.size() - end - first_line - 1);
    out += kWorldDepthTail;
    return copy_out(out);
}

void gl_draw_uniforms_fetch(GLuint program, DrawUniforms* table) {
    static const char* const kNames[DRAW_U_UNUSED] = {
        "u_shift",        "u_xhalf",          "u_visual",         "u_visual_options", "u_twin",
        "u_maskset",      "u_filter",         "u_semipass",       "u_semimode",       "u_fade",
        "u_fade_at",      "u_fade_power",     "u_fade_blocks",    "u_fade_block_count", "u_dissolve",
        "u_clear",        "u_ground_samples", "u_ground_share",   "u_ground_view",    "u_sample_at",
        "u_sky",          "u_sky_frame",      "u_sky_cells",      "u_sky_shape",      "u_sky_irregular",
        "u_sky_grown",    "u_sky_focal_scale"};
    // A name the program does not use yields -1, and glUniform calls ignore that location, so one
    // list serves every program.
    for (int i = 0; i < DRAW_U_UNUSED; ++i) table->at[i] = glGetUniformLocation(program, kNames[i]);
    table->at[DRAW_U_UNUSED] = -1;
    // The glUniform calls below act on the current program. It is left bound afterwards, and
    // interp_programs_build unbinds it when done.
    glUseProgram(program);
    const auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
    glUniform1i(at("u_scene_depth"), 6);
    glUniform1i(at("u_scene_depth_ms"), 7);
    glUniform1f(at("u_xscale"), 1.0f);
    glUniform4f(at("u_camera"), 0.0f, 1.0f, 0.0f, 0.0f);
    glUniform1i(at("u_vram"), 0);
    glUniform1i(at("u_sky_ext"), 14);
    glUniform1i(at("u_panel"), 15);
    glUniform1i(at("u_water"), 13);
    // The water picture is made and bound by the game's thread; a redraw binds it for
    // itself and says so then.
    glUniform1i(at("u_water_ready"), 0);
}

void interp_mesh_vertex_arrays(void) {
    InterpPrograms& p = interp_programs;
    // Clears errors left by earlier calls, so that the check at the end reports only what happened
    // in here.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenBuffers(1, &p.mesh_full);
    glGenBuffers(1, &p.mesh_positions);
    glGenVertexArrays(4, &p.mesh_arrays[0][0]);
    for (int split = 0; split < 2; ++split)
        for (int textured = 0; textured < 2; ++textured) mesh_array(p.mesh_arrays[split][textured], textured, split);
    if (glGetError() != GL_NO_ERROR || !p.mesh_full || !p.mesh_positions) p.arrays_failed = 1;
}

bool interp_programs_build(void) {
    InterpPrograms& p = interp_programs;
    // Names held so far are overwritten, not deleted, so an earlier set has to be released before
    // building again.
    p = InterpPrograms{};
    const char* verify = getenv("PSX_GL_TEMPORAL_VERIFY");
    p.verify_budget = verify && strcmp(verify, "1") == 0 ? 3 : 0;
    char* untextured = interp_order_patch(gl_shader_untextured_vert, 4);
    p.geo_untextured = build(untextured, gl_shader_untextured_frag, 0);
    free(untextured);
    char* textured = interp_order_patch(gl_shader_draw_vert, 12);
    // Null when the textured patch failed, which also leaves world_fragment null and geo_textured
    // 0.
    char* world = interp_world_depth_source(textured);
    char* world_fragment = world ? gl_derive_hold_program_source(gl_mirror_fragment_source()) : nullptr;
    p.geo_textured = build(world, world_fragment, 1);
    p.textured_world_depth = p.geo_textured != 0;
    if (p.geo_textured) {
        char* depth_fragment = gl_derive_depth_program_source(gl_mirror_fragment_source());
        // Optional: it shares the world depth vertex source, and a failure here does not fail the
        // whole build.
        p.geo_depth_only = build(world, depth_fragment, 1);
        gl_free_source(depth_fragment);
    } else {
        // Falls back to the order-only vertex shader with the unmodified fragment source;
        // textured_world_depth stays false to tell the two apart.
        p.geo_textured = build(textured, gl_mirror_fragment_source(), 1);
    }
    gl_free_source(world_fragment);
    free(world);
    free(textured);
    p.geo_copy = build(gl_shader_present_vert, gl_shader_copy_present_frag, 0);
    if (!p.geo_untextured || !p.geo_textured || !p.geo_copy) {
        // The release resets the whole struct, so the budget is carried across it.
        const int budget = p.verify_budget;
        interp_programs_release();  // the ones that did build
        p.verify_budget = budget;
        return false;
    }
    glUseProgram(p.geo_copy);
    glUniform1i(glGetUniformLocation(p.geo_copy, "u_tex"), 0);
    p.copy_uv_rect = glGetUniformLocation(p.geo_copy, "u_uv_rect");
    gl_draw_uniforms_fetch(p.geo_untextured, &p.untextured);
    gl_draw_uniforms_fetch(p.geo_textured, &p.textured);
    if (p.geo_depth_only) gl_draw_uniforms_fetch(p.geo_depth_only, &p.depth_only);
    p.pull = glGetUniformLocation(p.geo_textured, "u_pull");
    p.hold = glGetUniformLocation(p.geo_textured, "u_hold");
    p.water_tick = glGetUniformLocation(p.geo_textured, "u_water_tick");
    glUseProgram(0);
    glGenBuffers(2, p.stream_buffer);
    // Stops at the first buffer without a name, so stream_count tells how many buffers and array
    // pairs can be used.
    for (int i = 0; i < 2 && p.stream_buffer[i]; ++i) {
        stream_pair(p.stream_buffer[i], p.stream_arrays[i]);
        p.stream_count = i + 1;
    }
    // The mesh arrays use separate attribute formats, which need GL 4.3 or this extension. Without
    // them only arrays_failed is set and the build still succeeds.
    if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_vertex_attrib_binding"))
        interp_mesh_vertex_arrays();
    else
        p.arrays_failed = 1;
    return true;
}

void interp_programs_release(void) {
    InterpPrograms& p = interp_programs;
    for (GLuint program : {p.geo_untextured, p.geo_textured, p.geo_depth_only, p.geo_copy})
        if (program) glDeleteProgram(program);
    for (int i = 0; i < 2; ++i) {
        // Both arrays of a pair are generated in one call, so the first name stands for the two.
        if (p.stream_arrays[i][0]) glDeleteVertexArrays(2, p.stream_arrays[i]);
        if (p.stream_buffer[i]) glDeleteBuffers(1, &p.stream_buffer[i]);
    }
    if (p.mesh_arrays[0][0]) glDeleteVertexArrays(4, &p.mesh_arrays[0][0]);
    if (p.mesh_full) glDeleteBuffers(1, &p.mesh_full);
    if (p.mesh_positions) glDeleteBuffers(1, &p.mesh_positions);
    // With every name back at zero, a second release finds nothing to delete.
    p = InterpPrograms{};
}
