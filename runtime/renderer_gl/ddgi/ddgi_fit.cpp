// The lamp fit: emitter and candidate lamps, samples of the level's faces with the lamps
// that reach them, and projected Gauss-Seidel over the normal equations for the ambient,
// the powers and a sun searched among 96 directions.
#include "renderer_gl/ddgi/ddgi_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "renderer_gl/ddgi/ddgi_fit_faces.h"

namespace {

// Usable faces become Samples: a point, its baked brightness and the unblocked lamps with their
// weights. solve models that brightness as ambient plus weighted lamp powers, plus a sun when
// asked, and finds the nonnegative values with the least area-weighted squared error.
// ddgi_fit_lamps solves without a sun, searches for a sun direction, and solves again if it has
// one, replacing the first powers. The lamps and lamp_count must already be in the fit, since the
// samples store indices into that array.
struct Sample {
    double point[3], normal[3], area, brightness, residual, sun;
    int lamps;
    uint16_t index[DDGI_SAMPLE_LAMPS];
    float weight[DDGI_SAMPLE_LAMPS];
};

bool hidden(const ddgi_bvh_view* bvh, const double from[3], const double dir[3], float tmin, float tmax) {
    const float o[3] = {float(from[0]), float(from[1]), float(from[2])};
    const float d[3] = {float(dir[0]), float(dir[1]), float(dir[2])};
    return ddgi_bvh_any_hit(bvh->nodes, bvh->refs, bvh->faces, o, d, tmin, tmax) != 0;
}

// The lamps reaching a sample: at most 48, the weakest giving way.
void gather_lamps(const ddgi_bvh_view* bvh, const ddgi_fit& fit, Sample& s) {
    s.lamps = 0;
    double p[3];
    // The shadow ray starts 8 units off the surface so that it does not hit the sample's own face.
    // The falloff and facing below still use the true point.
    for (int a = 0; a < 3; ++a) p[a] = s.point[a] + 8 * s.normal[a];
    for (int i = 0; i < fit.lamp_count; ++i) {
        const ddgi_fitted_lamp& lamp = fit.lamps[i];
        double to_p[3], to_c[3];
        for (int a = 0; a < 3; ++a) {
            to_p[a] = lamp.position[a] - p[a];
            to_c[a] = lamp.position[a] - s.point[a];
        }
        const double J = std::sqrt(fit_dot(to_p, to_p));
        // The lower limit also keeps the shadow ray valid: at J = 40 it runs from 2 to 0.95 * 40 -
        // 16 = 22.
        if (J < 40 || J > 12000) continue;
        const double M = std::sqrt(fit_dot(to_c, to_c));
        if (!(M > 0)) continue;
        double L[3];
        for (int a = 0; a < 3; ++a) L[a] = to_c[a] / M;
        const double facing = fit_dot(L, s.normal);
        if (facing <= 0) continue;
        const double dir[3] = {lamp.direction[0], lamp.direction[1], lamp.direction[2]};
        // A lamp with a near-zero direction shines equally all round. A directed one weakens away
        // from its axis but keeps at least 0.15, even behind it.
        const double f = fit_dot(dir, dir) > 0.25 ? std::max(0.15, -fit_dot(L, dir)) : 1.0;
        // The size softens the falloff close by: an undirected lamp of size 300 at distance 400,
        // faced squarely, weighs 1 / (90000 + 160000) = 0.000004.
        const double w = f * facing / (double(lamp.size) * lamp.size + M * M);
        if (!(w > 0)) continue;
        int slot = s.lamps;
        // When the list is full, the weakest entry is found before the ray is traced, so a lamp
        // too weak to enter costs no ray. The entry is overwritten only once the new lamp proves
        // visible.
        if (s.lamps == DDGI_SAMPLE_LAMPS) {
            slot = 0;
            for (int k = 1; k < s.lamps; ++k)
                if (s.weight[k] < s.weight[slot]) slot = k;
            if (!(w > s.weight[slot])) continue;
        }
        double ray[3];
        for (int a = 0; a < 3; ++a) ray[a] = to_p[a] / J;
        if (hidden(bvh, p, ray, 2.0f, float(0.95 * J - 16))) continue;
        s.index[slot] = uint16_t(i);
        s.weight[slot] = float(w);
        if (slot == s.lamps) ++s.lamps;
    }
}

std::vector<Sample> make_samples(const ddgi_bvh_view* bvh, const ddgi_face* faces, int count, const ddgi_fit& fit) {
    std::vector<Sample> out;
    // Rounding the step up spreads the samples over the whole list: 40000 faces give a step of 3
    // and at most 13334 samples, where a step of 2 would hit the cap before the end.
    const int step = count <= DDGI_FIT_SAMPLES ? 1 : (count + DDGI_FIT_SAMPLES - 1) / DDGI_FIT_SAMPLES;
    for (int i = 0; i < count && int(out.size()) < DDGI_FIT_SAMPLES; i += step) {
        const FitFace g = fit_face(faces[i]);
        if (g.area < 1) continue;
        Sample s{};
        std::memcpy(s.point, g.centroid, sizeof s.point);
        std::memcpy(s.normal, g.normal, sizeof s.normal);
        s.area = g.area;
        s.brightness = fit_brightness(faces[i]);
        gather_lamps(bvh, fit, s);
        out.push_back(s);
    }
    return out;
}

// Nonnegative least squares by 400 projected Gauss-Seidel sweeps.
void solve(std::vector<Sample>& samples, ddgi_fit& fit, bool with_sun) {
    // Unknown 0 is the ambient, 1 to n are the lamp powers and n + 1, if present, is the sun.
    // row_of and the reads of x at the end rely on this layout.
    const int n = fit.lamp_count, m = n + 1 + (with_sun ? 1 : 0);
    std::vector<double> A(size_t(m) * m, 0.0), b(size_t(m), 0.0), x(size_t(m), 0.0);
    std::vector<int> cols;
    std::vector<double> vals;
    auto row_of = [&](const Sample& s) {
        cols.assign(1, 0);
        vals.assign(1, 1.0);
        for (int k = 0; k < s.lamps; ++k) cols.push_back(1 + s.index[k]), vals.push_back(s.weight[k]);
        if (with_sun) cols.push_back(n + 1), vals.push_back(s.sun);
    };
    for (const Sample& s : samples) {
        row_of(s);
        for (size_t i = 0; i < cols.size(); ++i) {
            b[size_t(cols[i])] += s.area * vals[i] * s.brightness;
            for (size_t j = 0; j < cols.size(); ++j)
                A[size_t(cols[i]) * m + size_t(cols[j])] += s.area * vals[i] * vals[j];
        }
    }
    for (int sweep = 0; sweep < 400; ++sweep)
        for (int k = 0; k < m; ++k) {
            const double diag = A[size_t(k) * m + size_t(k)];
            // A lamp that reaches no sample has a zero diagonal; it is skipped and its power stays
            // 0.
            if (!(diag > 0)) continue;
            double r = -b[size_t(k)];
            for (int j = 0; j < m; ++j) r += A[size_t(k) * m + size_t(j)] * x[size_t(j)];
            // r includes the diagonal term, so the step lands on the best value for this unknown
            // with the others held. Clamping at once lets later unknowns in the same sweep make up
            // for the lost negative part.
            x[size_t(k)] = std::max(0.0, x[size_t(k)] - r / diag);
        }
    double wsum = 0, res2 = 0, mean = 0, mean2 = 0;
    for (Sample& s : samples) {
        row_of(s);
        double pred = 0;
        for (size_t i = 0; i < cols.size(); ++i) pred += vals[i] * x[size_t(cols[i])];
        s.residual = s.brightness - pred;
        wsum += s.area;
        res2 += s.area * s.residual * s.residual;
        mean += s.area * s.brightness;
        mean2 += s.area * s.brightness * s.brightness;
    }
    // This is the mean squared residual by area, without subtracting a mean. With no samples both
    // variances are 0.
    fit.residual_variance = wsum > 0 ? res2 / wsum : 0;
    fit.total_variance = wsum > 0 ? mean2 / wsum - (mean / wsum) * (mean / wsum) : 0;
    // What rounding leaves of an even level's variance is none.
    if (fit.total_variance <= 1e-9 * (wsum > 0 ? mean2 / wsum : 0)) fit.total_variance = 0;
    fit.ambient = float(x[0]);
    for (int i = 0; i < n; ++i) fit.lamps[i].power = float(x[size_t(i) + 1]);
    fit.sun_strength = with_sun ? float(x[size_t(n) + 1]) : 0.0f;
    fit.sample_count = int32_t(samples.size());
}

double sun_term(const ddgi_bvh_view* bvh, const Sample& s, const double dir[3]) {
    const double D = fit_dot(s.normal, dir);
    // dir points from the surface towards the sun, so faces turned away get no term and need no
    // ray.
    if (!(D > 0)) return 0;
    double from[3];
    for (int a = 0; a < 3; ++a) from[a] = s.point[a] + 8 * s.normal[a];
    return hidden(bvh, from, dir, 1.0f, 40000.0f) ? 0 : D;
}

}  // namespace

