// The rewind ring: the frame tick decides when a capture is due, the slice service takes
// it (or a requested restore) at a safe point, and the strip keeps one picture per capture.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/dispatch/run_loop.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "devices/cdrom/cdrom_accel.h"
#include "devices/cdrom/cdrom_internal.h"
#include "devices/mdec/mdec.h"
#include "gpu/display/gpu_display.h"
#include "mods/state_sections.h"
#include "state/blob_internal.h"
#include "state/savestate.h"
#include "state/rewind/rewind.h"
#include "state/rewind/rewind_internal.h"
#include "state/rewind/rewind_ring.h"
#include "state/savestate_blob.h"
#include "state/slots_internal.h"

using rewind_detail::Ring;

namespace rewind_detail {
// Runs the ring's life from setup to restore around one shared Ring object. The tick only raises
// capture_due and the overlay only records a restore request; rewind_service acts on both, a
// restore taking precedence. A capture puts the blob in the store and its picture in the strip
// under the same frame number as key, which is how a picture chosen in the overlay finds its blob.
// Captures and restores need rewind_init to have allocated both.
Ring ring;
}  // namespace rewind_detail

namespace {

Ring& R = rewind_detail::ring;

struct CaptureArg {
    const cpu_state* cpu;
};

// Bridges the store's callback to the blob writer, which gets the store's own buffer and capacity
// to refill; 0 reports a failed capture.
size_t capture_into(void* arg, uint8_t** buffer, size_t* capacity) {
    const auto* a = static_cast<CaptureArg*>(arg);
    size_t length = 0;
    if (!savestate_capture_reuse(a->cpu, R.bios_word, R.entry_word, buffer, capacity, &length)) return 0;
    return length;
}

bool movie_seems_to_run() { return gpu_display_is_24bit() || mdec_active_within(8) || cdrom_xa_streaming(); }

void take_picture(uint32_t* pixels) {
    if (!savestate_detail::display_picture(pixels))
        std::memset(pixels, 0, sizeof(uint32_t) * REWIND_PICTURE_WIDTH * REWIND_PICTURE_HEIGHT);
}

bool live() { return rewind_detail::settings.enabled && R.active; }

}  // namespace

using namespace rewind_detail;

extern "C" {

void rewind_init(uint32_t bios_word, uint32_t entry_word) {
    if (!rewind_enabled()) return;
    rewind_shutdown();
    const rewind_settings s = rewind_settings_in_force();
    R.store = rewind_store_create(int(s.depth));
    if (!R.store || !R.strip_alloc(s.depth)) {
        rewind_shutdown();
        std::fprintf(stderr, "morvelant: rewind alloc failed — disabled\n");
        rewind_disable_for_run();
        return;
    }
    R.active = true;
    R.bios_word = bios_word;
    R.entry_word = entry_word;
    std::fprintf(stderr, "morvelant: rewind on (interval=%u fmv=%u depth=%u ~%.1fs) — F8 / View / L3\n", s.interval,
                 s.fmv_interval, s.depth, double(s.interval) * s.depth / 60.0);
}

void rewind_shutdown(void) {
    rewind_store_destroy(R.store);
    R = Ring{};
}

int rewind_clear(void) {
    const int n = R.strip_count;
    rewind_store_clear(R.store);
    R.strip_count = 0;
    R.selected = 0;
    // -1 means no snapshot yet, so the next counted tick makes a capture due at once; the frame
    // counter itself runs on.
    R.last_key = -1;
    R.restore_requested = false;
    R.image_dirty = true;
    return n;
}

int rewind_available(void) { return live(); }

void rewind_frame_tick(void) {
    if (!live() || R.open) return;
    ++R.frame;
    const rewind_settings& s = settings;
    // The movie interval can only shorten the wait. With intervals of 30 and 10 and the last key
    // at 300, a capture is due at frame 330, or at 310 while a movie seems to run.
    const uint32_t interval = movie_seems_to_run() && s.fmv_interval < s.interval ? s.fmv_interval : s.interval;
    if (R.last_key < 0 || R.frame - uint32_t(R.last_key) >= interval) R.capture_due = true;
}

int rewind_capture_due(void) { return R.capture_due; }
uint32_t rewind_frame_counter(void) { return R.frame; }

void rewind_service(cpu_state* cpu, uint32_t hint_pc) {
    if (!cpu || !live() || !mod_state_sections_ready()) return;
    if (R.restore_requested) {
        // At an unsuitable point the request stays pending for a later call. Past this check it is
        // cleared before the load, so a failed load is not tried again.
        if (!savestate_point_allowed(savestate_detail::choose_resume_pc(cpu, hint_pc))) return;
        R.restore_requested = false;
        R.close();
        if (rewind_load(cpu, R.restore_key)) sched_restart_at(cpu->pc);
        return;
    }
    if (R.capture_due && !R.open) rewind_take_snapshot(cpu, hint_pc);
}

int rewind_take_snapshot(cpu_state* cpu, uint32_t hint_pc) {
    if (!cpu || !live()) return 0;
    const uint32_t pc = savestate_detail::choose_resume_pc(cpu, hint_pc);
    if (!savestate_point_allowed(pc) || !savestate_valid_resume_pc(pc)) return 0;
    // The copy takes the resume pc, leaving the running cpu's own pc as it is.
    cpu_state copy = *cpu;
    copy.pc = pc;
    CaptureArg arg{&copy};
    // On failure capture_due stays set, so a later service call tries again; the strip is touched
    // only once the store has the blob.
    if (!rewind_store_put(R.store, R.frame, capture_into, &arg)) return 0;
    take_picture(R.strip_entry_for(R.frame));
    R.last_key = int64_t(R.frame);
    R.image_dirty = true;
    R.capture_due = false;
    return 1;
}

// True when the machine holds the snapshot; the caller restarts the guest.
int rewind_load(cpu_state* cpu, uint32_t key) {
    if (!cpu || !live()) return 0;
    if (!hle_scheduler_enabled()) {
        std::fprintf(stderr, "morvelant: rewind load needs HLE scheduler\n");
        return 0;
    }
    size_t length = 0;
    const uint8_t* blob = rewind_store_get(R.store, key, &length);
    if (!blob) return 0;
    uint8_t* rollback = nullptr;
    size_t rollback_length = 0;
    // The way back if the load below fails: the machine is then reloaded from this copy, and
    // without it no load is tried.
    if (!savestate_capture_memory(cpu, R.bios_word, R.entry_word, &rollback, &rollback_length)) return 0;
    if (!savestate_load_blob(blob, length, R.bios_word, R.entry_word, cpu, savestate_valid_resume_pc, 1)) {
        savestate_load_blob(rollback, rollback_length, R.bios_word, R.entry_word, cpu, nullptr, 0);
        std::free(rollback);
        return 0;
    }
    std::free(rollback);
    // Comes after the load because it drops store entries. A failed load returns earlier, so the
    // newer snapshots are given up only when the restore has worked.
    R.keep_up_to(key);
    sched_reset_after_restore(cpu);
    irq_reset_delivery_state();
    cdrom_arm_savestate_boost();
    savestate_detail::after_load();
    return 1;
}

void rewind_reset(void) {
    rewind_shutdown();
    rewind_settings_reset();
}

}  // extern "C"
