// The CD-ROM trace rings and their accessors. Recording is a fixed-size copy into a
// preallocated ring; nothing is formatted until the debug commands ask.
#include <cstring>

#include "core/bus/irq.h"
#include "core/cpu/cpu_state.h"
#include "devices/cdrom/cdrom_internal.h"

namespace {

// A ring written at its count modulo its length; each record starts cleared with its
// sequence number.
template <typename T, uint32_t N>
struct Ring {
    // Counts the records since the last clear and is also the next sequence number, so the two
    // can't drift apart. Nothing here takes a lock.
    uint64_t count;
    T rec[N];
    T& next() {
        // With N = 4096, record 4097 lands in slot 1 and replaces record 1.
        T& r = rec[count % N];
        r = T{};
        r.seq = count++;
        return r;
    }
    // Hands out the ring itself, not a copy, so later records overwrite what the reader sees. A
    // null out asks for the count alone.
    uint64_t view(const T** out) const {
        if (out) *out = rec;
        return count;
    }
    // Readers take only the records written since, by their sequence numbers: the
    // records stay as they are (a reset does not touch the ring's pages).
    void clear() { count = 0; }
    // The record of seq while it is still in its slot.
    T* live(uint64_t seq) {
        // The seq >= count test comes before the subtraction, which would otherwise wrap. With N =
        // 4096 and count = 5000, record 904 is the oldest still live (5000 - 904 = 4096) and 903
        // is gone.
        if (seq == CDROM_NO_RECORD || seq >= count || count - seq > N) return nullptr;
        T& r = rec[seq % N];
        return r.seq == seq ? &r : nullptr;
    }
};

struct Traces {
    // Sequence number of the read event armed last. It starts at the no-record value, so a raise
    // noted before any arming finds nothing to stamp.
    uint64_t last_armed = CDROM_NO_RECORD;
    Ring<cdrom_event, CDROM_EVENT_RING> event;
    Ring<cdrom_cmd_record, CDROM_CMD_RING> command;
    Ring<cdrom_sector_record, CDROM_SECTOR_RING> sector;
    Ring<cdrom_read_event, CDROM_READ_EVENT_RING> read;
};
Traces tr;

// These sizes pin the record layouts: a field added in the header has to take the place of spare
// bytes, or the build stops here.
static_assert(sizeof(cdrom_event) == 64, "event record is 64 bytes");
static_assert(sizeof(cdrom_cmd_record) == 88, "command record is 88 bytes");
static_assert(sizeof(cdrom_sector_record) == 160, "sector record is 160 bytes");
static_assert(sizeof(cdrom_read_event) == 56, "read-event record is 56 bytes");

// Keeps the low eight bits without clamping: 256 is recorded as 0 and -1 as 255.
uint8_t low(int32_t v) { return uint8_t(v); }

cdrom_read_event* live_read(uint64_t seq) { return tr.read.live(seq); }

}  // namespace

// Copies the controller state as it stands at the call, so whether the caller records before or
// after changing a register decides which value the event shows.
void cdrom_event_record(uint8_t kind, uint32_t addr, uint32_t val, uint8_t w) {
    cdrom_event& e = tr.event.next();
    e.addr = addr;
    e.val = val;
    e.func = current_func;
    e.store_pc = last_store_pc;
    e.frame = cdrom_guest_frame();
    e.i_stat = irq_stat();
    e.kind = kind;
    e.w = w;
    e.index = cdrom.index;
    e.stat = cdrom.stat;
    e.irq_enable = cdrom.irq_enable;
    e.irq_flag = cdrom.irq_flag;
    e.param_count = low(cdrom.param_count);
    e.response_read = low(cdrom.response_read);
    e.response_count = low(cdrom.response_count);
    e.fifo_has_data = uint8_t(cdrom_fifo_has_data());
    e.request = cdrom.request;
    e.mode = cdrom.mode;
    e.pending_cmd = cdrom.pending_cmd;
    e.pending = low(cdrom.pending);
    e.reading = low(cdrom.reading);
    e.read_cmd = cdrom.read_cmd;
    e.sector_read_pos = cdrom.fifo.sector_read_pos;
    e.sector_size = cdrom.fifo.sector_size;
    e.pending_left = int32_t(cdrom_pending_left());
    e.read_delay = cdrom.read_delay;
}

void cdrom_cmd_ring_record(uint8_t kind, uint8_t cmd, const uint8_t* params, int count) {
    cdrom_cmd_record& c = tr.command.next();
    c.cycle = cdrom_now();
    c.frame = cdrom_guest_frame();
    c.func = current_func;
    c.store_pc = last_store_pc;
    c.i_stat = irq_stat();
    c.kind = kind;
    c.cmd = cmd;
    // The record holds 16 parameter bytes, so the count is clamped at both ends before it serves
    // as the copy length: -1 gives 0 and 20 gives 16.
    c.param_count = uint8_t(count < 0 ? 0 : count > 16 ? 16 : count);
    // With null params the count is still recorded and the bytes stay zero, because next() cleared
    // the record.
    if (params) std::memcpy(c.params, params, c.param_count);
    c.stat = cdrom.stat;
    c.request = cdrom.request;
    c.irq_enable = cdrom.irq_enable;
    c.irq_flag = cdrom.irq_flag;
    c.mode = cdrom.mode;
    std::memcpy(c.seek_msf, cdrom.seek_msf, 3);
    // Each element is narrowed to a byte on its own, unlike seek_msf, which is copied as three
    // bytes.
    for (int i = 0; i < 3; ++i) c.read_msf[i] = low(cdrom.read_msf[i]);
    c.read_cmd = cdrom.read_cmd;
    // Stored as 0 or 1 here, while the event record keeps the low byte of the same field.
    c.reading = cdrom.reading ? 1 : 0;
    c.pending_cmd = cdrom.pending_cmd;
    c.pending = cdrom.pending ? 1 : 0;
    c.queued_cmd = cdrom.queued_cmd;
    c.queued = cdrom.queued ? 1 : 0;
    c.response_count = uint8_t(cdrom.response_count > 16 ? 16 : cdrom.response_count);
    std::memcpy(c.response, cdrom.response_fifo, c.response_count);
}

