/* The host side of a netplay session: the failed-start line, the end of a session (back
 * to the lobby or out of the program), the frame barrier over the transport, the pause
 * veto and the swap-interval hold. This build has no transport: its only form answers
 * that no session runs. */
#ifndef MORVELANT_HOST_NETPLAY_SESSION_H
#define MORVELANT_HOST_NETPLAY_SESSION_H
#include <cstdint>
#include <string>

#include "host/netplay/netplay_config.h"

/* What the host asks of a transport per barrier pass. */
struct netplay_transport {
    bool (*session_running)(void);
    bool (*boots_differed)(void);
    /* Submits the local pad frame; true when the next tick is admitted. */
    bool (*submit_and_admit)(uint16_t buttons, const uint8_t axes[4]);
};
/* The transport in use; null puts back the built-in one that has no session. */
void netplay_set_transport(const netplay_transport* transport);
bool netplay_session_running();

/* The start attempt: -1 in this build. */
int netplay_session_begin(const NetplayConfig& config);
/* Prints the failed-start line for `status` and returns the failure text. */
std::string netplay_start_failed_report(int status, const NetplayConfig& config);

/* Set when the run came from the lobby: an end returns there. */
void netplay_set_front_end_return(bool on);
/* Ends the session for `reason`; exits the program (status 0) unless it returns to the lobby. */
void netplay_end(const char* reason);
const std::string& netplay_end_reason();

int32_t netplay_timing_enabled();
/* PSX_NET_ADMIT_STALL_MS when 2000..600000, else 20000. */
uint32_t netplay_admit_stall_ms();
/* Holds the local game until the peer admits the next tick; nothing without a session. */
void netplay_frame_barrier(int32_t pad_word);
/* 1 while a session runs: no pause request is accepted then. */
int netplay_pause_veto(const char* reason);

void netplay_swap_hold();
void netplay_swap_restore();
bool netplay_swap_held();

/* Forgets the values read once (tests). */
void netplay_session_reset_for_test();

#endif
