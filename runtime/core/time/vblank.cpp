// Frame timing: the frame position in guest cycles and the vblanks it raises, the
// NTSC/PAL constants, and the SPU sample clock.
#include "core/time/vblank.h"

#include <cstdlib>
#include <cstring>

#include "core/bus/irq.h"
#include "core/time/event_ring.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice.h"

extern "C" {
// This and the two values below change together in timers_set_video_standard; counter 1's
// prescaler reads hblank_cycles.
uint32_t vblank_cycles = VBLANK_CYCLES_NTSC;
uint32_t hblank_cycles = HBLANK_CYCLES_NTSC;
uint32_t video_lines_per_frame = 263;
}

namespace {

struct VblankState {
    int32_t pal;
    uint32_t standard_changes;
    uint32_t frame_position;
    uint64_t vblanks;
    uint32_t serial_bytes_seen;
    uint64_t serial_stamp;  // cycle at which the serial byte count last changed
    void (*gpu_hook)(void);
    irq_audio_pump_fn pump;
    uint32_t (*spu_control)(void);
    int32_t sample_events = -1;  // -1 unread
    uint32_t sample_phase;  // now % 768 at the last question
    uint64_t sample_asked, sample_none, sample_ticks, sample_mismatch;
};
VblankState vb;

// Entries of this table may be null, so callers test each one before the call.
const sched_device_ops& sio() { return *sched_device_table(SCHED_DEV_SIO); }

// The environment is read once. Unset, or any value other than exactly "0", means on.
bool sample_events_on() {
    if (vb.sample_events < 0) {
        const char* v = std::getenv("PSX_SPU_SAMPLE_EVENTS");
        vb.sample_events = !(v && std::strcmp(v, "0") == 0);
    }
    return vb.sample_events != 0;
}

// Gates the sample events only; the pump call at a vblank does not ask it.
bool sample_gate_open() {
    return sample_events_on() && vb.pump && vb.spu_control && (vb.spu_control() & 0x40);
}

}  // namespace

extern "C" {

void vblank_stamp_serial_activity(void) {
    vb.serial_bytes_seen = sio().byte_count ? sio().byte_count() : 0;
    vb.serial_stamp = sched_now();
}

int32_t vblank_serial_stamp_current(void) {
    return !sio().byte_count || sio().byte_count() == vb.serial_bytes_seen;
}

// The hooks, the pump and the video standard stay as they are.
void vblank_reset(void) {
    vb.frame_position = 0;
    vb.vblanks = 0;
    vblank_stamp_serial_activity();
}

void vblank_advance(uint32_t cycles) {
    vb.frame_position += cycles;
    vblank_check();
}

void vblank_check(void) {
    // The stamp is brought up to date before the handler test below, so serial activity is noted
    // even while vblanks wait.
    if (sio().byte_count) {
        const uint32_t bytes = sio().byte_count();
        if (bytes != vb.serial_bytes_seen) {
            vb.serial_bytes_seen = bytes;
            vb.serial_stamp = sched_now();
        }
    }
    // Vblanks wait while a guest interrupt handler runs.
    if (irq_in_handler()) return;
    // Position builds up while vblanks wait, so several may be due at once: at 564480 cycles a
    // frame, 1200000 raises two and leaves 71040. An early return keeps the position, and the next
    // check tries again.
    while (vb.frame_position >= vblank_cycles) {
        // A serial transfer in progress holds the vblank unless the port has been
        // silent for ten frames.
        if (sio().transfer_active && sio().transfer_active() &&
            sched_now() - vb.serial_stamp < 10ull * vblank_cycles)
            return;
        // Subtracting rather than zeroing carries the overshoot into the next frame, so the frame
        // rate does not drift.
        vb.frame_position -= vblank_cycles;
        slice_frame_reset();
        const uint64_t due = sched_now();
        debug_event_ring_tap_value(EVENT_DEQ, EVENT_DEV_VBLANK, uint32_t(due));
        debug_event_ring_tap_value(EVENT_ENQ, EVENT_DEV_VBLANK, uint32_t(due + vblank_cycles));
        // The one raise of the field: the GPU's routine below leaves I_STAT alone.
        irq_raise_detail(IRQ_VBLANK, 0, EVENT_DEV_VBLANK);
        ++vb.vblanks;
        if (vb.gpu_hook) vb.gpu_hook();
        cycle_gate_poll();
        if (vb.pump) {
            const uint64_t now = sched_now();
            // Passes the last sample boundary at or before now: cycle 2000 gives boundary 1536 and
            // sample 2.
            vb.pump(now - now % SPU_SAMPLE_CYCLES, now / SPU_SAMPLE_CYCLES, now);
        }
    }
}

// 0 means a vblank is due already and waits for vblank_check to raise it.
uint32_t timers_cycles_to_vblank(void) {
    return vb.frame_position < vblank_cycles ? vblank_cycles - vb.frame_position : 0;
}

uint32_t timers_frame_position(void) { return vb.frame_position; }
void timers_set_frame_position(uint32_t position) { vb.frame_position = position; }
uint64_t vblank_count(void) { return vb.vblanks; }

// Returns 1 only for a real change. The frame position is not scaled: 600000 is inside a PAL frame
// but past an NTSC one, so after that switch the next check finds a vblank due.
int32_t timers_set_video_standard(int32_t pal) {
    const int32_t flag = pal != 0;
    if (flag == vb.pal) return 0;
    vb.pal = flag;
    vblank_cycles = flag ? VBLANK_CYCLES_PAL : VBLANK_CYCLES_NTSC;
    hblank_cycles = flag ? HBLANK_CYCLES_PAL : HBLANK_CYCLES_NTSC;
    video_lines_per_frame = flag ? 314 : 263;
    ++vb.standard_changes;
    return 1;
}

int32_t timers_is_pal(void) { return vb.pal; }
uint32_t timers_video_standard_changes(void) { return vb.standard_changes; }

void vblank_set_hook(void (*hook)(void)) { vb.gpu_hook = hook; }
void irq_set_audio_pump(irq_audio_pump_fn pump) { vb.pump = pump; }
void spu_sample_set_control_reader(uint32_t (*read_control)(void)) { vb.spu_control = read_control; }

// The distance is 1 to 768 and never 0: exactly on a boundary it is a whole sample, so the same
// boundary is not asked for again. Cycle 2000 has phase 464 and gives 304.
uint32_t spu_sample_next_event(void) {
    ++vb.sample_asked;
    if (!sample_gate_open()) {
        ++vb.sample_none;
        return SCHED_NO_EVENT;
    }
    vb.sample_phase = uint32_t(sched_now() % SPU_SAMPLE_CYCLES);
    return SPU_SAMPLE_CYCLES - vb.sample_phase;
}

void spu_sample_tick(void) {
    if (!sample_gate_open()) return;
    const uint64_t now = sched_now();
    // Off a boundary there is nothing to do, so calls at other cycles are harmless.
    if (now % SPU_SAMPLE_CYCLES) return;
    ++vb.sample_ticks;
    // A mismatch is only counted; the pump runs either way.
    if (sched_state.counter != now) ++vb.sample_mismatch;
    vb.pump(now, now / SPU_SAMPLE_CYCLES, now);
}

}  // extern "C"
