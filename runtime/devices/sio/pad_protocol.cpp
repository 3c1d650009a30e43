// The pad side of a pad transaction: 0x01, a command byte, then the reply while the
// guest sends the parameters. Digital, analog (with the configuration commands),
// JogCon and NeGcon-type pads.
#include <cstring>

#include "devices/sio/pad.h"
#include "devices/sio/sio_state.h"

namespace {

// Answers the guest one byte at a time as a state machine on sio.pad_state: 0 waits for 0x01, 1
// takes the command byte, 2 takes parameters. The command byte prepares the whole reply in
// sio.pad_reply and sends its first entry; each parameter byte then returns the entry at
// sio.pad_pos while its own value may change the pad's settings. A refused command or the last
// reply byte goes out without an ACK and returns the state to 0. Settings such as config_mode and
// motor_map live in sio.pads and outlast the transaction.
constexpr uint8_t kConfigId = 0xF3;

bool port_connected(uint32_t port) { return port <= 1 && (sio.pad_present & (1u << port)); }

// The low digit of an id agrees with the reply length: 0x41 goes with 2 + 2 = 4 bytes, 0x73 with 2
// + 6 = 8. Configuration mode hides the kind behind 0xF3.
uint8_t pad_id(const sio_pad_port& pad) {
    if (pad.config_mode) return kConfigId;
    static const uint8_t ids[4] = {0x41, 0x73, 0xE3, 0x23};
    return ids[pad.kind & 3];
}

void set_reply(const uint8_t (&bytes)[8]) {
    std::memcpy(sio.pad_reply, bytes, 8);
    sio.pad_reply_size = 8;
}

void end_with(uint8_t answer) {
    sio_pad_end_transaction();
    sio_answer(answer, 0);
}

// Apply the host's kind requests between transactions; a locked analog mode holds
// against changes among the first three kinds, but not into or out of NeGcon-type.
void apply_pending_kinds() {
    for (int port = 0; port < 2; ++port) {
        sio_pad_port& pad = sio.pads[port];
        if (pad.pending_kind == SIO_PAD_KIND_NONE || pad.config_mode) continue;
        // With the mode locked, analog to digital gives false != false and the request waits;
        // analog to NeGcon-type gives true != false and goes through.
        const bool crosses_negcon = (pad.pending_kind == SIO_PAD_NEGCON) != (pad.kind == SIO_PAD_NEGCON);
        if (pad.mode_locked && !crosses_negcon) continue;
        sio_set_pad_kind(port, static_cast<uint32_t>(pad.pending_kind));
        pad.pending_kind = SIO_PAD_KIND_NONE;
    }
}

void jogcon_reply(sio_pad_port& pad) {
    // A stick byte of 0x80 is dial 0, 0x00 is -128 and 0xFF is 127. Direction compares with the
    // dial of the previous JogCon reply, so dial_last must change only after the comparison.
    const int8_t dial = static_cast<int8_t>(pad.sticks[0] - 0x80);
    uint8_t direction = 0;
    if (dial > pad.dial_last) direction = 1;
    if (dial < pad.dial_last) direction = 2;
    sio.pad_reply[4] = static_cast<uint8_t>(dial);
    // Sign extension, low byte first: dial -2 goes out as 0xFE, 0xFF.
    sio.pad_reply[5] = dial < 0 ? 0xFF : 0x00;
    sio.pad_reply[6] = static_cast<uint8_t>((pad.jogcon_cmd << 4) + direction);
    sio.pad_reply[7] = 0x00;
    sio.pad_reply_size = 8;
    pad.dial_last = dial;
}

void poll_reply(sio_pad_port& pad) {
    sio.pad_reply[0] = pad_id(pad);
    sio.pad_reply[1] = 0x5A;
    sio.pad_reply[2] = static_cast<uint8_t>(pad.buttons);
    sio.pad_reply[3] = static_cast<uint8_t>(pad.buttons >> 8);
    if (pad.kind == SIO_PAD_JOGCON) {
        jogcon_reply(pad);
    } else if (pad.kind == SIO_PAD_DIGITAL && !pad.config_mode) {
        sio.pad_reply_size = 4;
    } else {
        sio.pad_reply[4] = pad.sticks[2];
        sio.pad_reply[5] = pad.sticks[3];
        sio.pad_reply[6] = pad.sticks[0];
        sio.pad_reply[7] = pad.sticks[1];
        sio.pad_reply_size = 8;
    }
}

// Configuration-mode answers; false for a command the pad does not know there.
bool config_reply(const sio_pad_port& pad, uint8_t cmd, bool jogcon_tables) {
    const uint8_t m = pad.kind != SIO_PAD_DIGITAL ? 0x01 : 0x00;
    switch (cmd) {
    case 0x43:
    case 0x44:
    case 0x4F: set_reply({kConfigId, 0x5A, 0, 0, 0, 0, 0, 0}); return true;
    case 0x45:
        if (jogcon_tables) set_reply({kConfigId, 0x5A, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00});
        else set_reply({kConfigId, 0x5A, 0x03, m, 0x01, 0x02, 0x01, 0x00});
        return true;
    case 0x46:
        // The zero tail is filled by jogcon_table_param when the first parameter arrives, before
        // entry 4 is sent.
        if (jogcon_tables) set_reply({kConfigId, 0x5A, 0, 0, 0, 0, 0, 0});
        else set_reply({kConfigId, 0x5A, 0x00, 0x00, 0x01, 0x02, 0x00, 0x0A});
        return true;
    case 0x47: set_reply({kConfigId, 0x5A, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00}); return true;
    case 0x4C:
        if (jogcon_tables) set_reply({kConfigId, 0x5A, 0, 0, 0, 0, 0, 0});
        else set_reply({kConfigId, 0x5A, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00});
        return true;
    case 0x4D: {
        // The current map is copied into the reply first, so the guest reads the old entries back
        // while its parameters overwrite them.
        const uint8_t* map = pad.motor_map;
        set_reply({kConfigId, 0x5A, map[0], map[1], map[2], map[3], map[4], map[5]});
        return true;
    }
    default: return false;
    }
}

// With the legacy switch a pad answers a few fixed tables in or out of configuration mode.
bool legacy_reply(const sio_pad_port& pad, uint8_t cmd) {
    switch (cmd) {
    case 0x45:
    case 0x46:
    case 0x47:
    case 0x4C: return config_reply(pad, cmd, false);
    case 0x4D: set_reply({kConfigId, 0x5A, 0, 0, 0, 0, 0, 0}); return true;
    default: return false;
    }
}

void command_byte(uint8_t cmd) {
    sio.pad_cmd = cmd;
    sio.pad_pos = 1;
    if (!port_connected(sio.pad_port)) return end_with(0xFF);
    sio_pad_port& pad = sio.pads[sio.pad_port];
    const uint8_t id = pad_id(pad);

    if (pad.kind == SIO_PAD_NEGCON) {
        set_reply({0x23, 0x5A, static_cast<uint8_t>(pad.buttons), static_cast<uint8_t>(pad.buttons >> 8),
                   pad.sticks[0], pad.negcon[0], pad.negcon[1], pad.negcon[2]});
        if (cmd != 0x42) return end_with(0x23);
    } else if (cmd == 0x42) {
        poll_reply(pad);
    } else if (!pad.dualshock) {
        return end_with(pad.kind == SIO_PAD_DIGITAL ? id : 0xFF);
    } else if (cmd == 0x43) {
        // Outside configuration mode 0x43 answers like a poll, so on a JogCon it also moves
        // dial_last on.
        if (sio.legacy_pad_config || pad.config_mode) set_reply({kConfigId, 0x5A, 0, 0, 0, 0, 0, 0});
        else poll_reply(pad);
    } else if (sio.legacy_pad_config) {
        if (!legacy_reply(pad, cmd)) return end_with(0xFF);
    } else if (!pad.config_mode || !config_reply(pad, cmd, pad.kind == SIO_PAD_JOGCON)) {
        return end_with(0xFF);
    }
    sio.pad_state = 2;
    sio_answer(sio.pad_reply[0], 1);
}

// The JogCon completes some info tables from their first parameter.
bool jogcon_table_param(uint8_t cmd, uint8_t param) {
    // The edits touch entries 4 to 7 and run at position 2, ahead of their being sent. True means
    // the command is one of these tables, even when the parameter changed nothing.
    static const uint8_t info0[4] = {0x01, 0x02, 0x00, 0x0A};
    static const uint8_t info1[4] = {0x01, 0x01, 0x01, 0x14};
    uint8_t* tail = sio.pad_reply + 4;
    switch (cmd) {
    case 0x46:
        if (param == 0x00) std::memcpy(tail, info0, 4);
        if (param == 0x01) std::memcpy(tail, info1, 4);
        return true;
    case 0x47:
        if (param != 0x00) std::memset(tail, 0, 4);
        return true;
    case 0x4C:
        if (param == 0x00) tail[1] = 0x04;
        if (param == 0x01) tail[0] = 0x03;
        return true;
    default: return false;
    }
}

void parameter_byte(uint8_t byte) {
    const uint32_t p = sio.pad_pos;
    sio_pad_port& pad = sio.pads[sio.pad_port <= 1 ? sio.pad_port : (sio.port & 1)];
    const uint8_t cmd = sio.pad_cmd;

    const bool jogcon_table = pad.kind == SIO_PAD_JOGCON && p == 2 && jogcon_table_param(cmd, byte);
    // Positions 2 to 7 match motor_map entries 0 to 5. With a map starting 0x00, 0x01, a poll's
    // byte at position 2 sets the small motor and the one at 3 the large; other map values ignore
    // the byte.
    if (!jogcon_table && p >= 2 && p <= 7) {
        if (cmd == 0x42 && pad.kind != SIO_PAD_NEGCON) {
            const uint8_t motor = pad.motor_map[p - 2];
            if (motor == 0x00 && pad.kind == SIO_PAD_JOGCON) {
                pad.jogcon_cmd = byte >> 4;
                pad.jogcon_strength = byte & 0x0F;
            } else if (motor == 0x00) {
                pad.motor_small = byte;
            } else if (motor == 0x01) {
                pad.motor_large = byte;
            }
        }
        if (cmd == 0x4D) pad.motor_map[p - 2] = byte;
    }
    if (!sio.legacy_pad_config) {
        // The reply was built at the command byte, so entering or leaving the mode here does not
        // change the length or contents of the reply in progress.
        if (cmd == 0x43 && p == 2) pad.config_mode = byte == 0x01;
        if (cmd == 0x44 && p == 2) {
            pad.kind = byte == 0x01 ? pad.analog_kind : uint8_t{SIO_PAD_DIGITAL};
            // Drops a waiting host request, which could otherwise undo the guest's choice at the
            // start of a later transaction.
            pad.pending_kind = SIO_PAD_KIND_NONE;
        }
        if (cmd == 0x44 && p == 3) {
            if (byte == 0x03) pad.mode_locked = 1;
            if (byte == 0x02) pad.mode_locked = 0;
        }
    }
    if (p >= sio.pad_reply_size) return end_with(0xFF);
    const uint8_t answer = sio.pad_reply[p];
    sio.pad_pos = static_cast<uint8_t>(p + 1);
    if (sio.pad_pos < sio.pad_reply_size) sio_answer(answer, 1);
    else end_with(answer);  // the last byte of the reply comes without ACK
}

}  // namespace

extern "C" {

// Also run on port reset and deselect. A size of 0 puts the old reply bytes out of reach; the
// pad's settings stay.
void sio_pad_end_transaction(void) {
    sio.pad_state = 0;
    sio.pad_reply_size = 0;
    sio.pad_pos = 0;
    sio.pad_cmd = 0;
}

void sio_pad_protocol(uint8_t byte) {
    switch (sio.pad_state) {
    case 0:
        // Runs only between transactions, so a host request cannot change the kind under a reply,
        // and before 0x01 is answered, so the coming id already shows it.
        apply_pending_kinds();
        if (byte == 0x01 && port_connected(sio.port)) {
            sio.pad_port = sio.port;
            sio.pad_state = 1;
            sio_answer(0xFF, 1);
        } else {
            sio_answer(0xFF, 0);
        }
        break;
    case 1: command_byte(byte); break;
    case 2: parameter_byte(byte); break;
    default: end_with(0xFF); break;
    }
}

}  // extern "C"
