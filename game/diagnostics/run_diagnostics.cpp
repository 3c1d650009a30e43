/*
 * Turns the frame times of a run and the figures of a Sources object into stamped text lines. Each
 * host frame ends in pulse_step, which moves the stamp, writes the first frame's line once and,
 * while logging is on, takes driver messages, checks the controllers about once a second and sums
 * up every ten seconds in a pulse line. Lines written between two frames carry the stamp of the
 * earlier one. Frame and message counts start again after each pulse, while sound counters run on
 * and are compared with a stored base. Switching logging off disarms the step, so switching it on
 * again begins with a new header.
 */
#include "game/diagnostics/run_diagnostics.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace vantorque::diagnostics {
namespace {

constexpr double kPulseSeconds = 10.0;
// These bound what a talkative driver can write: 64 ids with three lines each make at most 192
// lines for the instance's life, as the counts are not cleared when logging is switched on again.
constexpr size_t kMessageIds = 64;
constexpr uint32_t kPrintsPerId = 3;
constexpr int kMessagesPerFrame = 16;

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A counter that went backwards (the stream was made again) counts from zero.
uint64_t since(uint64_t now, uint64_t base) { return now >= base ? now - base : now; }

}  // namespace

void RunDiagnostics::write_stamped(const std::string& text) {
    sources_.write(formatted("vantorque: +%.1fs %s\n", stamp_, text.c_str()));
}

void RunDiagnostics::log_text(const std::string& text) {
    if (logging_on_) write_stamped(text);
}

// 0 is logging off and 1 the driver's debug output on. Without that output, 3 means logging was on
// from the start and 2 that it was switched on during the run. write_header says the same in
// words.
int RunDiagnostics::driver_message_state() {
    if (!logging_on_) return 0;
    if (sources_.debug_output_on()) return 1;
    return on_at_start_ ? 3 : 2;
}

// Does not touch on_at_start_ or the driver message switch, which is why driver_message_state can
// answer 2. The header follows at the next pulse_step.
void RunDiagnostics::set_detailed_logging(bool on) {
    logging_on_ = on;
    sources_.switch_counting(on);
}

void RunDiagnostics::apply_logging_setting(bool setting) {
    const int env = environment_switch();
    // The environment wins when it is set: 0 turns logging off even if the setting is on, and -1
    // leaves the choice to the setting.
    const bool on = env >= 0 ? env == 1 : setting;
    on_at_start_ = logging_on_ = on;
    sources_.switch_debug_messages(on);
    sources_.switch_counting(on);
}

std::string RunDiagnostics::format_driver_message(const DriverMessage& m) {
    auto found = message_counts_.find(m.id);
    // Refuses a new id once 64 are known, and a known id after its three lines. The lookup uses
    // find so that a refused id does not enter the map.
    if ((found == message_counts_.end() && message_counts_.size() >= kMessageIds) ||
        (found != message_counts_.end() && found->second >= kPrintsPerId)) {
        ++repeated_;
        return {};
    }
    ++message_counts_[m.id];
    std::string text = m.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return std::string(m.presenter_context ? "driver (presenter context, " : "driver (main context, ") +
           (m.severity > 1 ? "high, id " : "medium, id ") + std::to_string(m.id) + "): " + text;
}

std::string RunDiagnostics::sound_setup_line(const AudioFigures& a) {
    std::string line = "sound: SDL driver " + (a.driver.empty() ? std::string("unknown") : a.driver) +
                       ", device '" + (a.device.empty() ? std::string("unknown") : a.device) + "'";
    if (a.device_rate > 0 && a.device_rate != 44100)
        line += ", the game's 44100 Hz resampled to " + std::to_string(a.device_rate);
    if (a.without_resampler) line += ", queued without the resampler";
    static const char* const kNames[] = {"SDL_AUDIO_DRIVER", "SDL_AUDIO_DEVICE_SAMPLE_FRAMES", "SDL_AUDIO_FREQUENCY",
                                         "PIPEWIRE_LATENCY", "PULSE_LATENCY_MSEC"};
    std::string set;
    // A variable that is set but empty is still listed, as its name with nothing after the equals
    // sign.
    for (const char* name : kNames)
        if (const char* value = std::getenv(name)) set += std::string(" ") + name + "=" + value;
    line += set.empty() ? ", none of SDL_AUDIO_DRIVER, SDL_AUDIO_DEVICE_SAMPLE_FRAMES, SDL_AUDIO_FREQUENCY, "
                          "PIPEWIRE_LATENCY, PULSE_LATENCY_MSEC set"
                        : ", set:" + set;
    return line;
}

