/*
 * Builds the netplay settings from the environment, answers status queries with fixed "off"
 * values, words start failures and end reasons for the player, and logs samples of the Start
 * button for diagnosis. The defaults go in first and the environment is laid over them, since a
 * variable that is not set leaves its field untouched. The diagnostic switches are read from the
 * environment once and then kept in statics, next to the counters that number the log lines. Those
 * statics have no lock.
 */
#include "host/netplay/netplay_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/frame/host_pacing.h"

namespace {

// An empty variable counts as unset, so callers may look at the first character of whatever they
// get.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] ? v : nullptr;
}
// Parsing stops at the first character that is no digit: "3x" gives 3 and "abc" gives 0. The range
// is not checked here.
int32_t decimal(const char* v) { return int32_t(std::strtol(v, nullptr, 10)); }
// Any non-empty value not beginning with "0".
int32_t switch_on(const char* v) { return v[0] != '0' ? 1 : 0; }
std::string clip63(const char* v) { return std::string(v).substr(0, 63); }

// Cuts text that is too long and still ends it with a zero; a null or zero-size buffer is left
// alone.
void copy_out(char* out, size_t size, const char* text) {
    if (!out || size == 0) return;
    std::snprintf(out, size, "%s", text);
}

bool printable_short(const char* text) {
    if (!text) return false;
    const size_t n = std::strlen(text);
    // With at most 80 characters the detail line needs no more than 108 plus its terminator, which
    // fits the 128-byte buffer it is built in. Text outside printable ASCII is refused, and the
    // message then carries the number alone.
    if (n > 80) return false;
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 || static_cast<unsigned char>(text[i]) > 0x7e) return false;
    return true;
}

// Host and port of a bind text split at its last ":"; both empty when it cannot be split.
void split_bind(const char* bind, std::string* host, std::string* port) {
    host->clear();
    port->clear();
    const std::string b = bind ? bind : "";
    // Splitting at the last colon keeps those inside an address: "[::1]:7777" gives "[::1]" and
    // "7777". A bare ":7777" gets the host 0.0.0.0.
    const size_t colon = b.rfind(':');
    if (colon == std::string::npos || colon > 63) return;
    *host = colon == 0 ? "0.0.0.0" : b.substr(0, colon);
    *port = b.substr(colon + 1);
}

// Three states: negative is not sampled, 0 is released and anything else is pressed.
const char* state_text(int s) { return s < 0 ? "na" : s ? "1" : "0"; }

// A value of -1 means not read yet; the first query turns it into 0 or 1.
int bisect_switch = -1, consumer_switch = -1;
int companion_switches[3] = {-1, -1, -1};
uint32_t bisect_count = 0, consumer_count = 0, consumer_sim = 0;
// The last sample logged for a slot, against which the next is compared to drop repeats and find
// edges.
struct consumer_slot {
    bool seen = false;
    bool start = false;
    uint32_t sim = 0;
};
consumer_slot consumer_slots[3];

// Stricter than the settings' switches: only the exact text "1" turns a diagnosis on, while a
// setting also accepts "yes".
bool exact_one(const char* name) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, "1") == 0;
}

}  // namespace

void netplay_config_defaults(NetplayConfig* c) {
    *c = NetplayConfig{};
    c->slots = 2;
    c->input_player = -1;
    c->delay = 2;
    c->prediction = 4;
    c->session_id = 1;
    c->bind = "0.0.0.0:7777";
}

