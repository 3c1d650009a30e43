// Requests and their service at the scheduler's safe points: the resume pc, saves with
// their 2000 ms deferral, loads with a rollback snapshot, and the status for pollers.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/dispatch/run_loop.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "devices/cdrom/cdrom_accel.h"
#include "mods/hook_dispatch.h"
#include "mods/overrides.h"
#include "mods/state_sections.h"
#include "platform/atomic_file.h"
#include "state/savestate.h"
#include "state/savestate_blob.h"
#include "state/slots_internal.h"
#include "texpacks/session/texpack_session.h"

using namespace savestate_detail;

namespace {

// The time runs from the first service call that finds no usable pc, not from the request itself.
constexpr double kDeferLimitMs = 2000.0;

// steady_clock cannot be set back, so a change of the system time neither stretches nor shortens a
// deferral.
double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// An unset hook counts as consent: loads are then allowed and saves need not wait.
savestate_host_hooks host{};

// The host answers for the game layer and the achievements.
bool load_allowed_by_game() { return !host.load_allowed || host.load_allowed(); }
bool save_must_wait() { return host.save_must_wait && host.save_must_wait(); }

// Gives 0 for an empty ring, which resume_candidate rejects, so callers need no test of their own.
uint32_t last_irq_pc() {
    const irq_ring_record* r = irq_ring_newest();
    return r ? r->epc : 0;
}

// A pc qualifies when it is non-zero, word aligned, not one of three MIPS exception vectors and
// known to the dispatcher. Resuming at a vector would enter exception handling with no exception
// raised. 0x80012342 fails because its low two bits are 2.
bool resume_candidate(uint32_t pc) {
    return pc && (pc & 3) == 0 && pc != 0x80000000u && pc != 0x80000080u && pc != 0xBFC00180u &&
           sched_pc_dispatchable(pc);
}

savestate_notice_fn notice = nullptr;
// Runs in a successful load after the scheduler and interrupt state are reset and before the
// notice.
savestate_after_load_fn after_load_hook = nullptr;

// A request that ended (done, failed or given up); the host is told of it.
void finish(bool ok, bool load, int slot) {
    // The hook runs before pending is worked out from the slots, so a request queued from inside
    // the hook stays pending.
    if (notice) notice(load ? 1 : 0, slot, ok ? 1 : 0);
    // A poller that remembers the generation from before its request sees it change once the
    // request ends.
    ++requests.generation;
    requests.pending = requests.save_slot >= 0 || requests.load_slot >= 0;
    if (!requests.pending) requests.wait = "";
    requests.last_ok = ok;
}

// Runs before anything is stored, so a refusal leaves an earlier request and the status as they
// were.
bool refused(bool load, int slot) {
    if (load && !load_allowed_by_game()) {
        std::fprintf(stderr, "savestate: load of slot %d refused by the game\n", slot);
        return true;
    }
    if (!identity.plan_verified) {
        std::fprintf(stderr, "savestate: %s\n", "Save states require a verified content plan");
        return true;
    }
    if (!identity.configured) {
        std::fprintf(stderr, "savestate: not configured\n");
        return true;
    }
    if (slot < 0 || slot >= SAVESTATE_SLOTS) return true;
    // Saves pass without this scheduler; a load does not, as it ends by restarting the guest
    // through sched_restart_at.
    if (load && !hle_scheduler_enabled()) {
        std::fprintf(stderr, "savestate: load requires the HLE scheduler (default); PSX_HLE_SCHEDULER=0 run cannot "
                             "load states.\n");
        return true;
    }
    return false;
}

// One save and one load can wait side by side, while a second request of the same kind replaces
// the slot of the first. The file work happens later, in savestate_service.
bool record(bool load, int slot) {
    if (refused(load, slot)) return false;
    (load ? requests.load_slot : requests.save_slot) = slot;
    // Gives the new save its full deferral even if an earlier one for the same slot had used up
    // part of it.
    if (!load) requests.deferred_slot = -1;
    requests.polls = 0;
    requests.wait = "boundary";
    requests.pending = true;
    requests.last_op = load ? 1 : 0;
    requests.last_slot = slot;
    return true;
}

// The texture packs' tracking beside the slot; an old file would describe another state.
void write_residency(int slot) {
    const std::string path = slot_file(slot, "hdres");
    if (path.empty()) return;
    uint8_t* blob = nullptr;
    size_t size = 0;
    // Stays false when the tracking cannot be produced or the write fails, and either case removes
    // the old file below.
    bool written = false;
    if (texpack_save_residency(&blob, &size)) {
        const platform_bytes piece{blob, size};
        written = platform_atomic_replace(path.c_str(), &piece, 1) == 0;
    }
    std::free(blob);
    std::error_code ec;
    if (!written) std::filesystem::remove(path, ec);
}

void defer_line(const char* head, int slot, const cpu_state* cpu, uint32_t hint, uint32_t pc) {
    std::fprintf(stderr,
                 "savestate: %s slot %d — no safe resume PC (hint=0x%08X cpu=0x%08X compiled=0x%08X last=0x%08X "
                 "sticky=0x%08X ra=0x%08X safe=%d site=%d)\n",
                 head, slot, hint, cpu->pc, sched_slice_pc(), last_irq_pc(), 0u, cpu->r[31],
                 savestate_point_allowed(pc), sched_forced_slice_kind());
}

// Either ends the request through finish or returns with save_slot still set, so that the next
// safe point tries again.
void serve_save(cpu_state* cpu, uint32_t hint) {
    if (save_must_wait()) return;
    const int slot = requests.save_slot;
    const uint32_t pc = choose_resume_pc(cpu, hint);
    // Without a hint the chosen pc must be where the CPU stands, since the fallback addresses may
    // be stale. The mask drops the segment bits: 0x80012340 and 0xA0012340 both become 0x00012340
    // and match.
    const bool at_pc = hint != 0 || (cpu->pc != 0 && (cpu->pc & 0x1FFFFFFF) == (pc & 0x1FFFFFFF));
    if (!(at_pc && savestate_point_allowed(pc) && savestate_valid_resume_pc(pc))) {
        // The clock starts and the line is logged once per deferral, because later polls find
        // deferred_slot already equal to slot.
        if (requests.deferred_slot != slot) {
            requests.deferred_slot = slot;
            requests.deferred_since_ms = now_ms();
            defer_line("deferring", slot, cpu, hint, pc);
        }
        // If the first unusable poll came at 5000 ms, one at 6999 ms returns and keeps the
        // request, and one at 7000 ms fails it.
        if (now_ms() - requests.deferred_since_ms < kDeferLimitMs) return;
        requests.save_slot = requests.deferred_slot = -1;
        defer_line("SAVE FAILED", slot, cpu, hint, pc);
        finish(false, false, slot);
        return;
    }
    requests.save_slot = requests.deferred_slot = -1;
    if (hint == 0) std::fprintf(stderr, "savestate: slot %d resume_pc was 0 — using fallback pc=0x%08X\n", slot, pc);
    const std::string path = slot_file(slot, "pst");
    if (path.empty()) {
        finish(false, false, slot);
        return;
    }
    // This pointer borrows the local string, so it has to be cleared before the function returns.
    requests.current_path = path.c_str();
    // The resume pc goes into a copy, so the running guest keeps its own pc.
    cpu_state copy = *cpu;
    copy.pc = pc;
    if (host.before_save) host.before_save();
    const bool ok = savestate_write_file(&copy, identity.bios_word, identity.entry_word, path.c_str());
    requests.current_path = nullptr;
    // Pairs with before_save and is called after a failed write too, so the host can undo its
    // preparation.
    if (host.saved) host.saved(ok ? 1 : 0);
    if (ok) {
        write_state_thumbnail(slot);
        write_residency(slot);
    }
    finish(ok, false, slot);
    std::fprintf(stderr, "savestate: %s slot %d @ pc=0x%08X -> %s\n", ok ? "SAVED" : "SAVE FAILED", slot, pc,
                 path.c_str());
}

// An empty result stands for a missing, empty, oversized or short file. The size is checked before
// the buffer is allocated, so a huge file costs no memory.
std::vector<uint8_t> read_slot_file(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size < 1 || size > SAVESTATE_MAX_BYTES) return {};
    std::vector<uint8_t> data(size);
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(size))) return {};
    return data;
}

