// Input commands: button words and sticks given for the two ports, a host layer and a
// timed route of button words. They are kept and reported beside the pads' own state
// only: the pads the guest reads are never changed here, frames are not counted down
// and the route is never stepped.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "devices/sio/pad.h"

using namespace debug_detail;

namespace {

// Checks button words, sticks and connection settings from requests and stores them in two
// file-wide objects, input and route, which the status commands read back. Values are parsed and
// checked before they are stored, so a refused set or press leaves the earlier state in place.
// Route steps are appended first and then started; appending is refused while the route is active.
// Starting a route withdraws the word given for its port, and clearing that port stops the route.
// In the signed fields -1 stands for not given or automatic.
struct InputState {
    int32_t p1_buttons = -1, p1_frames = 0, p1_pad_type = -1, p1_connected = -1;
    uint8_t p1_axes[4] = {0x80, 0x80, 0x80, 0x80};
    bool p1_axes_valid = false;
    int32_t p2_buttons = -1, p2_frames = 0, p2_connected = -1;
    bool host_layer = false;
    uint16_t host_buttons = 0xFFFF;
    uint8_t host_axes[4] = {0x80, 0x80, 0x80, 0x80};
    uint8_t host_lt = 0, host_rt = 0;
};

// Capacity of the route's fixed step array; cmd_input_route_append refuses a step once count has
// reached it.
constexpr uint32_t kRouteSteps = 4096;

// The route's steps and its progress. Entries below count are the route; what lies past it has no
// meaning. remaining holds the frames left in the step at index. A start_frame of 0 means there is
// no later frame to wait for, and waiting_for_load is the other way to hold back the start.
struct InputRoute {
    struct Step {
        uint32_t frames;
        uint16_t buttons;
    } steps[kRouteSteps];
    uint32_t count = 0;
    bool active = false, waiting_for_load = false;
    int32_t port = 1;
    uint32_t index = 0, remaining = 0;
    uint64_t start_frame = 0;
};

InputState input;
InputRoute route;

// JSON literals for the %s fields of the replies, which stand there without quotes.
const char* word(bool b) { return b ? "true" : "false"; }

// An axis key: clamped to 0..255; absent or negative gives the centre.
uint8_t axis(const char* request, const char* key, uint8_t rest, bool* given = nullptr) {
    // The default of -1 sends an absent key and a negative value down the same path. A request
    // with 300 gives 255, one with -5 gives rest.
    const int32_t v = debug_arg_int(request, key, -1);
    if (v < 0) return rest;
    // Set but never cleared here, so one flag can be shared by several keys.
    if (given) *given = true;
    return uint8_t(std::min(v, 255));
}

constexpr const char* kAxisKeys[4] = {"lx", "ly", "rx", "ry"};

// Rewrites all four axes on each call: an axis the request lacks goes back to 0x80 and does not
// keep its earlier value. A request with only lx = 200 stores 200, 128, 128, 128 and marks the
// axes valid; one without axis keys stores the centre and marks them not valid.
void read_port1_axes(const char* request) {
    bool any = false;
    for (int i = 0; i < 4; ++i) input.p1_axes[i] = axis(request, kAxisKeys[i], 0x80, &any);
    input.p1_axes_valid = any;
}

// "buttons" as hexadecimal text (a bare JSON number keeps its decimal meaning): false
// after the refusal of a value that is not one; *present whether the key was given.
bool hex_buttons(int32_t id, const char* request, int32_t* out, bool* present) {
    // The caller passes its default in through *out, and the two casts carry the 32 bits through
    // unchanged.
    uint32_t word = uint32_t(*out);
    if (!arg_hex(id, request, "buttons", &word, present)) return false;
    *out = int32_t(word);
    return true;
}

// Sends the refusal itself, so a caller that gets false must return without another reply.
bool valid_connected(int32_t id, int32_t connected) {
    if (connected >= -1 && connected <= 1) return true;
    debug_reply_error(id, "connected must be -1 (automatic), 0, or 1");
    return false;
}

// Same contract as valid_connected: on false the error reply has already gone out.
bool valid_pad_type(int32_t id, int32_t pad_type) {
    if (pad_type >= -1 && pad_type <= 2) return true;
    debug_reply_error(id, "pad_type must be -1 (automatic), 0, 1, or 2");
    return false;
}

// Stores a given word for one port; port 2 keeps its low 16 bits only.
void give(const char* request, int32_t port, int32_t buttons, int32_t frames, int32_t pad_type, int32_t connected) {
    // No pad type or sticks are kept for port 2, so those parts of the request are dropped for it.
    // Each other number takes the port 1 path below.
    if (port == 2) {
        input.p2_connected = connected;
        input.p2_buttons = buttons & 0xFFFF;
        input.p2_frames = frames;
        return;
    }
    input.p1_pad_type = pad_type;
    input.p1_connected = connected;
    input.p1_buttons = buttons;
    input.p1_frames = frames;
    read_port1_axes(request);
}

// Ends the run but keeps the steps, count and port, so the same route can be started again.
void stop_route() {
    route.active = route.waiting_for_load = false;
    route.index = route.remaining = 0;
}

// Appends one pad's live state, read from the pad code and not from input. The text ends in a
// comma, so the caller must write another member after it. Ports count from 0 here, while requests
// use 1 and 2.
void add_slot(ReplyText& t, const char* name, int port) {
    uint8_t sticks[4], negcon[3];
    sio_pad_sticks(port, sticks);
    sio_pad_negcon(port, negcon);
    const uint8_t kind = sio_pad_kind(port);
    t.add("\"%s\":{\"buttons\":\"0x%04X\",\"connected\":%s,\"analog\":%s,\"type\":%d,\"sticks\":[%u,%u,%u,%u],"
          "\"negcon\":[%u,%u,%u],\"mode_locked\":%s},",
          name, sio_pad_buttons(port), word(sio_pad_connected(port)), word(kind != 0), int(kind), sticks[0], sticks[1],
          sticks[2], sticks[3], negcon[0], negcon[1], negcon[2], word(sio_pad_mode_locked(port)));
}

}  // namespace

