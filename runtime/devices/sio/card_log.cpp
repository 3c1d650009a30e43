/*
 * Keeps two diagnostic records of card reads: a list that fills once and then stops, and a ring
 * that overwrites its oldest record. The ring works as a one-shot trap. card_data_arm sets a
 * pending byte, the next RAM store with the same low byte is recorded with its program counter and
 * cycle, and the match disarms the trap. The armed flag and the fast-store hook must agree, so
 * both change only through set_armed.
 */
#include "devices/sio/card_log.h"

#include <cstring>

#include "core/bus/mem_hooks.h"
#include "core/bus/mem_store_fast.h"
#include "core/cpu/cpu_state.h"
#include "core/time/sched.h"

namespace {

struct ReadLog {
    card_read_entry entries[CARD_READ_LOG_SIZE];
    uint32_t count;
    uint64_t seq;
};
ReadLog reads;

struct DataWrites {
    struct {
        uint8_t byte, data_index, slot;
        uint32_t card_state;
        bool armed;
    } pending;
    card_data_write ring[CARD_DATA_WRITE_RING];
    uint32_t index;
    uint64_t count;
};
DataWrites writes;

void store_trace(uint32_t offset, uint32_t width, uint32_t value) { debug_card_match_trace(offset, value, width); }

// Unarmed, the trace does nothing: stores may skip it.
void set_armed(bool armed) {
    writes.pending.armed = armed;
    mem_store_quiet_hooks.trace_hook = armed ? nullptr : store_trace;
}

}  // namespace

extern "C" {

void card_read_log_add(uint8_t slot, uint8_t cmd, uint16_t sector, uint8_t checksum, uint8_t data_index,
                       const uint8_t* buffer) {
    if (reads.count >= CARD_READ_LOG_SIZE) return;
    // A dropped read uses up no sequence number, so the held entries are numbered without gaps
    // from 0 after a reset.
    card_read_entry& e = reads.entries[reads.count++];
    e = card_read_entry{};
    e.seq = reads.seq++;
    e.cycle = sched_now();
    e.current_func = current_func;
    e.last_store_pc = last_store_pc;
    e.sector = sector;
    e.slot = slot;
    e.cmd = cmd;
    e.checksum = checksum;
    e.data_index = data_index;
    // Copies only the first 16 bytes of the sector; with a null buffer they stay zero.
    if (buffer) std::memcpy(e.data, buffer, sizeof e.data);
}

void card_read_log_reset(void) { reads = ReadLog{}; }

uint32_t card_read_log_entries(const card_read_entry** out) {
    if (out) *out = reads.entries;
    return reads.count;
}

void card_data_arm(uint8_t byte, uint32_t card_state, uint8_t data_index, uint8_t slot) {
    writes.pending.byte = byte;
    writes.pending.card_state = card_state;
    writes.pending.data_index = data_index;
    writes.pending.slot = slot;
    set_armed(true);
}

int debug_card_match_trace(uint32_t address, uint32_t value, uint32_t width) {
    // Only the low byte is compared, whatever the width: a word store of 0x12345641 matches a
    // pending 0x41.
    if (!writes.pending.armed || (value & 0xFF) != writes.pending.byte) return 0;
    card_data_write& r = writes.ring[writes.index];
    r.seq = writes.count;
    r.cycle = sched_now();
    r.addr = address;
    r.value = value;
    r.store_pc = last_store_pc;
    r.func = current_func;
    r.mc_state = uint16_t(writes.pending.card_state);
    r.mc_index = writes.pending.data_index;
    r.width = uint8_t(width);
    r.slot = writes.pending.slot;
    writes.index = (writes.index + 1) % CARD_DATA_WRITE_RING;
    ++writes.count;
    set_armed(false);
    return 1;
}

// Once the ring is full, index points at the oldest record: after 4100 matches it is 4, and
// ring[4] holds seq 4.
uint32_t card_data_writes_view(const card_data_write** ring, uint64_t* count, uint32_t* index) {
    if (ring) *ring = writes.ring;
    if (count) *count = writes.count;
    if (index) *index = writes.index;
    return writes.count < CARD_DATA_WRITE_RING ? uint32_t(writes.count) : CARD_DATA_WRITE_RING;
}

void card_data_write_reset(void) {
    writes = DataWrites{};
    // Clearing the struct does not touch the hook pointer, so it is set again here.
    set_armed(false);
}

void card_log_install(void) {
    mem_hook_table.trace_store = store_trace;
    // Sets the hook from the current flag, so a byte armed earlier stays pending.
    set_armed(writes.pending.armed);
}

}  // extern "C"
