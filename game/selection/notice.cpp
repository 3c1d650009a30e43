// The selection notice: after a choice by key the game's pause routine shows its weapon
// or power display for up to 60 game frames, by the registers changed at its sites.
#include "game/hud/hud_text.h"
#include "game/screens/countdown_line.h"
#include "game/selection/selection.h"

namespace vantorque::selection {
namespace {

constexpr uint32_t kPauseStart = 0x8003D840u, kPauseStartWord = 0x93840310u;
constexpr uint32_t kKindLoad = 0x8003E0F8u, kKindLoadWord = 0x93830310u;
constexpr uint32_t kPauseEnd = 0x8003E8C8u, kPauseEndWord = 0x8FBF00DCu;
constexpr uint32_t kObjectByte = 98;

// Kinds are 2 for weapons, 3 for powers and 0 for none. A request waits for the next pause start,
// kind lasts while its frames run, and shown_kind holds for the current pass through the pause
// routine.
struct Notice {
    int32_t request = 0, kind = 0, shown_kind = 0;
    uint32_t start = 0, saved_object = 0;
    uint8_t saved_byte = 0;
};
Notice notice;

// The four loads of the word at 0x80077670 the notice zeroes, each for one kind.
struct LoadSite {
    uint32_t pc, word;
    int reg, kind;
};
constexpr LoadSite kLoadSites[] = {{0x8003E014u, 0x8C637670u, screens::kV1, 2},
                                   {0x8003E098u, 0x8C427670u, screens::kV0, 2},
                                   {0x8003E7B8u, 0x8C637670u, screens::kV1, 3},
                                   {0x8003E84Cu, 0x8C427670u, screens::kV0, 3}};

// Unsigned subtraction keeps this right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32
// frames.
bool within(uint32_t now) { return now - notice.start <= uint32_t(kNoticeFrames); }

void pause_start(cpu_state* ctx) {
    const uint32_t now = ctx->read32(kFrameCounter);
    if (notice.request != 0) {
        notice.kind = notice.request;
        notice.request = 0;
        // A new choice restarts the frames, even while an earlier notice is showing.
        notice.start = now;
    }
    const uint32_t a0 = ctx->r[screens::kA0];
    // Only a pause kind of 0 is replaced, so the game's own pause is never overridden.
    if (notice.kind != 0 && within(now) && a0 == 0) {
        notice.shown_kind = notice.kind;
        ctx->r[screens::kA0] = uint32_t(notice.kind);
        hud::hud_text_region(uint32_t(notice.kind));
        return;
    }
    // A notice the game's own pause kind kept back waits while its frames last.
    if (!within(now)) notice.kind = 0;
    notice.shown_kind = 0;
    hud::hud_text_region(a0);
}

}  // namespace

void note_weapon_change() { notice.request = 2; }
void note_psionic_change() { notice.request = 3; }

void reset_change_notice() {
    notice.request = notice.kind = notice.shown_kind = 0;
    notice.saved_object = 0;
}

// A request that pause_start has not taken yet does not count here.
bool change_notice_recent() {
    return notice.kind != 0 && screens::guest().read32(kFrameCounter) - notice.start <= uint32_t(kNoticeFrames);
}

void countdown_site(cpu_state* ctx, uint32_t pc, uint32_t word) {
    const bool start = pc == kPauseStart && word == kPauseStartWord;
    const bool end = pc == kPauseEnd && word == kPauseEndWord;
    // Must come before pause_start, which may change A0: the countdown line gets the game's own
    // pause kind. Both countdown calls are also made during a shadow pass.
    if (start) countdown_line::pause_enter(int(ctx->r[screens::kA0]));
    if (end) countdown_line::pause_leave(notice.shown_kind);
    if (screens::shadow_pass_active()) return;
    if (start) return pause_start(ctx);
    if (pc == kKindLoad) {
        if (notice.shown_kind == 3 && word == kKindLoadWord) {
            ctx->r[screens::kV1] = 3;
            notice.saved_object = ctx->read32(kPlayerObject);
            // Kept for the pause routine's end, where the byte is written back.
            if (notice.saved_object != 0) notice.saved_byte = uint8_t(ctx->read8(notice.saved_object + kObjectByte));
        }
        return;
    }
    if (end) {
        if (notice.saved_object != 0) ctx->write8(notice.saved_object + kObjectByte, notice.saved_byte);
        // Cleared so that a later pass without a power notice writes nothing back.
        notice.saved_object = 0;
        return;
    }
    for (const LoadSite& s : kLoadSites) {
        // Only the loaded register is zeroed; the word in the game's memory keeps its value.
        if (pc == s.pc && word == s.word && notice.shown_kind == s.kind) ctx->r[s.reg] = 0;
    }
}

}  // namespace vantorque::selection

extern "C" void vantorque_countdown_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase) {
    if (ctx && phase == 1) vantorque::selection::countdown_site(ctx, pc, word);
}
