// Our client of the achievements service, with the calls a session makes: the library's
// version here (10.6) has requests and a runtime but no client. It signs in with a token,
// identifies the game (gameid, patch, startsession, unlocks), runs the locked achievements
// in rcheevos's runtime over the memory the session reads, sends each unlock (retried until
// it goes through), follows measured progress and keeps the progress payload. Server calls
// go through the session's `server_call`; their answers may arrive on any thread: one
// mutex serialises the client.
#pragma once
#include <rcheevos/rc_error.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantorque::achievements {

// Ids from here on are the service's notes to the player (an unsupported emulator and the
// like), not achievements: never sent, never listed.
constexpr uint32_t kFirstNoteId = 101000001;

// The results later versions of the library name, with their values.
enum : int {
    RC_API_FAILURE = -27,
    RC_LOGIN_REQUIRED = -28,
    RC_NO_GAME_LOADED = -29,
    RC_NO_RESPONSE = -32,
    RC_ACCESS_DENIED = -33,
    RC_INVALID_CREDENTIALS = -34,
    RC_EXPIRED_TOKEN = -35,
    RC_INSUFFICIENT_BUFFER = -36,
    RC_NOT_FOUND = -39,
};
// The library's own text, or ours for the results above.
const char* client_error_str(int result);

struct rc_client_t;

struct rc_client_server_request_t {
    const char* url;
    const char* post_data;     // null: a GET
    const char* content_type;  // null with a GET
};
struct rc_client_server_response_t {
    const char* body;
    size_t body_length;
    int http_status_code;  // -1 a client-side failure, -2 one worth retrying
};
using rc_client_server_callback_t = void (*)(const rc_client_server_response_t* response, void* callback_data);
using rc_client_server_call_t = void (*)(const rc_client_server_request_t* request,
                                         rc_client_server_callback_t callback, void* callback_data,
                                         rc_client_t* client);
using rc_client_read_memory_func_t = uint32_t (*)(uint32_t address, uint8_t* buffer, uint32_t num_bytes,
                                                  rc_client_t* client);
using rc_client_callback_t = void (*)(int result, const char* error_message, rc_client_t* client, void* userdata);
using rc_client_message_callback_t = void (*)(const char* message, const rc_client_t* client);

enum { RC_CLIENT_LOG_LEVEL_NONE = 0, RC_CLIENT_LOG_LEVEL_ERROR, RC_CLIENT_LOG_LEVEL_WARN, RC_CLIENT_LOG_LEVEL_INFO };

enum : uint8_t {
    RC_CLIENT_ACHIEVEMENT_STATE_ACTIVE = 1,
    RC_CLIENT_ACHIEVEMENT_STATE_UNLOCKED = 2,
    RC_CLIENT_ACHIEVEMENT_STATE_DISABLED = 3,
};
enum : uint8_t {
    RC_CLIENT_ACHIEVEMENT_CATEGORY_CORE = 1,
    RC_CLIENT_ACHIEVEMENT_CATEGORY_UNOFFICIAL = 2,
    RC_CLIENT_ACHIEVEMENT_CATEGORY_CORE_AND_UNOFFICIAL = 3,
};
enum : uint8_t { RC_CLIENT_ACHIEVEMENT_BUCKET_LOCKED = 1, RC_CLIENT_ACHIEVEMENT_BUCKET_UNLOCKED = 2 };
enum { RC_CLIENT_ACHIEVEMENT_LIST_GROUPING_LOCK_STATE = 0 };

struct rc_client_user_t {
    std::string display_name;
    std::string username;
    uint32_t score = 0;
};

struct rc_client_game_t {
    uint32_t id = 0;  // 0: the service does not know the hash
    uint32_t console_id = 0;
    std::string title;
    std::string hash;
    std::string badge_name;
    std::string badge_url;  // on the media host; empty without a picture
};

struct rc_client_achievement_t {
    uint32_t id = 0;
    std::string title;
    std::string description;
    std::string badge_name;
    std::string badge_url, badge_locked_url;  // on the media host; empty without a picture
    std::string measured_progress;            // as the runtime formats it, "7/10"
    float measured_percent = 0;
    uint32_t points = 0;
    uint8_t state = RC_CLIENT_ACHIEVEMENT_STATE_ACTIVE;
    uint8_t category = RC_CLIENT_ACHIEVEMENT_CATEGORY_CORE;
    uint8_t unlocked = 0;  // 1: unlocked in some mode
};

