// The capture triggers' record, shared by the tick and the writers.
#ifndef MORVELANT_OVERLAYS_CAPTURE_STATE_H
#define MORVELANT_OVERLAYS_CAPTURE_STATE_H
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "overlays/capture/capture_snapshot.h"
#include "overlays/capture/overlay_capture.h"

struct platform_thread;

enum CaptureGate { kGateNone, kGateWriteJoin, kGateWriteRetry, kGateProviderPending, kGateDisabled, kGateWriteBusy,
                   kGateInterval };
enum CaptureWriteState { kWriteIdle = 0, kWriteWriting = 1, kWriteDone = 2 };

struct CaptureEntry {
    uint32_t address, length;
    std::vector<uint8_t> bytes;
    uint32_t flag;
};

struct CaptureTriggers {
    bool enabled = false, auto_on = false, armed = false;
    int gate = kGateNone;
    uint64_t frame = 0;  // host frames seen by the tick
    bool sampled = false;
    uint64_t sample_frame = 0, sample_ms = 0, last_dispatch = 0, last_insns = 0;
    uint64_t dispatch_pressure = 0, insn_pressure = 0;
    uint64_t next_trigger_frame = 0, next_trigger_ms = 0;
    std::atomic<int> write_state{kWriteIdle};
    platform_thread* writer = nullptr;
    CaptureSnapshot* pending = nullptr;
    // The last periodic snapshot once written: the epoch it closed, for the shutdown's.
    CaptureSnapshot* carried = nullptr;
    uint64_t provider_digest = 0, provider_next_frame = 0;
    uint32_t provider_attempts = 0;
    uint64_t last_started = 0;
    int64_t regions_at_start = -1;
    uint32_t multiplier = 1, triggers = 0, futile_skips = 0;
    capture_compile_provider provider{};
    std::vector<CaptureEntry> entries;
};
CaptureTriggers& capture_triggers();

// The preserve writer: a FIFO of snapshots written on a thread of its own. Never freed,
// so that a thread still waiting at the process's end waits on live objects.
struct CapturePreserve {
    std::mutex lock;
    std::condition_variable wake;
    platform_thread* thread = nullptr;
    std::deque<CaptureSnapshot*> jobs;
    bool shutdown = false;
};
CapturePreserve& capture_preserve();

uint64_t capture_now_ms();
// Starts the periodic writer on the snapshot (it becomes the pending one); false when the
// thread cannot start (nothing pending then).
bool capture_start_writer(CaptureSnapshot* s);
// Hands a snapshot to the preserve writer; false when it cannot run.
bool capture_preserve_queue(CaptureSnapshot* s);
void capture_free(CaptureSnapshot* s);
// Keeps a written periodic snapshot as the carried one (the one before is freed).
void capture_carry(CaptureSnapshot* s);

#endif
