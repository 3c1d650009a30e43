/*
 * Feeds the guest's pad ports once per poll. A forced or generated button word goes straight to
 * the first port and ends the poll; otherwise each port runs through the pipeline with the
 * callbacks defined here, and the resulting frame is stored, recorded and reported. A suppression
 * window, kept as two deadlines in the shared input flags, turns host input neutral until the user
 * has let go. A separate sampler reads the first usable port into a caller's frame without
 * touching the serial port.
 */
#include "devices/input/host_pad_poll.h"

#include <initializer_list>

#include "devices/input/host_input_flags.h"
#include "devices/input/host_pad_sample.h"
#include "devices/input/host_pads.h"
#include "devices/input/mouse_capture.h"
#include "devices/sio/pad.h"
#include "platform/sdl/sdl_joysticks.h"

namespace {

constexpr int kReturn = 40, kKeypadEnter = 88, kSpace = 44, kL = 15;

void record(int port, uint16_t b, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry, uint8_t kind) {
    if (auto* f = host_selfcheck_pad_hooks_record()->record_pad) f(port, b, lx, ly, rx, ry, kind);
}

int op_suppressed(void*, int, const HostPadFrame*) { return host_input_suppress_active() ? 1 : 0; }
int op_sample(void*, int port, HostPadFrame* f, int suppressed) {
    return host_pad_sample_port(port, f, suppressed != 0, false) ? 1 : 0;
}
// No mod controller source exists.
int op_mod_source(void*, int, HostPadSourceFrame*, int* flag) {
    if (flag) *flag = 0;
    return 0;
}
int op_neutral(void*, int port, HostPadFrame* f) {
    const int kind = host_input_port_pad_type(port, host_input_dev_mode() && port == 0) == 1 ? 1 : 0;
    *f = HostPadFrame{0xFFFF, 0x80, 0x80, 0x80, 0x80, uint8_t(kind), 1};
    return kind == 1;
}
// Without a mod source the source frame is passed on as it is, on an unplugged port.
void op_apply_mod_frame(void*, int port, const HostPadSourceFrame* s, int, HostPadFrame* out) {
    *out = HostPadFrame{uint16_t(s->buttons), uint8_t(s->lx), uint8_t(s->ly), uint8_t(s->rx), uint8_t(s->ry),
                        uint8_t(s->analog ? 1 : 0), 0};
    sio_set_pad_present(port, 0);
}
void op_release(void*) { host_mouse_release(); }
void op_mouse(void*, int valid, int kind, uint16_t buttons, uint8_t* rx, uint8_t* ry) {
    // The left pair is a centred filler; the right pair is copied back afterwards, which lets the
    // mouse act as the right stick.
    uint8_t sticks[4] = {0x80, 0x80, *rx, *ry};
    host_mouse_poll_pad(uint32_t(valid) | (uint32_t(kind) << 8), &buttons, sticks);
    *rx = sticks[2];
    *ry = sticks[3];
}
int op_triggers(void*, int port, uint32_t* flags, uint8_t* l, uint8_t* r) { return host_pad_triggers(port, flags, l, r); }
int op_transform(void*, int, const HostPadFrame*, const HostPadSourceFrame*, HostPadFrame*) { return 0; }
int op_sample_raw(void*, int port, uint16_t* buttons, uint8_t sticks[4]) {
    HostPadFrame f{};
    // Raw sampling fills the sticks even when the slot is set to a digital pad. A negative port is
    // refused by the sampler itself.
    if (port > 1 || !host_pad_sample_port(port, &f, false, true)) return 0;
    *buttons = f.buttons;
    sticks[0] = f.lx, sticks[1] = f.ly, sticks[2] = f.rx, sticks[3] = f.ry;
    return 1;
}

// The signed difference keeps the order right when the tick counter wraps: now 0xFFFFFFFB against
// deadline 5 gives -10, still before. It holds while the two are less than 2^31 ticks apart.
bool before(uint32_t now, uint32_t deadline) { return int32_t(now - deadline) < 0; }

}  // namespace

HostPadOps host_pad_source_ops(void) {
    return HostPadOps{nullptr,     op_suppressed, op_sample,   op_mod_source,  op_neutral,   op_apply_mod_frame,
                      op_release,  op_mouse,      op_triggers, op_transform,   op_sample_raw};
}

