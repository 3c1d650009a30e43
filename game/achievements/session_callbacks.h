// The functions a session hands its client; each finds its session through the client's
// user data.
#pragma once
#include "game/achievements/client/rc_client.h"

namespace vantorque::achievements {

struct SessionCallbacks {
    static void server_call(const rc_client_server_request_t* request, rc_client_server_callback_t callback,
                            void* callback_data, rc_client_t* client);
    static uint32_t read_memory(uint32_t address, uint8_t* buffer, uint32_t count, rc_client_t* client);
    static void event_handler(const rc_client_event_t* event, rc_client_t* client);
    static void log_message(const char* message, const rc_client_t* client);
    static void login_done(int result, const char* error_message, rc_client_t* client, void* userdata);
    static void game_load_done(int result, const char* error_message, rc_client_t* client, void* userdata);
};

}  // namespace vantorque::achievements
