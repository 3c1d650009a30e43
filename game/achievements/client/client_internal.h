// The client's state, for its own files only.
#pragma once
#include <rcheevos/rc_api_request.h>
#include <rcheevos/rc_runtime.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/achievements/client/rc_client.h"
#include "game/achievements/service_address.h"

namespace vantorque::achievements {

// An unlock becomes a hidden, not a shown, progress indicator this long after its last change.
constexpr uint32_t kProgressHideFrames = 120;
// A failed unlock is sent again this many frames later.
constexpr uint32_t kAwardRetryFrames = 60;

struct ClientCall;

struct rc_client_t {
    // Answers arrive on the session's worker while the main thread runs frames; events are
    // raised with it held and may call back into the client.
    mutable std::recursive_mutex mutex;
    rc_client_read_memory_func_t read_memory = nullptr;
    rc_client_server_call_t server_call = nullptr;
    void* userdata = nullptr;
    int log_level = RC_CLIENT_LOG_LEVEL_NONE;
    rc_client_message_callback_t log = nullptr;
    rc_client_event_handler_t event_handler = nullptr;
    ServiceAddress address;
    bool hardcore = false, encore = false, unofficial = false, spectator = false, background_reads = false;

    // Raised by each login and logout and each game load: answers of older calls are dropped.
    uint32_t generation = 0;
    std::map<uint32_t, std::unique_ptr<ClientCall>> calls;  // under way, by their number
    uint32_t next_call = 1;

    bool logged_in = false;
    std::string username, token;
    rc_client_user_t user;

    bool game_loaded = false;
    bool game_known = false;  // an answer to gameid is in, maybe id 0
    rc_client_game_t game;
    std::vector<rc_client_achievement_t> achievements;
    std::map<uint32_t, std::string> definitions;  // by achievement id
    rc_runtime_t runtime{};
    bool runtime_ready = false;

    uint32_t frame = 0;
    uint32_t shown_progress = 0;  // the achievement whose progress is shown, 0 none
    uint32_t progress_changed = 0;

    std::deque<uint32_t> awards;  // unlocks to send, oldest first
    bool award_under_way = false;
    bool disconnected = false;
    uint32_t award_retry_frame = 0;
};

// One server call: the step it belongs to, and where its answer goes.
struct ClientCall {
    rc_client_t* client;
    uint32_t number;
    uint32_t generation;
    void (*on_answer)(rc_client_t* client, ClientCall& call, const rc_client_server_response_t& response);
    rc_client_callback_t callback;
    void* userdata;
    uint32_t achievement = 0;  // of an award
};

// Sends a built request; its answer reaches `on_answer` unless the call is stale by then.
void client_send(rc_client_t* client, const char* url, const char* post_data,
                 void (*on_answer)(rc_client_t*, ClientCall&, const rc_client_server_response_t&),
                 rc_client_callback_t callback, void* userdata, uint32_t achievement = 0);
// The answer's body as the C string rcheevos reads (a NUL inside ends it there).
std::string answer_text(const rc_client_server_response_t& response);
// RC_OK for a 200 answer; the result a status other than 200 stands for.
int status_result(int http_status);
bool retryable(int http_status);
void client_log(const rc_client_t* client, int level, const std::string& line);
void raise_event(rc_client_t* client, uint32_t type, const rc_client_achievement_t* achievement,
                 const rc_client_server_error_t* error = nullptr);
// Sends the oldest waiting unlock when none is under way and its retry time has come.
void pump_awards(rc_client_t* client);
// The runtime with the achievements still to earn (all of them in encore mode).
void activate_achievements(rc_client_t* client);
void unload_game(rc_client_t* client);

// rcheevos keeps one service host for the whole process: set and read under this lock.
std::mutex& api_host_mutex();

// A request to the client's host; the result of rcheevos's builder.
template <typename Params, typename Init>
int build_request(const rc_client_t* client, Init init, const Params& params, rc_api_request_t& request) {
    std::lock_guard lock(api_host_mutex());
    rc_api_set_host(client->address.host.c_str());
    return init(&request, &params);
}
rc_client_achievement_t* find_achievement(rc_client_t* client, uint32_t id);

}  // namespace vantorque::achievements
