// The diagnostics' sources in the program: the renderer, the GPU, the host's sound and
// window, SDL's joysticks.
#include <cstdarg>
#include <cstdio>

#include "game/diagnostics/run_diagnostics.h"
#include "game/timing/frame_rate.h"
#include "gpu/meta/gpu_meta.h"
#include "host/audio/host_audio.h"
#include "host/frame/front_end_state.h"
#include "platform/clock.h"
#include "platform/sdl/sdl_joysticks.h"
#include "platform/sdl/sdl_window.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/diag/gl_readouts.h"

namespace vantorque::diagnostics {
namespace {

class ProgramSources final : public Sources {
public:
    double now_seconds() override { return double(platform_monotonic_ns()) / 1e9; }
    bool debug_output_on() override { return gl_renderer_debug_output_on() != 0; }

    bool take_driver_message(DriverMessage& out, uint32_t& dropped) override {
        // Zeroed so that the text is a valid empty string even when no message is written to it.
        char text[200] = {};
        int severity = 1, presenter = 0;
        // The dropped count is passed on whether or not a message was taken; pulse_step adds it
        // before it looks at the result.
        const int taken = gl_renderer_take_debug_message(text, sizeof text, &out.id, &severity, &presenter, &dropped);
        out.text = text;
        out.severity = severity;
        out.presenter_context = presenter != 0;
        return taken != 0;
    }

    std::vector<std::string> controller_names() override {
        std::vector<std::string> names;
        for (int i = 0, n = platform_sdl_joystick_count(); i < n; ++i) names.emplace_back(platform_sdl_joystick_name(i));
        return names;
    }

    bool audio(AudioFigures& out) override {
        host_audio_stats_record stats{};
        // On failure `out` is left untouched, so the caller must test the result before using the
        // figures.
        if (!host_audio_stats(&stats)) return false;
        out.device_rate = host_audio_device_rate();
        out.device_frames = host_audio_device_frames();
        out.queued_ms = stats.fill_ms;
        out.target_ms = stats.target_ms;
        out.sdl_holds_ms = host_audio_queued_ms();
        out.trim = stats.correction;
        out.underruns = stats.underruns;
        out.drops = stats.overflow_drops;
        out.without_resampler = stats.legacy;
        const char* driver = host_audio_driver_name();
        const char* device = host_audio_device_name();
        // A std::string must not be built from a null pointer, so a missing name becomes empty,
        // which sound_setup_line prints as "unknown".
        out.driver = driver ? driver : "";
        out.device = device ? device : "";
        return true;
    }

    // The last published window of the game's frame timing; zeros before the first.
    FrameRate frame_rate() override {
        vantorque::frame_rate::FrameRateStats stats{};
        vantorque::frame_rate::stats(&stats);
        // The order follows FrameRate's fields: game frames, vblanks, late ones.
        return {stats.frames, stats.vblanks, stats.over_one};
    }
    int capture_kind() override { return gpu_frame_capture_slot_kind(); }
    int capture_ready() override { return gpu_frame_capture_slot_state(); }

    void window_flags(bool& focused, bool& minimized) override {
        platform_sdl_window* window = host_front().window;
        // Without a window both flags are false, and the pulse line then says "not focused".
        focused = window && platform_sdl_window_has_focus(window);
        minimized = window && platform_sdl_window_minimized(window);
    }

    ShownCount take_shown_count() override {
        uint64_t shown = 0, between = 0;
        // The gap starts at -1, the value at which pulse leaves the picture counts out of its
        // line.
        double gap = -1;
        gl_renderer_shown_count_take(&shown, &between, &gap);
        return {uint32_t(shown), uint32_t(between), gap};
    }

    void switch_counting(bool on) override {
        gpu_set_precision_stats(on ? 1 : 0);
        gl_renderer_set_shown_count(on ? 1 : 0);
    }
    void switch_debug_messages(bool on) override { gl_renderer_set_debug_messages(on ? 1 : 0); }

    void write(const std::string& line) override {
        std::fputs(line.c_str(), stdout);
        // Output to a pipe is normally held back until a buffer fills; the flush lets the launcher
        // see the first frame's line at once.
        std::fflush(stdout);
    }
};

}  // namespace

Sources& program_sources() {
    static ProgramSources sources;
    return sources;
}

// program_sources is called while this instance is being built, so the sources are finished first
// and destroyed last, and the reference held here stays valid until the end.
RunDiagnostics& run() {
    static RunDiagnostics diagnostics(program_sources());
    return diagnostics;
}

void log(const char* format, ...) {
    RunDiagnostics& d = run();
    // Tested before the formatting, so a call with logging off costs little. The text is cut at
    // 511 characters, and its stamp is the last host frame's time, not the moment of the call.
    if (!d.logging_on()) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    d.log_text(text);
}

bool detailed_logging_on() { return run().logging_on(); }
int driver_message_state() { return run().driver_message_state(); }
void set_detailed_logging(bool on) { run().set_detailed_logging(on); }
void apply_logging_setting(bool setting) { run().apply_logging_setting(setting); }
void on_host_frame() { run().on_host_frame(); }

// Adds up the sound still ahead of the listener: what SDL holds, the queue's fill and one device
// buffer. With 10 ms held, 40 ms queued and 1024 frames at 48000 Hz (21.3 ms) it gives 71.3 ms. A
// negative held figure counts as 0, an untold buffer adds nothing, and -1 means there are no sound
// figures.
double audio_latency_ms() {
    host_audio_stats_record stats{};
    if (!host_audio_stats(&stats)) return -1;
    const double held = host_audio_queued_ms();
    const int frames = host_audio_device_frames(), rate = host_audio_device_rate();
    return (held > 0 ? held : 0) + stats.fill_ms + (frames > 0 && rate > 0 ? frames * 1000.0 / rate : 0.0);
}

}  // namespace vantorque::diagnostics
