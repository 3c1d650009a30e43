/*
 * Passes session questions to one current transport and carries a session to its end. Ending
 * settles the reason, stores its player text, undoes a swap hold, and then either asks the
 * scheduler to stop or shuts the host down and exits. The start attempt here fails with -1, and
 * the report turns that status into text. Two environment settings are read on first use and kept
 * until the test reset.
 */
#include "host/netplay/netplay_session.h"

#include <cstdio>
#include <cstdlib>

#include "core/dispatch/run_loop.h"
#include "core/report/fault.h"
#include "host/frame/present_cadence.h"
#include "host/host_teardown.h"

namespace {

bool no_session() { return false; }
bool boots_same() { return false; }
bool never_admitted(uint16_t, const uint8_t*) { return false; }
const netplay_transport kNoTransport = {no_session, boots_same, never_admitted, nullptr};
const netplay_transport* transport = &kNoTransport;

bool front_end_return = false;
std::string end_reason;
int32_t timing_switch = -1;
int64_t admit_stall = -1;
bool swap_held = false;

}  // namespace

// The pointer is never null, so callers need no test; its poll member may be null, as in
// kNoTransport.
void netplay_set_transport(const netplay_transport* t) { transport = t ? t : &kNoTransport; }
const netplay_transport& netplay_transport_in_use() { return *transport; }
bool netplay_session_running() { return transport->session_running(); }

int netplay_session_begin(const NetplayConfig&) { return -1; }

std::string netplay_start_failed_report(int status, const NetplayConfig& c) {
    char text[512];
    netplay_start_error_text(status, 0, c.bind.c_str(), c.peer.c_str(), 0, 0, nullptr, text, sizeof text);
    std::fprintf(stderr, "morvelant: netplay start failed (%d) — %s%s%s%s (slot=%d bind=%s peer=%s)\n", status, text,
                 "", "", "", c.slot, c.bind.c_str(), c.peer.c_str());
    return text;
}

void netplay_set_front_end_return(bool on) { front_end_return = on; }
bool netplay_front_end_return() { return front_end_return; }
const std::string& netplay_end_reason() { return end_reason; }

void netplay_end(const char* reason) {
    std::string name = reason ? reason : "";
    // Renamed before the lookup, so that the player text, the exit origin and the log line name
    // the same cause.
    if (name == "netplay_peer_disconnect" && transport->boots_differed()) name = "netplay_boot_mismatch";
    const char* text = netplay_end_text(name.c_str());
    end_reason = text ? text : "";
    fatal_set_exit_origin(name.c_str());
    netplay_swap_restore();
    if (front_end_return) {
        std::printf("morvelant: netplay ended (%s) — returning to lobby\n", name.empty() ? "?" : name.c_str());
        std::fflush(stdout);
        sched_request_exit();
        // This path comes back to the caller with only a stop requested; the one below never
        // returns.
        return;
    }
    if (!end_reason.empty()) std::fprintf(stderr, "morvelant: %s\n", end_reason.c_str());
    host_shutdown();
    std::exit(0);
}

int32_t netplay_timing_enabled() {
    if (timing_switch < 0) {
        const char* v = std::getenv("PSX_NETPLAY_TIMING");
        // Just the first character counts: 1 or yes turns it on, while an empty value, 0 or 01
        // leaves it off.
        timing_switch = v && v[0] && v[0] != '0' ? 1 : 0;
    }
    return timing_switch;
}

uint32_t netplay_admit_stall_ms() {
    if (admit_stall < 0) {
        // The default goes in first, so a value out of range or without a number leaves it: 1500
        // is ignored, 2000 is taken.
        admit_stall = 20000;
        if (const char* v = std::getenv("PSX_NET_ADMIT_STALL_MS"); v && v[0]) {
            const long long n = std::strtoll(v, nullptr, 10);
            if (n >= 2000 && n <= 600000) admit_stall = n;
        }
    }
    return uint32_t(admit_stall);
}

int netplay_pause_veto(const char*) { return transport->session_running() ? 1 : 0; }

void netplay_swap_hold() {
    host_refresh_swap_interval();
    swap_held = true;
}

void netplay_swap_restore() {
    // Does nothing without a hold, which lets netplay_end call it in every case.
    if (!swap_held) return;
    host_refresh_swap_interval();
    swap_held = false;
}

bool netplay_swap_held() { return swap_held; }

void netplay_session_reset_for_test() {
    timing_switch = -1;
    admit_stall = -1;
    swap_held = false;
    front_end_return = false;
    end_reason.clear();
    transport = &kNoTransport;
    netplay_barrier_reset_for_test();
}
