// The faces of the previous frame that nothing in the newest matched: drawn on their way
// to where the camera says they went, behind the scene and again over it where nearer.
#include <string.h>

#include <vector>

#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/interp/interp_mesh_lerp.h"
#include "renderer_gl/interp/interp_mesh_render.h"

namespace {

std::vector<float> departed;  // one previous draw's departing faces at a time

// The previous draw holding face p, or null.
const DrawRecord* draw_of(const DrawRecording& m, int p) {
    for (int i = 0; i < m.draw_count; ++i) {
        const DrawRecord& d = m.draws[i];
        if (d.mode == 4 && p >= d.first_face && p < d.first_face + d.vertex_count / 3) return &d;
    }
    return nullptr;
}

}  // namespace

void interp_mesh_departed(double fraction, int front) {
    const DrawRecording& m = interp_records.newest_mesh;
    const DrawRecording& previous = interp_records.previous_mesh;
    if (!previous.active || m.stats.departed <= 0 || previous.scene_width != m.scene_width ||
        previous.scale != m.scale || !m.solve_work[0] || !m.solve_work[1] || !m.index)
        return;
    const MeshFace* from = reinterpret_cast<const MeshFace*>(m.solve_work[0]);
    const MeshFace* to = reinterpret_cast<const MeshFace*>(m.solve_work[1]);
    const int scale = m.scale > 0 ? m.scale : 1;
    if (front) {
        glDepthFunc(GL_LESS);
        glDepthMask(GL_FALSE);
        glDepthRange(0.000001, 1.0);
    } else {
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
    }
    const DrawRecord* current = nullptr;
    const auto flush = [&] {
        if (current && !departed.empty())
            interp_mesh_replay_draw(&previous, current, departed.data(), (int)(departed.size() / RECORD_VERTEX_FLOATS),
                                    scale, 0.0f, -1.0f);
        departed.clear();
    };
    for (int p = 0; p < previous.face_count; ++p) {
        if (!m.index[p]) continue;
        MeshFace f;
        if (!interp_departed_lerp(&from[p], &to[p], (float)fraction, &f)) continue;
        // A sprite that left shows only in front, and only where no sprite of the newest
        // frame could be the same one moved.
        if (from[p].sprite_id && (!front || !interp_sprite_may_depart(&f, m.faces, m.face_count))) continue;
        const DrawRecord* d = draw_of(previous, p);
        if (!d) continue;
        if (d != current) {
            flush();
            current = d;
        }
        const int px = d->textured ? 20 : 7, py = d->textured ? 21 : 8, order = d->textured ? 23 : 9;
        const float* source = previous.vertices + (size_t)(d->first_vertex + 3 * (p - d->first_face)) * RECORD_VERTEX_FLOATS;
        for (int j = 0; j < 3; ++j) {
            float v[RECORD_VERTEX_FLOATS];
            memcpy(v, source + (size_t)j * RECORD_VERTEX_FLOATS, sizeof v);
            v[0] = v[px] = f.x[j];
            v[1] = v[py] = f.y[j];
            const float o = f.depth[j] > 0.0f ? interp_depth_order(f.depth[j]) : 0.999999f;
            v[order] = front ? o * 1.03f : o;
            departed.insert(departed.end(), v, v + RECORD_VERTEX_FLOATS);
        }
    }
    flush();
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glDepthRange(0.0, 1.0);
}
