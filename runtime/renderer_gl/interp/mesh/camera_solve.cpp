// The least-squares side of the camera fit: the normal equations, their solution and the
// inlier count.
#include <cmath>
#include <cstring>

#include "renderer_gl/interp/mesh/camera.h"
#include "renderer_gl/interp/mesh/camera_internal.h"

namespace {

// Adds the two equations X = tx * W and Y = ty * W of one sample. They are linear in the
// parameters once W's terms in u, v and w move to the left, hence the minus signs; W's constant 1
// leaves tx and ty on the right.
void accumulate(CameraSums* s, const CameraSamples* p, int32_t i) {
    const double a[4] = {p->u[i], p->v[i], 1.0, p->w[i]};
    const double b[3] = {p->u[i], p->v[i], p->w[i]};
    const double tx = p->tx[i], ty = p->ty[i], r = tx * tx + ty * ty;
    for (int j = 0; j < 4; ++j) {
        for (int k = 0; k < 4; ++k) s->aa[j][k] += a[j] * a[k];
        for (int k = 0; k < 3; ++k) {
            s->xab[j][k] -= tx * a[j] * b[k];
            s->yab[j][k] -= ty * a[j] * b[k];
        }
        s->xa[j] += tx * a[j];
        s->ya[j] += ty * a[j];
    }
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < 3; ++k) s->rbb[j][k] += r * b[j] * b[k];
        s->rb[j] -= r * b[j];
    }
}

bool solve_sums(const CameraSums* sums, double params[11]) {
    double m[11][12];
    camera_normal_matrix(sums, m);
    return solve_linear_11(m, params);
}

}  // namespace

extern "C" {

// The error is taken after the division by W, in pixels, whereas accumulate sums the undivided
// one, so a sample's weight in the fit grows with W.
bool camera_sample_fits(const double p[11], const CameraSamples* s, int32_t i, double limit) {
    const double u = s->u[i], v = s->v[i], w = s->w[i];
    const double W = p[8] * u + p[9] * v + 1.0 + p[10] * w;
    if (!(W > 0.25 && W < 4.0)) return false;
    const double dx = (p[0] * u + p[1] * v + p[2] + p[3] * w) / W - s->tx[i];
    const double dy = (p[4] * u + p[5] * v + p[6] + p[7] * w) / W - s->ty[i];
    return dx * dx + dy * dy <= limit;
}

// Unknowns 0 to 3 belong to X, 4 to 7 to Y and 8 to 10 to W; column 11 is the right-hand side. X
// and Y share no equation, so their cross blocks keep the zeros of the memset.
void camera_normal_matrix(const CameraSums* s, double m[11][12]) {
    std::memset(m, 0, sizeof(double) * 11 * 12);
    for (int j = 0; j < 4; ++j) {
        for (int k = 0; k < 4; ++k) m[j][k] = m[4 + j][4 + k] = s->aa[j][k];
        for (int k = 0; k < 3; ++k) {
            m[j][8 + k] = m[8 + k][j] = s->xab[j][k];
            m[4 + j][8 + k] = m[8 + k][4 + j] = s->yab[j][k];
        }
        m[j][11] = s->xa[j];
        m[4 + j][11] = s->ya[j];
    }
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < 3; ++k) m[8 + j][8 + k] = s->rbb[j][k];
        m[8 + j][11] = s->rb[j];
    }
}

// Gaussian elimination with row pivoting. It destroys m, and out is written only when every pivot
// has passed.
bool solve_linear_11(double m[11][12], double out[11]) {
    double largest = 0;
    for (int i = 0; i < 11; ++i)
        if (std::fabs(m[i][i]) > largest) largest = std::fabs(m[i][i]);
    if (!(largest > 0)) return false;
    // Relative to the largest diagonal entry, so the test follows the size of the sums: 1e6 there
    // asks for pivots of at least 1e-4.
    const double least = 1e-10 * largest;
    for (int c = 0; c < 11; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 11; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
        if (!(std::fabs(m[pivot][c]) >= least)) return false;
        // Columns left of c are eliminated already and are not read again, so the swap can start
        // at c.
        if (pivot != c)
            for (int k = c; k < 12; ++k) std::swap(m[c][k], m[pivot][k]);
        for (int r = c + 1; r < 11; ++r) {
            const double f = m[r][c] / m[c][c];
            if (f == 0) continue;
            for (int k = c; k < 12; ++k) m[r][k] -= f * m[c][k];
        }
    }
    // From the last row up, because each row needs the unknowns after it.
    for (int r = 10; r >= 0; --r) {
        double v = m[r][11];
        for (int k = r + 1; k < 11; ++k) v -= m[r][k] * out[k];
        out[r] = v / m[r][r];
    }
    return true;
}

// Only a result above best is sure to be a full count. With count = 1000, best = 900 and n = 20 at
// i = 128, at most 20 + 872 = 892 can be reached, so 20 is returned. A tie with best also stops
// the count.
int32_t camera_count_inliers(const double p[11], const CameraSamples* s, int32_t count, double tau, int32_t best) {
    const double limit = tau * tau;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Once the best score can no longer be beaten the count is of no use.
        if (i % 64 == 0 && best >= n + (count - i)) return n;
        n += camera_sample_fits(p, s, i, limit);
    }
    return n;
}

// Without a model every sample is used; with one, only its inliers within tau pixels. The number
// used is reported even when it is too small to solve.
bool camera_refit(const CameraModel* model, double tau, const CameraSamples* s, int32_t count, double params[11],
                  int32_t* used) {
    CameraSums sums{};
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (model && !camera_sample_fits(model->params, s, i, tau * tau)) continue;
        accumulate(&sums, s, i);
        ++n;
    }
    if (used) *used = n;
    if (n < CAMERA_MIN_SAMPLES) return false;
    return solve_sums(&sums, params);
}

// The least-squares fit of a few samples, with no minimum count: the random search's trial.
bool camera_fit_indices(const CameraSamples* s, const int32_t* indices, int32_t n, double params[11]) {
    // Each sample brings two equations, so six different ones are the least that can settle eleven
    // unknowns; an index given twice only doubles its weight.
    CameraSums sums{};
    for (int32_t i = 0; i < n; ++i) accumulate(&sums, s, indices[i]);
    return solve_sums(&sums, params);
}
}