// Call it on a filled config. The numbers are stored as parsed, without a check against each other
// or against a range.
void netplay_config_from_env(NetplayConfig* c, bool rollback_allowed) {
    if (const char* v = env("PSX_NETPLAY")) c->enabled = switch_on(v);
    if (const char* v = env("PSX_NET_SLOT")) c->slot = decimal(v);
    if (const char* v = env("PSX_NET_HOST_SPECTATES")) c->host_spectates = switch_on(v);
    if (const char* v = env("PSX_NET_SLOTS")) c->slots = decimal(v);
    if (const char* v = env("PSX_NET_INPUT_PLAYER")) c->input_player = decimal(v);
    if (const char* v = env("PSX_NET_DELAY")) c->delay = decimal(v);
    if (const char* v = env("PSX_NET_PREDICTION")) c->prediction = decimal(v);
    if (const char* v = env("PSX_NET_FORCE_TURN")) c->force_turn = switch_on(v);
    // Only the all-lower and all-upper spellings match, so "Ice" leaves the transport as it was.
    if (const char* v = env("PSX_NET_TRANSPORT")) {
        if (!std::strcmp(v, "ice") || !std::strcmp(v, "ICE")) c->transport = 1;
        if (!std::strcmp(v, "lan") || !std::strcmp(v, "LAN")) c->transport = 2;
    }
    if (const char* v = env("PSX_NET_MODE")) {
        if (!std::strcmp(v, "rollback") || !std::strcmp(v, "rb")) c->rollback = 1;
        if (!std::strcmp(v, "delay") || !std::strcmp(v, "delay-sync")) c->rollback = 0;
    }
    if (const char* v = env("PSX_NET_GUEST_MEMCARD")) c->guest_memcard = switch_on(v);
    if (const char* v = env("PSX_NET_SESSION_ID")) c->session_id = uint32_t(std::strtoul(v, nullptr, 10));
    if (const char* v = env("PSX_NET_BIND")) c->bind = clip63(v);
    if (const char* v = env("PSX_NET_PEER")) c->peer = clip63(v);
    // Comes last so that the environment cannot switch rollback on when the caller rules it out.
    if (!rollback_allowed) c->rollback = 0;
}

// Every caller gets the same object, created on the first call and alive until the program ends,
// so a change made through one pointer is seen through the others.
NetplaySessionInfo* netplay_session_info() {
    static NetplaySessionInfo info;
    return &info;
}

// Each output is optional; those given are set to "off" and zeros.
int netplay_status_stub(char* state, size_t size, uint32_t* a, uint32_t* b) {
    copy_out(state, size, "off");
    if (a) *a = 0;
    if (b) *b = 0;
    return 0;
}

std::string netplay_status_json() { return "{\"state\":\"off\",\"ticks\":0,\"peers\":0,\"result\":0}"; }
void netplay_link_text(char* out, size_t size) { copy_out(out, size, "off"); }
int32_t netplay_local_player() { return -1; }
const char* netplay_transport_name() { return "none"; }

