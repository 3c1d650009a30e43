// Where the fit puts its lamps: one per 600-unit cell of emissive faces, and one per
// 2000-unit cell of the brightest faces, stood off along their normals.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "renderer_gl/ddgi/ddgi_fit.h"
#include "renderer_gl/ddgi/ddgi_fit_faces.h"

namespace {

// Both placing functions sort faces into cubic cells by centroid, add up weighted sums in one
// Gather per cell, and turn these sums into lamps. The emitters use given emission values and keep
// a direction where the normals agree. The candidates use baked brightness and move the lamp out
// into open space. Cells are opened in face order until the limit, after which faces in new cells
// are dropped while known cells still grow. Both return the number of lamps written and leave
// lamp_count and the powers to others.
uint64_t cell_key(const double c[3], double size) {
    uint64_t key = 0;
    for (int a = 0; a < 3; ++a) {
        // Cells past the 21-bit range (or of no finite place) share the edge cells.
        const double cell = std::clamp(std::floor(c[a] / size), -1048576.0, 1048575.0);
        // The mask keeps negative cells distinct: with size 600, -700 floors to -2 and is stored
        // as 2097150. Three fields of 21 bits fill 63 bits.
        key = key << 21 | (uint64_t(int64_t(cell == cell ? cell : 0.0)) & 0x1FFFFF);
    }
    return key;
}

// position and direction are sums weighted by `weight`, and stay sums until the closing loop
// divides them. Candidates leave direction, area, lo and hi at their starting values.
struct Gather {
    uint64_t key;
    double position[3], direction[3], colour[3], weight, area, lo[3], hi[3];
};

// The gather of `key`, opened while fewer than `room` exist; null past that.
Gather* gather_for(std::vector<Gather>& g, uint64_t key, int room) {
    // The pointer refers into the vector, so it holds only until the next call that opens a
    // gather.
    for (Gather& x : g)
        if (x.key == key) return &x;
    if (int(g.size()) >= room) return nullptr;
    g.push_back(Gather{key, {}, {}, {}, 0, 0, {1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}});
    return &g.back();
}

}  // namespace

extern "C" int ddgi_fit_emitters(const ddgi_face* faces, const float* emission, int count, ddgi_fit* fit, int most) {
    std::vector<Gather> g;
    for (int i = 0; i < count; ++i) {
        const float* e = emission + size_t(i) * 3;
        const double luma = 0.2126 * e[0] + 0.7152 * e[1] + 0.0722 * e[2];
        const FitFace f = fit_face(faces[i]);
        // The negated test also drops a luma that is not a number. What passes adds a positive
        // weight and area, so the divisions below never meet zero.
        if (!(luma > 0.01) || f.area < 0.001) continue;
        Gather* x = gather_for(g, cell_key(f.centroid, 600), most);
        if (!x) continue;
        const double w = f.area * luma;
        for (int a = 0; a < 3; ++a) {
            x->position[a] += w * f.centroid[a];
            x->direction[a] += w * f.normal[a];
            // Colour is weighted by area alone, since the emission already carries the brightness;
            // w would count it twice.
            x->colour[a] += f.area * e[a];
            x->lo[a] = std::min(x->lo[a], f.centroid[a]);
            x->hi[a] = std::max(x->hi[a], f.centroid[a]);
        }
        x->weight += w;
        x->area += f.area;
    }
    for (size_t k = 0; k < g.size(); ++k) {
        const Gather& x = g[k];
        // Lamps are written from index 0, so `most` must not exceed DDGI_FIT_LAMPS.
        ddgi_fitted_lamp& l = fit->lamps[k];
        l = ddgi_fitted_lamp{};
        const double dl = std::sqrt(fit_dot(x.direction, x.direction));
        double diag2 = 0;
        for (int a = 0; a < 3; ++a) {
            l.position[a] = float(x.position[a] / x.weight);
            l.colour[a] = float(x.colour[a] / x.area);
            // dl / weight is the length of the mean normal. Two equal faces at right angles give
            // 0.71 and keep a direction; two back to back give 0, and the zero direction makes the
            // lamp shine all round.
            l.direction[a] = dl > x.weight / 2 ? float(x.direction[a] / dl) : 0.0f;
            diag2 += (x.hi[a] - x.lo[a]) * (x.hi[a] - x.lo[a]);
        }
        // lo and hi bound centroids only, so a single face has no diagonal and its area sets the
        // size: 40000 square units give 200 / 2 = 100.
        l.size = float(std::max(60.0, std::sqrt(diag2) / 2 + std::sqrt(x.area) / 2));
    }
    return int(g.size());
}

