// The freeze watchdog's one state record, shared by its files.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/report/freeze_watchdog.h"
#include "platform/stack_sample.h"

#define BAIL_TABLE_SIZE 1024u

struct bail_entry {
    uint32_t site_ra, wild_pc, site_sp, guest_sp;
    uint64_t count;
    uint32_t frame;
    int32_t used;
};

enum { FREEZE_CLASS_HARD = 0, FREEZE_CLASS_OTHER = 1, FREEZE_CLASS_NONE = -1 };

struct watchdog_state {
    char backend[WATCHDOG_BACKEND_MAX + 1] = WATCHDOG_BACKEND_DEFAULT;
    platform_sample_target main{};
    watchdog_config config = watchdog_default_config();
    std::atomic<int> started{0};
    std::atomic<int> paused{0};
    std::atomic<uint64_t> ticks{0};

    // The watchdog thread writes the ring; a fatal dump on the guest thread copies it.
    std::mutex ring_lock;
    heartbeat_record ring[HEARTBEAT_RING_SIZE]{};
    uint32_t ring_write = 0;
    uint32_t ring_count = 0;

    uint32_t dumps_written = 0, dumps_failed = 0, events_suppressed = 0;
    uint32_t clean_ticks = 0;
    int32_t episode_active = 0;
    uint32_t episode_kind = 0;
    int32_t pending_class = FREEZE_CLASS_NONE;
    uint32_t class_failures[2]{};
    int32_t class_done[2]{};

    std::atomic<int> dump_lock{0};
    std::atomic<uint32_t> dumps_started{0};
    std::atomic<int> fatal_dumped{0};

    bail_entry bails[BAIL_TABLE_SIZE]{};
    uint32_t bail_unique = 0;
    bail_first_latch first_bail{};
};

extern watchdog_state watchdog;

// The ring's records oldest first into `out` (at most `max`); returns the count (0
// when the ring stays busy for 100 ms).
uint32_t heartbeat_ring_copy(heartbeat_record* out, uint32_t max);

// What a tick reads of the guest (watchdog_sample.cpp): the guest thread's copy on the
// watchdog thread, the live values on any other.
#define WATCHDOG_CPU_TEXT_LIMIT (6u * 1024u)
bool watchdog_on_thread();
void watchdog_sample_counters(watchdog_counters* out);
// The shared CPU text of the heartbeat and the dumps; nothing when longer than `limit`.
int watchdog_append_cpu(char* buffer, size_t capacity, size_t* position, size_t limit);
// The MDEC's last decode cycle: 1 when it ever decoded.
int32_t watchdog_sample_mdec(uint64_t* cycle);
// One ring record as a line of the heartbeat and the dumps, with its separator.
int watchdog_append_ring_record(char* buffer, size_t capacity, size_t* position,
                                const heartbeat_record* r, bool last);
// Rewrites the heartbeat file from the ring and the sample just taken.
void heartbeat_write(const watchdog_counters* counters);

// Runs of fields shared by the heartbeat and the dumps, each appended whole.
enum watchdog_field_run {
    WATCHDOG_FIELDS_PROGRESS,          // "{" backend .. in_exception
    WATCHDOG_FIELDS_DEVICES,           // sio_stat .. dirty_pump_count
    WATCHDOG_FIELDS_SERVER_AND_BAILS,  // tcp_send_stall_ms .. bail_anomaly
};
int watchdog_append_fields(char* buffer, size_t capacity, size_t* position,
                           watchdog_field_run run, const watchdog_counters* counters);
