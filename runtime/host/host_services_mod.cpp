// The host services the mods' built-in plugins and the game layer call beside the
// display ones: the mod-selected options (kept in the session's record, which session
// start resets and takes over), notices, the save-state questions, the per-frame
// settings hooks and the fast-forward request.
#include <cstdio>
#include <string>
#include <vector>

#include "host/audio/audio_output.h"
#include "host/display_settings.h"
#include "host/frame/host_frame.h"
#include "host/host_services.h"
#include "host/session/session_start.h"
#include "game/glue/entries.h"
#include "host/standins.h"
#include "renderer_gl/backend/gl_utils.h"

namespace {

// Hooks run in the order they were added. One added twice runs twice, and nothing here removes a
// hook, so each function must stay callable for as long as the settings hooks can run.
std::vector<void (*)(void)> hooks;
// Null while nobody has set a predicate; the fast-forward question then answers 0.
int (*fast_forward)(void) = nullptr;

// Both peers build the same tag; the flag picks the pattern.
constexpr uint32_t kDivisorTag = 0x44560000u, kDivisorTagFlagged = 0x44570000u;

}  // namespace

// ---- mod-selected options ----

int host_mod_set_display_aspect(uint32_t n, uint32_t d) {
    // The range tests come first, so the products stay small (at most 32767 * 4 = 131068) and
    // cannot overflow. The last test refuses shapes narrower than 4:3: 5:4 gives 15 < 16 and is
    // rejected, while 4:3 gives 12 < 12 and passes.
    if (n < 1 || n > 32767 || d < 1 || d > 32767 || n * 3 < d * 4) {
        std::fprintf(stderr, "morvelant: mod rejected invalid display aspect %u:%u\n", n, d);
        return 0;
    }
    host_display_record& r = host_display();
    r.aspect_w = int32_t(n);
    r.aspect_h = int32_t(d);
    // The adaptive limits keep their old values; only the switch goes off.
    r.adaptive = false;
    r.mod_aspect = true;
    std::printf("morvelant: mod selected fixed display aspect %u:%u\n", n, d);
    return 1;
}

int host_mod_set_adaptive_aspect(uint32_t n, uint32_t d) {
    // 0:0 is the one pair that means no upper limit. A single zero, such as 0:9, is not a fit
    // request and fails the range test below.
    const bool fit = n == 0 && d == 0;
    if (!fit && (n < 1 || n > 99 || d < 1 || d > 99 || n * 3 < d * 4)) {
        std::fprintf(stderr, "morvelant: mod rejected invalid adaptive display aspect %u:%u\n", n, d);
        return 0;
    }
    host_display_record& r = host_display();
    r.adaptive = true;
    r.mod_aspect = true;
    // A fit request stores 0 in both limits. The current aspect is left alone and serves as the
    // initial shape printed below.
    r.adaptive_limit_w = int32_t(n);
    r.adaptive_limit_h = int32_t(d);
    if (fit)
        std::printf("morvelant: mod selected adaptive display aspect (initial %d:%d, fit to window, no upper aspect "
                    "limit)\n",
                    int(r.aspect_w), int(r.aspect_h));
    else
        std::printf("morvelant: mod selected adaptive display aspect (initial %d:%d, range 4:3 through %u:%u)\n",
                    int(r.aspect_w), int(r.aspect_h), n, d);
    return 1;
}

int host_mod_set_disc_speed(uint32_t divisor, uint32_t budget) {
    // The budget is checked only for divisor 0, the instant mode, where it must be 1 to 256. With
    // divisor 2 any budget is accepted, because it is not used.
    if (divisor > 1024 || (divisor == 0 && (budget < 1 || budget > 256))) {
        std::fprintf(stderr, "morvelant: mod rejected disc speed (divisor %u, instant budget %u)\n", divisor, budget);
        return 0;
    }
    session_mod_selections& m = session_mod_selected();
    m.disc_divisor = int32_t(divisor);
    // -1 marks the budget as not in use, so a reader can tell a divided speed from the instant
    // mode.
    m.disc_instant_budget = divisor == 0 ? int32_t(budget) : -1;
    return 1;
}

int host_mod_set_load_acceleration(uint32_t multiplier, uint32_t frames) {
    // Only upper bounds are needed: the values are unsigned, and zero is accepted for both.
    if (multiplier > 1024 || frames > 60) {
        std::fprintf(stderr, "morvelant: mod rejected load acceleration (multiplier %u, release frames %u)\n",
                     multiplier, frames);
        return 0;
    }
    session_mod_selected().load_multiplier = int32_t(multiplier);
    session_mod_selected().load_release_frames = int32_t(frames);
    return 1;
}

// Either pointer may be null when the caller wants just the other value.
void host_mod_disc_speed(int32_t* divisor, int32_t* budget) {
    if (divisor) *divisor = session_mod_selected().disc_divisor;
    if (budget) *budget = session_mod_selected().disc_instant_budget;
}

int host_mod_set_bezel_artwork(const char* path) {
    if (!path || !*path) {
        std::fprintf(stderr, "morvelant: mod rejected empty bezel artwork path\n");
        return 0;
    }
    session_mod_selected().bezel_artwork = path;
    std::printf("morvelant: mod selected bezel artwork %s\n", path);
    return 1;
}

// The text belongs to the session's record, so a later selection or a session reset can end the
// pointer's life; use it at once or copy it.
const char* host_mod_bezel_artwork() { return session_mod_selected().bezel_artwork.c_str(); }
// Selected bezel artwork forces kind 1, whatever was asked for; without artwork the caller's kind
// passes through unchanged.
int host_mod_renderer_kind(int kind) { return session_mod_selected().bezel_artwork.empty() ? kind : 1; }

// ---- the save-state service's questions ----

int host_save_must_wait() { return vantorque_save_must_wait(); }
void host_before_state_save() { vantorque_before_state_save(); }
void host_state_saved(int success) { vantorque_state_saved(success); }
int host_state_load_allowed() { return vantorque_state_load_allowed(); }

uint32_t host_netplay_divisor_tag(uint32_t divisor, int flag) {
    // Divisors 0 and 1 carry no tag.
    if (divisor <= 1) return 0;
    // The low half of both patterns is zero, so the XOR simply places the divisor's low 16 bits
    // there: divisor 4 gives 0x44560004, or 0x44570004 with the flag.
    return (flag ? kDivisorTagFlagged : kDivisorTag) ^ (divisor & 0xFFFFu);
}

// ---- audio, threads, fast forward ----

int32_t host_api_master_volume() { return host_master_volume(); }
int host_api_set_master_volume(int32_t volume) {
    host_set_master_volume(volume);
    return 1;
}
int host_on_render_thread() { return gl_on_render_thread(); }
int host_fast_forward_active() { return host_frame_state().fast_forward ? 1 : 0; }

// ---- notices and hooks ----

// No on-screen notice exists here: the text is dropped.
void host_notice(int, int, const char*) {}

void host_add_settings_hook(void (*hook)(void)) {
    if (hook) hooks.push_back(hook);
}
void host_run_settings_hooks() {
    // The size is read again on each pass and the hooks are reached by index, so a hook may add
    // another one while this runs: growth of the vector breaks no iterator, and the new hook runs
    // in the same pass.
    for (size_t i = 0; i < hooks.size(); ++i) hooks[i]();
}
// There is one predicate slot: a new one replaces the old, and null empties it.
void host_set_fast_forward_request(int (*predicate)(void)) { fast_forward = predicate; }
int host_fast_forward_requested() { return fast_forward && fast_forward(); }
