// The presenter's redraw programs: the depth-order patch of a vertex source, the programs
// built from the renderer's own sources with their uniform tables and vertex arrays, the
// endpoint-check budget, and the world-depth tail's outputs read back through transform
// feedback for a table of vertices.
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_shaders.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/interp/interp_programs.h"

namespace gl_test {
namespace {

// Checks the text patching, the building and the numeric results of the programs that redraw
// recorded geometry. A vertex source first gains a depth-order input from interp_order_patch, and
// interp_world_depth_source then derives its variant from that patched text, so a null first
// result leads to a null second. Both hand back heap strings that the caller frees. The build test
// works on the global interp_programs and releases it after each build, while the last test links
// the world-depth text on its own and captures one vertex per table row.
std::string patched(const char* source, int location) {
    char* out = interp_order_patch(source, location);
    // A std::string can't be made from a null pointer, so a refused source becomes the text
    // "(none)"; free accepts the null as well.
    std::string text = out ? out : "(none)";
    free(out);
    return text;
}

// To qualify, a source must end in "0.0, 1.0); }" plus a newline and have a line before that one.
// In the last row the declaration goes in after the first line, because GLSL wants #version ahead
// of other code, and only the 0.0 in the depth place turns into a_order.
TEST(InterpPrograms, OnlyASourceEndingInTheDepthStatementIsPatched) {
    const struct {
        const char* source;
        const char* want;
    } cases[] = {
        {"", "(none)"},
        {"0.0, 1.0); }", "(none)"},
        {"void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }", "(none)"},  // no newline
        {"0.0, 1.0); }\n", "(none)"},  // the ending is the first line
        {"#version 330\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); } ", "(none)"},
        {"#version 330\nvoid main() { gl_Position = vec4(p, 0.5, 1.0); }\n", "(none)"},
        {"#version 330\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n",
         "#version 330\nlayout(location=4) in float a_order;\nvoid main() { gl_Position = vec4(p, a_order, 1.0); }\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(patched(c.source, 4), c.want) << c.source;
    EXPECT_EQ(interp_world_depth_source(nullptr), nullptr);
    EXPECT_EQ(interp_world_depth_source("#version 330\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n"), nullptr)
        << "an unpatched source has no world-depth variant";
}

TEST(InterpPrograms, TheRenderersSourcesBuildEveryProgramAndArray) {
    ASSERT_TRUE(gl_pipeline_at(1));
    // Of these four settings only the text "1" gives a budget, of 3; unset, empty and "2" all give
    // 0.
    const struct {
        const char* verify;
        int budget;
    } cases[] = {{nullptr, 0}, {"1", 3}, {"2", 0}, {"", 0}};
    for (const auto& c : cases) {
        if (c.verify)
            setenv("PSX_GL_TEMPORAL_VERIFY", c.verify, 1);
        else
            unsetenv("PSX_GL_TEMPORAL_VERIFY");
        ASSERT_TRUE(interp_programs_build());
        const InterpPrograms& p = interp_programs;
        EXPECT_EQ(p.verify_budget, c.budget) << (c.verify ? c.verify : "unset");
        EXPECT_NE(p.geo_untextured, 0u);
        EXPECT_NE(p.geo_textured, 0u);
        EXPECT_NE(p.geo_copy, 0u);
        EXPECT_EQ(p.textured_world_depth, 1);
        EXPECT_NE(p.geo_depth_only, 0u);
        // Location 0 is valid and -1 means none, so a found uniform is tested with >= 0. The
        // unused slot stays at -1, which glUniform calls ignore without an error.
        EXPECT_GE(p.textured.at[DRAW_U_SHIFT], 0);
        EXPECT_GE(p.textured.at[DRAW_U_SEMIPASS], 0);
        EXPECT_GE(p.untextured.at[DRAW_U_VISUAL_OPTIONS], 0);
        EXPECT_EQ(p.textured.at[DRAW_U_UNUSED], -1);
        EXPECT_GE(p.pull, 0);
        EXPECT_GE(p.hold, 0);
        EXPECT_GE(p.copy_uv_rect, 0);
        EXPECT_EQ(p.stream_count, 2);
        EXPECT_EQ(p.arrays_failed, 0);
        EXPECT_NE(p.mesh_arrays[1][1], 0u);
        // The next row builds again from released state; the check after the loop sees the program
        // name back at 0.
        interp_programs_release();
    }
    unsetenv("PSX_GL_TEMPORAL_VERIFY");
    EXPECT_EQ(interp_programs.geo_textured, 0u);
}

// One vertex through the world-depth tail: its clip position and three outputs.
struct TailOut {
    // Seven packed floats, 28 bytes, in the order of the varyings list in the test below.
    // Interleaved feedback writes them without gaps, so changing one order means changing the
    // other.
    float position[4], deep, bill, texel;
};

TEST(InterpPrograms, TheWorldDepthTailOnATableOfVertices) {
    ASSERT_TRUE(gl_pipeline_at(1));
    // Location 12 is fed by entry 12 of interp_textured_layout in the attribute loop below, so the
    // two must agree for the order to reach the shader.
    char* order = interp_order_patch(gl_shader_draw_vert, 12);
    char* world = interp_world_depth_source(order);
    ASSERT_NE(world, nullptr);
    const GLuint shader = gl_compile_shader(GL_VERTEX_SHADER, world);
    free(order);
    free(world);
    ASSERT_NE(shader, 0u);
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    const char* varyings[] = {"gl_Position", "v_deep", "v_bill", "v_texel"};
    // The captured outputs are fixed when the program links, so they are named before
    // glLinkProgram.
    glTransformFeedbackVaryings(program, 4, varyings, GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, 1);
    glUseProgram(program);
    glUniform1f(glGetUniformLocation(program, "u_xhalf"), 160.0f);
    glUniform1f(glGetUniformLocation(program, "u_xscale"), 1.0f);
    glUniform1f(glGetUniformLocation(program, "u_visual"), 1.0f);
    glUniform4f(glGetUniformLocation(program, "u_camera"), 0.0f, 1.0f, 0.0f, 0.0f);
    // Five inputs, then the expected results. The first row is the base: with order 0.5, flags 1
    // instead of 2 raises bill from 1 to 2, yet at order 0.999999 the same flags leave it at 1,
    // with deep at -1000 and texel at 0.
    const struct {
        float order, flags, pass, pull, hold;
        float z, deep, bill, texel;
        bool culled;
    } cases[] = {
        {0.5f, 2.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.015625f, false},
        {0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 2.0f, 0.015625f, false},
        {0.999999f, 1.0f, 0.0f, 0.0f, 0.0f, 0.999999f, -1000.0f, 1.0f, 0.0f, false},
        {0.5f, -1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.75f, 0.015625f, false},
        {0.5f, 2.0f, -4.0f, 0.0f, 0.0f, 0.99999925f, 1.0f, 1.0f, 0.015625f, false},
        {0.5f, 2.0f, -3.0f, 0.0f, 0.0f, 0.99999f, 1.0f, 1.0f, 0.015625f, false},
        {0.5f, 2.0f, -2.0f, 0.0f, 0.0f, 0.9999995f, 1.0f, 1.0f, 0.015625f, false},
        {0.5f, 2.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.015625f, false},
        {0.5f, 2.0f, 0.0f, 0.0f, 0.5f, 0.0f, 1.0f, 1.0f, 0.015625f, false},
        {0.5f, 6.0f, 0.0f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f, 0.015625f, true},   // grown, pass 0
        {0.5f, 2.0f, 0.5f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f, 0.015625f, true},   // not grown, 0 < pass < 1
        {0.5f, 2.0f, 1.0f, 0.0f, 0.0f, 0.99999f, 1.0f, 1.0f, 0.015625f, false},  // pass 1 keeps inside faces
        {0.999999f, 2.0f, 1.0f, 0.0f, 0.0f, 2.0f, -1000.0f, 1.0f, 0.0f, true},
    };
    GLuint vao = 0, vbo = 0, feedback = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &feedback);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Layout entries hold an offset and a component count, both in floats: offset 20 becomes byte
    // 80 of the 120-byte vertex (30 floats). The pointers keep referring to vbo, so the loop below
    // can refill it without setting them again.
    for (int i = 0; i < 16; ++i) {
        glVertexAttribPointer((GLuint)i, interp_textured_layout[i][1], GL_FLOAT, GL_FALSE, 120,
                              (const void*)(uintptr_t)(interp_textured_layout[i][0] * 4));
        glEnableVertexAttribArray((GLuint)i);
    }
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, feedback);
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, sizeof(TailOut), nullptr, GL_STREAM_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, feedback);
    // The program has no fragment stage and only the captured outputs matter, so primitives are
    // dropped after feedback.
    glEnable(GL_RASTERIZER_DISCARD);
    for (const auto& c : cases) {
        float v[30] = {};
        // The position is written twice, at floats 0 and 1 and again at 20 and 21, with the same
        // values.
        v[0] = v[20] = 100.0f, v[1] = v[21] = 50.0f;
        v[19] = c.flags, v[23] = c.order;
        glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
        glUniform4f(glGetUniformLocation(program, "u_visual_options"), 0.0f, 0.0f, 0.0f, c.pass);
        glUniform1f(glGetUniformLocation(program, "u_pull"), c.pull);
        glUniform1f(glGetUniformLocation(program, "u_hold"), c.hold);
        glBeginTransformFeedback(GL_POINTS);
        glDrawArrays(GL_POINTS, 0, 1);
        glEndTransformFeedback();
        TailOut out{};
        glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, sizeof out, &out);
        const std::string name = "order " + std::to_string(c.order) + " flags " + std::to_string(c.flags) + " pass " +
                                 std::to_string(c.pass) + " pull " + std::to_string(c.pull) + " hold " +
                                 std::to_string(c.hold);
        EXPECT_NEAR(out.position[2], c.z, 1e-6) << name;
        EXPECT_EQ(out.position[3], 1.0f) << name;
        // A culled vertex goes to (2, 2, 2) with w 1, outside the clip volume. Comparing the two
        // booleans also catches a vertex culled when it should have stayed.
        EXPECT_EQ(out.position[0] == 2.0f && out.position[1] == 2.0f, c.culled) << name;
        EXPECT_EQ(out.deep, c.deep) << name;
        EXPECT_EQ(out.bill, c.bill) << name;
        EXPECT_NEAR(out.texel, c.texel, 1e-7) << name;
    }
    // Rasterizer discard is context state and would swallow later draws if left on.
    glDisable(GL_RASTERIZER_DISCARD);
    glBindVertexArray(0);
    glUseProgram(0);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &feedback);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    glDeleteShader(shader);
}

}  // namespace
}  // namespace gl_test