// All but the bytes and the two outcome flags comes from cdrom.last_sector, so the caller has to
// fill that in before recording.
void cdrom_sector_ring_record(const uint8_t* bytes, int delivered, int xa_played) {
    const cdrom_last_sector& s = cdrom.last_sector;
    cdrom_sector_record& r = tr.sector.next();
    r.lba = s.lba;
    r.size = s.size;
    r.frame = s.frame;
    r.mode = s.mode;
    r.have_raw = s.have_raw;
    r.header_mode = s.header_mode;
    r.file = s.file;
    r.channel = s.channel;
    r.submode = s.submode;
    r.coding = s.coding;
    r.delivered = delivered ? 1 : 0;
    r.xa_played = xa_played ? 1 : 0;
    r.skip_reason = delivered ? 0 : 1;
    // Only the start of a sector is kept: a size of 2048 keeps 128 bytes, while a size of 100
    // keeps 100 and leaves the rest of data zero.
    r.kept = uint16_t(s.size < 128 ? s.size : 128);
    std::memcpy(r.data, bytes, r.kept);
}

// Returns the sequence number as a handle. The later calls for this read pass it back, and it goes
// stale once the ring has wrapped past the record.
uint64_t cdrom_read_event_begin(int32_t lba) {
    cdrom_read_event& r = tr.read.next();
    r.read_cycle = cdrom_now();
    // A read_due of zero counts as no schedule; the read then appears exactly on time instead of
    // late by the whole cycle count.
    r.scheduled = cdrom.read_due ? cdrom.read_due : r.read_cycle;
    r.frame = cdrom_guest_frame();
    r.lba = lba;
    return r.seq;
}

// Adds bits and clears none, so flags may arrive in any order. A record that is no longer live is
// skipped silently.
void cdrom_read_event_flag(uint64_t seq, uint8_t bits) {
    if (cdrom_read_event* r = live_read(seq)) r->flags |= bits;
}

void cdrom_read_event_mark_armed(uint64_t seq) {
    cdrom_read_event* r = live_read(seq);
    if (!r) return;
    r->flags |= CDROM_RE_ARMED;
    r->armed_cycle = cdrom_now();
    // The raise call carries no sequence number, so this is how it finds its record. Arming
    // another read before the raise moves the stamp to that read.
    tr.last_armed = seq;
}

void cdrom_read_event_note_raised(void) {
    cdrom_read_event* r = live_read(tr.last_armed);
    // Only the first raise after arming is stamped; repeated calls leave raised_cycle alone.
    if (!r || (r->flags & CDROM_RE_RAISED)) return;
    r->flags |= CDROM_RE_RAISED;
    r->raised_cycle = cdrom_now();
}

// The read-event ring and last_armed keep running, so handles that are still held stay valid
// across a reset.
void cdrom_trace_reset(void) {
    cdrom_event_ring_clear();
    cdrom_cmd_ring_clear();
    cdrom_sector_ring_clear();
}

// Adds one sample to a running total; the mean delay is cycles divided by count once count is
// above zero.
void cdrom_timing_note(uint64_t* count, uint64_t* cycles, uint64_t delay) {
    ++*count;
    *cycles += delay;
}

extern "C" {

uint64_t cdrom_event_ring(const cdrom_event** out) { return tr.event.view(out); }
void cdrom_event_ring_clear(void) { tr.event.clear(); }
uint64_t cdrom_cmd_ring(const cdrom_cmd_record** out) { return tr.command.view(out); }
void cdrom_cmd_ring_clear(void) { tr.command.clear(); }
uint64_t cdrom_sector_ring(const cdrom_sector_record** out) { return tr.sector.view(out); }
void cdrom_sector_ring_clear(void) { tr.sector.clear(); }

uint64_t cdrom_read_event_count(void) { return tr.read.count; }

// Copies the record out, so the caller's data stays put when the slot is reused.
int cdrom_read_event_get(uint64_t seq, cdrom_read_event* out) {
    const cdrom_read_event* r = live_read(seq);
    if (!r || !out) return 0;
    *out = *r;
    return 1;
}

// Letter case matters: 'F' is a fired interrupt and 'f' a masked one. The names are string
// literals, so the caller must not free them.
const char* cdrom_event_kind_name(uint8_t kind) {
    switch (kind) {
    case 'R': return "read";
    case 'W': return "write";
    case 'C': return "cmd";
    case 'I': return "set_irq";
    case 'F': return "fire_irq";
    case 'f': return "irq_masked";
    case 'S': return "sector";
    case 's': return "sector_skip";
    case 'A': return "xa_audio";
    case 'a': return "xa_skip";
    case 'X': return "xa_unsupported";
    case 'd': return "cdda_sector";
    case 'P': return "int1_lost";
    case 'O': return "overwrite";
    case 'D': return "dma";
    case 'N': return "init";
    default: return "unknown";
    }
}

}  // extern "C"
