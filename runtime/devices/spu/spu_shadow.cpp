// The shadow mix: every captured voice resynthesised in single precision with cubic
// (Catmull-Rom) interpolation. Its frames replace the mix only while the checker finds
// that both sound alike; CD and XA input, which the shadow does not synthesise, keep
// the mix at once. Whatever the shadow does, the mix's own frames are untouched while
// it is off, before it engages and after it reverts.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/spu/spu_diag.h"
#include "devices/spu/spu_shadow_internal.h"

namespace {

struct ShadowState {
    int32_t setting = 0;       // the host's enhanced-audio choice
    int32_t decided = -1;      // -1 undecided, else the cached answer
    bool cd = false;           // CD or XA input holds the mix
    uint64_t cd_consumed = 0;  // CD frames pushed minus queued at the last call
    shadow_checker checker{};
    shadow_status status{};
    float left[SPU_MIX_BLOCK]{}, right[SPU_MIX_BLOCK]{};
};
ShadowState sh;

// "off" in any case is off; otherwise the first character decides.
bool switch_value_on(const char* v) {
    const auto lower = [v](int i) { return std::tolower(static_cast<unsigned char>(v[i])); };
    if (lower(0) == 'o' && lower(1) == 'f' && lower(2) == 'f' && !v[3]) return false;
    return v[0] && std::strchr("1OTYoty", v[0]);
}

void status_from_checker() {
    const shadow_checker& c = sh.checker;
    sh.status.valid = 1;
    sh.status.engaged = c.engaged;
    sh.status.degrade_count = c.degrade_count;
    sh.status.correlation = c.last_correlation;
    sh.status.level_ratio = c.last_ratio;
    sh.status.gain = c.gain;
}

void set_message(const char* text) { std::snprintf(sh.status.message, sizeof sh.status.message, "%s", text); }

// CD input is active while the ring holds frames or the mix took some since the last call.
bool cd_input_active() {
    spu_mix_info m{};
    spu_mix_stats(&m);
    const uint64_t consumed = m.cd_pushed - m.cd_queued;
    const bool active = m.cd_queued != 0 || consumed != sh.cd_consumed;
    sh.cd_consumed = consumed;
    return active;
}

void enter_cd_stretch() {
    if (sh.cd) return;
    shadow_checker_reset(&sh.checker);
    sh.status.engaged = 0;
    sh.status.correlation = 0;
    sh.status.level_ratio = 0;
    sh.status.gain = 1.0f;
    set_message("CD/XA input uses the complete canonical mix");
    std::fputs("[spu_shadow] CD/XA input: canonical mix immediately\n", stderr);
}

}  // namespace

void shadow_synthesize(const spu_capture_frame& f, float gain, float* left, float* right) {
    if (!f.enabled) {
        *left = *right = 0.0f;
        return;
    }
    float sum_l = 0.0f, sum_r = 0.0f;
    for (const spu_capture_voice& r : f.voice) {
        if (!r.present) continue;
        const float p0 = r.p[0], p1 = r.p[1], p2 = r.p[2], p3 = r.p[3], t = r.t;
        const float a = 1.5f * p1 - 0.5f * p0 - 1.5f * p2 + 0.5f * p3;
        const float b = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        const float c = 0.5f * p2 - 0.5f * p0;
        const float v = (((a * t + b) * t + c) * t + p1) * static_cast<float>(r.level) / 32768.0f;
        sum_l += static_cast<float>(r.volume_left) * v / 16384.0f;
        sum_r += static_cast<float>(r.volume_right) * v / 16384.0f;
    }
    *left = sum_l * static_cast<float>(f.main_left) / 16384.0f * gain / 32768.0f;
    *right = sum_r * static_cast<float>(f.main_right) / 16384.0f * gain / 32768.0f;
}

int16_t shadow_to_s16(float v) {
    const float x = v * 32768.0f;
    if (!(x > -32768.0f)) return -32768;
    if (x > 32767.0f) return 32767;
    return static_cast<int16_t>(std::trunc(x));
}

extern "C" {

int spu_shadow_enabled(void) {
    if (sh.decided < 0) {
        const char* v = std::getenv("PSX_AUDIO_SHADOW");
        sh.decided = v ? switch_value_on(v) : sh.setting != 0;
    }
    return sh.decided;
}

void spu_shadow_set_enabled(int32_t on) {
    sh.setting = on != 0;
    sh.decided = -1;
}

int spu_shadow_reset(void) {
    sh.cd = false;
    sh.cd_consumed = 0;
    shadow_checker_reset(&sh.checker);
    std::memset(&sh.status, 0, sizeof sh.status);
    sh.status.valid = spu_shadow_enabled();
    sh.status.gain = 1.0f;
    return sh.status.valid;
}

void spu_shadow_mix(int16_t* frames, int32_t count) {
    if (!spu_shadow_enabled() || !frames || count <= 0) return;
    const bool cd_active = cd_input_active();
    if ((spu_control() & SPU_CNT_CD_ENABLE) && cd_active) {
        enter_cd_stretch();
        sh.cd = true;
        return;
    }
    sh.cd = false;
    const int32_t n = std::min(static_cast<int32_t>(spu_shadow_capture_count()), count);
    if (n <= 0) return;
    const spu_capture_frame* capture = spu_shadow_capture();
    for (int32_t i = 0; i < n; ++i) shadow_synthesize(capture[i], sh.checker.gain, &sh.left[i], &sh.right[i]);
    const bool was_engaged = sh.checker.engaged;
    for (int32_t j = 0; j < n; ++j)
        shadow_checker_step(&sh.checker, frames[2 * j] / 32768.0f, frames[2 * j + 1] / 32768.0f, sh.left[j],
                            sh.right[j]);
    status_from_checker();
    if (was_engaged && !sh.checker.engaged && sh.checker.message[0]) {
        set_message(sh.checker.message);
        std::fprintf(stderr, "[spu_shadow] DEGRADED: reverting to canon SPU mix — %s\n", sh.checker.message);
        sh.checker.message[0] = 0;
    }
    if (!sh.checker.engaged) return;
    for (int32_t k = 0; k < n; ++k) {
        frames[2 * k] = shadow_to_s16(sh.left[k]);
        frames[2 * k + 1] = shadow_to_s16(sh.right[k]);
    }
}

void spu_shadow_status(shadow_status* destination) {
    if (destination) *destination = sh.status;
}

}  // extern "C"