extern "C" void ddgi_fit_lamps(const ddgi_bvh_view* bvh, const ddgi_face* faces, int count, int search,
                               const float* hint, ddgi_fit* fit) {
    std::vector<Sample> samples = make_samples(bvh, faces, count, *fit);
    // This pass must come first even when a sun is wanted, because the search divides by the
    // total_variance it sets.
    solve(samples, *fit, false);
    fit->sun_direction[0] = fit->sun_direction[1] = fit->sun_direction[2] = 0;
    fit->alone = 0;
    fit->sun_from_hint = 0;
    if (!search || samples.empty()) return;
    double S = 0, W = 0;
    // The search uses one sample in four to save rays; S and W must cover the same subset as the
    // sums below.
    for (size_t i = 0; i < samples.size(); i += 4) {
        S += samples[i].area * samples[i].brightness;
        W += samples[i].area;
    }
    double best = 0, best_dir[3] = {};
    for (int i = 0; i < 96; ++i) {
        // l rises in even steps from about 0.178 to 0.996, which spreads the directions evenly
        // over a band of the sphere. They all have negative y.
        const double l = (i + 0.5) * 0.8263518 / 96 + 0.17364818, r = std::sqrt(1 - l * l);
        const double dir[3] = {r * std::sin(2.3999631 * i), -l, r * std::cos(2.3999631 * i)};
        double ady = 0, ad = 0, ad2 = 0;
        for (size_t k = 0; k < samples.size(); k += 4) {
            const Sample& s = samples[k];
            const double D = sun_term(bvh, s, dir);
            ady += s.area * D * s.brightness;
            ad += s.area * D;
            ad2 += s.area * D * D;
        }
        // c and v are the covariance with brightness and the variance of the sun term, both times
        // W. c * c / v is then the squared error this direction removes by itself; a direction
        // that goes with darker faces scores 0.
        const double c = W > 0 ? ady - ad * S / W : 0, v = W > 0 ? ad2 - ad * ad / W : 0;
        const double score = c > 0 && v > 0 ? c * c / v : 0;
        if (score > best) {
            best = score;
            std::memcpy(best_dir, dir, sizeof best_dir);
        }
    }
    // This makes the score a share of the total variance: 0.03 means the sun alone explains about
    // 3 percent of it.
    fit->alone = best > 0 && fit->total_variance * W > 0 ? float(best / (fit->total_variance * W)) : 0.0f;
    if (fit->alone < 0.03f) {
        // Without a hint the result of the first solve stands, with zero sun strength and
        // direction.
        if (!hint) return;
        for (int a = 0; a < 3; ++a) best_dir[a] = hint[a];
    }
    for (Sample& s : samples) s.sun = sun_term(bvh, s, best_dir);
    solve(samples, *fit, true);
    if (fit->alone < 0.03f) {
        fit->sun_from_hint = 1;
        // A hinted sun has little support in the baked light, so the solve may give it almost
        // nothing; it is raised to at least the ambient.
        fit->sun_strength = std::max(fit->sun_strength, fit->ambient);
    }
    if (fit->sun_strength > 0)
        for (int a = 0; a < 3; ++a) fit->sun_direction[a] = float(best_dir[a]);
}