void RunDiagnostics::write_header() {
    const char* messages = sources_.debug_output_on() ? "on"
                           : on_at_start_           ? "not offered by this driver"
                                                    : "from the next launch";
    write_stamped(std::string("detailed logging on, driver messages ") + messages);
    AudioFigures a;
    if (!sources_.audio(a)) return;
    const int r = a.device_rate, n = a.device_frames;
    if (n >= 1 && r >= 1)
        write_stamped(formatted("sound: device %d Hz with a buffer of %d frames (%.1f ms), queue held at %.0f ms", r,
                                n, n * 1000.0 / r, a.target_ms));
    else
        write_stamped(formatted("sound: device %d Hz, its buffer not told, queue held at %.0f ms", r, a.target_ms));
    write_stamped(sound_setup_line(a));
    // The first pulse should count only what happens after the header, so the stream's totals so
    // far become the base.
    underrun_base_ = a.underruns;
    drop_base_ = a.drops;
}

void RunDiagnostics::controller_check() {
    std::vector<std::string> names = sources_.controller_names();
    // Named before the sort, because the new name changes the place in the list and set_difference
    // needs both lists in order.
    for (auto& name : names)
        if (name.empty()) name = "unnamed device";
    std::sort(names.begin(), names.end());
    // Said only at the first check after arming; later an emptied list shows as removals.
    if (!controllers_listed_ && names.empty()) write_stamped("controllers: none");
    std::vector<std::string> gone, came;
    // Equal names are matched one for one: with two pads of one name known and one left, a single
    // removal is written.
    std::set_difference(known_controllers_.begin(), known_controllers_.end(), names.begin(), names.end(),
                        std::back_inserter(gone));
    std::set_difference(names.begin(), names.end(), known_controllers_.begin(), known_controllers_.end(),
                        std::back_inserter(came));
    for (const auto& name : gone) write_stamped("controller removed: " + name);
    for (const auto& name : came) write_stamped("controller connected: " + name);
    known_controllers_ = std::move(names);
    controllers_listed_ = true;
}

void RunDiagnostics::pulse() {
    const FrameRate rate = sources_.frame_rate();
    const char* scene = sources_.capture_kind() != 0 ? "menu" : sources_.capture_ready() ? "flat screen" : "world";
    bool focused = false, minimized = false;
    sources_.window_flags(focused, minimized);
    const ShownCount shown = sources_.take_shown_count();
    // Total over frames gives the mean: 600 frames in 10.0 s print as 16.7 ms a frame.
    std::string line = formatted(
        "pulse: %u frames in %.1f s, %.1f ms a frame, longest %.1f ms, game %u frames in %u vblanks with %u late, "
        "%s, %s",
        frames_, total_, frames_ ? total_ / frames_ * 1000.0 : 0.0, longest_ * 1000.0, rate.game_frames, rate.vblanks,
        rate.late, scene, focused ? "focused" : "not focused");
    if (shown.longest_gap_ms >= 0)
        line += formatted(", shown %u pictures, %u in between, longest gap %.1f ms", shown.shown, shown.between,
                          shown.longest_gap_ms);
    if (minimized) line += ", minimized";
    if (repeated_) line += formatted(", driver messages repeated %u", repeated_);
    if (lost_) line += formatted(", driver messages lost %u", lost_);
    AudioFigures a;
    if (sources_.audio(a)) {
        // With a base of 40 and a counter now at 3, the stream was made again and 3 is reported.
        const uint64_t underruns = since(a.underruns, underrun_base_), drops = since(a.drops, drop_base_);
        underrun_base_ = a.underruns;
        drop_base_ = a.drops;
        if (a.queued_ms >= 0) {
            line += formatted(", sound queued %.0f ms of %.0f, ", a.queued_ms, a.target_ms);
            if (a.sdl_holds_ms >= 0) line += formatted("SDL holds %.0f ms, ", a.sdl_holds_ms);
            // The trim is a fraction: 0.0025 prints as +0.25%.
            line += formatted("rate trim %+.2f%%, %llu underruns, %llu overflow drops", a.trim * 100.0,
                              static_cast<unsigned long long>(underruns), static_cast<unsigned long long>(drops));
        }
    }
    write_stamped(line);
}

