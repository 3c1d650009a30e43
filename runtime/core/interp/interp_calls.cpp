// Calls made by interpreted code: a native game function runs directly, a callee the
// interpreter can run is followed inline, anything else goes through the current BIOS
// backend (its dispatcher runs the callee natively or interprets it again).
#include <cstdint>
#include <cstdlib>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/bus/memlog.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/mod_sites.h"
#include "core/interp/interp_plain.h"
#include "core/interp/interp_state.h"
#include "core/report/freeze_watchdog.h"
#include "platform/native_image.h"

using namespace interp_detail;

namespace {

constexpr uint32_t kSp = 29, kRa = 31;
constexpr uint32_t kFrameCounted = 0x8001A954u;  // its entries are counted per frame

// Runs f with the sub-kind "native function called from interpreted code".
template <typename F>
void as_native_call(F f) {
    const int32_t saved = I.exec_subkind;
    I.exec_subkind = 3;
    f();
    I.exec_subkind = saved;
}

// The mixed-stack guard: past this much host stack a native call from interpreted code
// is not nested on it but handed to the dispatcher's outer loop.
bool host_stack_too_deep() {
    if (I.mixed_owner < 0) {
        const char* on = std::getenv("PSX_MIXED_OWNER");
        I.mixed_owner = !(on && on[0] == '0');
        const char* kb = std::getenv("PSX_MIXED_STACK_KB");
        const long v = kb && *kb ? std::strtol(kb, nullptr, 10) : 700;
        I.mixed_stack_kib = uint32_t(v < 64 ? 64 : v);
    }
    return I.mixed_owner && platform_thread_stack_in_use() > size_t(I.mixed_stack_kib) * 1024;
}

enum ModAsk { kOverride = 1, kEntryHooks = 2 };

// The register-call watch's codes for how a call ended: a base for what took it, then
// return pending, pc set, return mismatch, normal return at base + 0 to 3 (native game
// and overlay code) and a normal return the slice redirected at + 256.
enum CallPath : uint32_t {
    kPathReplayInline = 1,
    kPathNative = 2,
    kPathOverride = 6,
    kPathOverlay = 7,
    kPathBackend = 11,
    kPathInline = 14,
    kPathRedirected = 256
};

int32_t ended(uint32_t path, int32_t result) {
    I.call_path = path;
    return result;
}

// A call that came back normally, resumed at ret: `normal` unless the slice moved it.
int32_t resumed(cpu_state* cpu, uint32_t ret, uint32_t* next, uint32_t normal) {
    const int32_t r = interp_resume_after_call(cpu, ret, next);
    return ended(r ? normal + kPathRedirected : normal, r);
}

// A native call that ran came back: it left a return pending or a pc to go on at, or
// it returned, to ret with the stack as it was unless it went astray.
int32_t came_back(cpu_state* cpu, uint32_t ret, uint32_t saved_sp, uint32_t* next, uint32_t path) {
    if (bios_return_pending()) return ended(path, 1);
    if (cpu->pc) return ended(path + 1, 1);
    if (interp_return_check(cpu, ret, saved_sp)) return ended(path + 2, 1);
    return resumed(cpu, ret, next, path + 3);
}

// Shard code for a callee the program has no function for runs in its place.
bool overlay_ran(cpu_state* cpu, uint32_t target) {
    cpu->pc = 0;
    return overlay_entry && overlay_entry(cpu, target);
}

// A function override, or an entry hook asking to skip, that takes the call over: it
// returns at once. -1 when the call goes on, else the call's answer. Calls that go
// through the BIOS backend leave both to its dispatcher.
int32_t mod_taken(cpu_state* cpu, uint32_t target, uint32_t ret, uint32_t* next, int ask) {
    bool taken = false;
    if ((ask & kOverride) && mod_sites.override_call && mod_sites.override_call(cpu, target & 0x1FFFFFFFu)) {
        cpu->pc = cpu->r[kRa];
        taken = true;
    } else if ((ask & kEntryHooks) && mod_counts.entry && mod_sites.at_entry) {
        taken = mod_sites.at_entry(cpu, target) != 0;
    }
    if (!taken) return -1;
    if (cpu->pc != ret) return ended(kPathOverride, 1);
    return resumed(cpu, ret, next, kPathOverride);
}

}  // namespace

