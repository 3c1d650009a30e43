// The client's life, options, server calls and what it tells of the player and the game.
#include <rcheevos/rc_api_request.h>
#include <rcheevos/rc_error.h>

#include <cstdio>
#include <cstring>

#include "game/achievements/client/client_internal.h"

namespace vantorque::achievements {

const char* client_error_str(int result) {
    switch (result) {
    case RC_API_FAILURE: return "API call failed";
    case RC_LOGIN_REQUIRED: return "Login required";
    case RC_NO_GAME_LOADED: return "No game loaded";
    case RC_NO_RESPONSE: return "No response from server";
    case RC_ACCESS_DENIED: return "Access denied";
    case RC_INVALID_CREDENTIALS: return "Invalid credentials";
    case RC_EXPIRED_TOKEN: return "Expired token";
    case RC_INSUFFICIENT_BUFFER: return "Buffer not large enough";
    case RC_NOT_FOUND: return "Not found";
    default: return rc_error_str(result);
    }
}

namespace {

std::mutex host_mutex;

// Any value but 0 switches the option on. Only the flag changes: the code that uses it reads it
// later, as activate_achievements does with encore, so a loaded game is not set up anew.
void set_option(rc_client_t* client, bool rc_client_t::*option, int enabled) {
    std::lock_guard lock(client->mutex);
    client->*option = enabled != 0;
}

}  // namespace

std::mutex& api_host_mutex() { return host_mutex; }

rc_client_t* rc_client_create(rc_client_read_memory_func_t read_memory, rc_client_server_call_t server_call) {
    auto* client = new rc_client_t;
    client->read_memory = read_memory;
    client->server_call = server_call;
    // Read once: later requests use the host and media prefix kept here.
    client->address = service_address();
    return client;
}

// The inner block frees the lock before the mutex is deleted with the client. Answers must have
// stopped coming by then, since answered() reads the call and locks that mutex.
void rc_client_destroy(rc_client_t* client) {
    if (!client) return;
    {
        std::lock_guard lock(client->mutex);
        unload_game(client);
    }
    delete client;
}

void rc_client_set_userdata(rc_client_t* client, void* userdata) { client->userdata = userdata; }
void* rc_client_get_userdata(const rc_client_t* client) { return client->userdata; }

void rc_client_enable_logging(rc_client_t* client, int level, rc_client_message_callback_t callback) {
    std::lock_guard lock(client->mutex);
    client->log_level = level;
    client->log = callback;
}

void rc_client_set_event_handler(rc_client_t* client, rc_client_event_handler_t handler) {
    std::lock_guard lock(client->mutex);
    client->event_handler = handler;
}

void rc_client_set_allow_background_memory_reads(rc_client_t* client, int allowed) {
    set_option(client, &rc_client_t::background_reads, allowed);
}

void rc_client_set_hardcore_enabled(rc_client_t* client, int enabled) {
    set_option(client, &rc_client_t::hardcore, enabled);
}

int rc_client_get_hardcore_enabled(const rc_client_t* client) {
    std::lock_guard lock(client->mutex);
    return client->hardcore;
}

void rc_client_set_encore_mode_enabled(rc_client_t* client, int enabled) {
    set_option(client, &rc_client_t::encore, enabled);
}

void rc_client_set_unofficial_enabled(rc_client_t* client, int enabled) {
    set_option(client, &rc_client_t::unofficial, enabled);
}

void rc_client_set_spectator_mode_enabled(rc_client_t* client, int enabled) {
    set_option(client, &rc_client_t::spectator, enabled);
}

// A line passes when its level is no higher than the one set. Callers hold the client's mutex, and
// the text lives only for the callback.
void client_log(const rc_client_t* client, int level, const std::string& line) {
    if (client->log && level <= client->log_level) client->log(line.c_str(), client);
}

// The event lives only for the handler's run, so a handler that needs it later must copy what it
// wants.
void raise_event(rc_client_t* client, uint32_t type, const rc_client_achievement_t* achievement,
                 const rc_client_server_error_t* error) {
    if (!client->event_handler) return;
    const rc_client_event_t event{type, achievement, error};
    client->event_handler(&event, client);
}

// The search stops at body_length, so the body need not end in a NUL. Five bytes, "{}" then a NUL
// then "xy", give "{}".
std::string answer_text(const rc_client_server_response_t& response) {
    if (!response.body || !response.body_length) return {};
    const char* end = static_cast<const char*>(std::memchr(response.body, 0, response.body_length));
    return std::string(response.body, end ? end : response.body + response.body_length);
}

// A negative status and a server error count as passing trouble: -1 and 503 give true, 404 and 429
// give false.
bool retryable(int http_status) { return http_status < 0 || http_status >= 500; }

int status_result(int http_status) {
    switch (http_status) {
    case 200: return RC_OK;
    case 401: return RC_EXPIRED_TOKEN;
    case 403: return RC_ACCESS_DENIED;
    case 404: return RC_NOT_FOUND;
    default: return retryable(http_status) ? RC_NO_RESPONSE : RC_API_FAILURE;
    }
}

namespace {

// The call is taken out of the map first, because on_answer may send the next step and so add to
// the map; `owned` keeps it alive until on_answer returns. A call of generation 3 answered when
// the client is at 4 is freed here without its callback being run.
void answered(const rc_client_server_response_t* response, void* data) {
    auto* call = static_cast<ClientCall*>(data);
    rc_client_t* client = call->client;
    std::lock_guard lock(client->mutex);
    auto found = client->calls.find(call->number);
    if (found == client->calls.end()) return;
    std::unique_ptr<ClientCall> owned = std::move(found->second);
    client->calls.erase(found);
    if (owned->generation != client->generation) return;  // logged out or reloaded since
    owned->on_answer(client, *owned, *response);
}

}  // namespace

// The caller holds the mutex. The call is entered in the map before the request goes out, so an
// answer given at once inside server_call is found. The callers free url and post_data right after
// this returns, so server_call must not keep those pointers.
void client_send(rc_client_t* client, const char* url, const char* post_data,
                 void (*on_answer)(rc_client_t*, ClientCall&, const rc_client_server_response_t&),
                 rc_client_callback_t callback, void* userdata, uint32_t achievement) {
    auto call = std::make_unique<ClientCall>(
        ClientCall{client, client->next_call++, client->generation, on_answer, callback, userdata, achievement});
    ClientCall* sent = call.get();
    client->calls[sent->number] = std::move(call);
    const rc_client_server_request_t request{url, post_data, post_data ? "application/x-www-form-urlencoded" : nullptr};
    client->server_call(&request, answered, sent, client);
}

// Calls under way stay in the map until their answers come; the raised generation then has
// answered() drop them.
void rc_client_logout(rc_client_t* client) {
    std::lock_guard lock(client->mutex);
    ++client->generation;
    unload_game(client);
    client->logged_in = false;
    client->username.clear();
    client->token.clear();
    client->user = {};
}

int rc_client_is_game_loaded(const rc_client_t* client) {
    std::lock_guard lock(client->mutex);
    return client->game_loaded;
}

std::optional<rc_client_user_t> rc_client_get_user_info(const rc_client_t* client) {
    std::lock_guard lock(client->mutex);
    if (!client->logged_in) return std::nullopt;
    return client->user;
}

// Known comes before loaded: after the gameid answer this gives the id and hash while the title is
// still empty, and for an unknown hash it goes on giving id 0.
std::optional<rc_client_game_t> rc_client_get_game_info(const rc_client_t* client) {
    std::lock_guard lock(client->mutex);
    if (!client->game_known) return std::nullopt;
    return client->game;
}

namespace {

// The size includes the closing NUL: a URL of 30 characters needs 31 bytes. When it does not fit,
// nothing is written.
int write_url(const std::string& url, char* buffer, size_t size) {
    if (!buffer || url.size() + 1 > size) return RC_INSUFFICIENT_BUFFER;
    std::memcpy(buffer, url.c_str(), url.size() + 1);
    return RC_OK;
}

}  // namespace

int rc_client_game_get_image_url(const rc_client_game_t& game, char* buffer, size_t size) {
    if (game.badge_url.empty()) return RC_INVALID_STATE;
    return write_url(game.badge_url, buffer, size);
}

int rc_client_achievement_get_image_url(const rc_client_achievement_t& achievement, int locked, char* buffer,
                                        size_t size) {
    const std::string& url = locked ? achievement.badge_locked_url : achievement.badge_url;
    if (url.empty()) return RC_INVALID_STATE;
    return write_url(url, buffer, size);
}

}  // namespace vantorque::achievements