struct rc_client_achievement_bucket_t {
    uint8_t bucket_type = 0;
    std::string label;
    std::vector<rc_client_achievement_t> achievements;
};
struct rc_client_achievement_list_t {
    std::vector<rc_client_achievement_bucket_t> buckets;
};

struct rc_client_user_game_summary_t {
    uint32_t num_core_achievements = 0;
    uint32_t num_unofficial_achievements = 0;
    uint32_t num_unlocked_achievements = 0;
    uint32_t points_core = 0;
    uint32_t points_unlocked = 0;
};

enum : uint32_t {
    RC_CLIENT_EVENT_ACHIEVEMENT_TRIGGERED = 1,
    RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_SHOW = 2,
    RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_HIDE = 3,
    RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_UPDATE = 4,
    RC_CLIENT_EVENT_GAME_COMPLETED = 5,
    RC_CLIENT_EVENT_RESET = 6,
    RC_CLIENT_EVENT_SERVER_ERROR = 7,
    RC_CLIENT_EVENT_DISCONNECTED = 8,
    RC_CLIENT_EVENT_RECONNECTED = 9,
};
struct rc_client_server_error_t {
    const char* error_message;
    const char* api;
    int result;
};
struct rc_client_event_t {
    uint32_t type;
    const rc_client_achievement_t* achievement;  // with the achievement events
    const rc_client_server_error_t* server_error;
};
using rc_client_event_handler_t = void (*)(const rc_client_event_t* event, rc_client_t* client);

rc_client_t* rc_client_create(rc_client_read_memory_func_t read_memory, rc_client_server_call_t server_call);
// Server answers must no longer be able to arrive.
void rc_client_destroy(rc_client_t* client);
void rc_client_set_userdata(rc_client_t* client, void* userdata);
void* rc_client_get_userdata(const rc_client_t* client);
void rc_client_enable_logging(rc_client_t* client, int level, rc_client_message_callback_t callback);
void rc_client_set_event_handler(rc_client_t* client, rc_client_event_handler_t handler);
void rc_client_set_allow_background_memory_reads(rc_client_t* client, int allowed);
void rc_client_set_hardcore_enabled(rc_client_t* client, int enabled);
int rc_client_get_hardcore_enabled(const rc_client_t* client);
void rc_client_set_encore_mode_enabled(rc_client_t* client, int enabled);
void rc_client_set_unofficial_enabled(rc_client_t* client, int enabled);
void rc_client_set_spectator_mode_enabled(rc_client_t* client, int enabled);

void rc_client_begin_login_with_token(rc_client_t* client, const char* username, const char* token,
                                      rc_client_callback_t callback, void* userdata);
void rc_client_begin_load_game(rc_client_t* client, const char* hash, rc_client_callback_t callback, void* userdata);
void rc_client_logout(rc_client_t* client);

int rc_client_is_game_loaded(const rc_client_t* client);
std::optional<rc_client_user_t> rc_client_get_user_info(const rc_client_t* client);
std::optional<rc_client_game_t> rc_client_get_game_info(const rc_client_t* client);
// The game's image address; RC_INSUFFICIENT_BUFFER when it does not fit.
int rc_client_game_get_image_url(const rc_client_game_t& game, char* buffer, size_t size);
int rc_client_achievement_get_image_url(const rc_client_achievement_t& achievement, int locked, char* buffer,
                                        size_t size);
void rc_client_get_user_game_summary(const rc_client_t* client, rc_client_user_game_summary_t* summary);
// Without a game, nothing.
std::unique_ptr<rc_client_achievement_list_t> rc_client_create_achievement_list(rc_client_t* client, int category,
                                                                                int grouping);

// One frame of the game: the achievements run over its memory. Also sends waiting unlocks.
void rc_client_do_frame(rc_client_t* client);
// Between frames, or with no game: sends waiting unlocks.
void rc_client_idle(rc_client_t* client);

size_t rc_client_progress_size(rc_client_t* client);
int rc_client_serialize_progress_sized(rc_client_t* client, uint8_t* buffer, size_t size);
// No data (null, 0) resets every achievement's progress. A payload that is not the
// runtime's chunk list, whole, is refused and changes nothing.
int rc_client_deserialize_progress_sized(rc_client_t* client, const uint8_t* data, size_t size);

}  // namespace vantorque::achievements