bool host_input_suppress_active(void) {
    host_input_flags& f = *host_input_flags_record();
    if (f.suppress_hard == 0) return false;
    const uint32_t now = host_input_device_ops_record()->ticks();
    // Up to the soft deadline the window is open regardless; from there to the hard one it stays
    // open while something is held. With soft 1000 and hard 3000, a key held at tick 1500 keeps it
    // open, and tick 3000 ends it. Once it is found over, both deadlines are cleared, so a later
    // press cannot reopen it.
    if (before(now, f.suppress_hard) && (before(now, f.suppress_soft) || host_input_any_active())) return true;
    f.suppress_soft = f.suppress_hard = 0;
    return false;
}

bool host_input_any_active(void) {
    int count = 0;
    const uint8_t* keys = host_input_device_ops_record()->key_state(&count);
    for (int code : {kReturn, kKeypadEnter, kSpace, kL})
        if (keys && code < count && keys[code]) return true;
    if (host_input_keyboard_buttons(1) != 0xFFFF) return true;
    for (int i = 0, n = platform_sdl_joystick_count(); i < n; ++i) {
        if (!platform_sdl_joystick_is_gamepad(i)) continue;
        // This may open a gamepad that belongs to no slot; it then stays open for later lookups.
        platform_sdl_gamepad* pad = host_input_gamepad_at(i);
        for (int b = 0; pad && b < PLATFORM_SDL_BUTTON_COUNT; ++b)
            if (platform_sdl_gamepad_button(pad, b)) return true;
    }
    return false;
}

void host_pad_force_buttons(uint16_t buttons) {
    const host_pad_slot& s = host_pad_slots()[0];
    // In developer input mode an empty first slot counts as an analog pad, whatever its stored
    // type.
    const int32_t type = (s.mode == HOST_PAD_MODE_NONE && host_input_dev_mode()) ? 1 : s.pad_type;
    sio_set_pad_buttons(0, buttons);
    uint8_t lx = 0x80, ly = 0x80;
    if (type == 1) {
        const auto pressed = [&](uint16_t bit) { return (buttons & bit) == 0; };
        // Buttons are active low, so a cleared direction bit pushes the stick to its end. Right
        // wins over left and down over up when both are pressed.
        lx = pressed(PAD_RIGHT) ? 0xFF : pressed(PAD_LEFT) ? 0 : 0x80;
        ly = pressed(PAD_DOWN) ? 0xFF : pressed(PAD_UP) ? 0 : 0x80;
    }
    sio_set_pad_sticks(0, lx, ly, 0x80, 0x80);
    const uint8_t kind = s.wheel ? SIO_PAD_JOGCON : type == 1 ? SIO_PAD_ANALOG : SIO_PAD_DIGITAL;
    sio_request_pad_kind(0, kind);
    record(0, buttons, lx, ly, 0x80, 0x80, kind);
}

void host_poll_pads(int32_t forced) {
    if (forced < 0) {
        uint16_t word = 0xFFFF;
        auto* mash = host_selfcheck_pad_hooks_record()->mash_input;
        // A generated word becomes a forced one, so both take the same path below and leave the
        // second port as it was.
        if (mash && mash(&word)) forced = word;
    }
    if (forced >= 0) {
        host_mouse_release();
        host_pad_force_buttons(uint16_t(forced));
        return;
    }
    const int32_t count = host_input_settings_record()->pad_count;
    const int ports = count >= 2 ? 2 : 1;
    const host_pad_start_diag& diag = *host_pad_start_diag_record();
    const uint32_t poll = diag.poll_number ? diag.poll_number() : 0;
    const HostPadOps ops = host_pad_source_ops();
    for (int port = 0; port < ports; ++port) {
        HostPadFrame f{};
        // A port without a frame keeps the state stored for it earlier, and nothing is recorded
        // for it.
        if (!host_pad_pipeline_run(&ops, port, &f)) continue;
        host_pad_set_frame(port, &f);
        record(port, f.buttons, f.lx, f.ly, f.rx, f.ry, f.mode);
        if (diag.frame_applied) diag.frame_applied(port, poll, f.buttons);
    }
}

void host_pad_sample_local(HostPadFrame* frame) {
    if (!frame) return;
    // No network session: the local slot is the first port and no input player is chosen.
    const int local = 0;
    const int order[] = {local, 1};
    int chosen = -1;
    for (int port : order) {
        if (host_pad_sample_port_simple(port, frame)) {
            frame->valid = 1;
            chosen = port;
            break;
        }
    }
    // With both slots empty the caller still gets a valid frame: an analog pad with no button
    // pressed and centred sticks.
    if (chosen < 0) *frame = HostPadFrame{0xFFFF, 0x80, 0x80, 0x80, 0x80, 1, 1};
    host_pad_frame_normalize(frame);
    const host_pad_start_diag& diag = *host_pad_start_diag_record();
    if (diag.local_sampled) diag.local_sampled(chosen < 0 ? local : chosen, frame->buttons);
}
