// The light a level face gives off: additive faces their mean colour, others only their
// brightest texels.
#include <algorithm>
#include <cmath>

#include "renderer_gl/ddgi/ddgi_emission.h"
#include "renderer_gl/ddgi/ddgi_vram.h"

namespace {

// Shading is done in display values, and linear converts a result only when it is summed.
// ddgi_face_emission first asks bound_of for the most a face could show and leaves the output
// black if that cannot pass the brightness cut; additive faces skip this test. The rest are
// sampled at 36 points inside the triangle. The average runs over the points that hit a nonzero
// texel, so holes in a texture do not dim the face.
double linear(double v) { return std::pow(std::clamp(v, 0.0, 1.0), 2.2); }

// The bound on what a face can show: its brightest vertex colour and palette.
double bound_of(const ddgi_face& f) {
    double peak = 0.0;
    for (const auto& c : f.colour)
        for (uint8_t v : c) peak = std::max(peak, v / 255.0);
    if (!(f.flags & DDGI_FACE_TEXTURED)) return peak;
    double b = 1.0;
    // In this page mode the 16 palette entries give a tight bound; other modes keep 1.0. If there
    // is no video memory, top stays 0 and so does the bound.
    if (((f.page >> 7) & 3) == 0) {
        const uint16_t* vram = gpu_vram();
        const int cx = (f.clut & 63) * 16, cy = (f.clut >> 6) & 511;
        int top = 0;
        for (int i = 0; vram && i < 16; ++i) {
            const uint16_t e = vram[cy * 1024 + ((cx + i) & 1023)];
            if (e == 0) continue;
            for (int a = 0; a < 3; ++a) top = std::max(top, (e >> (5 * a)) & 31);
        }
        b = top / 31.0;
    }
    return (f.flags & DDGI_FACE_RAW) ? b : b * peak * 2.0;
}

}  // namespace

extern "C" void ddgi_face_emission(const ddgi_face* face, float out[3]) {
    const ddgi_face& f = *face;
    out[0] = out[1] = out[2] = 0.0f;
    const bool textured = f.flags & DDGI_FACE_TEXTURED;
    const int mode = (f.page >> 5) & 3;
    const bool additive = textured && (f.flags & DDGI_FACE_SEMI) && (mode == 1 || mode == 3);
    // The weight below starts at 0.75, so a bound under 0.749 could only add zeros.
    if (!additive && bound_of(f) < 0.749) return;
    double sum[3] = {};
    int kept = 0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; i + j < 8; ++j) {
            const double a = (i + 0.334) / 8, b = (j + 0.333) / 8, w0 = 1.0 - a - b;
            double c[3];
            for (int k = 0; k < 3; ++k) c[k] = (w0 * f.colour[0][k] + a * f.colour[1][k] + b * f.colour[2][k]) / 255.0;
            if (textured) {
                const int u = int(w0 * f.uv[0][0] + a * f.uv[1][0] + b * f.uv[2][0]);
                const int v = int(w0 * f.uv[0][1] + a * f.uv[1][1] + b * f.uv[2][1]);
                const uint16_t tx = ddgi_texel(u, v, f.clut, f.page);
                if (tx == 0) continue;
                for (int k = 0; k < 3; ++k) {
                    const double t = ((tx >> (5 * k)) & 31) / 31.0;
                    c[k] = (f.flags & DDGI_FACE_RAW) ? t : c[k] * 2.0 * t;
                }
            }
            double weight = 1.0;
            if (!additive) {
                // A smooth step from 0.75 to 0.95: a peak of 0.85 gives s = 0.5 and weight 0.5.
                const double s = std::clamp((std::max({c[0], c[1], c[2]}) - 0.75) / 0.2, 0.0, 1.0);
                weight = s * s * (3.0 - 2.0 * s);
            }
            for (int k = 0; k < 3; ++k) sum[k] += linear(c[k]) * weight;
            // Dim texels count here even at weight 0, so a small bright patch gives a
            // proportionally small emission.
            ++kept;
        }
    if (kept == 0) return;
    const double scale = additive && mode == 3 ? 0.25 : 1.0;
    for (int k = 0; k < 3; ++k) out[k] = float(sum[k] / kept * scale);
}