// A software load re-uploads no VRAM, so the tracking of the VRAM before the load is
// forgotten here for every renderer before the slot's residency applies.
void restore_residency(int slot) {
    texpack_reset_tracking();
    const std::string path = slot_file(slot, "hdres");
    std::error_code ec;
    // A slot without this file ends quietly with the tracking reset; the message below is for a
    // file that exists but could not be applied.
    if (path.empty() || !std::filesystem::exists(path, ec)) return;
    const std::vector<uint8_t> blob = read_slot_file(path);
    if (!blob.empty() && texpack_load_residency(blob.data(), blob.size())) return;
    std::fprintf(stderr, "savestate: slot %d HD texture residency not restored (different pack or VRAM); "
                         "replacements resume on new uploads\n", slot);
}

void load_failed(int slot) {
    requests.current_path = nullptr;
    finish(false, true, slot);
}

// True when the machine holds the loaded state; the caller restarts the guest once
// every local here is gone (the restart leaves by a longjmp).
bool serve_load(cpu_state* cpu) {
    const int slot = requests.load_slot;
    // Taken off the queue first, so a failed load is reported once instead of being tried again at
    // the next poll.
    requests.load_slot = -1;
    requests.pending = requests.save_slot >= 0;
    // Asked again because the game's answer may have changed since the request was recorded.
    if (!load_allowed_by_game()) {
        std::fprintf(stderr, "savestate: staged load of slot %d refused by the game\n", slot);
        finish(false, true, slot);
        return false;
    }
    const double start = now_ms();
    const std::string path = slot_file(slot, "pst");
    std::vector<uint8_t> data = path.empty() ? std::vector<uint8_t>() : read_slot_file(path);
    // Kept for the failure branch, which has to know whether the file got past its header.
    const bool header_ok = !data.empty() && savestate_check_header(data.data(), data.size(), identity.bios_word,
                                                                    identity.entry_word, nullptr, 0);
    uint8_t* rollback = nullptr;
    size_t rollback_len = 0;
    // The load writes into the live machine, so the snapshot must exist first; without one the
    // load is given up before the blob is applied.
    if (!savestate_capture_memory(cpu, identity.bios_word, identity.entry_word, &rollback, &rollback_len)) {
        std::fprintf(stderr, "savestate: LOAD FAILED slot %d (cannot capture rollback)\n", slot);
        load_failed(slot);
        return false;
    }
    bool ok = false;
    if (path.empty()) {
        std::fprintf(stderr, "savestate: LOAD FAILED slot %d (no path)\n", slot);
    } else {
        requests.current_path = path.c_str();
        if (data.empty())
            std::fprintf(stderr, "boot_state: reject: missing, unreadable or too big %s\n", path.c_str());
        else
            ok = savestate_load_blob(data.data(), data.size(), identity.bios_word, identity.entry_word, cpu,
                                     savestate_valid_resume_pc, 1);
        if (!ok) std::fprintf(stderr, "savestate: LOAD FAILED slot %d %s\n", slot, path.c_str());
    }
    if (!ok) {
        // A blob with a good header may fail after part of the machine was replaced, so the
        // snapshot is loaded back over it.
        if (header_ok) savestate_load_blob(rollback, rollback_len, identity.bios_word, identity.entry_word, cpu, nullptr, 0);
        std::free(rollback);
        load_failed(slot);
        return false;
    }
    std::free(rollback);
    const double applied = now_ms();
    // Scheduling and interrupt delivery still describe the run before the load, so they are reset
    // before the guest resumes.
    sched_reset_after_restore(cpu);
    irq_reset_delivery_state();
    cdrom_arm_savestate_boost();
    savestate_detail::after_load();
    // current_path is cleared after this call, so the notice hook can still read which file was
    // loaded.
    finish(true, true, slot);
    requests.current_path = nullptr;
    restore_residency(slot);
    const double done = now_ms();
    std::printf("savestate: LOADED slot %d -> resuming pc=0x%08X (boot=%.1f frontend=%.1f poll_total=%.1f ms)\n", slot,
                cpu->pc, applied - start, done - applied, done - start);
    std::fflush(stdout);
    return true;
}

}  // namespace

