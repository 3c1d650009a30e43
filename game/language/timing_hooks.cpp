/*
 * Moves the start of briefings and of movie sound to the language disc's timing, makes room for
 * taller hint pictures, and logs how movie sound keeps up with the picture. The hooks tell their
 * call sites apart by ra. The three hint hooks form a chain through hint_state_: the read is
 * doubled, then the rectangle is swapped at staging and again at the move, and a later step does
 * nothing unless the earlier one took place. The movie hook holds the sound by writing 2 to the
 * caller's s5 and remembers the hold in held_.
 */
#include "game/language/timing_hooks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "devices/gte/gte_services.h"
#include "game/hd/hd_movies.h"
#include "game/language/language_disc.h"
#include "gpu/display/gpu_display.h"
#include "mods/guest_memory.h"
#include "mods/hook_dispatch.h"
#include "mods/hook_registry.h"

namespace vantorque::language {
namespace {

constexpr const char* kBriefingGroup = "vantorque.language.briefing";
constexpr const char* kHintReadGroup = "vantorque.language.hint.read";
constexpr const char* kHintStageGroup = "vantorque.language.hint.stage";
constexpr const char* kHintMoveGroup = "vantorque.language.hint.move";
constexpr const char* kMovieSoundGroup = "vantorque.language.movie_sound";
constexpr int kA0 = 4, kA2 = 6, kS1 = 17, kS3 = 19, kS5 = 21, kRa = 31;
constexpr uint32_t kBriefingVoice = 21, kMovieVoice = 22;
// A hold the movie never released ends this many counts after the last one.
constexpr uint32_t kHoldExpiry = 30;
// 320 by 32 pixels of 2 bytes are 0x5000 bytes; 64 lines need 0xA000.
constexpr uint32_t kHintBytes = 0x5000, kTallHintBytes = 0xA000;
constexpr uint16_t kHintRect[4] = {704, 480, 320, 32}, kTallRect[4] = {704, 448, 320, 64};

void log_text(const char* text) { diagnostics::log("%s", text); }
void on_briefing(cpu_state* ctx, uint32_t) { timing_hooks().briefing_hook(ctx); }
void on_hint_read(cpu_state* ctx, uint32_t) { timing_hooks().hint_read_hook(ctx); }
void on_hint_stage(cpu_state* ctx, uint32_t) { timing_hooks().hint_stage_hook(ctx); }
void on_hint_move(cpu_state* ctx, uint32_t) { timing_hooks().hint_move_hook(ctx); }
void on_movie_sound(cpu_state* ctx, uint32_t) { timing_hooks().movie_sound_hook(ctx); }
void on_hint_activation() { timing_hooks().hint_activation(); }

}  // namespace

const TimingGuest& runtime_timing_guest() {
    static const TimingGuest guest{mod_read8,
                                   mod_read16,
                                   mod_read32,
                                   mod_write16,
                                   mod_write32,
                                   mod_alloc_guest_aux,
                                   mod_game_entry_reached,
                                   gte_overlay_in_shadow,
                                   briefing_wait,
                                   movie_sound_frame,
                                   tall_hints_on,
                                   spu_voice_info,
                                   gpu_flag_24bit_frame,
                                   movies::intro_step,
                                   movies::movie_step,
                                   movies::stop_hd_pictures,
                                   diagnostics::detailed_logging_on,
                                   log_text,
                                   diagnostics::audio_latency_ms};
    return guest;
}

TimingHooks& timing_hooks() {
    static TimingHooks hooks(runtime_timing_guest());
    return hooks;
}

void TimingHooks::log(const char* format, ...) const {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    guest_.log_line(text);
}

// Makes the game's own counter reach its US limit when the language disc's player would start the
// mission. For a shorter wait it jumps ahead to the last count; for a longer one it is set back
// below zero and counts up once more. A negative wait leaves the counter alone.
void TimingHooks::briefing_hook(cpu_state* ctx) {
    if (ctx->r[kRa] != kBriefingSite || !briefing_on_ || !may_act()) return;
    const uint32_t mission = guest_.read8(kMissionByte) & 0xFFu;
    const int wait = guest_.briefing_wait(mission);
    if (wait < 0) return;
    const int32_t c = int32_t(guest_.read32(kBriefingCounter));
    if (c >= kUsBriefingWait) return;
    if (c < 0) {
        // -1 marks the end of the added wait: the next count after the written value is the US
        // limit itself.
        if (c == -1) guest_.write32(kBriefingCounter, uint32_t(kUsBriefingWait - 1));
        return;
    }
    if (c == 0 && guest_.logging_on()) {
        spu_voice_view voice{};
        guest_.voice(kBriefingVoice, &voice);
        if (voice.active)
            log("mission %u briefing begins, the language disc's player starts the mission %d VBlanks later, the US "
                "one %d",
                mission, wait, kUsBriefingWait);
    }
    int32_t next = c;
    // If the US wait were 300, a wait of 200 would turn count 199 into 299. A wait of 400 lets
    // count 299 reach the second case, which writes -101; 100 steps later the count is -1, and the
    // branch above writes 299.
    if (int64_t(c) + 1 >= wait) next = kUsBriefingWait - 1;
    else if (c == kUsBriefingWait - 1) next = kUsBriefingWait - 1 - wait;  // counts up again to -1
    if (next != c) guest_.write32(kBriefingCounter, uint32_t(next));
}

// Does nothing once the rectangle exists, so both the group's activation and the read hook may
// call it.
void TimingHooks::hint_activation() {
    if (tall_rect_ != 0) return;
    const uint32_t at = guest_.alloc_aux(8, 4);
    if (at == 0) return;
    for (uint32_t i = 0; i < 4; ++i) guest_.write16(at + 2 * i, kTallRect[i]);
    tall_rect_ = at;
}

bool TimingHooks::points_at_hint_rectangle(uint32_t a) const {
    if (a < 0x80000000u || a > 0x801FFFF8u || (a & 1u)) return false;
    for (uint32_t i = 0; i < 4; ++i)
        if ((guest_.read16(a + 2 * i) & 0xFFFFu) != kHintRect[i]) return false;
    return true;
}

void TimingHooks::hint_read_hook(cpu_state* ctx) {
    if (ctx->r[kRa] != kHintReadSite) return;
    // Cleared before the checks, so a hint that stays at its usual size does not inherit the state
    // of the last one.
    hint_state_ = 0;
    if (ctx->r[kA2] != kHintBytes || !tall_on_ || !may_act() || !guest_.tall_hints_on()) return;
    hint_activation();
    // The length is doubled only once the rectangle exists, since the later steps could not follow
    // with the tall one otherwise.
    if (tall_rect_ == 0) return;
    ctx->r[kA2] = kTallHintBytes;
    hint_state_ = 1;
}

void TimingHooks::hint_stage_hook(cpu_state* ctx) {
    if (ctx->r[kRa] != kHintStageSite || !may_act()) return;
    if (hint_state_ == 1 && points_at_hint_rectangle(ctx->r[kA0])) {
        ctx->r[kA0] = tall_rect_;
        hint_state_ = 2;
    } else {
        hint_state_ = 0;
    }
}

void TimingHooks::hint_move_hook(cpu_state* ctx) {
    if (hint_state_ != 2 || !may_act()) return;
    const uint32_t ra = ctx->r[kRa];
    // 160 becomes 144 and 400 becomes 384, which keeps the picture's centre: 160 + 16 and 144 + 32
    // are both 176. 0 marks a caller to ignore.
    const uint32_t expected = ra == kHintMoveLow ? 160u : ra == kHintMoveHigh ? 400u : 0u;
    if (expected == 0 || ctx->r[kA2] != expected || !points_at_hint_rectangle(ctx->r[kA0])) return;
    ctx->r[kA0] = tall_rect_;
    ctx->r[kA2] = expected - 16;  // the taller picture sits 16 lines higher
}

void TimingHooks::movie_sound_hook(cpu_state* ctx) {
    // A shadow pass replays what the game already did: nothing changes twice.
    if (guest_.shadow_pass()) return;
    if (guest_.logging_on()) log_movie_sound();
    // Unsigned subtraction gives the right distance even if the counter has wrapped.
    if (held_ && guest_.read32(kFrameCounter) - held_counter_ > kHoldExpiry) held_ = false;
    if (ctx->r[kA0] != 0) return;
    const uint32_t ra = ctx->r[kRa];
    const bool active = movie_sound_active();
    if (ra == kIntroSite) {
        const uint32_t slot = ctx->r[kS1];
        if (active) guest_.intro_step(int(std::min<uint32_t>(slot, 3)), uint8_t(ctx->r[kS3] & 0xFFu));
        else guest_.stop_hd_pictures();
        if (slot == 1 || slot == 2) guest_.flag_24bit_frame();
        return;
    }
    if (ra != kMovieSite) {
        guest_.stop_hd_pictures();
        return;
    }
    const uint32_t movie = guest_.read32(kMovieNumber), frame = guest_.read32(kMovieFrame);
    if (active) guest_.movie_step(movie, frame);
    else guest_.stop_hd_pictures();
    guest_.flag_24bit_frame();
    // The caller keeps its sound state in s5: 2 holds the sound's start.
    uint32_t& s5 = ctx->r[kS5];
    if (active) {
        // With a start frame of 12, an s5 of 0 becomes 2 on frames below 12 and goes back to 0
        // from frame 12 on. A start of 0 never begins a hold.
        const int64_t start = guest_.movie_sound_frame(movie);
        if (s5 == 2 && int64_t(frame) >= start) s5 = 0;
        else if ((s5 & 0xFFu) == 0 && int64_t(frame) < start) s5 = 2;
    } else if (s5 == 2) {
        // If the feature goes off in the middle of a hold, the sound is let go rather than left
        // waiting.
        s5 = 0;
    }
    held_ = s5 == 2;
    held_counter_ = guest_.read32(kFrameCounter);
}

// Bytes of sound data a second: a pitch of 4096 plays 44100 samples, 16 bytes hold 28.
double TimingHooks::sound_rate() const { return watch_.pitch / 4096.0 * 44100.0 * 4.0 / 7.0; }

diagnostics::MovieSync TimingHooks::movie_sync(uint32_t frame) const {
    const MovieSoundWatch& w = watch_;
    diagnostics::MovieSync s;
    s.movie = w.movie;
    s.frame = frame;
    s.picture_rate = guest_.movie_sound_frame(w.movie) > 0 ? 25 : 30;
    // At pitch 4096 the rate is 25200 bytes a second, so 50400 bytes are 2 seconds. A pitch of 0
    // would make the rate 0, hence the test.
    s.sound_seconds = w.pitch ? w.sound_bytes / sound_rate() : 0.0;
    s.picture_seconds = double(uint32_t(frame - w.sound_start_frame)) / s.picture_rate;
    s.sound_delay_ms = guest_.audio_latency_ms();
    s.pitch = w.pitch;
    return s;
}

void TimingHooks::log_movie_sound() {
    MovieSoundWatch& w = watch_;
    const uint32_t c = guest_.read32(kFrameCounter);
    if (c == w.last_counter) return;
    const uint32_t delta = c - w.last_counter;
    w.last_counter = c;
    const uint32_t frame = guest_.read32(kMovieFrame);
    // Over a gap of more than 30 counts the sound's progress was not followed, so no comparison
    // can be given for this movie.
    if (delta > 30 && w.active) {
        w.sound_started = false;
        w.part_way = true;
    }
    if (frame != w.last_frame) {
        // A frame number that falls, or one other than 0 while nothing is being watched, begins a
        // movie.
        if (frame < w.last_frame || (!w.active && frame != 0)) {
            w.active = true;
            w.sound_started = false;
            w.movie = guest_.read32(kMovieNumber);
            const int o = guest_.movie_sound_frame(w.movie);
            // Without a start frame the limit is 2 + 10, so a movie first seen at frame 13 counts
            // as joined part way.
            w.part_way = int64_t(frame) > int64_t(o > 0 ? o : 2) + 10;
            log("movie %u begins at frame %u, its sound %s", w.movie, frame,
                o > 0 ? "waits for the frame the PAL player starts it on" : "starts with the US player's first frame");
        }
        w.last_frame = frame;
        w.change_counter = c;
    } else if (w.active && c - w.change_counter > 60) {
        if (w.part_way)
            log("movie %u ended at frame %u, watched from part way, so no sound against picture", w.movie, frame);
        else if (w.sound_started) {
            const diagnostics::MovieSync s = movie_sync(frame);
            log("movie %u ended at frame %u, sound minus picture %+.0f ms in the game at the end", w.movie, frame,
                (s.sound_seconds - s.picture_seconds) * 1000.0);
        } else
            log("movie %u ended at frame %u without its sound starting", w.movie, frame);
        w.active = w.sound_started = false;
        return;
    }
    if (!w.active) return;
    spu_voice_view voice{};
    guest_.voice(kMovieVoice, &voice);
    const bool playing = voice.active != 0;
    const uint16_t pitch = voice.regs[2], start = voice.regs[3];
    if (!w.sound_started) {
        if (!playing || w.part_way) return;
        const int o = guest_.movie_sound_frame(w.movie);
        w.sound_started = true;
        w.sound_start_frame = o > 0 ? uint32_t(o) : frame;
        w.pitch = pitch;
        w.voice_address = voice.address;
        // The start register counts in units of 8 bytes: 0x200 is address 0x1000, so a voice at
        // 0x1400 has played 1024 bytes, about 41 ms at pitch 4096.
        w.sound_bytes = std::max(0.0, double(voice.address) - double(start) * 8.0);
        w.next_report = c + 60;
        log("movie %u sound begins at frame %u, pitch 0x%X, %.0f ms of it already played", w.movie, w.sound_start_frame,
            unsigned(pitch), pitch ? w.sound_bytes * 1000.0 / sound_rate() : 0.0);
        return;
    }
    if (playing) {
        // One count at pitch 4096 is 735 samples, or 420 bytes.
        const double expected = w.pitch / 4096.0 * 735.0 * 4.0 / 7.0 * delta;
        double progress = double(voice.address) - double(w.voice_address);
        // A step backwards, or past twice the expected amount plus 64 (904 bytes for that one
        // count), does not measure what was played, so the expected amount is counted instead.
        if (progress < 0 || progress > 2 * expected + 64) progress = expected;
        w.voice_address = voice.address;
        w.sound_bytes += progress;
    }
    // The signed difference keeps the comparison right across a wrap of the counter.
    if (int32_t(c - w.next_report) >= 0) {
        w.next_report = c + 60;
        guest_.log_line(diagnostics::format_movie_sync(movie_sync(frame)).c_str());
    }
}

void register_timing_hooks() {
    TimingHooks& hooks = timing_hooks();
    const bool briefing = register_pc_hook(kBriefingGroup, kBriefingPc, on_briefing);
    if (!briefing) std::fputs("vantorque: failed to register the hook for the briefings' wait\n", stderr);
    // The chain stops at the first failure, so tall is true only with all three hooks in place;
    // the hint steps depend on one another.
    const bool tall = register_pc_hook(kHintReadGroup, kHintReadPc, on_hint_read) &&
                      register_pc_hook(kHintStageGroup, kHintStagePc, on_hint_stage) &&
                      register_pc_hook(kHintMoveGroup, kHintMovePc, on_hint_move);
    if (!tall) std::fputs("vantorque: failed to register the hooks for tall hints\n", stderr);
    else if (!set_hook_group_activation(kHintReadGroup, on_hint_activation))
        std::fputs("vantorque: failed to register the tall hint rectangle's activation\n", stderr);
    const bool movie = register_pc_hook(kMovieSoundGroup, kMovieSoundPc, on_movie_sound);
    if (!movie) std::fputs("vantorque: failed to register the hook for the movies' sound start\n", stderr);
    hooks.set_registered(briefing, tall, movie);
}

bool movie_sound_active() { return timing_hooks().movie_sound_active(); }
bool sound_held() { return timing_hooks().sound_held(); }
void clear_sound_hold() { timing_hooks().clear_sound_hold(); }

}  // namespace vantorque::language
