// The game's registered pictures and tables, the textures made from them, and the
// game layer's query table.
#include "renderer_gl/backend/gl_game_data.h"

#include <epoxy/gl.h>
#include <stb/stb_image.h>

#include <vector>

#include "renderer_gl/backend/gl_utils.h"

namespace {

// Keeps copies of the game's pictures and tables and turns them into textures when they are first
// asked for. Registering checks and copies the caller's data without a GL call;
// gl_game_pictures_bind and gl_builtin_tile_texture make the textures later and need a current
// context. gl_game_pictures_release drops the textures but keeps the copies, so they can be made
// again, while gl_game_data_clear drops both. Units 12, 13 and 15 carry the sign, the water table
// and the panel.
struct Registered {
    std::vector<uint8_t> sky[GL_SKY_CLASSES];
    std::vector<uint8_t> panel;
    std::vector<uint16_t> water;  // 96 x 36, zero when no pairs came
    bool water_given = false;
    std::vector<uint32_t> sign;
} data;

struct Textures {
    GLuint water = 0, sign = 0, panel = 0;
    // panel_tried keeps a failed picture from being decoded again on each call; panel_ok is true
    // while the panel texture exists.
    bool panel_tried = false, panel_ok = false;
    GlGamePictures ready;
} tex;

GlGameQueries queries{};

// An integer texture made only while no error is pending, kept only when its upload
// raised none.
GLuint integer_texture(GLenum unit, GLenum internal, GLenum format, GLenum type, int w, int h, const void* pixels) {
    // Older errors are drained first, so that the glGetError below speaks for this texture alone.
    if (gl_context_lost() || !gl_drain_errors()) return 0;
    GlUnpackScope scope(unit);
    GLuint t = gl_create_texture(internal, w, h, format, type);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, type, pixels);
    if (glGetError() != GL_NO_ERROR) {
        gl_delete_textures(1, &t);
        return 0;
    }
    return t;
}

}  // namespace

GlUnpackScope::GlUnpackScope(unsigned target_unit) {
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    // With an unpack buffer bound, GL would read the pixel pointer as an offset into that buffer.
    // Alignment 1 and row length 0 then describe rows without padding.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glActiveTexture(target_unit);
}

// Puts back the four saved values; texture bindings are not among them.
GlUnpackScope::~GlUnpackScope() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, (GLuint)buffer);
    glActiveTexture((GLenum)unit);
}

bool gl_register_sky_picture(int kind_class, const void* webp, size_t size) {
    if (kind_class < 0 || kind_class >= GL_SKY_CLASSES || !webp || !size) return false;
    const uint8_t* p = (const uint8_t*)webp;
    data.sky[kind_class].assign(p, p + size);
    return true;
}

bool gl_register_panel_picture(const void* png, size_t size) {
    // Refused once the stored picture has been tried, so the bytes cannot be swapped under a
    // texture already made from them.
    if (!png || !size || tex.panel_tried) return false;
    const uint8_t* p = (const uint8_t*)png;
    data.panel.assign(p, p + size);
    return true;
}

bool gl_register_water_patch(const uint32_t (*pairs)[2], int count) {
    if (!pairs || count != GL_WATER_PAIRS) return false;
    // Cells that no pair names stay 0. The pair 100, 0x12345 puts 0x2345 into row 1, column 4, as
    // only the low 16 bits are kept; an index of 3456 or more is skipped.
    data.water.assign(96 * 36, 0);
    for (int i = 0; i < count; ++i)
        if (pairs[i][0] < 96u * 36u) data.water[pairs[i][0]] = (uint16_t)pairs[i][1];
    data.water_given = true;
    return true;
}

bool gl_register_sign_picture(const uint32_t* words, int count) {
    if (!words || count != GL_SIGN_WORDS) return false;
    data.sign.assign(words, words + count);
    return true;
}

void gl_game_data_clear(void) {
    data = Registered{};
    // Has to run before tex is reset, which would lose the names still to be deleted.
    gl_game_pictures_release();
    tex = Textures{};
    queries = GlGameQueries{};
}

const uint8_t* gl_sky_picture(int kind_class, size_t* size) {
    *size = 0;
    if (kind_class < 0 || kind_class >= GL_SKY_CLASSES || data.sky[kind_class].empty()) return nullptr;
    *size = data.sky[kind_class].size();
    // Points into the stored copy, so it holds only until this class is registered again or the
    // data is cleared.
    return data.sky[kind_class].data();
}

const GlGamePictures& gl_game_pictures_bind(void) {
    // A failed attempt leaves the name at 0, and the next bind tries again.
    if (!tex.water && data.water_given)
        tex.water = integer_texture(GL_TEXTURE13, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 96, 36,
                                    data.water.data());
    if (!tex.sign && !data.sign.empty())
        tex.sign = integer_texture(GL_TEXTURE12, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, GL_SIGN_WORDS, 1,
                                   data.sign.data());
    tex.ready.water_ready = tex.water != 0;
    tex.ready.sign_ready = tex.sign != 0;
    // When either texture exists both units are bound, so the missing one gets texture 0 and not
    // whatever was bound before.
    if (tex.water || tex.sign) {
        glActiveTexture(GL_TEXTURE13);
        glBindTexture(GL_TEXTURE_2D, tex.water);
        glActiveTexture(GL_TEXTURE12);
        glBindTexture(GL_TEXTURE_2D, tex.sign);
        glActiveTexture(GL_TEXTURE0);
    }
    return tex.ready;
}

bool gl_builtin_tile_texture(void) {
    if (tex.panel_ok) {
        glActiveTexture(GL_TEXTURE15);
        glBindTexture(GL_TEXTURE_2D, tex.panel);
        glActiveTexture(GL_TEXTURE0);
        return true;
    }
    if (tex.panel_tried || data.panel.empty()) return false;
    // Set before decoding, so an unreadable picture, a wrong size or a failed texture is final
    // until gl_game_data_clear.
    tex.panel_tried = true;
    int w = 0, h = 0, n = 0;
    stbi_uc* rgba = stbi_load_from_memory(data.panel.data(), (int)data.panel.size(), &w, &h, &n, 4);
    if (!rgba) return false;
    // The 4 passed to the decoder forces four bytes per pixel whatever the file holds, so an
    // accepted picture is 64 x 320 x 4 = 81,920 bytes.
    if (w == 64 && h == 320) {
        GlUnpackScope scope(GL_TEXTURE15);
        tex.panel = gl_create_texture(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        GLint got = 0;
        // The width read back from GL is the check that the texture has storage of the expected
        // size.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &got);
        tex.panel_ok = got == w;
        if (!tex.panel_ok) {
            gl_delete_textures(1, &tex.panel);
            tex.panel = 0;
        }
    }
    // Reached for a wrong size as well, so the decoded pixels are freed either way.
    stbi_image_free(rgba);
    return tex.panel_ok;
}

void gl_game_pictures_release(void) {
    const GLuint names[3] = {tex.water, tex.sign, tex.panel};
    for (GLuint n : names)
        if (n) gl_delete_textures(1, &n);
    tex.water = tex.sign = tex.panel = 0;
    // A panel made once is made again on the next context; a failed one stays failed.
    if (tex.panel_ok) tex.panel_tried = false;
    // Cleared only after the line above has read it.
    tex.panel_ok = false;
    tex.ready = GlGamePictures{};
}

// The table is copied, so the caller's struct need not outlive the call; null puts the empty table
// back.
void gl_set_game_queries(const GlGameQueries* q) { queries = q ? *q : GlGameQueries{}; }
const GlGameQueries& gl_game_queries(void) { return queries; }
