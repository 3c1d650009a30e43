// The sky's instances (picture, programs, terrain) and its draw into the bound target.
#include <math.h>
#include <string.h>
#include <webp/decode.h>

#include <algorithm>
#include <string>

#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_shaders.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/enhance/gl_sky.h"

namespace {

// Draws the painted sky from GL objects built on first use, one instance per set and sky class.
// gl_sky_draw finds the instance, lets set_up decode the picture and build the programs, blends
// the two records, draws the backdrop and then smoke, or rim and terrain, over it. It puts back
// the GL state it saved at the start. A set-up that fails is remembered until gl_sky_release, and
// all of this needs a current GL context.
struct Instance {
    // attempted without ready means the set-up failed: gl_sky_draw then returns early instead of
    // decoding the picture again for each frame.
    bool attempted = false, ready = false;
    GLuint program = 0, texture = 0, vao = 0;
    GLuint second = 0, second_vao = 0, terrain_vbo = 0;  // terrain or smoke
    // -1 matches no outdoor kind, so the first outdoor draw loads its terrain. leading counts the
    // vertices ahead of the rim's triangles.
    int scene = -1, terrain_count = 0, leading = 0;
    float highest = 0.0f, cover = 0.0f;
};
Instance instances[2][GL_SKY_CLASSES];
int max_texture_override = 0;

bool accepted(int kind_class, int w, int h) {
    if (kind_class == GL_SKY_OUTDOOR) return (w == 4608 && h == 640) || (w == 1280 && h == 384);
    if (kind_class == GL_SKY_CLOUDS) return w == 2048 && h == 1536;
    return w > 0 && h > 0;
}

// The fragment source with the sky's common part after its first line.
std::string with_common(const char* fragment) {
    const std::string s = fragment;
    // A #version line has to stay first in GLSL, hence the insertion behind line one. With no
    // newline, npos + 1 wraps to 0 and the common part goes in front.
    const size_t line = s.find('\n') + 1;
    return s.substr(0, line) + gl_shader_sky_common_glsl + s.substr(line);
}

bool make_texture(Instance& in, int kind_class) {
    size_t size = 0;
    const uint8_t* webp = gl_sky_picture(kind_class, &size);
    int w = 0, h = 0;
    if (!webp || !WebPGetInfo(webp, size, &w, &h) || !accepted(kind_class, w, h)) return false;
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    if (!WebPDecodeRGBInto(webp, size, rgb.data(), rgb.size(), w * 3)) return false;
    GLint limit = max_texture_override;
    if (limit <= 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    gl_sky_fit_picture(rgb, &w, &h, limit);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GlUnpackScope scope(GL_TEXTURE0);
    glGenTextures(1, &in.texture);
    glBindTexture(GL_TEXTURE_2D, in.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The picture repeats sideways so a turning heading can run past its edge; clamping downward
    // keeps linear filtering from mixing the top row with the bottom one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    GLint got = 0;
    // When the upload fails, level 0 does not report the asked width, so reading it back tells the
    // caller to give up; the texture stays in `in` for release to delete.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &got);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    return got == w;
}

// Resetting the whole record also clears attempted, which is what lets a released instance be set
// up again.
void release(Instance& in) {
    for (GLuint p : {in.program, in.second})
        if (p) gl_delete_program(p);
    for (GLuint a : {in.vao, in.second_vao})
        if (a) gl_delete_vertex_arrays(1, &a);
    if (in.terrain_vbo) gl_delete_buffers(1, &in.terrain_vbo);
    if (in.texture) gl_delete_textures(1, &in.texture);
    in = Instance{};
}

// A failed set-up is not tried again.
void give_up(Instance& in) {
    release(in);
    // Has to follow release, which has just cleared the flag.
    in.attempted = true;
}

void set_up(Instance& in, int kind_class) {
    in.attempted = true;
    if (!make_texture(in, kind_class)) return give_up(in);
    const bool panorama = kind_class == GL_SKY_OUTDOOR;
    const std::string fragment = with_common(panorama ? gl_shader_sky_panorama_frag : gl_shader_sky_cloud_frag);
    in.program = gl_build_program_vs_fs(gl_shader_sky_vert, fragment.c_str());
    if (kind_class == GL_SKY_OUTDOOR) in.second = gl_build_program_vs_fs(gl_shader_sky_terrain_vert, gl_shader_sky_terrain_frag);
    if (kind_class == GL_SKY_CLOUDS) in.second = gl_build_program_vs_fs(gl_shader_sky_smoke_vert, gl_shader_sky_smoke_frag);
    if (!in.program || (kind_class != GL_SKY_SINGLE && !in.second)) return give_up(in);
    // No attributes are set on this one: the backdrop is drawn by vertex count alone, but a
    // core-profile context still wants a vertex array bound.
    glGenVertexArrays(1, &in.vao);
    glGenVertexArrays(1, &in.second_vao);
    if (kind_class == GL_SKY_OUTDOOR) glGenBuffers(1, &in.terrain_vbo);
    in.ready = true;
}

void uniform4(GLuint p, const char* name, float a, float b, float c, float d) {
    glUniform4f(glGetUniformLocation(p, name), a, b, c, d);
}

// The scene's terrain: 24-byte vertices, the rim's triangles last.
void load_terrain(Instance& in, int scene) {
    // Noted before the query, so a scene without terrain is not asked for again on each draw.
    in.scene = scene;
    in.terrain_count = in.leading = 0;
    in.highest = 0.0f;
    int count = 0;
    const GlGameQueries& q = gl_game_queries();
    const uint8_t* v = q.sky_terrain ? (const uint8_t*)q.sky_terrain(scene, &count) : nullptr;
    if (!v || count <= 0) return;
    in.leading = count;
    for (int i = 0; i < count; ++i) {
        float pos[3];
        uint16_t material[2];
        memcpy(pos, v + (size_t)i * 24, sizeof pos);
        memcpy(material, v + (size_t)i * 24 + 20, sizeof material);
        // The first vertex marked 65535 fixes the split, rounded down to its triangle's start: a
        // mark at vertex 100 gives 99. Once leading differs from count, later marks are ignored.
        if (material[1] == 65535 && in.leading == count) in.leading = i - i % 3;
        // Seeded from the first vertex, so terrain lying wholly below 0 still gets its true top.
        in.highest = i ? std::max(in.highest, pos[1]) : pos[1];
    }
    glBindVertexArray(in.second_vao);
    glBindBuffer(GL_ARRAY_BUFFER, in.terrain_vbo);
    // GL copies the vertices here, so the game layer's pointer is not needed after this call.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)count * 24, v, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, (const void*)0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 24, (const void*)12);
    glEnableVertexAttribArray(2);
    glVertexAttribIPointer(2, 2, GL_UNSIGNED_SHORT, 24, (const void*)20);
    // The attribute pointers have already recorded the buffer in the vertex array, so unbinding it
    // here does not detach it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    in.terrain_count = count;
}

// Source alpha over the target, the blend state that was there put back after.
struct AlphaBlend {
    GLint src_rgb = 0, dst_rgb = 0, src_a = 0, dst_a = 0, eq_rgb = 0, eq_a = 0;
    AlphaBlend() {
        glGetIntegerv(GL_BLEND_SRC_RGB, &src_rgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &dst_rgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &src_a);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &dst_a);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &eq_rgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &eq_a);
        gl_cap_set(GL_BLEND, 1);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBlendEquation(GL_FUNC_ADD);
    }
    ~AlphaBlend() {
        glBlendFuncSeparate((GLenum)src_rgb, (GLenum)dst_rgb, (GLenum)src_a, (GLenum)dst_a);
        glBlendEquationSeparate((GLenum)eq_rgb, (GLenum)eq_a);
        // Switched off rather than restored, because gl_sky_draw has blending off between its
        // passes and puts the caller's setting back itself. The object must therefore be gone
        // before that final restore.
        gl_cap_set(GL_BLEND, 0);
    }
};

float mixed(float a, float b, float x) { return a + (b - a) * x; }

// Openness as rim and strength levels (0..1) of one record.
void openness(const GlSkyState& s, float* rim, float* strength) {
    // Bits 24 to 30 hold the level, 127 giving 1.0; bit 31 is the sign that means no sky. rim_flag
    // sends the level to one output and zeroes the other, so when the flag changes between two
    // full records, x 0.5 gives 0.5 of each.
    const float level = (float)((s.word >> 24) & 127) / 127.0f;
    *rim = s.rim_flag ? level : 0.0f;
    *strength = s.rim_flag ? 0.0f : level;
}

}  // namespace