extern "C" int ddgi_fit_candidates(const ddgi_bvh_view* bvh, const ddgi_face* faces, int count,
                                   ddgi_fitted_lamp* lamps, int room) {
    if (count <= 0 || room <= 0) return 0;
    std::vector<double> bright(static_cast<size_t>(count));
    int bins[256] = {};
    for (int i = 0; i < count; ++i) {
        bright[size_t(i)] = fit_brightness(faces[i]);
        ++bins[bright[size_t(i)] >= 5 ? 255 : std::min(255, int(bright[size_t(i)] / 5 * 256))];
    }
    int n = 0, above = 0;
    for (int b = 255; b >= 0; --b) {
        above += bins[b];
        // The walk stops at the bin where more than a quarter of the faces are counted, and that
        // whole bin is kept. If every face has brightness 1, bin 51 gives a threshold of 0.996 and
        // all pass.
        if (above * 4 > count) {
            n = b;
            break;
        }
    }
    const double threshold = n * 5.0 / 256;
    static constexpr float kLengths[] = {3000, 2000, 1400, 1000, 700, 500, 300};
    std::vector<Gather> g;
    for (int i = 0; i < count; ++i) {
        const FitFace f = fit_face(faces[i]);
        if (bright[size_t(i)] < threshold || f.area < 1) continue;
        Gather* x = gather_for(g, cell_key(f.centroid, 2000), room);
        if (!x) continue;
        const float o[3] = {float(f.centroid[0] + 8 * f.normal[0]), float(f.centroid[1] + 8 * f.normal[1]),
                            float(f.centroid[2] + 8 * f.normal[2])};
        const float d[3] = {float(f.normal[0]), float(f.normal[1]), float(f.normal[2])};
        double distance = 150;
        // Lengths are tried from the longest, and the lamp stands at 85 percent of the first free
        // one, short of whatever lies beyond: 3000 gives 2550. If even 300 is blocked, it stands
        // at 150.
        for (float len : kLengths)
            if (!ddgi_bvh_any_hit(bvh->nodes, bvh->refs, bvh->faces, o, d, 1.0f, len)) {
                distance = len * 0.85;
                break;
            }
        const double w = f.area * bright[size_t(i)];
        for (int a = 0; a < 3; ++a) {
            x->position[a] += w * (f.centroid[a] + f.normal[a] * distance);
            double channel = 0;
            for (const auto& c : faces[i].colour) channel += c[a];
            x->colour[a] += w * channel / 765;
        }
        x->weight += w;
    }
    // A cell of faces without brightness has no place to put a lamp.
    g.erase(std::remove_if(g.begin(), g.end(), [](const Gather& x) { return !(x.weight > 0); }), g.end());
    for (size_t k = 0; k < g.size(); ++k) {
        const Gather& x = g[k];
        ddgi_fitted_lamp& l = lamps[k];
        l = ddgi_fitted_lamp{};
        double c[3], top = 0;
        for (int a = 0; a < 3; ++a) {
            l.position[a] = float(x.position[a] / x.weight);
            c[a] = x.colour[a] / x.weight;
            top = std::max(top, c[a]);
        }
        // The strongest channel becomes 1, so colour carries only the hue and the fitted power the
        // strength. Black gives white.
        for (int a = 0; a < 3; ++a) l.colour[a] = top > 0 ? float(c[a] / top) : 1.0f;
        l.size = 300;
    }
    return int(g.size());
}