void savestate_detail::after_load() {
    if (after_load_hook) after_load_hook();
}

// The first candidate that qualifies wins, and 0 means none did. With no forced slice, a hint of 0
// and cpu->pc at 0x80000080, the first three are rejected and the slice pc is tried next.
uint32_t savestate_detail::choose_resume_pc(const cpu_state* cpu, uint32_t hint) {
    const uint32_t candidates[] = {sched_forced_slice_kind() ? sched_forced_slice_pc() : 0u, hint, cpu->pc,
                                   sched_slice_pc(), last_irq_pc(), cpu->r[31]};
    for (uint32_t pc : candidates)
        if (resume_candidate(pc)) return pc;
    return 0;
}

extern "C" {

// A result of 1 means queued, not saved; the outcome comes later through the notice hook or the
// status.
int savestate_request_save(int slot) { return record(false, slot); }
int savestate_request_load(int slot) { return record(true, slot); }
int32_t savestate_pending(void) { return requests.pending; }

int savestate_valid_resume_pc(uint32_t pc) { return resume_candidate(pc); }

void savestate_service(cpu_state* cpu, uint32_t hint_pc) {
    if (!cpu || !requests.pending) return;
    ++requests.polls;
    // This check and the two after it leave the request pending and set the reason that pollers
    // read as wait.
    if (mod_in_hook()) {
        requests.wait = "mod_callback";
        return;
    }
    if (!mod_state_sections_ready()) {
        requests.wait = "mod_snapshot";
        return;
    }
    // Inside a handler or override, part of the guest's progress sits in host stack frames, which
    // a state file cannot carry.
    if (irq_delivery_depth() > 0 || irq_in_handler() || mod_override_running()) {
        requests.wait = "host_continuation";
        return;
    }
    requests.wait = "resume_pc";
    // The save goes first, so when both can be served the file holds the machine from before the
    // load.
    if (requests.save_slot >= 0) serve_save(cpu, hint_pc);
    if (requests.load_slot >= 0 && savestate_point_allowed(choose_resume_pc(cpu, hint_pc)) && serve_load(cpu))
        sched_restart_at(cpu->pc);
}

void savestate_status_get(savestate_status* out) {
    if (!out) return;
    *out = {requests.generation, requests.pending, requests.last_ok, requests.last_op, requests.last_slot};
}

// Writes the members without enclosing braces, for the caller to place in an object of its own. A
// short buffer cuts the text but leaves it terminated.
void savestate_status_json(char* buffer, size_t size) {
    if (!buffer || !size) return;
    std::snprintf(buffer, size,
                  "\"generation\":%u,\"pending\":%d,\"last_ok\":%d,\"last_op\":\"%s\",\"last_slot\":%d,\"polls\":%u,"
                  "\"wait\":\"%s\"",
                  requests.generation, requests.pending ? 1 : 0, requests.last_ok, requests.last_op ? "load" : "save",
                  requests.last_slot, requests.polls, requests.pending ? requests.wait : "");
}

void savestate_set_notice_hook(savestate_notice_fn hook) { notice = hook; }
void savestate_set_after_load_hook(savestate_after_load_fn hook) { after_load_hook = hook; }
// The struct is copied, so the caller's need not outlive the call; null goes back to no hooks.
void savestate_set_host_hooks(const savestate_host_hooks* hooks) { host = hooks ? *hooks : savestate_host_hooks{}; }

void savestate_fill_slice_hooks(slice_hooks* hooks) {
    hooks->save_pending = savestate_pending;
    hooks->savestate_service = savestate_service;
}

// A waiting request is dropped without a notice, and the registered hooks stay in place.
void savestate_reset(void) {
    identity = SlotIdentity{};
    requests = Requests{};
}

}  // extern "C"
