// The per-frame stereo trace behind frame_trace (nothing records into it in this build)
// and the stereo-shedding settings, with their two exports.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int kFrameTraceStages = 29;
inline constexpr uint32_t kFrameTraceSlots = 4096;

struct FrameTraceRecord {
    uint64_t seq, open_ms, guest_frame, guest_cycle, attempt, pair_id, pair_age_ms;
    uint32_t stage_us[kFrameTraceStages];
    uint32_t shed, shed_ms, prims, tex_prims, prims_l, prims_r, tex_prims_l, tex_prims_r, cycles_l, cycles_r,
        vram_leaks;
    uint64_t tex_bytes;
    uint32_t xr_display_delta_us, flags;
    int32_t eye_failed;
    uint8_t source, xr_submit_fresh;
    char note[24], failure[24];
};

struct StereoShedSettings {
    int32_t enabled = 1;
    double probe_ms = 250.0;
    int32_t max_streak = 8;
    double hysteresis = 0.9;
    int64_t runtime_fields[5] = {0, 0, 0, 0, 0};
};

int frame_trace_enabled();
uint32_t frame_trace_capacity();
uint64_t frame_trace_count();
uint64_t frame_trace_dropped();
uint64_t frame_trace_missing();
void frame_trace_reset();
// Reads PSX_FRAME_TRACE and PSX_FRAME_TRACE_CAP again.
void frame_trace_settings_reload();
void frame_trace_set_runtime(const char* name, uint32_t target_period_us);
// The stereo capture clock in host milliseconds that recorders stamp their records with
// (the host registers its own at start-up); 0 while none is set.
void frame_trace_set_clock(uint64_t (*clock_ms)());
uint64_t frame_trace_clock_ms();
// Appends a record (its seq is set here); for a recorder and the tests.
void frame_trace_record(const FrameTraceRecord& record);
// The whole text's length even when the buffer is null or small; 0 for a negative size.
long frame_trace_export_json(char* buffer, long size, int max);
long frame_trace_export_chrome(char* buffer, long size, int max);

const StereoShedSettings& stereo_shed_settings();
void stereo_shed_defaults();
void stereo_shed_apply_env();
void stereo_shed_reset_runtime();
