// Signing in with a token and loading the game: gameid, patch, startsession and unlocks,
// one after the other; the first step that fails ends the load with its result.
#include <rcheevos/rc_api_runtime.h>
#include <rcheevos/rc_api_user.h>

#include <set>

#include "game/achievements/client/client_internal.h"

namespace vantorque::achievements {

namespace {

using Answer = void (*)(rc_client_t*, ClientCall&, const rc_client_server_response_t&);

// Builds a request with the client's host and sends it; false when it could not be built.
template <typename Params, typename Init>
bool send_built(rc_client_t* client, Init init, const Params& params, Answer answer, ClientCall* from,
                rc_client_callback_t callback = nullptr, void* userdata = nullptr) {
    // Zeroed, so that it can be destroyed even when the builder gave up early.
    rc_api_request_t request{};
    const int made = build_request(client, init, params, request);
    // A later step passes on the callback and userdata of the call before it, so the caller's
    // callback travels from gameid to the last step.
    if (made == RC_OK)
        client_send(client, request.url, request.post_data, answer, from ? from->callback : callback,
                    from ? from->userdata : userdata);
    // Frees url and post_data, which is why this comes after the sending.
    rc_api_destroy_request(&request);
    return made == RC_OK;
}

// Runs the caller's callback with the client's mutex held. An empty message becomes null, and the
// text is valid only during the callback.
void finish(rc_client_t* client, rc_client_callback_t callback, void* userdata, int result,
            const std::string& message) {
    if (callback) callback(result, message.empty() ? nullptr : message.c_str(), client, userdata);
}

std::string service_error(const rc_client_server_response_t& answer) {
    // The start-session reader is borrowed for the success and error fields that the service's
    // answers share. The message is copied before the response that owns it is destroyed.
    rc_api_start_session_response_t response{};
    const std::string text = answer_text(answer);
    std::string message;
    if (rc_api_process_start_session_response(&response, text.c_str()) == RC_OK || response.response.error_message)
        message = response.response.error_message ? response.response.error_message : "";
    rc_api_destroy_start_session_response(&response);
    return message;
}

// The result of an answer whose body rcheevos read into `response` (`parsed` its result).
// A refusal in a 200 answer counts as `refused`. Only the game's identification can find
// the game unknown: a 404 of another step is a failure to try again.
int judge(const rc_client_server_response_t& answer, int parsed, const rc_api_response_t& response, int refused,
          std::string& message, bool identifying = false) {
    // A 503 gives RC_NO_RESPONSE whatever its body says; a 404 gives RC_NOT_FOUND for gameid and
    // RC_API_FAILURE for patch; a readable 200 that is refused gives `refused`, which is
    // RC_INVALID_CREDENTIALS for the login.
    const int status = status_result(answer.http_status_code);
    if (status != RC_OK) {
        // The step's own reader complains of the fields such an answer lacks: only its
        // "Error" is the service's word.
        message = service_error(answer);
        return status == RC_NOT_FOUND && !identifying ? RC_API_FAILURE : status;
    }
    // Taken before the checks below, so the service's words reach the caller with either kind of
    // failure.
    if (response.error_message && *response.error_message) message = response.error_message;
    if (parsed != RC_OK) return parsed;
    return response.succeeded ? RC_OK : refused;
}

// Reads the answer's body with the step's reader into `response`, then judges it.
template <typename Response>
int read_answer(const rc_client_server_response_t& answer, int (*process)(Response*, const char*), Response& response,
                std::string& message, int refused = RC_API_FAILURE, bool identifying = false) {
    const std::string text = answer_text(answer);
    // judge takes response.response by reference, so it sees what the reader filled in, whichever
    // argument is evaluated first.
    return judge(answer, process(&response, text.c_str()), response.response, refused, message, identifying);
}

// A step's request for the player (and the loaded game, where it has a game id).
template <typename Params>
Params for_player(const rc_client_t* client) {
    // The params borrow the client's strings, so they must be used before these change; the mutex
    // is held from filling to sending.
    Params params{};
    params.username = client->username.c_str();
    params.api_token = client->token.c_str();
    // Login and hash requests have no such member and skip this; the steps after gameid take the
    // id stored there.
    if constexpr (requires { params.game_id; }) params.game_id = client->game.id;
    return params;
}

// Each step's failure ends the load: the game is not loaded.
void fail_load(rc_client_t* client, ClientCall& call, int result, const std::string& message) {
    // Unloaded before the callback runs, so the callback sees no half-loaded game and can begin
    // another load.
    unload_game(client);
    client_log(client, RC_CLIENT_LOG_LEVEL_WARN,
               std::string("the game could not be loaded: ") + (message.empty() ? client_error_str(result) : message));
    finish(client, call.callback, call.userdata, result, message);
}

// The load's next step, or its end when the request cannot be built.
template <typename Params, typename Init>
void next_step(rc_client_t* client, ClientCall& call, Init init, const Params& params, Answer answer) {
    // A request that cannot be built brings no answer, so the load must end here; otherwise the
    // callback would never run.
    if (!send_built(client, init, params, answer, &call)) fail_load(client, call, RC_INVALID_STATE, "");
}

void unlocks_answered(rc_client_t* client, ClientCall& call, const rc_client_server_response_t& answer) {
    rc_api_fetch_user_unlocks_response_t response{};
    std::string message;
    const int result = read_answer(answer, rc_api_process_fetch_user_unlocks_response, response, message);
    if (result == RC_OK) {
        // Ids the game does not list are ignored, and an empty answer leaves everything locked.
        const std::set<uint32_t> unlocked(response.achievement_ids,
                                          response.achievement_ids + response.num_achievement_ids);
        for (rc_client_achievement_t& achievement : client->achievements)
            if (unlocked.count(achievement.id)) {
                achievement.unlocked = 1;
                achievement.state = RC_CLIENT_ACHIEVEMENT_STATE_UNLOCKED;
            }
    }
    rc_api_destroy_fetch_user_unlocks_response(&response);
    if (result != RC_OK) return fail_load(client, call, result, message);
    // Comes after the marks above, which it uses to leave out earned achievements. game_loaded
    // follows, and the callback last, so that it finds the game ready to run.
    activate_achievements(client);
    client->game_loaded = true;
    client_log(client, RC_CLIENT_LOG_LEVEL_INFO,
               "game " + std::to_string(client->game.id) + " loaded: " + client->game.title);
    finish(client, call.callback, call.userdata, RC_OK, "");
}

void session_answered(rc_client_t* client, ClientCall& call, const rc_client_server_response_t& answer) {
    rc_api_start_session_response_t response{};
    std::string message;
    // Only success or failure is taken from this answer; the unlocks come from the next step.
    const int result = read_answer(answer, rc_api_process_start_session_response, response, message);
    rc_api_destroy_start_session_response(&response);
    if (result != RC_OK) return fail_load(client, call, result, message);
    auto params = for_player<rc_api_fetch_user_unlocks_request_t>(client);
    // Asks for the unlocks of the mode set at this moment; a later change of the option does not
    // fetch them again.
    params.hardcore = client->hardcore;
    next_step(client, call, rc_api_init_fetch_user_unlocks_request, params, unlocks_answered);
}

void patch_answered(rc_client_t* client, ClientCall& call, const rc_client_server_response_t& answer) {
    rc_api_fetch_game_data_response_t response{};
    std::string message;
    const int result = read_answer(answer, rc_api_process_fetch_game_data_response, response, message);
    if (result == RC_OK) {
        const std::string& media = client->address.media_prefix;
        // The response owns its strings and is destroyed below, so they are copied, with null
        // turned into empty.
        client->game.title = response.title ? response.title : "";
        client->game.console_id = response.console_id;
        client->game.badge_name = response.image_name ? response.image_name : "";
        // An image_name of "012345" gives the media prefix plus "Images/012345.png", the form
        // badge_file_name accepts; without a name the URL stays empty and the image getter reports
        // RC_INVALID_STATE.
        client->game.badge_url =
            client->game.badge_name.empty() ? "" : media + "Images/" + client->game.badge_name + ".png";
        client->achievements.clear();
        client->definitions.clear();
        for (unsigned i = 0; i < response.num_achievements; ++i) {
            const rc_api_achievement_definition_t& definition = response.achievements[i];
            rc_client_achievement_t achievement;
            achievement.id = definition.id;
            achievement.title = definition.title ? definition.title : "";
            achievement.description = definition.description ? definition.description : "";
            achievement.badge_name = definition.badge_name ? definition.badge_name : "";
            // "00123" gives "Badge/00123.png" and, for the locked state, "Badge/00123_lock.png".
            if (!achievement.badge_name.empty()) {
                achievement.badge_url = media + "Badge/" + achievement.badge_name + ".png";
                achievement.badge_locked_url = media + "Badge/" + achievement.badge_name + "_lock.png";
            }
            achievement.points = definition.points;
            // Whatever is not marked unofficial counts as core, and so is needed to complete the
            // game.
            achievement.category = definition.category == RC_ACHIEVEMENT_CATEGORY_UNOFFICIAL
                                       ? RC_CLIENT_ACHIEVEMENT_CATEGORY_UNOFFICIAL
                                       : RC_CLIENT_ACHIEVEMENT_CATEGORY_CORE;
            // Needed once the unlocks are known; the runtime copies it.
            client->definitions[achievement.id] = definition.definition ? definition.definition : "";
            client->achievements.push_back(std::move(achievement));
        }
    }
    rc_api_destroy_fetch_game_data_response(&response);
    if (result != RC_OK) return fail_load(client, call, result, message);
    auto params = for_player<rc_api_start_session_request_t>(client);
    next_step(client, call, rc_api_init_start_session_request, params, session_answered);
}

void gameid_answered(rc_client_t* client, ClientCall& call, const rc_client_server_response_t& answer) {
    rc_api_resolve_hash_response_t response{};
    std::string message;
    const int result =
        read_answer(answer, rc_api_process_resolve_hash_response, response, message, RC_API_FAILURE, true);
    const uint32_t id = response.game_id;
    rc_api_destroy_resolve_hash_response(&response);
    if (result != RC_OK) return fail_load(client, call, result, message);
    client->game.id = id;
    client->game_known = true;
    if (id == 0) {
        // Known to be unknown: the game stays unloaded.
        client_log(client, RC_CLIENT_LOG_LEVEL_INFO, "the service does not know the hash " + client->game.hash);
        // The load ends with RC_OK though no game is loaded, so a callback must ask
        // rc_client_is_game_loaded and not rely on the result alone.
        return finish(client, call.callback, call.userdata, RC_OK, "");
    }
    auto params = for_player<rc_api_fetch_game_data_request_t>(client);
    next_step(client, call, rc_api_init_fetch_game_data_request, params, patch_answered);
}

void login_answered(rc_client_t* client, ClientCall& call, const rc_client_server_response_t& answer) {
    rc_api_login_response_t response{};
    std::string message;
    const int result = read_answer(answer, rc_api_process_login_response, response, message, RC_INVALID_CREDENTIALS);
    if (result == RC_OK) {
        client->logged_in = true;
        // A name or token in the answer replaces the one given; an absent or empty one leaves it
        // as it was. Later requests use what is stored here.
        if (response.username && *response.username) client->username = response.username;
        if (response.api_token && *response.api_token) client->token = response.api_token;
        client->user.username = client->username;
        client->user.display_name =
            response.display_name && *response.display_name ? response.display_name : client->username;
        client->user.score = response.score;
        client_log(client, RC_CLIENT_LOG_LEVEL_INFO, "signed in as " + client->user.display_name);
    } else {
        // A token that failed is not kept; logged_in is still false from the start of the login,
        // so a load is refused until another login succeeds.
        client->token.clear();
        client_log(client, RC_CLIENT_LOG_LEVEL_WARN,
                   "sign-in failed: " + (message.empty() ? std::string(client_error_str(result)) : message));
    }
    rc_api_destroy_login_response(&response);
    finish(client, call.callback, call.userdata, result, message);
}

}  // namespace

void rc_client_begin_login_with_token(rc_client_t* client, const char* username, const char* token,
                                      rc_client_callback_t callback, void* userdata) {
    std::lock_guard lock(client->mutex);
    // The raised generation drops answers still under way, so none of the former player's can
    // change the new state. With an empty name or token nothing is sent, and the callback runs
    // before this function returns.
    ++client->generation;
    unload_game(client);
    client->logged_in = false;
    client->username = username ? username : "";
    client->token = token ? token : "";
    auto params = for_player<rc_api_login_request_t>(client);
    if (client->username.empty() || client->token.empty() ||
        !send_built(client, rc_api_init_login_request, params, login_answered, nullptr, callback, userdata))
        finish(client, callback, userdata, RC_INVALID_STATE, "");
}

// Starts the chain gameid_answered, patch_answered, session_answered, unlocks_answered, in which
// each handler sends the next request; the callback runs once, at the end or at the first failure.
void rc_client_begin_load_game(rc_client_t* client, const char* hash, rc_client_callback_t callback, void* userdata) {
    std::lock_guard lock(client->mutex);
    // Checked first, so a load refused for want of a login leaves the state untouched.
    if (!client->logged_in) return finish(client, callback, userdata, RC_LOGIN_REQUIRED, "");
    ++client->generation;
    unload_game(client);
    // Set after unload_game, which clears the game. The hash is kept because each unlock sent
    // later carries it.
    client->game.hash = hash ? hash : "";
    auto params = for_player<rc_api_resolve_hash_request_t>(client);
    params.game_hash = client->game.hash.c_str();
    // An empty hash stops the test before send_built, so nothing is sent and the callback gets
    // RC_INVALID_STATE at once.
    if (client->game.hash.empty() ||
        !send_built(client, rc_api_init_resolve_hash_request, params, gameid_answered, nullptr, callback, userdata))
        finish(client, callback, userdata, RC_INVALID_STATE, "");
}

}  // namespace vantorque::achievements
