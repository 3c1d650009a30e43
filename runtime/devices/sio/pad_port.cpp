// The pad ports as the host input sees them: setters for buttons, sticks, presence and
// kind, getters for the motors and the JogCon force feedback.
#include <cstring>

#include "devices/sio/pad.h"
#include "devices/sio/sio_state.h"

namespace {

sio_pad_port* pad_at(int port) { return (port == 0 || port == 1) ? &sio.pads[port] : nullptr; }

// The range test comes first, so the shift only ever sees 0 or 1.
bool connected(int port) { return (port == 0 || port == 1) && (sio.pad_present & (1u << port)); }

// Power-on state of one port. The zero fill also makes the kind SIO_PAD_DIGITAL; the fields set
// after it are those whose resting value is not zero.
void reset_port(sio_pad_port& pad) {
    std::memset(&pad, 0, sizeof pad);
    // The button word is active-low, so all ones means nothing is pressed.
    pad.buttons = 0xFFFF;
    std::memset(pad.sticks, 0x80, sizeof pad.sticks);
    std::memset(pad.motor_map, 0xFF, sizeof pad.motor_map);
    pad.analog_kind = SIO_PAD_ANALOG;
    pad.dualshock = 1;
    // The zero left by the fill would read as a request for SIO_PAD_DIGITAL.
    pad.pending_kind = SIO_PAD_KIND_NONE;
}

// Turns a kind from the host into a valid one: 4 or more becomes digital. Choosing a JogCon also
// switches dualshock on at once, even for a change that is only requested. It indexes the port
// directly, so callers check the port first.
uint8_t host_kind(int port, uint32_t kind) {
    if (kind > SIO_PAD_NEGCON) kind = SIO_PAD_DIGITAL;
    if (kind == SIO_PAD_JOGCON) sio.pads[port].dualshock = 1;
    return static_cast<uint8_t>(kind);
}

void store_sticks(sio_pad_port& pad, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry) {
    pad.sticks[0] = lx;
    pad.sticks[1] = ly;
    pad.sticks[2] = rx;
    pad.sticks[3] = ry;
}

}  // namespace

