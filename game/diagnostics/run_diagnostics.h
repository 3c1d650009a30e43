/* The lines the game writes about a run: the first frame's time (always, the launcher
 * waits for it) and, with detailed logging, a header, the sound set-up, the driver's
 * messages, controllers coming and going and a pulse line every 10 seconds. */
#ifndef VANTORQUE_GAME_RUN_DIAGNOSTICS_H
#define VANTORQUE_GAME_RUN_DIAGNOSTICS_H
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vantorque::diagnostics {

struct DriverMessage {
    std::string text;
    uint32_t id = 0;
    int severity = 1;  // 2 high, 1 other
    bool presenter_context = false;
};

struct AudioFigures {
    int device_rate = 0, device_frames = 0;
    double queued_ms = 0, target_ms = 0;
    double sdl_holds_ms = -1;  // -1 without a stream
    double trim = 0;
    uint64_t underruns = 0, drops = 0;
    bool without_resampler = false;
    std::string driver, device;
};

struct FrameRate {
    uint32_t game_frames = 0, vblanks = 0, late = 0;
};

struct ShownCount {
    uint32_t shown = 0, between = 0;
    double longest_gap_ms = -1;  // -1 when not counted
};

/* What the diagnostics read of the program; the run's form is program_sources, tests give
 * their own. */
class Sources {
public:
    virtual ~Sources() = default;
    virtual double now_seconds() = 0;  // monotonic
    virtual bool debug_output_on() = 0;
    /* The next queued driver message with the number dropped before it; false when none. */
    virtual bool take_driver_message(DriverMessage& out, uint32_t& dropped) = 0;
    virtual std::vector<std::string> controller_names() = 0;
    virtual bool audio(AudioFigures& out) = 0;
    virtual FrameRate frame_rate() = 0;
    virtual int capture_kind() = 0;
    virtual int capture_ready() = 0;
    virtual void window_flags(bool& focused, bool& minimized) = 0;
    virtual ShownCount take_shown_count() = 0;
    /* The renderer's switches that follow the logging switch. */
    virtual void switch_counting(bool on) = 0;
    virtual void switch_debug_messages(bool on) = 0;
    virtual void write(const std::string& line) = 0;
};

class RunDiagnostics {
public:
    explicit RunDiagnostics(Sources& sources) : sources_(sources) {}

    void set_program_start(double seconds) { start_ = seconds; }
    /* The host frame: the new stamp, then the pulse step. */
    void on_host_frame() { pulse_step(sources_.now_seconds() - start_); }
    void pulse_step(double x);

    void log_text(const std::string& text);
    bool logging_on() const { return logging_on_; }
    double stamp() const { return stamp_; }
    int driver_message_state();
    void set_detailed_logging(bool on);
    void apply_logging_setting(bool setting);

    /* The driver message line, empty when it is not printed (counted in `repeated`). */
    std::string format_driver_message(const DriverMessage& message);

private:
    void write_stamped(const std::string& text);
    void write_header();
    std::string sound_setup_line(const AudioFigures& a);
    void controller_check();
    void pulse();

    Sources& sources_;
    double start_ = 0;
    double stamp_ = 0, previous_frame_time_ = 0;
    bool logging_on_ = false, on_at_start_ = false;
    bool first_frame_printed_ = false, armed_ = false, controllers_listed_ = false;
    uint32_t frames_ = 0;
    double total_ = 0, longest_ = 0, next_pulse_ = 0, next_controller_check_ = 0;
    std::map<uint32_t, uint32_t> message_counts_;
    uint32_t repeated_ = 0, lost_ = 0;
    std::vector<std::string> known_controllers_;
    uint64_t underrun_base_ = 0, drop_base_ = 0;
};

/* The run's one instance and its program form. */
RunDiagnostics& run();
Sources& program_sources();

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool detailed_logging_on();
int driver_message_state();
void set_detailed_logging(bool on);
void apply_logging_setting(bool setting);
void on_host_frame();
/* The switch of the environment: -1 unset or empty, else 0 or 1. */
int environment_switch();

struct MovieSync {
    uint32_t movie = 0, frame = 0;
    double sound_seconds = 0;
    uint32_t pitch = 0;
    double picture_seconds = 0;
    int picture_rate = 0;
    double sound_delay_ms = -1;
};
std::string format_movie_sync(const MovieSync& sync);
double audio_latency_ms();

}  // namespace vantorque::diagnostics

#endif
