/* What a netplay request asks for (the PSX_NET_ switches and the command line), the
 * player-facing texts of a failed start and of an ended match, and the status answers of
 * a build without a netplay transport. */
#ifndef MORVELANT_HOST_NETPLAY_CONFIG_H
#define MORVELANT_HOST_NETPLAY_CONFIG_H
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct NetplayConfig {
    int32_t enabled = 0;
    int32_t slot = 0;
    int32_t host_spectates = 0;
    int32_t slots = 0;
    int32_t input_player = 0;
    int32_t delay = 0;
    int32_t prediction = 0;
    int32_t force_turn = 0;
    int32_t transport = 0;  // 1 ice, 2 lan
    int32_t rollback = 0;
    int32_t guest_memcard = 0;
    uint32_t session_id = 0;
    std::string bind;  // at most 63 characters
    std::string peer;  // at most 63 characters
};

/* One mod the host offers: an empty version keeps this machine's selected one; the
 * features text lists feature[=option~value+...] items separated by ','. */
struct NetplayOfferedMod {
    char package_id[96];
    char version[96];
    char features[392];
};

/* What a running session agreed on; only a transport fills it, so in this build it stays
 * zero and every machine acts as a host. */
struct NetplaySessionInfo {
    uint32_t active = 0;
    uint32_t aspect_num = 0, aspect_den = 0;
    std::string mod_profile;
    uint32_t offer_present = 0;  // the host's offer is here: this machine is a guest
    int32_t host_view_width = 0, host_view_height = 0;
    char host_fingerprint[72] = {};
    int32_t mod_count = 0;
    std::vector<NetplayOfferedMod> mods;
};

void netplay_config_defaults(NetplayConfig* config);
/* The PSX_NET_ switches over what `config` holds; rollback stays only when allowed. */
void netplay_config_from_env(NetplayConfig* config, bool rollback_allowed);
NetplaySessionInfo* netplay_session_info();

int netplay_status_stub(char* state, size_t size, uint32_t* a, uint32_t* b);
std::string netplay_status_json();
void netplay_link_text(char* out, size_t size);
int32_t netplay_local_player();
const char* netplay_transport_name();

/* Failure types of the socket stage (code -3). */
enum : int { NETPLAY_FAIL_PORT = 1, NETPLAY_FAIL_BIND_TEXT = 2, NETPLAY_FAIL_SOCKET = 3, NETPLAY_FAIL_PEER = 4 };
/* The one-line text of a failed start, cut to `size`; returns `out`. */
char* netplay_start_error_text(int code, int library, const char* bind, const char* peer, int type, int sys_errno,
                               const char* sys_text, char* out, size_t size);
/* The text of an end reason, null when it has none. */
const char* netplay_end_text(const char* reason);
int netplay_elapsed(uint64_t start, uint64_t now, uint64_t limit);

/* Start-button diagnostics (PSX_START_BISECT, PSX_START_CONSUMER: exact value "1"). */
bool netplay_start_bisect_enabled();
/* States: -1 "na", 0, 1. */
void netplay_start_bisect_log(const char* source, uint32_t sim, int sdl, int cap, int deb, int sio, int latch,
                              int tip_hold, int resim);
/* The start-bisect companions for the admit spin, each read once (exact "1") and the
 * first two announced: no controller update in the spin, no tip-hold capture refresh,
 * the spin switch. */
enum : int { NETPLAY_BISECT_NO_GC_UPDATE = 0, NETPLAY_BISECT_NO_TIPHOLD = 1, NETPLAY_BISECT_SPIN = 2 };
bool netplay_start_bisect_switch(int which);
bool netplay_start_consumer_enabled();
/* One applied pad frame of slot 0..2 (active-low buttons). */
void netplay_start_consumer_log(uint32_t sim, int slot, uint16_t buttons);
/* The next simulation frame number (once per host pad read). */
uint32_t netplay_start_consumer_next_sim();
/* The poll number of a host pad read: the same counter, 0 while the diagnostic is off. */
uint32_t netplay_start_consumer_next();
/* Forgets the switches and the remembered samples (a fresh process as tests see it). */
void netplay_diagnostics_reset_for_test();

#endif