namespace interp_detail {

int32_t native_game_call(cpu_state* cpu, uint32_t pc) {
    // Only a call that runs is bracketed (and the window is mostly off).
    const bool bracket = lockstep_armed() && game_code_unchanged(pc);
    int32_t handled = 0;
    ++I.native_depth;
    if (bracket) lockstep_begin(pc, cpu);
    as_native_call([&] { handled = game_dispatch_call(cpu, pc); });
    if (bracket) lockstep_end(pc, cpu, handled);
    --I.native_depth;
    return handled;
}

// A callee the interpreter follows into inline (JALR's word there is looked at later).
inline bool callee_inline(uint32_t target, bool jal) {
    return interp_target_interpretable(target) && (!jal || interp_insn_valid(interp_fetch(phys(target))));
}

CallVerdict call_verdicts[64];

bool jal_verdict_anew(uint32_t target, uint32_t w) {
    if (target == kFrameCounted) return false;
    CallVerdict& v = call_verdicts[(target >> 2) & 63];
    if (!v.current(target)) {
        v.target = target;
        v.date = code_date();
        v.inline_ok = !game_code_unchanged(target) && interp_target_interpretable(target);
        if (!v.inline_ok) return false;
        w = fetch_word(phys(target));
    }
    v.word = w;
    v.word_ok = interp_insn_valid(w);
    return v.word_ok;
}

int32_t call_from_interp(cpu_state* cpu, uint32_t pc, uint32_t target, bool jal, uint32_t* next) {
    const uint32_t ret = pc + 8, saved_sp = cpu->r[kSp];
    // A precise slice or a replay must see every instruction of the callee.
    if (I.follow_calls || mem_fast_path.replay_active) {
        if (const int32_t taken = mod_taken(cpu, target, ret, next, kOverride | kEntryHooks); taken >= 0)
            return taken;
        note_call_entered(target);
        cpu->pc = target;
        return ended(kPathReplayInline, 1);
    }
    cpu->pc = 0;
    // Its remembered verdict: no native or shard code there (so both calls below decline,
    // doing nothing), and a callee the interpreter follows inline.
    if (jal_goes_inline(target)) {
        if (const int32_t taken = mod_taken(cpu, target, ret, next, kOverride | kEntryHooks); taken >= 0)
            return taken;
        note_call_entered(target);
        cpu->pc = target;
        return ended(kPathInline, 1);
    }
    // Compiled code asks its own entry hooks, the dispatcher both for what goes through it.
    if (mod_sites.override_call && game_code_unchanged(target))
        if (const int32_t taken = mod_taken(cpu, target, ret, next, kOverride); taken >= 0) return taken;
    if (interp_call_native(cpu, target)) return came_back(cpu, ret, saved_sp, next, kPathNative);
    if (overlay_ran(cpu, target)) return came_back(cpu, ret, saved_sp, next, kPathOverlay);
    if (!callee_inline(target, jal)) return interp_call_through_backend(cpu, target, ret, next);
    if (const int32_t taken = mod_taken(cpu, target, ret, next, kOverride | kEntryHooks); taken >= 0) return taken;
    note_call_entered(target);
    cpu->pc = target;
    return ended(kPathInline, 1);
}

}  // namespace interp_detail

namespace interp_detail {
interp_overlay_entry_fn overlay_entry;
interp_overlay_marked_fn overlay_marked;
interp_first_pass_log first_pass;
}

extern "C" {

void interp_set_overlay_entry(interp_overlay_entry_fn entry, interp_overlay_marked_fn marked) {
    overlay_entry = entry;
    overlay_marked = marked;
}

void interp_set_first_pass_log(const interp_first_pass_log* log) { first_pass = log ? *log : interp_first_pass_log{}; }

void interp_set_follow_calls(int32_t on) { I.follow_calls = on != 0; }
int32_t interp_follow_calls(void) { return I.follow_calls; }

int32_t interp_target_interpretable(uint32_t pc) {
    const uint32_t p = phys(pc);
    if (p >= 0x800000) return 0;
    const uint32_t off = p & mem_ram_mask();
    return off >= kKernelEnd && off < mem_ram_size() && mem_page_needs_interp(pc);
}

int32_t interp_call_native(cpu_state* cpu, uint32_t target) {
    if (target == kFrameCounted) tick_frame_counter(0);
    if (!game_code_unchanged(target)) return 0;
    if (host_stack_too_deep()) {
        cpu->pc = target;
        bios_set_return_pending(1);
        return 1;
    }
    return native_game_call(cpu, target);
}

int32_t interp_call_through_backend(cpu_state* cpu, uint32_t target, uint32_t ret, uint32_t* next) {
    cpu->pc = 0;
    as_native_call([&] { bios_backend_call(cpu, target, ret); });
    if (bios_return_pending()) return ended(kPathBackend, 1);
    if (cpu->pc) return ended(kPathBackend + 1, 1);
    return resumed(cpu, ret, next, kPathBackend + 2);
}

int32_t interp_return_check(cpu_state* cpu, uint32_t ret, uint32_t saved_sp) {
    if (!bios_return_pending()) {
        if (cpu->r[kSp] == saved_sp && cpu->r[kRa] == ret) return 0;
        ++I.c.return_mismatches;
        bios_set_return_pending(1);
        bail_record(ret, saved_sp, cpu->r[kRa], cpu->r[kSp]);
        cpu->pc = cpu->r[kRa];
        return 1;
    }
    if (cpu->pc == ret && cpu->r[kSp] == saved_sp) {
        bios_set_return_pending(0);
        ++I.c.return_matches;
        cpu->pc = 0;
        return 0;
    }
    return 1;
}

int32_t interp_resume_after_call(cpu_state* cpu, uint32_t ret, uint32_t* next) {
    cpu->pc = ret;
    if (interp_exit_check(cpu, ret, INTERP_SLICE_RESUME)) return 1;
    cpu->pc = 0;
    *next = ret;
    return 0;
}

}  // extern "C"
