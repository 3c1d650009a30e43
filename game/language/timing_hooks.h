// The language disc's timing in the running USA executable: a briefing lasts the disc's
// wait, hint pictures twice as tall land in a taller rectangle, and a movie's sound waits
// for the frame the disc's own player starts it on. The movie-sound hook on the game's
// VSync routine also drives the HD pictures. Emulation thread only.
#pragma once
#include <cstdint>
#include <string>

#include "core/cpu/cpu_state.h"
#include "devices/spu/spu_diag.h"
#include "game/diagnostics/run_diagnostics.h"

namespace vantorque::language {

inline constexpr uint32_t kBriefingPc = 0x8004D410u, kHintReadPc = 0x80011888u, kHintStagePc = 0x8004D348u,
                          kHintMovePc = 0x8004D410u, kMovieSoundPc = 0x8004B3D4u;
inline constexpr uint32_t kMissionByte = 0x80071518u, kBriefingCounter = 0x80071700u, kMovieNumber = 0x800716F4u,
                          kMovieFrame = 0x800715B8u, kFrameCounter = 0x8005B920u;
// The call sites the hooks answer.
inline constexpr uint32_t kBriefingSite = 0x800122E8u, kHintReadSite = 0x80020928u, kHintStageSite = 0x80020954u,
                          kHintMoveLow = 0x80043508u, kHintMoveHigh = 0x80043518u, kIntroSite = 0x80020B6Cu,
                          kMovieSite = 0x800485C4u;
inline constexpr int32_t kUsBriefingWait = 540;

// What the hooks use of the runtime and their neighbours; tests put in their own.
struct TimingGuest {
    uint32_t (*read8)(uint32_t address);
    uint32_t (*read16)(uint32_t address);
    uint32_t (*read32)(uint32_t address);
    void (*write16)(uint32_t address, uint32_t value);
    void (*write32)(uint32_t address, uint32_t value);
    uint32_t (*alloc_aux)(uint32_t length, uint32_t alignment);
    int (*entry_reached)();
    int (*shadow_pass)();
    int (*briefing_wait)(uint32_t mission);
    int (*movie_sound_frame)(uint32_t movie);
    bool (*tall_hints_on)();
    void (*voice)(uint32_t voice, spu_voice_view* out);
    void (*flag_24bit_frame)();
    void (*intro_step)(int slot, uint8_t fade);
    void (*movie_step)(uint32_t movie, uint32_t frame);
    void (*stop_hd_pictures)();
    bool (*logging_on)();
    void (*log_line)(const char* text);
    double (*audio_latency_ms)();
};
const TimingGuest& runtime_timing_guest();

// What the detailed log keeps of the movie playing now.
struct MovieSoundWatch {
    bool active = false, sound_started = false, part_way = false;
    uint32_t movie = 0, last_counter = 0, last_frame = 0, change_counter = 0, sound_start_frame = 0;
    uint32_t next_report = 0, voice_address = 0;
    uint16_t pitch = 0;
    double sound_bytes = 0;
};

class TimingHooks {
public:
    explicit TimingHooks(const TimingGuest& guest) : guest_(guest) {}

    // Which groups the registry took.
    void set_registered(bool briefing, bool tall_hints, bool movie_sound) {
        briefing_on_ = briefing, tall_on_ = tall_hints, movie_on_ = movie_sound;
    }

    void briefing_hook(cpu_state* ctx);
    void hint_activation();
    void hint_read_hook(cpu_state* ctx);
    void hint_stage_hook(cpu_state* ctx);
    void hint_move_hook(cpu_state* ctx);
    void movie_sound_hook(cpu_state* ctx);
    void log_movie_sound();
    diagnostics::MovieSync movie_sync(uint32_t frame) const;

    bool movie_sound_active() const { return movie_on_ && may_act(); }
    bool sound_held() const { return held_; }
    void clear_sound_hold() { held_ = false; }

    int hint_state() const { return hint_state_; }
    uint32_t tall_rectangle() const { return tall_rect_; }
    const MovieSoundWatch& watch() const { return watch_; }

private:
    bool may_act() const { return guest_.entry_reached() && !guest_.shadow_pass(); }
    bool points_at_hint_rectangle(uint32_t address) const;
    void log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    double sound_rate() const;

    const TimingGuest& guest_;
    bool briefing_on_ = false, tall_on_ = false, movie_on_ = false;
    int hint_state_ = 0;  // 0 idle, 1 a tall read was made, 2 the tall upload was made
    uint32_t tall_rect_ = 0;
    bool held_ = false;
    uint32_t held_counter_ = 0;
    MovieSoundWatch watch_;
};

TimingHooks& timing_hooks();
// The five groups, before main.
void register_timing_hooks();

bool movie_sound_active();
bool sound_held();
void clear_sound_hold();

}  // namespace vantorque::language