// Has two forms. With layer "host" it fills the host fields, where missing sticks fall back to
// 0x80 and missing triggers to 0. Otherwise it gives a word to a port with a frame count of 0, and
// buttons must be present.
void cmd_set_input(int32_t id, const char* request) {
    const int32_t connected = debug_arg_int(request, "connected", -1);
    if (!valid_connected(id, connected)) return;
    char layer[16];
    if (debug_arg_str(request, "layer", layer, sizeof layer) && std::strcmp(layer, "host") == 0) {
        // PlayStation pad words are active low, so all bits set means that no button is held.
        int32_t buttons = 0xFFFF;
        bool given = false;
        if (!hex_buttons(id, request, &buttons, &given)) return;
        input.host_buttons = uint16_t(buttons);
        for (int i = 0; i < 4; ++i) input.host_axes[i] = axis(request, kAxisKeys[i], 0x80);
        input.host_lt = axis(request, "lt", 0);
        input.host_rt = axis(request, "rt", 0);
        input.host_layer = true;
        return debug_reply_ok(id);
    }
    int32_t buttons = 0;
    bool given = false;
    if (!hex_buttons(id, request, &buttons, &given)) return;
    // The flag is needed because the preset 0 would otherwise pass for a real word when the key is
    // absent.
    if (!given) return debug_reply_error(id, "missing buttons");
    const int32_t pad_type = debug_arg_int(request, "pad_type", -1);
    if (!valid_pad_type(id, pad_type)) return;
    give(request, debug_arg_int(request, "port", 1), buttons, 0, pad_type, connected);
    debug_reply_ok(id);
}

// Gives a word with a frame count, 2 unless the request says otherwise. Unlike cmd_set_input it
// reads buttons through debug_arg_int, not hex_buttons, and has no host form.
void cmd_press(int32_t id, const char* request) {
    const int32_t connected = debug_arg_int(request, "connected", -1);
    if (!valid_connected(id, connected)) return;
    const int32_t buttons = debug_arg_int(request, "buttons", -1);
    if (buttons < 0) return debug_reply_error(id, "missing buttons");
    const int32_t pad_type = debug_arg_int(request, "pad_type", -1);
    if (!valid_pad_type(id, pad_type)) return;
    give(request, debug_arg_int(request, "port", 1), buttons, debug_arg_int(request, "frames", 2), pad_type,
         connected);
    debug_reply_ok(id);
}

// Builds one reply from two sources: the live state of both pads, then the stored input as the
// override and host members. A word that was not given shows as -1.
void cmd_pad_status(int32_t id, const char*) {
    ReplyText t(2048);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"pad\":\"0x%04X\",", id, sio_pad1_buttons());
    add_slot(t, "slot0", 0);
    add_slot(t, "slot1", 1);
    const InputState& s = input;
    t.add("\"override\":%d,\"override_frames\":%d,\"override_pad_type\":%d,\"override_p2\":%d,"
          "\"override_p2_frames\":%d,\"override_axes\":[%u,%u,%u,%u],\"override_axes_valid\":%s,\"host_layer\":%s,"
          "\"host_buttons\":\"0x%04X\",\"host_axes\":[%u,%u,%u,%u],\"host_lt\":%u,\"host_rt\":%u}\n",
          s.p1_buttons, s.p1_frames, s.p1_pad_type, s.p2_buttons, s.p2_frames, s.p1_axes[0], s.p1_axes[1], s.p1_axes[2],
          s.p1_axes[3], word(s.p1_axes_valid), word(s.host_layer), s.host_buttons, s.host_axes[0], s.host_axes[1],
          s.host_axes[2], s.host_axes[3], s.host_lt, s.host_rt);
    t.send();
}

