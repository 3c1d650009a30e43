// Fuzz entry of the level intake's work: any bytes as 72-byte face records (what the
// game layer reads out of guest memory), through both hierarchy builds, the any-hit
// query, the texels, the emission and the lamp fit. The property: every face's texels
// hold its material fields.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "renderer_gl/ddgi/ddgi_emission.h"
#include "renderer_gl/ddgi/ddgi_fit.h"

bool fuzz_level_faces(const uint8_t* data, size_t size) {
    const size_t count = std::min<size_t>(size / sizeof(ddgi_face), 512);
    std::vector<ddgi_face> faces(count);
    if (count) std::memcpy(faces.data(), data, count * sizeof(ddgi_face));
    const int n = int(count);
    std::vector<ddgi_prim_ref> refs(count);
    std::vector<ddgi_bvh_node> nodes(2 * count + 1);
    std::vector<float> emission(count * 3);
    bool holds = true;
    for (int i = 0; i < n; ++i) {
        ddgi_texel t[5];
        ddgi_face_texels(&faces[size_t(i)], t);
        holds = holds && t[3].v[0] == float(faces[size_t(i)].clut) && t[3].v[2] == float(faces[size_t(i)].flags);
        ddgi_face_emission(&faces[size_t(i)], &emission[size_t(i) * 3]);
    }
    if (n == 0) return holds;
    ddgi_bvh_refs(faces.data(), n, refs.data());
    uint32_t next = 1;
    ddgi_bvh_build_median(nodes.data(), refs.data(), 0, 0, uint32_t(n), &next);
    holds = holds && next <= nodes.size();
    ddgi_bvh_refs(faces.data(), n, refs.data());
    next = 1;
    ddgi_bvh_build(nodes.data(), refs.data(), 0, 0, uint32_t(n), 0, &next);
    holds = holds && next <= nodes.size();
    for (int i = 0; i < n && i < 16; ++i) {
        const float* o = faces[size_t(i)].world[0];
        const float d[3] = {0.3f, -0.8f, 0.5f};
        ddgi_bvh_any_hit(nodes.data(), refs.data(), faces.data(), o, d, 1.0f, 5000.0f);
    }
    const ddgi_bvh_view bvh{nodes.data(), refs.data(), faces.data()};
    static ddgi_fit fit;
    fit = ddgi_fit{};
    fit.emitter_count = ddgi_fit_emitters(faces.data(), emission.data(), n, &fit, DDGI_EMITTERS);
    fit.lamp_count = fit.emitter_count + ddgi_fit_candidates(&bvh, faces.data(), n, fit.lamps + fit.emitter_count,
                                                             DDGI_FIT_LAMPS - fit.emitter_count);
    const float hint[4] = {0, -1, 0, 1};
    ddgi_fit_lamps(&bvh, faces.data(), n, 1, data[0] & 1 ? hint : nullptr, &fit);
    return holds;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_level_faces(data, size);
    return 0;
}
#endif
