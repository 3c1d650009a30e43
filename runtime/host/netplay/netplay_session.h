/* The host side of a netplay session: the failed-start line, the end of a session (back
 * to the lobby or out of the program), the frame barrier over the transport, the pause
 * veto and the swap-interval hold. This build has no transport: its only form answers
 * that no session runs. */
#ifndef MORVELANT_HOST_NETPLAY_SESSION_H
#define MORVELANT_HOST_NETPLAY_SESSION_H
#include <cstdint>
#include <string>

#include "host/netplay/netplay_config.h"

/* What a transport reports at one barrier pass. */
struct netplay_pass {
    uint32_t sim = 0;        // the simulation tick
    const char* stall = "";  // what stalls ("" none)
    int32_t lead = 0;
    bool link_up = true;
    const char* link_text = "";
    bool peer_gone = false;
    uint32_t boot_mismatch_ms = 0;  // how long the boot digests have differed
    bool load_failed = false;       // loading the shared state failed
    bool state_barrier = false;     // a shared-state barrier is waited for
    bool input_desync = false;
    uint32_t desync_tick = 0, desync_local = 0, desync_remote = 0;
};

/* What the host asks of a transport per barrier pass. */
struct netplay_transport {
    bool (*session_running)(void);
    bool (*boots_differed)(void);
    /* Submits the local pad frame; true when the next tick is admitted. */
    bool (*submit_and_admit)(uint16_t buttons, const uint8_t axes[4]);
    /* The pass's report; null reports a link up with nothing to wait for. */
    void (*poll)(netplay_pass* out);
};
/* The transport in use; null puts back the built-in one that has no session. */
void netplay_set_transport(const netplay_transport* transport);
const netplay_transport& netplay_transport_in_use();
bool netplay_session_running();

/* The start attempt: -1 in this build. */
int netplay_session_begin(const NetplayConfig& config);
/* Prints the failed-start line for `status` and returns the failure text. */
std::string netplay_start_failed_report(int status, const NetplayConfig& config);

/* Set when the run came from the lobby: an end returns there. */
void netplay_set_front_end_return(bool on);
bool netplay_front_end_return();
/* Ends the session for `reason`; exits the program (status 0) unless it returns to the lobby. */
void netplay_end(const char* reason);
const std::string& netplay_end_reason();

int32_t netplay_timing_enabled();
/* PSX_NET_ADMIT_STALL_MS when 2000..600000, else 20000. */
uint32_t netplay_admit_stall_ms();
/* Holds the local game until the peer admits the next tick; nothing without a session.
 * The pad word -1 sends the local pad as the input layer reads it. */
void netplay_frame_barrier(int32_t pad_word);
/* Shows the current picture during a wait, at most once per frame period (8..33 ms). */
void netplay_present_while_waiting();
/* Frame intervals between barrier passes (ms, the last 128) while PSX_NETPLAY_TIMING is on. */
const double* netplay_timing_samples(int* count);
/* Whether the gamepad's Start (a gamepad slot) or the keyboard's Start binding (a
 * keyboard slot) is held; false for other slots. */
bool host_pad_start_held(int slot);
/* 1 while a session runs: no pause request is accepted then. */
int netplay_pause_veto(const char* reason);

void netplay_swap_hold();
void netplay_swap_restore();
bool netplay_swap_held();

/* The barrier's own state back to the start (tests). */
void netplay_barrier_reset_for_test();
/* Forgets the values read once (tests). */
void netplay_session_reset_for_test();

#endif