char* netplay_start_error_text(int code, int library, const char* bind, const char* peer, int type, int sys_errno,
                               const char* sys_text, char* out, size_t size) {
    // The buffer is returned on every path, so the call can be used directly as an argument. The
    // tests run from general to specific: a missing library hides any code, and only code -3 goes
    // on to the failure type and the system error.
    if (!out || size == 0) return out;
    if (!library) {
        copy_out(out, size, "This build has no netplay: it was built without the netplay library.");
        return out;
    }
    if (code == -4) {
        copy_out(out, size, "Netplay could not start the online connection.");
        return out;
    }
    if (code != -3) {
        std::snprintf(out, size, "Netplay could not start (code %d).", code);
        return out;
    }
    std::string host, port;
    split_bind(bind, &host, &port);
    char detail[128];
    if (printable_short(sys_text))
        std::snprintf(detail, sizeof detail, "(system error %d: %s)", sys_errno, sys_text);
    else
        std::snprintf(detail, sizeof detail, "(system error %d)", sys_errno);
    const char* b = bind ? bind : "";
    // The limits suit the longest ordinary values: 5 characters hold port 65535 and 15 hold a
    // dotted address such as 255.255.255.255. Longer text is cut rather than crowding out the
    // advice that follows.
    switch (type) {
        case NETPLAY_FAIL_PORT:
            // Systems number the same error differently, so each case lists them together: an
            // address in use is 48 on macOS, 98 on Linux and 10048 from Winsock.
            if (sys_errno == 13 || sys_errno == 10013)
                std::snprintf(out, size,
                              "Netplay could not open UDP port %.5s on %.15s (system error %d). The operating system "
                              "does not allow this port. Choose another port and start again.",
                              port.c_str(), host.c_str(), sys_errno);
            else if (sys_errno == 48 || sys_errno == 98 || sys_errno == 10048)
                std::snprintf(out, size,
                              "Netplay could not open UDP port %.5s on %.15s (system error %d). Another program or "
                              "the operating system holds that port. Choose another port and start again.",
                              port.c_str(), host.c_str(), sys_errno);
            else if (sys_errno == 49 || sys_errno == 99 || sys_errno == 10049)
                std::snprintf(out, size,
                              "Netplay could not listen on %.15s (system error %d). That address is not one of this "
                              "computer's addresses. Check the listen address and start again.",
                              host.c_str(), sys_errno);
            else
                std::snprintf(out, size, "Netplay could not open UDP port %.5s on %.15s %s.", port.c_str(),
                              host.c_str(), detail);
            break;
        case NETPLAY_FAIL_SOCKET: std::snprintf(out, size, "Netplay could not open a network socket %s.", detail); break;
        case NETPLAY_FAIL_BIND_TEXT:
            std::snprintf(out, size, "Netplay could not start: \"%.60s\" is not an address and a port to listen on.", b);
            break;
        case NETPLAY_FAIL_PEER:
            std::snprintf(out, size, "Netplay could not start: the other player's address \"%.60s\" could not be used.",
                          peer ? peer : "");
            break;
        default: std::snprintf(out, size, "Netplay could not start its connection on %.60s.", b); break;
    }
    return out;
}

// Null means there is nothing to tell the player. That covers reasons without a row, such as
// "sdl_window_close" and "netplay_barrier_escape", which the barrier gives when the local player
// leaves.
const char* netplay_end_text(const char* reason) {
    static const struct {
        const char* reason;
        const char* text;
    } kTexts[] = {
        {"netplay_boot_mismatch",
         "The match ended: the players' consoles started differently (different BIOS image or boot settings)."},
        {"netplay_peer_disconnect", "The match ended: the other player left or stopped responding."},
        {"netplay_load_failed", "The match ended: a player could not load the shared save state."},
        {"netplay_load_stall", "The match ended: loading the shared save state timed out."},
        {"netplay_link_stall", "The match ended: could not connect to the other player in time."},
        {"netplay_admit_stall", "The match ended: the players' games stopped running in step."},
    };
    if (!reason) return nullptr;
    for (const auto& t : kTexts)
        if (!std::strcmp(t.reason, reason)) return t.text;
    return nullptr;
}

// A start of 0 means the timer is not running and never elapses. The limit itself counts: 1000 to
// 4000 with a limit of 3000 gives 1. The difference is unsigned, so now must not be earlier than
// start.
int netplay_elapsed(uint64_t start, uint64_t now, uint64_t limit) { return start != 0 && now - start >= limit ? 1 : 0; }

bool netplay_start_bisect_enabled() {
    // The environment is consulted on the first call only; a later change goes unnoticed until the
    // reset below.
    if (bisect_switch < 0) {
        bisect_switch = exact_one("PSX_START_BISECT") ? 1 : 0;
        if (bisect_switch) {
            std::fputs("morvelant: start-bisect ON (PSX_START_BISECT=1 — every SDL/cap/stage/sio Start sample; hold "
                       "Start 1s offline + online; compare streams)\n",
                       stderr);
            std::fflush(stderr);
        }
    }
    return bisect_switch == 1;
}