extern "C" {

// Leaves both ports unplugged. A caller that wants to keep the host's pads takes sio_pad_plugs_now
// before and restores it after.
void sio_pad_reset_ports(void) {
    for (sio_pad_port& pad : sio.pads) reset_port(pad);
    sio.pad_present = 0;
    sio_pad_end_transaction();
    sio.pad_port = 0;
}

void sio_pad_init(int count) {
    (void)count;  // the port always has two pads
    sio_pad_reset_ports();
    // Has to follow the reset, which clears the presence bits.
    sio.pad_present = 0x3;
    std::memset(sio.pad_reply, 0, sizeof sio.pad_reply);
    sio.port = 0;
    // A selected card stays selected; only a pad is dropped.
    if (sio.active_device == SIO_DEVICE_PAD) sio.active_device = SIO_DEVICE_NONE;
}

sio_pad_plugs sio_pad_plugs_now(void) {
    sio_pad_plugs p{};
    p.present = sio.pad_present & 0x3u;
    for (int port = 0; port < 2; ++port) {
        p.kind[port] = sio.pads[port].kind;
        p.dualshock[port] = sio.pads[port].dualshock;
    }
    return p;
}

// Uses sio_set_pad_kind directly, not host_kind, so a JogCon saved with dualshock off comes back
// that way. plugs must not be null.
void sio_pad_plugs_restore(const sio_pad_plugs* plugs) {
    for (int port = 0; port < 2; ++port) {
        sio_set_pad_present(port, plugs->present & (1u << port));
        sio_set_pad_kind(port, plugs->kind[port]);
        sio_set_pad_dualshock(port, plugs->dualshock[port]);
    }
}

void sio_set_legacy_pad_config(uint32_t flag) {
    sio.legacy_pad_config = flag != 0;
    // Both pads leave configuration mode on each call, even when the flag does not change.
    for (sio_pad_port& pad : sio.pads) pad.config_mode = 0;
}

uint32_t sio_legacy_pad_config(void) { return sio.legacy_pad_config; }

void sio_set_multitap_analog(uint32_t flag) { sio.multitap_analog = flag; }
uint32_t sio_multitap_analog(void) { return sio.multitap_analog; }
void sio_set_multitap_port(uint32_t flag) { (void)flag; }
void sio_reset_multitap(void) {}

// Stores the active-low word as given: Cross alone held down is 0xBFFF.
void sio_set_pad_buttons(int port, uint16_t buttons) {
    if (sio_pad_port* pad = pad_at(port)) pad->buttons = buttons;
}

void sio_set_pad_sticks(int port, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry) {
    if (sio_pad_port* pad = pad_at(port)) store_sticks(*pad, lx, ly, rx, ry);
}

void sio_set_pad_negcon(int port, uint8_t a, uint8_t b, uint8_t c) {
    if (sio_pad_port* pad = pad_at(port)) {
        pad->negcon[0] = a;
        pad->negcon[1] = b;
        pad->negcon[2] = c;
    }
}

// Any nonzero flag plugs the pad in, such as the 2 that sio_pad_plugs_restore passes for port 1.
// Unplugging clears the motor and force feedback output but keeps the kind, buttons and sticks.
void sio_set_pad_present(int port, uint32_t flag) {
    sio_pad_port* pad = pad_at(port);
    if (!pad) return;
    if (flag) {
        sio.pad_present |= 1u << port;
        return;
    }
    sio.pad_present &= ~(1u << port);
    pad->motor_small = pad->motor_large = 0;
    pad->dial_last = 0;
    pad->jogcon_cmd = pad->jogcon_strength = 0;
}

void sio_set_pad_dualshock(int port, uint32_t flag) {
    sio_pad_port* pad = pad_at(port);
    if (!pad) return;
    pad->dualshock = flag != 0;
    // Without dualshock the pad cannot stay in configuration mode or keep its motors running.
    if (!flag) pad->config_mode = pad->motor_small = pad->motor_large = 0;
}

// Changes the kind at once. Both comparisons need the old kind, so it is overwritten only after
// them. A waiting request is left alone; callers that must cancel it do so themselves.
void sio_set_pad_kind(int port, uint32_t kind) {
    sio_pad_port* pad = pad_at(port);
    if (!pad) return;
    if (kind != pad->kind) {
        pad->dial_last = 0;
        pad->jogcon_cmd = pad->jogcon_strength = 0;
    }
    // True only when entering or leaving NeGcon. Digital to analog keeps the motor mapping and
    // mode lock, while analog to NeGcon resets them.
    if ((kind == SIO_PAD_NEGCON) != (pad->kind == SIO_PAD_NEGCON)) {
        pad->config_mode = pad->mode_locked = 0;
        std::memset(pad->motor_map, 0xFF, sizeof pad->motor_map);
        pad->motor_small = pad->motor_large = 0;
    }
    pad->kind = static_cast<uint8_t>(kind);
    // Remembers the last analog or JogCon kind; switching to digital or NeGcon leaves it as it
    // was.
    if (kind == SIO_PAD_ANALOG || kind == SIO_PAD_JOGCON) pad->analog_kind = static_cast<uint8_t>(kind);
}

void sio_set_pad_analog_state(int port, uint32_t analog, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry) {
    sio_pad_port* pad = pad_at(port);
    if (!pad) return;
    sio_set_pad_kind(port, analog ? SIO_PAD_ANALOG : SIO_PAD_DIGITAL);
    store_sticks(*pad, lx, ly, rx, ry);
    // Drops an earlier request, which would otherwise still be waiting after the state set here.
    pad->pending_kind = SIO_PAD_KIND_NONE;
}

void sio_set_pad_kind_and_sticks(int port, uint32_t kind, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry) {
    sio_pad_port* pad = pad_at(port);
    if (!pad) return;
    sio_set_pad_kind(port, host_kind(port, kind));
    store_sticks(*pad, lx, ly, rx, ry);
    pad->pending_kind = SIO_PAD_KIND_NONE;
}

void sio_request_pad_kind(int port, uint32_t kind) {
    sio_pad_port* pad = pad_at(port);
    if (!pad) return;
    const uint8_t wanted = host_kind(port, kind);
    // Asking for the current kind cancels a waiting change: on a digital pad, a request for analog
    // followed by one for digital leaves nothing pending.
    pad->pending_kind = wanted == pad->kind ? SIO_PAD_KIND_NONE : static_cast<int8_t>(wanted);
}

uint8_t sio_pad_kind(int port) { return pad_at(port) ? sio.pads[port].kind : 0; }
uint32_t sio_pad_connected(int port) { return connected(port) ? 1u : 0u; }
uint8_t sio_pad_mode_locked(int port) { return pad_at(port) ? sio.pads[port].mode_locked : 0; }
// An invalid port reads as a pad with no button pressed.
uint16_t sio_pad_buttons(int port) { return pad_at(port) ? sio.pads[port].buttons : 0xFFFF; }
uint16_t sio_pad1_buttons(void) { return sio.pads[0].buttons; }

void sio_pad_sticks(int port, uint8_t out[4]) {
    if (sio_pad_port* pad = pad_at(port)) std::memcpy(out, pad->sticks, 4);
    else std::memset(out, 0x80, 4);
}

void sio_pad_negcon(int port, uint8_t out[3]) {
    if (sio_pad_port* pad = pad_at(port)) std::memcpy(out, pad->negcon, 3);
    else std::memset(out, 0, 3);
}

// Either output may be null. An unplugged port reads as motors off.
void sio_pad_motors(int port, uint8_t* small_motor, uint8_t* large_motor) {
    const bool on = connected(port);
    if (small_motor) *small_motor = on ? sio.pads[port].motor_small : 0;
    if (large_motor) *large_motor = on ? sio.pads[port].motor_large : 0;
}

void sio_pad_jogcon_ffb(int port, uint8_t* cmd, uint8_t* strength) {
    // The current kind counts here, so a JogCon that is only requested still reads as zero.
    const bool on = connected(port) && sio.pads[port].kind == SIO_PAD_JOGCON;
    if (cmd) *cmd = on ? sio.pads[port].jogcon_cmd : 0;
    if (strength) *strength = on ? sio.pads[port].jogcon_strength : 0;
}

}  // extern "C"