void RunDiagnostics::pulse_step(double x) {
    // Saved before the stamp moves on, since the interval below is measured from it.
    previous_frame_time_ = stamp_;
    stamp_ = x;
    if (!first_frame_printed_) {
        first_frame_printed_ = true;
        // Written directly and ahead of the logging test, so it appears once even with logging
        // off.
        sources_.write(formatted("vantorque: first frame %.1f s after the start\n", x));
    }
    if (!logging_on_) {
        armed_ = false;
        return;
    }
    // The arming frame adds no interval, because the time before it passed with logging off. Its
    // controller check is due at once, so the list follows the header in the same frame.
    if (!armed_) {
        armed_ = true;
        controllers_listed_ = false;
        known_controllers_.clear();
        frames_ = 0;
        total_ = longest_ = 0;
        next_pulse_ = x + kPulseSeconds;
        next_controller_check_ = x;
        write_header();
    } else {
        const double interval = x - previous_frame_time_;
        ++frames_;
        total_ += interval;
        longest_ = std::max(longest_, interval);
    }
    // At most 16 messages are taken in a frame; the rest wait for the next frames, so a burst
    // cannot hold one frame up for long.
    for (int i = 0; i < kMessagesPerFrame; ++i) {
        DriverMessage message;
        uint32_t dropped = 0;
        const bool taken = sources_.take_driver_message(message, dropped);
        lost_ += dropped;
        if (!taken) break;
        const std::string line = format_driver_message(message);
        if (!line.empty()) write_stamped(line);
    }
    if (x >= next_controller_check_) {
        // Counted from now and not from the missed time, so a long stall is followed by one check
        // and not a row of them; the next pulse is set the same way.
        next_controller_check_ = x + 1;
        controller_check();
    }
    if (x >= next_pulse_) {
        pulse();
        frames_ = 0;
        total_ = longest_ = 0;
        repeated_ = lost_ = 0;
        next_pulse_ = x + kPulseSeconds;
    }
}

int environment_switch() {
    const char* value = std::getenv("PSX_VANTORQUE_DETAILED_LOGGING");
    if (!value || !*value) return -1;
    // The first character alone decides: a leading '0' gives 0, other text 1.
    return value[0] != '0' ? 1 : 0;
}

// A positive difference means the sound is ahead: 2.50 s of sound against 2.45 s of picture prints
// +50 ms. A negative delay, the default, leaves the last part out.
std::string format_movie_sync(const MovieSync& s) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "movie %u frame %u: sound %.2f s into its data (pitch 0x%X), picture %.2f s at %d a second, "
                  "sound minus picture %+.0f ms in the game",
                  s.movie, s.frame, s.sound_seconds, s.pitch, s.picture_seconds, s.picture_rate,
                  (s.sound_seconds - s.picture_seconds) * 1000.0);
    std::string line = text;
    if (s.sound_delay_ms >= 0) line += formatted(", sound leaves the game %.0f ms later", s.sound_delay_ms);
    return line;
}

}  // namespace vantorque::diagnostics
