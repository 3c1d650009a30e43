// The shadow checker: envelope followers of the mix and of the shadow, decimated into a
// history of about 1.5 s; each full history is compared (level, and the best correlation
// over small leads of the shadow), and the verdicts engage or revert the shadow.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "devices/spu/spu_shadow_internal.h"

namespace {

constexpr float kFollowerRate = 0.0075f;
constexpr double kSilence = 0.002;       // a quieter mix proves nothing
constexpr double kFlatVariance = 1e-10;  // a flat envelope matches any flat envelope
constexpr double kMinEnergy = 1e-12;
constexpr int kLagStep = 2;

// Pearson's r of the mix's side s against the shadow's side s led by `lag` entries;
// false when either window is flat.
bool side_correlation(const float (*h)[4], int side, int lag, double* r) {
    const int first = SHADOW_MAX_LAG, n = SHADOW_HISTORY - SHADOW_MAX_LAG;
    double a = 0, w = 0;
    for (int i = 0; i < n; ++i) {
        a += h[first + i][side];
        w += h[first + i - lag][side + 2];
    }
    a /= n;
    w /= n;
    double g = 0, e = 0, f = 0;
    for (int i = 0; i < n; ++i) {
        const double c = h[first + i][side] - a, s = h[first + i - lag][side + 2] - w;
        g += c * c;
        e += s * s;
        f += s * c;
    }
    if (g <= kMinEnergy || e <= kMinEnergy) return false;
    *r = f / std::sqrt(e * g);
    return true;
}

double best_correlation(const float (*h)[4], const double mean[4]) {
    double variance = 0;
    for (int i = 0; i < SHADOW_HISTORY; ++i) {
        const double dl = h[i][0] - mean[0], dr = h[i][1] - mean[1];
        variance += dl * dl + dr * dr;
    }
    if (variance / SHADOW_HISTORY <= kFlatVariance) return 1.0;
    bool any = false;
    double best = 0;
    for (int lag = 0; lag <= SHADOW_MAX_LAG; lag += kLagStep) {
        double sum = 0, r = 0;
        int sides = 0;
        for (int side = 0; side < 2; ++side) {
            if (side_correlation(h, side, lag, &r)) sum += r, ++sides;
        }
        if (!sides) continue;
        const double value = sum / sides;
        if (!any || value > best) best = value;
        any = true;
    }
    return any ? best : 0.0;
}

bool within(float v, float low, float high) { return v >= low && v <= high; }

// A window whose level is off but whose shape matches: a sample of the shadow's level
// error. Answers true when the window was taken as one.
bool calibrate(shadow_checker* c, float correlation, float ratio) {
    if (correlation < 0.7f || within(ratio, 0.85f, 1.15f) || !within(ratio, 0.2f, 5.0f)) return false;
    if (c->calibration_count >= SHADOW_CALIBRATION_TRIES) return false;
    c->calibration[c->calibration_count % 3] = ratio;
    ++c->calibration_count;
    if (c->calibration_count < 3) return true;
    const float m = (c->calibration[0] + c->calibration[1] + c->calibration[2]) / 3.0f;
    for (float slot : c->calibration) {
        if (!(std::fabs(slot / m - 1.0f) < 0.1f)) return true;
    }
    c->gain = std::clamp(c->gain / m, 0.25f, 4.0f);
    c->calibrated = true;
    c->bad_streak = 0;
    return true;
}

}  // namespace

void shadow_checker_reset(shadow_checker* c) {
    std::memset(c, 0, sizeof *c);
    c->gain = 1.0f;
    c->required_streak = 1;
}

bool shadow_correlation_window(shadow_checker* c, float cl, float cr, float sl, float sr, float* correlation,
                               float* ratio) {
    const float x[4] = {cl, cr, sl, sr};
    for (int k = 0; k < 4; ++k) c->follower[k] += kFollowerRate * (std::fabs(x[k]) - c->follower[k]);
    if (++c->decimation < SHADOW_DECIMATION) return false;
    c->decimation = 0;
    std::memcpy(c->history[c->history_count++], c->follower, sizeof c->follower);
    if (c->history_count < SHADOW_HISTORY) return false;
    c->history_count = 0;

    double mean[4] = {0, 0, 0, 0};
    for (const auto& entry : c->history) {
        for (int k = 0; k < 4; ++k) mean[k] += entry[k];
    }
    for (double& m : mean) m /= SHADOW_HISTORY;
    const double level = (mean[0] + mean[1]) / 2;
    if (level < kSilence) return false;
    *ratio = static_cast<float>(((mean[2] + mean[3]) / 2) / level);
    *correlation = static_cast<float>(best_correlation(c->history, mean));
    return true;
}

void shadow_checker_step(shadow_checker* c, float cl, float cr, float sl, float sr) {
    float correlation = 0, ratio = 0;
    if (!shadow_correlation_window(c, cl, cr, sl, sr, &correlation, &ratio)) return;
    c->last_correlation = correlation;
    c->last_ratio = ratio;
    if (!c->calibrated && calibrate(c, correlation, ratio)) return;
    const bool good = correlation >= 0.5f && within(ratio, 0.55f, 1.6f);
    if (c->engaged) {
        if (good) {
            if (c->bad_streak > 0) --c->bad_streak;
        } else if (++c->bad_streak >= SHADOW_BAD_LIMIT) {
            std::snprintf(c->message, sizeof c->message,
                          "shadow/canon correlation %.2f, level ratio %.2f (driver variant or unsupported feature)",
                          correlation, ratio);
            c->engaged = false;
            c->good_streak = 0;
            c->bad_streak = 0;
            ++c->degrade_count;
            c->required_streak = std::min<uint32_t>(2 * c->required_streak, SHADOW_REQUIRED_MAX);
        }
    } else if (good) {
        if (++c->good_streak >= c->required_streak) {
            c->engaged = true;
            c->bad_streak = 0;
        }
    } else {
        c->good_streak = 0;
    }
}