void gl_sky_inject_max_texture_size(int limit) { max_texture_override = limit; }

bool gl_sky_instance_ready(int set, int kind_class) {
    return set >= 0 && set < 2 && kind_class >= 0 && kind_class < GL_SKY_CLASSES && instances[set][kind_class].ready;
}

void gl_sky_release(void) {
    for (auto& set : instances)
        for (Instance& in : set) release(in);
}

void gl_sky_draw(int set, const GlSkyState& cur, const GlSkyState* previous, float x, const GlSkyFrame& f) {
    const int cls = gl_sky_kind_class(cur.kind);
    if (cur.word < 0 || cls < 0 || set < 0 || set > 1) return;
    Instance& in = instances[set][cls];
    if (!in.attempted) set_up(in, cls);
    if (!in.ready) return;
    GLint unit = 0, bound = 0, program = 0, vao = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    // The 2D binding is queried per active unit, so the unit is saved and switched first; the end
    // restores the binding before the unit.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    const GLenum caps[5] = {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_CULL_FACE, GL_DEPTH_CLAMP};
    const int cap_count = cls == GL_SKY_OUTDOOR ? 5 : 4;
    bool was[5] = {};
    for (int i = 0; i < cap_count; ++i) {
        was[i] = gl_cap_is_enabled(caps[i]);
        gl_cap_set(caps[i], 0);
    }
    glUseProgram(in.program);
    glBindVertexArray(in.vao);
    glBindTexture(GL_TEXTURE_2D, in.texture);
    glUniform1i(glGetUniformLocation(in.program, "sky"), 0);
    if (cls == GL_SKY_OUTDOOR && cur.kind != in.scene) load_terrain(in, cur.kind);
    // With no usable previous record of the same class, cur stands in for it, and each blend below
    // then yields the current value whatever x is.
    const GlSkyState& prev = previous && previous->word >= 0 && gl_sky_kind_class(previous->kind) == cls ? *previous : cur;
    const float heading = gl_sky_blend_heading(gl_sky_heading(prev), gl_sky_heading(cur), x);
    float rim0, str0, rim1, str1;
    openness(prev, &rim0, &str0);
    openness(cur, &rim1, &str1);
    const float rim = mixed(rim0, rim1, x), strength = mixed(str0, str1, x);
    const float cover_level = mixed((float)((prev.word >> 16) & 255), (float)((cur.word >> 16) & 255), x) / 255.0f;
    in.cover = in.terrain_count ? std::max(strength, cover_level) : 0.0f;
    const float horizon = mixed(prev.horizon, cur.horizon, x);
    const float pos[3] = {mixed((float)prev.camera[0], (float)cur.camera[0], x),
                          mixed((float)prev.camera[1], (float)cur.camera[1], x),
                          mixed((float)prev.camera[2], (float)cur.camera[2], x)};
    const GLuint p = in.program;
    const float pw = (float)(f.width * f.scale), ph = (float)(512 * f.scale);
    uniform4(p, "frame", (float)f.width / 2.0f, f.row_offset, horizon, (float)f.scale);
    glUniform1f(glGetUniformLocation(p, "focal_y"), f.focal_y);
    glUniform1i(glGetUniformLocation(p, "surface"), 0);
    // Kinds -1, -2 and -3 select bands 0, 1 and 2.
    const float band = cls == GL_SKY_CLOUDS ? (float)(-cur.kind - 1) : (cls == GL_SKY_SINGLE ? 0.25f : 0.0f);
    uniform4(p, "camera", -heading / 256.0f, f.focal_x, band, cls == GL_SKY_OUTDOOR ? -rim : 0.0f);
    if (cls != GL_SKY_OUTDOOR) {
        if (cls == GL_SKY_CLOUDS)
            uniform4(p, "fog", 22.0f / 31, 19.0f / 31, 6.0f / 31, 3.0f);
        else
            uniform4(p, "fog", 15.0f / 31, 15.0f / 31, 18.0f / 31, 1.0f);
        glUniform1f(glGetUniformLocation(p, "lightning"), cls == GL_SKY_CLOUDS ? (float)cur.flash / 1000.0f : 0.0f);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        if (cls == GL_SKY_CLOUDS && in.second && cur.stamp >= 0) {
            const GLuint s = in.second;
            glUseProgram(s);
            glBindVertexArray(in.second_vao);
            uniform4(s, "frame", (float)f.width / 2.0f, f.row_offset, horizon, (float)f.scale);
            uniform4(s, "camera", -heading / 256.0f, f.focal_x, 0.0f, 0.0f);
            glUniform1f(glGetUniformLocation(s, "focal_y"), f.focal_y);
            uniform4(s, "eye", pos[0], pos[1], pos[2], 0.0f);
            uniform4(s, "projection", pw, ph, 0.0f, 0.0f);
            uniform4(s, "fog", cur.fog_start, cur.fog_end, 0.0f, 0.0f);
            // Takes the raw previous, not prev: the helper demands the same kind, so a change from
            // -1 to -2 still blends the heading but uses the current stamp alone for the smoke.
            glUniform1f(glGetUniformLocation(s, "smoke"), gl_sky_smoke_time(previous, cur, x));
            AlphaBlend blend;
            glDrawArrays(GL_TRIANGLES, 0, 288);
        }
    } else {
        uniform4(p, "fog", cur.fog_start, cur.fog_end, in.highest - pos[1], strength);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // A second, blended pass with the same program: surface switches its mode, and camera and
        // fog are set anew with rim where the first pass had strength.
        if (rim > 0.0f) {
            glUniform1i(glGetUniformLocation(p, "surface"), 1);
            uniform4(p, "eye", pos[1], in.highest * 0.5f, in.highest, 0.0f);
            uniform4(p, "projection", pw, ph, 0.0f, 0.0f);
            uniform4(p, "camera", -heading / 256.0f, f.focal_x, 0.0f, 1.0f);
            uniform4(p, "fog", cur.fog_start, cur.fog_end, in.highest - pos[1], rim);
            AlphaBlend blend;
            glDrawArrays(GL_TRIANGLES, 0, 30);
            glUniform1i(glGetUniformLocation(p, "surface"), 0);
        }
        // With both levels at 0, terrain is drawn when the horizon value is below its top's height
        // over the camera: top 500 and camera 450 give 50, so a horizon of 120 skips it.
        const bool shows = rim > 0.0f || strength > 0.0f || horizon < in.highest - pos[1];
        if (f.vram && in.terrain_count && shows) {
            const GLuint t = in.second;
            glUseProgram(t);
            glBindVertexArray(in.second_vao);
            glBindTexture(GL_TEXTURE_2D, f.vram);
            glUniform1i(glGetUniformLocation(t, "vram"), 0);
            uniform4(t, "camera", pos[0], pos[1], pos[2], -heading / 256.0f);
            // The horizon counts from the frame's first row, so row_offset moves it to the
            // target's own rows.
            uniform4(t, "project", (float)f.width / 2.0f, horizon + f.row_offset, f.focal_x, f.focal_y);
            uniform4(t, "projection", pw, ph, (float)f.scale, 0.0f);
            uniform4(t, "fog", cur.fog_start, cur.fog_end, in.highest - pos[1], std::max(rim, strength));
            // These go first with blending off, so the rim's triangles after them blend over
            // finished terrain. leading is 0 when the rim starts at the first triangle.
            if (in.leading) glDrawArrays(GL_TRIANGLES, 0, in.leading);
            if (in.terrain_count > in.leading) {
                AlphaBlend blend;
                glDrawArrays(GL_TRIANGLES, in.leading, in.terrain_count - in.leading);
            }
        }
    }
    glUseProgram((GLuint)program);
    glBindVertexArray((GLuint)vao);
    for (int i = 0; i < cap_count; ++i) gl_cap_set(caps[i], was[i] ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    glActiveTexture((GLenum)unit);
}