// Port 0, also the default, clears both ports, and 2 clears port 2 alone. Another number resets
// the rest of input, host layer included, and leaves port 2 as it was.
void cmd_clear_input(int32_t id, const char* request) {
    const int32_t port = debug_arg_int(request, "port", 0);
    if (port == 0 || port == route.port) stop_route();
    if (port == 0 || port == 2) {
        input.p2_connected = input.p2_buttons = -1;
        input.p2_frames = 0;
        // Port 0 goes on to the full reset below, which copies back the port 2 fields just
        // cleared.
        if (port == 2) return debug_reply_ok(id);
    }
    // A newly built InputState supplies the initial values, so a field added to the struct is
    // reset here without further code. Port 2's three fields are saved before the overwrite
    // because they must outlive it.
    const InputState rest;
    const InputState p2 = input;
    input = rest;
    input.p2_buttons = p2.p2_buttons;
    input.p2_frames = p2.p2_frames;
    input.p2_connected = p2.p2_connected;
    debug_reply_ok(id);
}

void cmd_input_route_clear(int32_t id, const char*) {
    stop_route();
    // The step array is not wiped: with count at 0 its old entries are out of reach, and later
    // appends overwrite them.
    route.count = 0;
    debug_reply_ok(id);
}

void cmd_input_route_append(int32_t id, const char* request) {
    if (route.active) return debug_reply_error(id, "input route is active");
    const int32_t frames = debug_arg_int(request, "frames", -1);
    // Zero is refused too, so a stored step lasts at least one frame.
    if (frames <= 0) return debug_reply_error(id, "frames must be positive");
    const int32_t buttons = debug_arg_int(request, "buttons", -1);
    if (buttons < 0 || buttons > 0xFFFF) return debug_reply_error(id, "buttons must be a 16-bit pad word");
    if (route.count >= kRouteSteps) return debug_reply_error(id, "input route is full");
    // count is raised as the slot is chosen, so the reply gives the new length: the first append
    // fills steps[0] and answers 1.
    route.steps[route.count++] = {uint32_t(frames), uint16_t(buttons)};
    debug_reply("{\"id\":%d,\"ok\":true,\"steps\":%u}\n", id, route.count);
}

// Checks the whole request first and then arms the route at its first step. Starting a route that
// is already active is allowed and rewinds it.
void cmd_input_route_start(int32_t id, const char* request) {
    // An empty route must stop here, since steps[0] is read below.
    if (route.count == 0) return debug_reply_error(id, "input route is empty");
    const int32_t port = debug_arg_int(request, "port", 1);
    if (port != 1 && port != 2) return debug_reply_error(id, "port must be 1 or 2");
    const int32_t at_frame = debug_arg_int(request, "at_frame", 0);
    const int32_t after_load = debug_arg_int(request, "after_load", 0);
    // The two kinds of delayed start exclude each other. An at_frame of 0 or less counts as not
    // given, so it may accompany after_load 1.
    if ((after_load != 0 && after_load != 1) || (after_load == 1 && at_frame > 0))
        return debug_reply_error(id, "after_load must be 0 or 1 and cannot combine with at_frame");
    route.port = port;
    // The word given earlier for this port is withdrawn. For port 1 the stored axis values stay
    // and only their valid flag drops.
    if (port == 2) {
        input.p2_buttons = -1;
        input.p2_frames = 0;
        input.p2_connected = -1;
    } else {
        input.p1_buttons = -1;
        input.p1_frames = 0;
        input.p1_axes_valid = false;
        input.p1_pad_type = -1;
        input.p1_connected = -1;
    }
    const uint64_t now = guest_frame();
    route.index = 0;
    route.remaining = route.steps[0].frames;
    // Only a frame still ahead is kept. At frame 1000, an at_frame of 1200 stores 1200, while 900
    // stores 0, which means no wait.
    route.start_frame = at_frame > 0 && uint64_t(at_frame) > now ? uint64_t(at_frame) : 0;
    route.waiting_for_load = after_load == 1;
    route.active = true;
    // Start frame as the reply shows it: 0 while waiting for a load, the stored frame if there is
    // one, otherwise the current frame. In the example above that is 1200 for the first request
    // and 1000 for the second.
    const unsigned long long shown = route.waiting_for_load ? 0 : route.start_frame ? route.start_frame : now;
    debug_reply("{\"id\":%d,\"ok\":true,\"steps\":%u,\"port\":%u,\"waiting_for_load\":%s,\"start_frame\":%llu}\n", id,
                route.count, uint32_t(route.port), word(route.waiting_for_load), shown);
}

// Leaves index alone, unlike stop_route; the steps and the port stay as well.
void cmd_input_route_stop(int32_t id, const char*) {
    route.active = route.waiting_for_load = false;
    route.remaining = 0;
    debug_reply_ok(id);
}

void cmd_input_route_status(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"active\":%s,\"steps\":%u,\"port\":%u,\"waiting_for_load\":%s,\"index\":%u,"
                "\"remaining\":%u}\n",
                id, word(route.active), route.count, uint32_t(route.port), word(route.waiting_for_load), route.index,
                route.remaining);
}
