// The field of view: the player's fov_scale setting scales the projection distance H
// that RTPS/RTPT divide by, except while a netplay session needs faithful results.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include <toml.hpp>

#include "config/toml_read.h"

#include "devices/gte/gte_project_internal.h"
#include "devices/gte/gte_project_state.h"
#include "devices/gte/gte_services.h"

gte_projection_state gte_proj;

namespace {

struct bad_setting {
    std::string reason;
};

// The [video] fov_scale value, or 1.0 without one; throws bad_setting.
double fov_scale_of(const char* path) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
        throw bad_setting{std::string("not a regular file: ") + path};
    toml::value root;
    try {
        root = toml_read_file(path);
        if (!root.is_table() || !root.contains("video")) return 1.0;
        const toml::value& video = root.at("video");
        (void)video.as_table();  // the reader's own text when [video] is not a table
        if (!video.contains("fov_scale")) return 1.0;
    } catch (const std::exception& e) {
        throw bad_setting{e.what()};
    }
    const toml::value& v = root.at("video").at("fov_scale");
    double scale;
    if (v.is_floating())
        scale = v.as_floating();
    else if (v.is_integer())
        scale = double(v.as_integer());
    else
        throw bad_setting{"must be a number"};
    if (!std::isfinite(scale) || scale <= 0.0 || scale > 8.0) throw bad_setting{"must be > 0 and <= 8"};
    return scale;
}

}  // namespace

extern "C" {

void gte_projection_reset(void) { gte_proj = gte_projection_state{}; }

void gte_set_fov_scale(int32_t num, int32_t den) {
    if (num <= 0 || den <= 0) num = den = 1;
    gte_proj.fov.num = num;
    gte_proj.fov.den = den;
}

void gte_fov_ratio_of(double fov_scale, int32_t* num, int32_t* den) {
    if (!(fov_scale > 0.0) || fov_scale == 1.0 || !std::isfinite(fov_scale)) {
        *num = *den = 1;
        return;
    }
    // Readers cap the setting at 8; a larger value still gives a ratio that fits.
    const double scaled = std::round(std::min(fov_scale, 1.0e6) * 1000.0);
    *num = 1000;
    *den = scaled < 1.0 ? 1 : int32_t(scaled);
}

uint16_t gte_effective_h_of(uint16_t h) {
    const gte_ratio& r = gte_proj.fov;
    if (r.identity() || h == 0) return h;
    if (gte_netplay_active()) {
        if (!gte_proj.netplay_noted) {
            gte_proj.netplay_noted = true;
            std::fputs("morvelant: fov_scale ignored while netplay is active\n", stderr);
        }
        return h;
    }
    const int64_t scaled = int64_t(h) * r.num / r.den;
    return uint16_t(std::clamp<int64_t>(scaled, 1, 0xFFFF));
}

uint16_t gte_effective_h(const cpu_state* cpu) { return gte_effective_h_of(uint16_t(cpu->gte_ctrl[GTE_H])); }

double gte_read_fov_scale(const char* settings_path) {
    try {
        return fov_scale_of(settings_path ? settings_path : "");
    } catch (const bad_setting& bad) {
        std::fprintf(stderr, "morvelant: [video] fov_scale ignored (%s); using 1.0 (faithful)\n", bad.reason.c_str());
        return 1.0;
    }
}

}  // extern "C"
