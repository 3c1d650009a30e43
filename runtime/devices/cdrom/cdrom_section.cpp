// Section 11 of the save state: the controller with its FIFOs, the drive, the player's
// CD audio and XA fields and the sector ring. One field list serves the counting pass,
// the writer and the reader; a load is parsed into copies of the controller and the
// player, checked whole, and applied only then.
#include "devices/cdrom/cdaudio.h"
#include "devices/cdrom/cdrom_internal.h"
#include "devices/state_io.h"

namespace {

constexpr uint32_t kMagicCdf2 = 0x32464443;  // "CDF2"
constexpr uint32_t kMagicCdf3 = 0x33464443;  // "CDF3"
constexpr int32_t kFifoBytes = 16;
constexpr uint32_t kMostHeldDelivery = 501;
// A read's or a CD audio play's countdown: beyond about eight seconds of guest time
// either way no seek or sector takes, and counting it down would overflow.
constexpr int32_t kMostCountdown = 1 << 28;

bool countdown(int32_t cycles) { return cycles >= -kMostCountdown && cycles <= kMostCountdown; }

// What the section stores in another form than the records: due times as cycles left,
// the FIFO's unread flag, the last sector's frame, and the extensions' tags.
struct wire {
    uint32_t irq_left, pending_left, held_delivery;
    uint8_t fifo_unread;
    uint32_t last_frame;
    uint32_t cdf2, cdf3;
    uint8_t setloc_pending;
};

void base_block(state_cursor& io, cdrom_state& s, cdaudio_state& a, wire& w) {
    for (uint8_t* f : {&s.index, &s.stat, &s.request, &s.irq_enable, &s.irq_flag}) io(*f);
    for (uint32_t* f : {&s.irq_signalled, &s.irq_seq, &s.irq_seq_signalled, &w.irq_left}) io(*f);
    io.raw(s.param_fifo, sizeof s.param_fifo);
    io(s.param_count);
    io.raw(s.response_fifo, sizeof s.response_fifo);
    io(s.response_read);
    io(s.response_count);
    io.raw(s.fifo.data, sizeof s.fifo.data);
    io(s.fifo.sector_read_pos);
    io(w.fifo_unread);
    io.zeros(3);
    io(s.fifo.sector_size);
    io.raw(s.last_sector_copy, sizeof s.last_sector_copy);
    cdrom_last_sector& l = s.last_sector;
    io(l.lba);
    io(l.size);
    io.zeros(16);
    io(w.last_frame);
    for (uint8_t* f : {&l.mode, &l.have_raw, &l.header_mode, &l.file, &l.channel, &l.submode, &l.coding}) io(*f);
    io.raw(s.seek_msf, sizeof s.seek_msf);
    for (int32_t* f : {&s.setloc_lba, &s.long_seek, &s.reading, &s.read_msf[0], &s.read_msf[1], &s.read_msf[2]})
        io(*f);
    io(s.mode);
    io(s.read_cmd);
    io(s.read_delay);
    for (uint8_t* f : {&s.filter_file, &s.filter_channel, &s.muted}) io(*f);
    for (int32_t* f : {&a.cdda_playing, &a.cdda_track, &a.cdda_lba, &a.cdda_countdown, &a.play_end_pending,
                       &s.xa_end_pending})
        io(*f);
    io(a.cdda_sectors);
    for (auto& channel : a.xa_history)
        for (int32_t& h : channel) io(h);
    io.raw(a.xa_stream, sizeof a.xa_stream);
    for (int32_t* f : {&a.xa_streaming, &s.speed_divisor, &s.speed_divisor_pending, &s.delay_cap}) io(*f);
    io(s.pending_cmd);
    io(s.pending);
    io(w.pending_left);
    io(s.pending_armed);
    io(s.queued_cmd);
    io.raw(s.queued_params, sizeof s.queued_params);
    io(s.queued_count);
    io(s.queued);
    io(s.held);
    io(s.held_stat);
}

void cdf2(state_cursor& io, cdrom_state& s, wire& w) {
    io(w.cdf2);
    io(s.ring_read);
    io(s.ring_write);
    io(s.held_slot);
    io(w.held_delivery);
    for (cdrom_ring_slot& slot : s.ring) {
        io.raw(slot.data, sizeof slot.data);
        io(slot.loaded);
        io(slot.len);
    }
}

void cdf3(state_cursor& io, wire& w) {
    io(w.cdf3);
    io(w.setloc_pending);
}

void fields(state_cursor& io, int level, cdrom_state& s, cdaudio_state& a, wire& w) {
    base_block(io, s, a, w);
    if (level >= 1) cdf2(io, s, w);
    if (level >= 2) cdf3(io, w);
}

wire wire_of_now(const cdrom_state& s) {
    wire w{};
    w.irq_left = cdrom_cycles_left(s.irq_due);
    w.pending_left = s.pending ? cdrom_cycles_left(s.pending_due) : 0;
    w.held_delivery = s.held_due ? 1 + cdrom_cycles_left(s.held_due) : 0;
    w.fifo_unread = cdrom_fifo_has_data() ? 1 : 0;
    w.cdf2 = kMagicCdf2;
    w.cdf3 = kMagicCdf3;
    w.setloc_pending = uint8_t(s.setloc_pending);
    return w;
}

bool fifo_count(int32_t n) { return n >= 0 && n <= kFifoBytes; }

// A read position the drive can reach: a Setloc's BCD bytes, then frames counted on.
// Beyond these the position's LBA does not fit its arithmetic.
bool read_position(const int32_t msf[3]) {
    return msf[0] >= 0 && msf[0] <= 0xFFFF && msf[1] >= 0 && msf[1] <= 0xFF && msf[2] >= 0 && msf[2] <= 0xFF;
}

// Everything the controller could not hold: the extensions' tags and ring bounds, FIFO
// counts its 16-byte FIFOs cannot take, a last sector longer than its copy (the
// diagnostics read that many bytes of it), a read position no disc has and a read's or
// a play's countdown no drive sets.
bool values_valid(int level, const cdrom_state& s, const cdaudio_state& a, const wire& w) {
    if (!fifo_count(s.param_count) || !fifo_count(s.response_read) || !fifo_count(s.response_count) ||
        !fifo_count(s.queued_count) || s.last_sector.size > CDROM_SECTOR_BYTES || !read_position(s.read_msf) ||
        !countdown(s.read_delay) || !countdown(a.cdda_countdown))
        return false;
    if (level == 0) return true;
    if (w.cdf2 != kMagicCdf2 || uint32_t(s.ring_read) >= CDROM_RING_SLOTS ||
        uint32_t(s.ring_write) >= CDROM_RING_SLOTS || uint32_t(s.held_slot) >= CDROM_RING_SLOTS ||
        w.held_delivery > kMostHeldDelivery)
        return false;
    for (const cdrom_ring_slot& slot : s.ring)
        if (slot.loaded < 0 || slot.loaded > slot.len || uint32_t(slot.len) > CDROM_SECTOR_BYTES) return false;
    return level == 1 || (w.cdf3 == kMagicCdf3 && w.setloc_pending <= 1);
}

int level_of(uint32_t size) {
    if (size == CDROM_STATE_BASE_SIZE) return 0;
    if (size == CDROM_STATE_CDF2_SIZE) return 1;
    if (size == CDROM_STATE_SIZE) return 2;
    return -1;
}

// Reads the section into copies of the controller and the player and rebuilds what it
// stores in other forms; false when the section must be refused.
bool parse(const uint8_t* data, uint32_t size, cdrom_state& s, cdaudio_state& a) {
    const int level = data ? level_of(size) : -1;
    if (level < 0) return false;
    wire w{};
    state_cursor io = state_cursor::reading(data, size);
    fields(io, level, s, a, w);
    if (!io.at_end() || !values_valid(level, s, a, w)) return false;

    const uint64_t now = cdrom_now();
    cdrom_fifo& f = s.fifo;
    if (uint32_t(f.sector_size) > CDROM_SECTOR_BYTES) f.sector_size = 0;
    if (f.sector_read_pos < 0 || f.sector_read_pos > f.sector_size) f.sector_read_pos = 0;
    s.last_sector.frame = w.last_frame;
    s.setloc_pending = level >= 2 ? w.setloc_pending : 0;
    if (level == 0) {
        // The ring of an older section is the data FIFO's sector alone.
        for (cdrom_ring_slot& slot : s.ring) slot = cdrom_ring_slot{};
        std::memcpy(s.ring[0].data, f.data, sizeof f.data);
        s.ring[0].len = f.sector_size;
        s.ring[0].loaded = f.sector_read_pos;
        s.ring_read = s.ring_write = s.held_slot = 0;
        s.held_due = 0;
    } else {
        s.held_due = w.held_delivery ? now + w.held_delivery - 1 : 0;
    }
    s.held_record = CDROM_NO_RECORD;
    const int32_t irq_left = int32_t(w.irq_left), pending_left = int32_t(w.pending_left);
    s.irq_due = irq_left > 0 ? now + uint64_t(irq_left) : 0;
    s.pending_due = s.pending == 1 ? now + uint64_t(pending_left > 0 ? pending_left : 0) : 0;
    s.read_due = !s.reading ? 0 : now + uint64_t(s.read_delay > 0 ? s.read_delay : 0);

    s.lid_open = s.lid_changed = s.lid_notice = 0;
    s.lid_close_due = 0;
    if (s.disc) {
        const uint8_t lid_open_state = CDROM_STAT_SHELL_OPEN | CDROM_STAT_ERROR;
        if ((s.stat & lid_open_state) == lid_open_state) {
            s.lid_open = s.lid_changed = 1;
            s.lid_close_due = now + CDROM_LID_CLOSE_CYCLES;
        } else if (s.stat & CDROM_STAT_SHELL_OPEN) {
            s.lid_changed = 1;
        }
    }
    return true;
}

// Room for a parsed section, kept out of the stack.
cdrom_state next_state;
cdaudio_state next_audio;

}  // namespace

int cdrom_serialize_state(state_cursor* cursor, int level) {
    if (!cursor || level < 0 || level > 2) return 0;
    wire w = wire_of_now(cdrom);
    fields(*cursor, level, cdrom, *cdaudio_state_record(), w);
    return cursor->ok ? 1 : 0;
}

extern "C" {

uint32_t cdrom_state_size(void) {
    state_cursor counting = state_cursor::counting();
    cdrom_serialize_state(&counting, 2);
    return counting.count;
}

int cdrom_save_state(uint8_t* buffer) {
    state_cursor io = buffer ? state_cursor::writing(buffer, CDROM_STATE_SIZE) : state_cursor::counting();
    return cdrom_serialize_state(&io, 2);
}

int cdrom_validate_state(const uint8_t* data, uint32_t size) {
    next_state = cdrom;
    next_audio = *cdaudio_state_record();
    return parse(data, size, next_state, next_audio) ? 1 : 0;
}

int cdrom_load_state(const uint8_t* data, uint32_t size) {
    if (!cdrom_validate_state(data, size)) return 0;
    cdrom = next_state;
    *cdaudio_state_record() = next_audio;
    return 1;
}

}  // extern "C"
