/*
 * Carries the guest's motor levels, short rumble requests and JogCon forces to the host devices
 * once per update. Each update advances a frame counter that ages the requests, then handles each
 * port, force feedback before motors. The slots hold the last levels and the haptic handles, while
 * the shared input flags hold the pending requests. Device calls go through one table of
 * operations.
 */
#include "devices/input/host_rumble.h"

#include <cstdio>
#include <cstdlib>

#include "devices/input/host_input_flags.h"
#include "devices/input/host_pads.h"
#include "devices/sio/pad.h"

namespace {

// Effects are run again on each update while a force is wanted, so 120 ms bridges the gap between
// frames and lets the force die out if updates stop.
constexpr uint32_t kEffectMs = 120;
uint32_t frame_counter = 0;

// An unset or empty variable, or one starting with 0, means off; the answer is kept for the whole
// run.
bool trace_on() {
    static const bool on = [] {
        const char* v = std::getenv("PSX_RUMBLE_TRACE");
        return v && v[0] && v[0] != '0';
    }();
    return on;
}

host_input_device_ops& ops() { return *host_input_device_ops_record(); }

platform_sdl_haptic_effect constant_effect(int16_t level, uint32_t length) {
    return platform_sdl_haptic_effect{PLATFORM_SDL_HAPTIC_CONSTANT, length, level, 0, 0};
}
// The coefficient must not exceed 32767 or the cast turns it negative; host_jogcon_force_value
// peaks at exactly that.
platform_sdl_haptic_effect spring_effect(uint16_t coefficient, uint32_t length) {
    return platform_sdl_haptic_effect{PLATFORM_SDL_HAPTIC_SPRING, length, 0, int16_t(coefficient), 0xFFFF};
}

// A negative id is an effect the device did not get. The new level is uploaded before the effect
// is started again.
void play_one(void* device, int id, bool on, const platform_sdl_haptic_effect& e) {
    if (id < 0) return;
    if (!on) {
        ops().haptic_stop(device, id);
        return;
    }
    ops().haptic_update(device, id, &e);
    ops().haptic_run(device, id);
}

void rumble_port(int port, bool trace) {
    host_pad_slot& s = host_pad_slots()[port];
    host_jogcon_ffb_update(port, &s, trace);
    uint8_t small = 0, large = 0;
    sio_pad_motors(port, &small, &large);
    host_rumble_request& req = host_input_flags_record()->rumble[port];
    // A request belongs to the gamepad it was made for; once the slot holds another instance, it
    // is dropped.
    if (s.instance != req.instance) {
        req = host_rumble_request{};
        req.instance = s.instance;
    } else if (req.active && frame_counter - req.stamp < 8) {
        // A request stamped at frame 100 counts for updates 101 to 107 and is ignored from 108 on.
        // It can only strengthen what the guest asks for. The unsigned subtraction stays right
        // when the counter wraps.
        if (req.small_on && small == 0) small = 255;
        if (req.large > large) large = req.large;
    }
    const bool changed = !(s.rumble_sent && small == s.last_small && large == s.last_large);
    if (s.gamepad) {
        // Running motors are sent again on every update because each command lasts 100 ms. Silence
        // is sent once, when it follows a non-zero level.
        if (small || large || (changed && s.rumble_sent)) {
            const bool on = small || large;
            // Multiplying by 257 stretches 0..255 to 0..65535, so 128 becomes 32896. The small
            // motor is only on or off. After a rejection the calls go on, but the message is
            // printed once per opened gamepad.
            if (!ops().rumble(s.gamepad, uint16_t(large * 257), small ? 0xFFFF : 0, on ? 100 : 0) && !s.rumble_rejected) {
                std::fprintf(stderr, "morvelant runtime: controller for slot %d rejected rumble: %s\n", port + 1,
                             ops().error ? ops().error() : "");
                s.rumble_rejected = 1;
            }
        }
        if (trace && changed) std::printf("morvelant rumble: slot=%d small=%u large=%u\n", port + 1, small, large);
    } else if (trace && changed) {
        std::printf("morvelant rumble: slot=%d small=%u large=%u host=none\n", port + 1, small, large);
    }
    s.last_small = small;
    s.last_large = large;
    s.rumble_sent = 1;
}

}  // namespace

uint32_t host_rumble_frame(void) { return frame_counter; }

// Only stores the request, replacing an earlier one; the next update plays it. A large level of
// 300 becomes 255 and -5 becomes 0.
int host_pad_rumble(int slot, int small_on, int large) {
    if (slot != 0 && slot != 1) return 0;
    host_rumble_request& r = host_input_flags_record()->rumble[slot];
    r.instance = host_pad_slots()[slot].instance;
    r.small_on = small_on ? 1 : 0;
    r.large = uint8_t(large < 0 ? 0 : large > 255 ? 255 : large);
    r.active = 1;
    r.stamp = frame_counter;
    return 1;
}

