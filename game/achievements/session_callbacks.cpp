/*
 * Carries everything that passes between the client library and its session. A request goes
 * through server_call to the session's worker, and the answer returns through the job's completion
 * into the client, which then reports to login_done or game_load_done. A good login starts the
 * game load; a failure becomes an event if repeating cannot help, else a scheduled retry. Memory
 * reads, client events and log lines go straight to the session. Completions can arrive while
 * frame() runs, so the session fields changed from here are atomic or changed under a lock.
 */
#include "game/achievements/session_callbacks.h"

#include <cstring>

#include "game/achievements/session.h"

namespace vantorque::achievements {

namespace {

// There is no null check: the constructor sets the pointer right after creating the client, and
// the destructor destroys the client while the session's members still exist.
Session& session_of(const rc_client_t* client) { return *static_cast<Session*>(rc_client_get_userdata(client)); }

std::string failure_text(int result, const char* error_message) {
    return error_message && *error_message ? error_message : client_error_str(result);
}

std::string game_image(const std::optional<rc_client_game_t>& game) {
    char url[256] = {};
    return game && rc_client_game_get_image_url(*game, url, sizeof url) == RC_OK ? url : "";
}

std::string badge_of(const rc_client_achievement_t& achievement) {
    char url[256] = {};
    return rc_client_achievement_get_image_url(achievement, 0, url, sizeof url) == RC_OK ? url : "";
}

uint32_t unofficial_of(const rc_client_achievement_t& achievement) {
    return achievement.category == RC_CLIENT_ACHIEVEMENT_CATEGORY_UNOFFICIAL;
}

}  // namespace

void SessionCallbacks::server_call(const rc_client_server_request_t* request, rc_client_server_callback_t callback,
                                   void* callback_data, rc_client_t* client) {
    // The strings are copied because the worker may send the job after this call has returned,
    // when the request's pointers need no longer be valid.
    Request job;
    job.url = request->url ? request->url : "";
    if (request->post_data) job.body.assign(request->post_data, request->post_data + std::strlen(request->post_data));
    job.content_type = request->content_type ? request->content_type : "";
    // The form carries the token: wiped once sent.
    job.secret_body = true;
    // The answer only points into the response's body, so it holds for the length of the callback
    // and no longer.
    job.completion = [callback, callback_data](const Response& response) {
        const rc_client_server_response_t answer{reinterpret_cast<const char*>(response.body.data()),
                                                 response.body.size(), response.status};
        callback(&answer, callback_data);
    };
    session_of(client).worker_->push(std::move(job));
}

uint32_t SessionCallbacks::read_memory(uint32_t address, uint8_t* buffer, uint32_t count, rc_client_t* client) {
    const Session& session = session_of(client);
    return read_achievement_memory(address, buffer, count, session.ram_, session.scratchpad_);
}

void SessionCallbacks::event_handler(const rc_client_event_t* event, rc_client_t* client) {
    Session& session = session_of(client);
    const rc_client_achievement_t* a = event->achievement;
    switch (event->type) {
    case RC_CLIENT_EVENT_ACHIEVEMENT_TRIGGERED:
        // Marked even when the id is in the note range and no event follows.
        session.list_dirty_ = 1;
        if (a && a->id < kFirstNoteId)
            session.queue_event(unlocked, a->title, a->description, badge_of(*a), a->points, unofficial_of(*a));
        break;
    // Showing and updating queue the same kind of event, each with the progress text of that
    // moment.
    case RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_SHOW:
    case RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_UPDATE:
        session.list_dirty_ = 1;
        if (a)
            session.queue_event(progress, a->title, a->measured_progress, badge_of(*a), a->points, unofficial_of(*a));
        break;
    case RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_HIDE: session.queue_event(progress_hidden); break;
    case RC_CLIENT_EVENT_GAME_COMPLETED: {
        const auto game = rc_client_get_game_info(client);
        session.queue_event(mastered, game ? game->title : "", "", game_image(game), 0, 0);
        break;
    }
    case RC_CLIENT_EVENT_DISCONNECTED: session.queue_event(offline); break;
    case RC_CLIENT_EVENT_RECONNECTED: session.queue_event(back_online); break;
    case RC_CLIENT_EVENT_RESET: session.log("the server asked for the game to be reset"); break;
    case RC_CLIENT_EVENT_SERVER_ERROR:
        if (event->server_error && event->server_error->error_message && *event->server_error->error_message)
            session.log(std::string("server error: ") + event->server_error->error_message);
        break;
    default: break;
    }
}

void SessionCallbacks::log_message(const char* message, const rc_client_t* client) {
    // The client's own lines take the session's log as well, so they are scrubbed like the others.
    session_of(client).log(message ? message : "");
}

void SessionCallbacks::login_done(int result, const char* error_message, rc_client_t* client, void*) {
    Session& session = session_of(client);
    if (result == RC_OK) {
        const auto user = rc_client_get_user_info(client);
        session.queue_event(signed_in, user ? user->display_name : "");
        // Sent from within the login's completion, so the worker gets a new job while still
        // finishing this one; the session's destructor relies on worker_ being valid here.
        rc_client_begin_load_game(client, session.game_hash_.c_str(), game_load_done, nullptr);
    } else if (result == RC_EXPIRED_TOKEN || result == RC_INVALID_CREDENTIALS || result == RC_ACCESS_DENIED) {
        // The stored token was refused, and sending it again would not change that, so the player
        // is told and no retry is set.
        session.queue_event(sign_in_again, failure_text(result, error_message));
    } else {
        // Other failures, such as a lost connection, are tried again: one at session frame 500 is
        // repeated at frame 4100.
        session.schedule_retry(Session::Retry::sign_in);
    }
}

void SessionCallbacks::game_load_done(int result, const char* error_message, rc_client_t* client, void*) {
    Session& session = session_of(client);
    if (result == RC_OK) {
        const auto game = rc_client_get_game_info(client);
        // A load can succeed and still name no game: id 0 is reported as an unknown disc, with no
        // retry.
        if (game && game->id == 0) {
            session.queue_event(disc_unknown, "RetroAchievements does not know this disc");
            return;
        }
        session.list_dirty_ = 1;
        // Here game_loaded is the event kind, not the session's method of that name.
        session.queue_event(game_loaded, game ? game->title : "", session.summary(), game_image(game));
    } else if (result == RC_NO_GAME_LOADED || result == RC_NOT_FOUND) {
        session.queue_event(disc_unknown, failure_text(result, error_message));
    } else {
        // Only the load is repeated, with the same hash; the login stands.
        session.schedule_retry(Session::Retry::game_load);
    }
}

}  // namespace vantorque::achievements
