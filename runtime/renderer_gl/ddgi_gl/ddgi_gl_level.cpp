// The level upload: the worker's finished build goes into the buffer not in use, a run
// of rows per call, and becomes current when every call went through.
#include "renderer_gl/ddgi_gl/ddgi_gl_level.h"

#include <stdio.h>

#include <algorithm>

#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/ddgi/ddgi_level.h"

// Keeps two sets of node and face textures so that a new level build can be written while draws go
// on reading the current set. ddgi_level_upload takes a finished build, sends the rows the back
// set lacks and flips `current` only after the GL calls succeeded. The stamps record what each set
// holds, so they have to change together with the texture contents. Forgetting drops the level but
// keeps textures and stamps; releasing drops both.
DdgiGlLevel ddgi_gl_level;

namespace {

// texture_fault holds until a new context, while upload_fault is spent by the next upload that
// gets as far as taking a build.
bool texture_fault = false, upload_fault = false;

GLuint level_texture() {
    if (texture_fault) return 0;
    return gl_create_texture(GL_RGBA32F, DDGI_TEXELS_WIDE, DDGI_LEVEL_ROWS, GL_RGBA, GL_FLOAT);
}

// Makes all four textures or none. A failure sets no_textures, so later calls return at once and
// the message prints once per context.
bool make_textures(DdgiGlLevel& l) {
    if (l.faces[0]) return true;
    if (l.no_textures) return false;
    bool ok = true;
    for (int b = 0; b < 2; ++b) {
        l.nodes[b] = level_texture();
        l.faces[b] = level_texture();
        ok = ok && l.nodes[b] && l.faces[b];
    }
    ok = ok && gl_check_error_context_lost();
    if (ok) return true;
    ddgi_level_release();
    l.no_textures = true;
    printf("morvelant: GL probe lighting has no textures for the level's faces, the sun sees only the frame\n");
    return false;
}

void rows(GLuint texture, const ddgi_texel* image, int first, int count) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, DDGI_TEXELS_WIDE, count, GL_RGBA, GL_FLOAT,
                    image + (size_t)first * DDGI_TEXELS_WIDE);
}

// The face rows stamped after what the buffer holds, in runs; the rows sent.
int upload_rows(const DdgiGlLevel& l, int b, const ddgi_level_result& r) {
    // Five texels a face, rounded up to whole rows: 300 faces are 1500 texels, and (1500 + 1023) /
    // 1024 gives 2 rows.
    const int face_rows = (r.faces * 5 + DDGI_TEXELS_WIDE - 1) / DDGI_TEXELS_WIDE;
    int sent = 0;
    for (int row = 0; row < face_rows;) {
        // With 7 held and row stamps 5, 8, 9, 6, rows 1 and 2 go up in one call and the other two
        // are skipped.
        if (r.row_stamps[row] <= l.stamp[b]) {
            ++row;
            continue;
        }
        int end = row;
        while (end < face_rows && r.row_stamps[end] > l.stamp[b]) ++end;
        rows(l.faces[b], r.face_texels, row, end - row);
        sent += end - row;
        row = end;
    }
    // Nodes carry no row stamps, so they go up whole, and only when the set holds another full
    // build's nodes.
    if (l.full_build[b] != r.full_build && r.nodes > 0) {
        const int node_rows = std::min((2 * r.nodes + DDGI_TEXELS_WIDE - 1) / DDGI_TEXELS_WIDE, (int)DDGI_LEVEL_ROWS);
        rows(l.nodes[b], r.node_texels, 0, node_rows);
    }
    return sent;
}

}  // namespace

void ddgi_level_upload(void) {
    DdgiGlLevel& l = ddgi_gl_level;
    if (!make_textures(l)) return;
    ddgi_level_result r;
    if (!ddgi_level_take(&r)) return;
    // The set not being drawn from: with no level it is 0, otherwise 0 and 1 swap.
    const int b = l.current < 0 ? 0 : l.current ^ 1;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    l.rows_uploaded = gl_context_lost() ? 0 : upload_rows(l, b, r);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    const bool ok = !upload_fault && !gl_context_lost() && gl_check_error_context_lost();
    upload_fault = false;
    if (!ok) {
        // The set may be half written. Zero stamps make the next upload send its rows again, and
        // `current` still names the other, untouched set.
        l.stamp[b] = l.full_build[b] = 0;
        l.rows_uploaded = 0;
        ddgi_level_taken(0);
        return;
    }
    uint64_t newest = l.stamp[b];
    const int face_rows = (r.faces * 5 + DDGI_TEXELS_WIDE - 1) / DDGI_TEXELS_WIDE;
    for (int row = 0; row < face_rows; ++row) newest = std::max(newest, r.row_stamps[row]);
    l.stamp[b] = newest;
    l.full_build[b] = r.full_build;
    // A build for another mission has still filled the set, so its stamps are kept above, but it
    // must not become current or replace the fit.
    const bool same_mission = r.mission == ddgi_level_mission();
    ddgi_level_taken(1);
    if (!same_mission) return;
    if (r.faces > 0) {
        l.current = b;
        ++l.generation;
        l.root = r.root;
        l.face_count = r.faces;
        l.node_count = r.nodes;
    } else {
        l.current = -1;
    }
    if (r.fit) {
        l.fit = *r.fit;
        l.have_fit = true;
        l.fit_sun = l.fit.sun_strength > 0.0f;
        std::fill(l.fades, l.fades + DDGI_FIT_LAMPS, 0.0f);
    }
}

// The stamps stay with the textures, so the next build still sends only rows newer than those
// held.
void ddgi_level_forget(void) {
    DdgiGlLevel& l = ddgi_gl_level;
    l.current = -1;
    l.have_fit = l.fit_sun = false;
    l.fit = ddgi_fit{};
    std::fill(l.fades, l.fades + DDGI_FIT_LAMPS, 0.0f);
}

// New textures hold nothing, hence the zeroed stamps. The fit is left alone.
void ddgi_level_release(void) {
    DdgiGlLevel& l = ddgi_gl_level;
    for (int b = 0; b < 2; ++b) {
        if (l.nodes[b]) gl_delete_textures(1, &l.nodes[b]);
        if (l.faces[b]) gl_delete_textures(1, &l.faces[b]);
        l.nodes[b] = l.faces[b] = 0;
        l.stamp[b] = l.full_build[b] = 0;
    }
    l.current = -1;
}

void ddgi_level_new_context(void) {
    ddgi_level_release();
    ddgi_level_forget();
    ddgi_gl_level.no_textures = false;
    texture_fault = upload_fault = false;
}

void ddgi_level_inject_texture_fault(void) { texture_fault = true; }
void ddgi_level_inject_upload_fault(void) { upload_fault = true; }
