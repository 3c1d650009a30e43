// The VRAM a recording's textured draws sampled: one snapshot per VRAM state of the
// frame, each texture kept across frames and brought up to date by the rectangles the
// write table still knows.
#include <epoxy/gl.h>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/interp/interp_records.h"
#include "renderer_gl/interp/interp_vram_writes.h"

namespace {

// Rectangles (or all of VRAM) from the renderer's native VRAM texture into `texture`.
void copy_rects(GLuint texture, const VramWriteEntry* rects, int count) {
    // The direct copy touches no bindings. The other path goes through the read framebuffer and
    // the bound 2D texture, so both are saved here and put back at the end.
    const bool direct = gl_capabilities()->copy_image;
    GLint read_fbo = 0, bound = 0;
    if (!direct) {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.native_fbo);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    for (int i = 0; i < count; ++i) {
        const VramWriteEntry& e = rects[i];
        if (direct)
            glCopyImageSubData(gl.native_vram_tex, GL_TEXTURE_2D, 0, e.x, e.y, 0, texture, GL_TEXTURE_2D, 0, e.x, e.y,
                               0, e.width, e.height, 1);
        else
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, e.x, e.y, e.x, e.y, e.width, e.height);
    }
    if (!direct) {
        glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read_fbo);
    }
}

}  // namespace

int interp_record_vram_snapshot(DrawRecording* r) {
    RecordSnapshots& s = r->snapshots;
    const VramWriteTable& writes = interp_vram_writes;
    const uint64_t serial = writes.vram_write_serial;
    // Draws with no VRAM write between them share one snapshot; only the newest one can still be
    // current.
    if (s.used > 0 && s.sequence[s.used - 1] == serial) return s.used - 1;
    if (s.used >= RECORD_SNAPSHOTS_MAX) {
        r->abandon_reason = RECORD_SNAPSHOTS;
        return -1;
    }
    const int index = s.used;
    // The slot may hold a texture from an earlier frame, with `sequence` telling which VRAM state
    // it shows. That decides between a full copy and a partial update.
    GLuint& texture = s.texture[index];
    VramWriteEntry rects[VRAM_WRITE_ENTRIES];
    int count = 0;
    const VramWriteEntry whole{0, 0, 0, GL_VRAM_W, GL_VRAM_H};
    if (!texture) {
        texture = gl_create_texture(GL_R16UI, GL_VRAM_W, GL_VRAM_H, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
        if (!texture) {
            r->abandon_reason = RECORD_SNAPSHOTS;
            return -1;
        }
        copy_rects(texture, &whole, 1);
    } else if (vram_write_table_since(&writes, s.sequence[index], rects, &count)) {
        // The table still covers every write since this texture's serial, so copying those
        // rectangles is enough.
        copy_rects(texture, rects, count);
    } else {
        // The table no longer reaches back that far, so what changed is unknown and everything is
        // copied.
        copy_rects(texture, &whole, 1);
    }
    // Stored only after the copy; a failed creation returns earlier and leaves the slot unused.
    s.sequence[index] = serial;
    s.used = index + 1;
    return index;
}

void interp_record_snapshots_restart(DrawRecording* r) {
    RecordSnapshots& s = r->snapshots;
    // `used` still counts the frame that just ended, so this must run before it is reset below.
    // More than 16 snapshots restart the quiet count, which otherwise stops at 600, so the
    // deletion happens once per quiet run.
    if (s.used > RECORD_SNAPSHOTS_KEPT) {
        s.quiet_frames = 0;
    } else if (s.quiet_frames < RECORD_QUIET_FRAMES && ++s.quiet_frames == RECORD_QUIET_FRAMES) {
        // A long run of light frames: the textures past the usual need go.
        for (int i = RECORD_SNAPSHOTS_KEPT; i < RECORD_SNAPSHOTS_MAX; ++i)
            if (s.texture[i]) {
                glDeleteTextures(1, &s.texture[i]);
                s.texture[i] = 0;
                s.sequence[i] = 0;
            }
    }
    // Textures and serials stay, so the next frame can update them instead of copying all of VRAM.
    s.used = 0;
}

void interp_record_snapshots_release(DrawRecording* r, bool release_gl) {
    RecordSnapshots& s = r->snapshots;
    // Without `release_gl` the texture names are just forgotten and no GL call is made.
    for (int i = 0; i < RECORD_SNAPSHOTS_MAX; ++i)
        if (s.texture[i] && release_gl) glDeleteTextures(1, &s.texture[i]);
    s = RecordSnapshots{};
}