bool netplay_start_bisect_switch(int which) {
    static const struct {
        const char* name;
        const char* announcement;
    } kSwitches[] = {
        {"PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT", "morvelant: start-bisect NO GameControllerUpdate in admit spin\n"},
        {"PSX_START_BISECT_NO_TIPHOLD_CAPTURE", "morvelant: start-bisect NO TipHold capture refresh\n"},
        {"PSX_START_BISECT_SPIN", nullptr},
    };
    // The argument indexes both the table and the cached values, so the row order is part of the
    // interface and a new row needs a new cache entry and a wider range here.
    if (which < 0 || which > 2) return false;
    if (companion_switches[which] < 0) {
        companion_switches[which] = exact_one(kSwitches[which].name) ? 1 : 0;
        // A row without an announcement turns on silently.
        if (companion_switches[which] && kSwitches[which].announcement) {
            std::fputs(kSwitches[which].announcement, stderr);
            std::fflush(stderr);
        }
    }
    return companion_switches[which] == 1;
}

void netplay_start_bisect_log(const char* source, uint32_t sim, int sdl, int cap, int deb, int sio, int latch,
                              int tip_hold, int resim) {
    // Returning before the counter moves keeps the printed numbers free of gaps.
    if (!netplay_start_bisect_enabled()) return;
    std::fprintf(stderr,
                 "morvelant: start-bisect n=%u mode=%s path=%s wall_ms=%u sim=%u sdl=%s cap=%s deb=%s sio=%s latch=%d "
                 "tip_hold=%d resim=%d\n",
                 ++bisect_count, "offline", source ? source : "?", unsigned(host_time_ms()), sim, state_text(sdl),
                 state_text(cap), state_text(deb), state_text(sio), latch, tip_hold, resim);
}

bool netplay_start_consumer_enabled() {
    if (consumer_switch < 0) {
        consumer_switch = exact_one("PSX_START_CONSUMER") ? 1 : 0;
        if (consumer_switch)
            std::fputs("morvelant: start-consumer ON (PSX_START_CONSUMER=1 — per-sim Start bit at SIO apply; hold "
                       "Start offline + online; compare game-visible timelines)\n",
                       stderr);
    }
    return consumer_switch == 1;
}

void netplay_start_consumer_log(uint32_t sim, int slot, uint16_t buttons) {
    if (slot < 0 || slot > 2 || !netplay_start_consumer_enabled()) return;
    consumer_slot& s = consumer_slots[slot];
    // The bit is active low: 0xFFF7 is Start held and 0xFFFF is nothing held.
    const bool start = (buttons & 0x0008u) == 0;
    const char* edge = "-";
    if (s.seen) {
        // Only an exact repeat is dropped. Within tick 10 a second released sample prints nothing,
        // but a pressed one prints with a down edge; tick 11 prints even if nothing changed.
        if (s.sim == sim && s.start == start) return;
        // A slot's first sample has nothing to compare with, so its edge stays "-" even when Start
        // is already held.
        if (start != s.start) edge = start ? "↓" : "↑";
    }
    std::fprintf(stderr,
                 "morvelant: start-consumer n=%u mode=%s sim=%u slot=%d start=%d edge=%s buttons=%04x wall_ms=%u "
                 "resim=%d\n",
                 ++consumer_count, "offline", sim, slot, start ? 1 : 0, edge, unsigned(buttons),
                 unsigned(host_time_ms()), 0);
    s.seen = true;
    s.start = start;
    s.sim = sim;
}

uint32_t netplay_start_consumer_next_sim() { return consumer_sim++; }
// Shares its counter with the call above, but advances it only while the diagnosis is on;
// otherwise it answers 0 and leaves the count alone.
uint32_t netplay_start_consumer_next() { return netplay_start_consumer_enabled() ? consumer_sim++ : 0; }

void netplay_diagnostics_reset_for_test() {
    // Back to unread, so the next query looks at the environment again and a test can change the
    // variables between cases.
    bisect_switch = consumer_switch = -1;
    for (int& c : companion_switches) c = -1;
    bisect_count = consumer_count = consumer_sim = 0;
    for (consumer_slot& s : consumer_slots) s = consumer_slot{};
}