void host_rumble_update(void) {
    const bool trace = trace_on();
    // Advanced before the ports, so a request made since the last update has age 1.
    ++frame_counter;
    rumble_port(0, trace);
    rumble_port(1, trace);
}

// Only the low four bits of each byte count. Strength 8 gives 8 * 32767 / 15 = 17475: command 1
// returns it in the low half, command 2 returns its negative there as 0xBBBD, and commands from 3
// up put it in the high half as a spring.
uint32_t host_jogcon_force_value(uint8_t command, uint8_t strength, bool invert) {
    const unsigned n = command & 0x0F;
    if (n == 0) return 0;
    const int32_t level = int32_t(strength & 0x0F) * 32767 / 15;
    if (level == 0) return 0;
    if (n >= 3) return uint32_t(level) << 16;
    int32_t constant = n == 1 ? level : -level;
    if (n == 2 && invert) constant = -constant;
    return uint32_t(uint16_t(int16_t(constant)));
}

void host_jogcon_ffb_update(int port, host_pad_slot* slot, bool trace) {
    if (!slot) return;
    host_haptic& h = slot->haptic;
    const host_input_flags& flags = *host_input_flags_record();
    const bool applies = flags.jogcon_ffb_enabled && sio_pad_kind(port) == SIO_PAD_JOGCON;
    uint8_t c = 0, s = 0;
    uint32_t v = 0;
    if (applies) {
        sio_pad_jogcon_ffb(port, &c, &s);
        // One attempt per gamepad, so a device without usable haptics is not opened again on every
        // update.
        if (!h.tried && slot->gamepad) {
            h.tried = 1;
            if (host_haptic_open(&h, slot->gamepad))
                std::printf("morvelant runtime: EXPERIMENTAL JogCon force feedback on slot %d (constant %s, spring %s)\n",
                            port + 1, h.constant_id >= 0 ? "yes" : "no", h.spring_id >= 0 ? "yes" : "no");
        }
        v = host_jogcon_force_value(c, s, flags.jogcon_ffb_invert);
    }
    if (v) {
        host_haptic_play(&h, int16_t(uint16_t(v)), uint16_t(v >> 16), kEffectMs);
        h.running = 1;
    } else if (h.running) {
        // Runs once when the force ends or the port stops being a JogCon, not on each idle update.
        host_haptic_stop_all(&h);
        h.running = 0;
    }
    const uint32_t previous = h.last_value;
    h.last_value = v;
    if (trace && v != previous)
        std::printf("morvelant ffb: slot=%d jogcon cmd=%u strength=%u constant=%d spring=%u host=%s\n", port + 1, c, s,
                    int(int16_t(uint16_t(v))), unsigned(v >> 16), h.device ? "wheel" : "none");
}

// On failure the record is left with no device and both ids at -1, which makes the play and stop
// calls do nothing.
bool host_haptic_open(host_haptic* h, platform_sdl_gamepad* pad) {
    if (!h) return false;
    h->device = nullptr;
    h->constant_id = h->spring_id = -1;
    if (!pad) return false;
    void* device = ops().haptic_open(pad);
    if (!device) return false;
    const uint32_t features = ops().haptic_features(device);
    if (features & PLATFORM_SDL_HAPTIC_CONSTANT) {
        const platform_sdl_haptic_effect e = constant_effect(0, kEffectMs);
        h->constant_id = ops().haptic_create(device, &e);
    }
    if (features & PLATFORM_SDL_HAPTIC_SPRING) {
        const platform_sdl_haptic_effect e = spring_effect(0, kEffectMs);
        h->spring_id = ops().haptic_create(device, &e);
    }
    // With neither effect the device is of no use and is closed here, as the record will not own
    // it.
    if (h->constant_id < 0 && h->spring_id < 0) {
        ops().haptic_close(device);
        h->constant_id = h->spring_id = -1;
        return false;
    }
    h->device = device;
    return true;
}

// The halves are handled apart, so going from a constant force to a spring also stops the constant
// one.
void host_haptic_play(host_haptic* h, int16_t constant, uint16_t spring, uint32_t length_ms) {
    if (!h || !h->device) return;
    play_one(h->device, h->constant_id, constant != 0, constant_effect(constant, length_ms));
    play_one(h->device, h->spring_id, spring != 0, spring_effect(spring, length_ms));
}

void host_haptic_stop_all(host_haptic* h) {
    if (h && h->device) ops().haptic_stop_all(h->device);
}

// Can be called twice, since the cleared device pointer makes the second call do nothing.
void host_haptic_close(host_haptic* h) {
    if (!h) return;
    host_haptic_stop_all(h);
    if (h->device) ops().haptic_close(h->device);
    h->device = nullptr;
    h->constant_id = h->spring_id = -1;
}

// Keeps the devices open, so the next update can start the effects again if the guest still asks
// for force.
void host_input_stop_haptics(void) {
    for (int k = 0; k < 2; ++k) {
        host_haptic& h = host_pad_slots()[k].haptic;
        host_haptic_stop_all(&h);
        h.running = 0;
        h.last_value = 0;
    }
}
