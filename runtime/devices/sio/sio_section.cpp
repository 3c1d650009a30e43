// Section 13 of the save state: the port, both pads and the card transaction, 565 bytes,
// with the three older lengths (541, 557, 561) that end earlier and are completed with
// defaults. One field list serves the writer and the reader; a load is parsed into a
// copy of the port, checked whole, and applied only when every value is one the port can
// hold.
#include "devices/sio/pad.h"
#include "devices/sio/sio_diag.h"
#include "devices/sio/sio_state.h"
#include "devices/state_io.h"

namespace {

// Where the older layouts end: after `ack_byte_seq`, after the motors, after the JogCon.
constexpr uint32_t kUpToAckSeq = 541, kUpToMotors = 557, kUpToJogcon = 561;
constexpr uint32_t kLastPadState = 2, kLastCardState = 22;

// Values the section stores in another form than the port's record.
struct wire {
    uint8_t presence;
    int16_t pending_kind[2];
};

void card_context(state_cursor& io, sio_card_context& c) {
    io(c.state);
    io(c.cmd);
    io(c.sector);
    io(c.msb);
    io(c.lsb);
    io.raw(c.buffer, sizeof c.buffer);
    io(c.index);
    io(c.end);
    io(c.flag);
}

void registers_pads_card_engine(state_cursor& io, sio_state& s, wire& w) {
    io(s.tx_data);
    io(s.rx_data);
    for (uint16_t* r : {&s.stat, &s.mode, &s.ctrl, &s.baud}) io(*r);
    io(s.pads[0].kind);
    io(s.pads[1].kind);
    io(w.presence);
    io(s.pad_state);
    io(s.port);
    io.raw(s.pad_reply, sizeof s.pad_reply);
    io(s.pad_reply_size);
    io(s.pad_pos);
    io(s.pad_cmd);
    io(s.pads[0].config_mode);
    io(s.pads[1].config_mode);
    io(w.pending_kind[0]);
    io(w.pending_kind[1]);
    // The working card context, with the slot between its state and its command.
    io(s.card.state);
    io(s.card_slot);
    io(s.card.cmd);
    io(s.card.sector);
    io(s.card.msb);
    io(s.card.lsb);
    io.raw(s.card.buffer, sizeof s.card.buffer);
    io(s.card.index);
    io(s.card.end);
    io(s.card.flag);
    card_context(io, s.card_slots[0]);
    card_context(io, s.card_slots[1]);
    io(s.active_device);
    io(s.timing_active);
    io(s.shift_active);
    io(s.shift_byte);
    io(s.shift_remaining);
    io(s.tx_buffered);
    io(s.tx_buffer_byte);
    for (uint32_t* f : {&s.shift_ack_irq, &s.tx_buffer_ack_irq, &s.ack_active}) io(*f);
    io(s.ack_remaining);
    for (uint32_t* f : {&s.ack_irq_pending, &s.bus_owner, &s.bus_byte_index, &s.sio_irq_pending}) io(*f);
    io(s.sio_irq_countdown);
    io(s.ack_level_reads);
    for (uint8_t* f : {&s.ack_device, &s.ack_port, &s.ack_delay, &s.ack_card_state}) io(*f);
    io(s.ack_byte_seq);
}

void motors(state_cursor& io, sio_state& s) {
    io.raw(s.pads[0].motor_map, 6);
    io.raw(s.pads[1].motor_map, 6);
    for (uint8_t* f : {&s.pads[0].motor_small, &s.pads[1].motor_small, &s.pads[0].motor_large,
                       &s.pads[1].motor_large})
        io(*f);
}

void jogcon(state_cursor& io, sio_state& s) {
    io(s.pads[0].dial_last);
    io(s.pads[1].dial_last);
    io(s.pads[0].jogcon_cmd);
    io(s.pads[1].jogcon_cmd);
}

void modes(state_cursor& io, sio_state& s) {
    io(s.pads[0].mode_locked);
    io(s.pads[1].mode_locked);
    io(s.pads[0].analog_kind);
    io(s.pads[1].analog_kind);
}

bool size_known(uint32_t size) {
    return size == SIO_STATE_SIZE || size == kUpToJogcon || size == kUpToMotors || size == kUpToAckSeq;
}

bool card_context_valid(const sio_card_context& c) {
    return c.state <= kLastCardState && c.index <= SIO_CARD_SECTOR_SIZE;
}

// Every value the writer can produce; anything else comes from a damaged section.
bool values_valid(const sio_state& s, const wire& w) {
    for (const sio_pad_port& pad : s.pads)
        if (pad.kind > SIO_PAD_NEGCON) return false;
    for (int16_t k : w.pending_kind)
        if (k < SIO_PAD_KIND_NONE || k > SIO_PAD_NEGCON) return false;
    return s.pad_state <= kLastPadState && card_context_valid(s.card) && card_context_valid(s.card_slots[0]) &&
           card_context_valid(s.card_slots[1]) && s.card_slot <= 1 && s.active_device <= SIO_DEVICE_CARD &&
           s.ack_device <= SIO_DEVICE_CARD && s.bus_owner <= SIO_OWNER_OTHER;
}

uint8_t derived_analog_kind(const sio_pad_port& pad) {
    return pad.kind == SIO_PAD_JOGCON ? SIO_PAD_JOGCON : SIO_PAD_ANALOG;
}

// Reads the section into `s` (a copy of the port) and completes it; false for a section
// the port must not take.
bool parse(const uint8_t* data, uint32_t size, sio_state& s) {
    if (!data || !size_known(size)) return false;
    state_cursor io = state_cursor::reading(data, size);
    wire w{};
    registers_pads_card_engine(io, s, w);
    if (!io.ok || !values_valid(s, w)) return false;

    s.pad_present = w.presence;
    s.pad_port = s.port <= 1 ? s.port : 0xFFFFFFFFu;
    if (s.pad_reply_size > sizeof s.pad_reply) s.pad_state = s.pad_reply_size = s.pad_pos = s.pad_cmd = 0;
    for (int p = 0; p < 2; ++p) s.pads[p].pending_kind = int8_t(w.pending_kind[p]);
    s.byte_seq = s.ack_byte_seq;  // the byte trace numbering goes on from the saved point

    for (sio_pad_port& pad : s.pads) pad.mode_locked = 0;
    if (size == kUpToAckSeq) {
        static const uint8_t kMotorMap[6] = {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
        for (sio_pad_port& pad : s.pads) {
            std::memcpy(pad.motor_map, kMotorMap, sizeof kMotorMap);
            pad.motor_small = pad.motor_large = 0;
        }
    } else {
        motors(io, s);
    }
    if (size <= kUpToMotors) {
        for (sio_pad_port& pad : s.pads) pad.dial_last = pad.jogcon_cmd = pad.jogcon_strength = 0;
    } else {
        jogcon(io, s);
    }
    if (size == SIO_STATE_SIZE) {
        modes(io, s);
        for (sio_pad_port& pad : s.pads) {
            pad.mode_locked = pad.mode_locked ? 1 : 0;
            if (pad.analog_kind != SIO_PAD_JOGCON) pad.analog_kind = SIO_PAD_ANALOG;
        }
    } else {
        for (sio_pad_port& pad : s.pads) pad.analog_kind = derived_analog_kind(pad);
    }
    return io.at_end();
}

}  // namespace

extern "C" {

uint32_t sio_state_size(void) { return SIO_STATE_SIZE; }

void sio_save_state(uint8_t* out) {
    if (!out) return;
    state_cursor io = state_cursor::writing(out, SIO_STATE_SIZE);
    wire w{uint8_t(sio.pad_present), {sio.pads[0].pending_kind, sio.pads[1].pending_kind}};
    registers_pads_card_engine(io, sio, w);
    motors(io, sio);
    jogcon(io, sio);
    modes(io, sio);
}

uint32_t sio_state_size_check(const uint8_t* data, uint32_t size) {
    sio_state scratch = sio;
    return parse(data, size, scratch) ? 1 : 0;
}

uint32_t sio_load_state_checked(const uint8_t* data, uint32_t size) {
    sio_state next = sio;
    if (!parse(data, size, next)) return 0;
    sio = next;
    return 1;
}

void sio_state_layout(uint32_t out[5]) {
    static const uint32_t kParts[5] = {10, 38, 475, 533, SIO_STATE_SIZE};
    if (out) std::memcpy(out, kParts, sizeof kParts);
}

}  // extern "C"
