// What the host shell shows the debug commands of itself: the movie-skip settings, the
// turbo-loads switch and the load transitions the host frame records, the menu host, the
// debug-tool key hook and the netplay status. The host fills it at start-up; until then
// (and in tests) every value is the neutral one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace debug_detail {

struct HostFmvConfig {
    int32_t auto_skip = 0, no_xa_hold = 0;
    uint32_t total_table = 0, movie_id = 0;
    std::string config_path = "(null)";  // "(null)": no configuration file
};

struct HostLoadEdge {
    uint32_t frame = 0, host_ms = 0;
    uint16_t load_run = 0;
    uint8_t read = 0, load = 0, turbo = 0;
};

// The host's audio output as the sound commands show it; mode "none" while no output
// stream exists (the run is silent).
struct HostAudioOut {
    int32_t active = 0;
    const char* mode = "none";
    int32_t host_rate = 0;
    double fill_ms = 0, target_ms = 0;
    uint64_t underruns = 0, overflow_drops = 0;
    double correction = 0;
};

struct HostView {
    void (*fmv_config)(HostFmvConfig* out) = nullptr;
    int32_t (*turbo_loads)() = nullptr;
    void (*set_turbo_loads)(int32_t on) = nullptr;
    uint64_t (*turbo_frames)() = nullptr;
    // The record total and record seq (false when it is no longer held).
    uint64_t (*load_edge_total)() = nullptr;
    bool (*load_edge)(uint64_t seq, HostLoadEdge* out) = nullptr;
    // Host input put into SDL's queue as the player's (null: the run has no event queue):
    // a key by scancode name, a button of pad slot 1's controller by name, a mouse move
    // then a wheel step or a left click. Each false when a name is unknown or a push failed.
    bool (*inject_key)(const char* name, bool down) = nullptr;
    bool (*inject_button)(const char* name, bool down) = nullptr;
    bool (*inject_mouse)(int32_t x, int32_t y, int32_t wheel) = nullptr;
    void (*audio_out)(HostAudioOut* out) = nullptr;
    // The audio output while turbo discards the guest's sound: whether it does now and
    // the SPU frames it dropped.
    void (*turbo_audio)(int32_t* active, uint64_t* discarded) = nullptr;
    // The main thread's stack samples as JSON; the length written.
    size_t (*memory_samples_json)(char* buffer, size_t size) = nullptr;
    // The menu host's status fragment; the length written.
    size_t (*menu_host_json)(char* buffer, size_t size) = nullptr;
    // The debug-tool key hook: its state text, nonzero when a tool took the key.
    int (*debug_tool_key)(char key, char* state, size_t size) = nullptr;
    // The netplay link: its stall text and two counts; nonzero while a link runs.
    int (*netplay_stall)(char* text, size_t size, uint32_t* a, uint32_t* b) = nullptr;
};

void set_host_view(const HostView& view);
const HostView& host_view();

}  // namespace debug_detail
