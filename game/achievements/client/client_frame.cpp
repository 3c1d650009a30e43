// The loaded game: its achievements in the runtime, each frame's evaluation, the unlocks
// sent and sent again, measured progress shown and hidden, the summary and the list.
#include <rcheevos/rc_api_runtime.h>

#include <cstring>
#include <vector>

#include "game/achievements/client/client_internal.h"

namespace vantorque::achievements {

namespace {

// The runtime's event handler takes no user data: the frame's events are gathered here.
thread_local std::vector<rc_runtime_event_t>* frame_events = nullptr;

// The runtime is still walking its achievements here, so events are only copied;
// rc_client_do_frame handles them once it is done.
void gather(const rc_runtime_event_t* event) {
    if (frame_events) frame_events->push_back(*event);
}

// Puts the bytes together lowest first: 0x34 0x12 read as two bytes give 0x1234. A read that falls
// short, or one of more than 4 bytes, gives 0 to the conditions.
unsigned peek(unsigned address, unsigned num_bytes, void* ud) {
    auto* client = static_cast<rc_client_t*>(ud);
    uint8_t bytes[4] = {};
    if (num_bytes > 4 || client->read_memory(address, bytes, num_bytes, client) != num_bytes) return 0;
    unsigned value = 0;
    for (unsigned i = 0; i < num_bytes; ++i) value |= static_cast<unsigned>(bytes[i]) << (8 * i);
    return value;
}

bool counts(const rc_client_t* client, const rc_client_achievement_t& achievement) {
    return achievement.category == RC_CLIENT_ACHIEVEMENT_CATEGORY_CORE || client->unofficial;
}

void award_answered(rc_client_t* client, ClientCall& call, const rc_client_server_response_t& answer) {
    // Cleared whatever the answer says, or pump_awards would send nothing more.
    client->award_under_way = false;
    if (retryable(answer.http_status_code)) {
        // The unlock stays at the front of the queue. Failed at frame 500, it goes out again at
        // frame 560; the DISCONNECTED event is raised for the first failure of a row only.
        client->award_retry_frame = client->frame + kAwardRetryFrames;
        client_log(client, RC_CLIENT_LOG_LEVEL_WARN,
                   "the unlock of " + std::to_string(call.achievement) + " did not go through; it is sent again");
        if (!client->disconnected) {
            client->disconnected = true;
            raise_event(client, RC_CLIENT_EVENT_DISCONNECTED, nullptr);
        }
        return;
    }
    // An answer: the unlock is settled, accepted or refused.
    if (!client->awards.empty() && client->awards.front() == call.achievement) client->awards.pop_front();
    // A refusal counts as contact too, so the connection is back even when the unlock is not
    // accepted.
    if (client->disconnected) {
        client->disconnected = false;
        raise_event(client, RC_CLIENT_EVENT_RECONNECTED, nullptr);
    }
    rc_api_award_achievement_response_t response{};
    const std::string text = answer_text(answer);
    const int parsed = rc_api_process_award_achievement_response(&response, text.c_str());
    if (answer.http_status_code != 200 || parsed != RC_OK || !response.response.succeeded) {
        // The service's own words come first, then the reader's error, then the meaning of the
        // status.
        const std::string message =
            response.response.error_message && *response.response.error_message
                ? response.response.error_message
                : client_error_str(parsed != RC_OK ? parsed : status_result(answer.http_status_code));
        const rc_client_server_error_t error{message.c_str(), "award_achievement", RC_API_FAILURE};
        raise_event(client, RC_CLIENT_EVENT_SERVER_ERROR, nullptr, &error);
    } else {
        client_log(client, RC_CLIENT_LOG_LEVEL_INFO, "unlock of " + std::to_string(call.achievement) + " sent");
    }
    rc_api_destroy_award_achievement_response(&response);
}

// One indicator serves the whole game: when another achievement was showing, the event is an
// update, not a show. 25 of 40 gives 62.5 percent; a target of 0 gives 0 instead of dividing by
// it.
void show_progress(rc_client_t* client, rc_client_achievement_t& achievement) {
    char text[32] = {};
    rc_runtime_format_achievement_measured(&client->runtime, achievement.id, text, sizeof text);
    unsigned value = 0, target = 0;
    rc_runtime_get_achievement_measured(&client->runtime, achievement.id, &value, &target);
    achievement.measured_progress = text;
    achievement.measured_percent = target ? 100.0f * static_cast<float>(value) / static_cast<float>(target) : 0.0f;
    const bool shown = client->shown_progress != 0;
    client->shown_progress = achievement.id;
    client->progress_changed = client->frame;
    raise_event(client,
                shown ? RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_UPDATE
                      : RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_SHOW,
                &achievement);
}

void hide_progress(rc_client_t* client) {
    if (!client->shown_progress) return;
    client->shown_progress = 0;
    raise_event(client, RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_HIDE, nullptr);
}

void triggered(rc_client_t* client, rc_client_achievement_t& achievement) {
    // Taken out of the runtime at once, so it cannot trigger again on a later frame.
    rc_runtime_deactivate_achievement(&client->runtime, achievement.id);
    const bool again = achievement.unlocked;  // in encore mode
    // An unlocked achievement is in the runtime only if encore was on at activation; if it was
    // switched off since, nothing is told.
    if (again && !client->encore) return;
    achievement.unlocked = 1;
    achievement.state = RC_CLIENT_ACHIEVEMENT_STATE_UNLOCKED;
    if (client->shown_progress == achievement.id) hide_progress(client);
    client_log(client, RC_CLIENT_LOG_LEVEL_INFO, "achievement " + std::to_string(achievement.id) + " unlocked");
    const bool core = achievement.category == RC_CLIENT_ACHIEVEMENT_CATEGORY_CORE;
    // Queued for the service only when core, earned for the first time, with an id below
    // kFirstNoteId, and not in spectator mode. The event below is raised in the other cases too.
    if (core && !again && achievement.id < kFirstNoteId && !client->spectator) client->awards.push_back(achievement.id);
    raise_event(client, RC_CLIENT_EVENT_ACHIEVEMENT_TRIGGERED, &achievement);
    // The game is complete when the last core achievement falls; unofficial ones do not hold it
    // back, and a repeat in encore mode does not announce it again.
    if (!core || again) return;
    for (const rc_client_achievement_t& other : client->achievements)
        if (other.category == RC_CLIENT_ACHIEVEMENT_CATEGORY_CORE && !other.unlocked) return;
    raise_event(client, RC_CLIENT_EVENT_GAME_COMPLETED, nullptr);
}

}  // namespace

rc_client_achievement_t* find_achievement(rc_client_t* client, uint32_t id) {
    for (rc_client_achievement_t& achievement : client->achievements)
        if (achievement.id == id) return &achievement;
    return nullptr;
}

// award_under_way must be cleared here: once the generation has moved on, the answer to an award
// sent earlier is dropped before it reaches award_answered, and the flag would stay set for good.
void unload_game(rc_client_t* client) {
    if (client->runtime_ready) rc_runtime_destroy(&client->runtime);
    client->runtime_ready = false;
    client->game_loaded = false;
    client->game_known = false;
    client->game = {};
    client->achievements.clear();
    client->definitions.clear();
    client->shown_progress = 0;
    client->awards.clear();
    client->award_under_way = false;
}

// Must run after the unlocks are marked, since it leaves out what is already earned unless encore
// is on. A definition the runtime refuses disables that one achievement and the others go on.
void activate_achievements(rc_client_t* client) {
    if (client->runtime_ready) rc_runtime_destroy(&client->runtime);
    rc_runtime_init(&client->runtime);
    client->runtime_ready = true;
    for (rc_client_achievement_t& achievement : client->achievements) {
        if (!counts(client, achievement) || (achievement.unlocked && !client->encore)) continue;
        const std::string& definition = client->definitions[achievement.id];
        const int result =
            rc_runtime_activate_achievement(&client->runtime, achievement.id, definition.c_str(), nullptr, 0);
        if (result != RC_OK) {
            achievement.state = RC_CLIENT_ACHIEVEMENT_STATE_DISABLED;
            client_log(client, RC_CLIENT_LOG_LEVEL_WARN,
                       "achievement " + std::to_string(achievement.id) + " cannot run: " + client_error_str(result));
        }
    }
}

// One unlock at a time; it leaves the queue in award_answered, not when sent. One whose request
// cannot be built is dropped, or it would block those behind it.
void pump_awards(rc_client_t* client) {
    if (client->award_under_way || client->awards.empty() || client->frame < client->award_retry_frame) return;
    rc_api_award_achievement_request_t params{};
    params.username = client->username.c_str();
    params.api_token = client->token.c_str();
    params.achievement_id = client->awards.front();
    params.hardcore = client->hardcore;
    params.game_hash = client->game.hash.c_str();
    rc_api_request_t request{};
    if (build_request(client, rc_api_init_award_achievement_request, params, request) == RC_OK) {
        client->award_under_way = true;
        client_send(client, request.url, request.post_data, award_answered, nullptr, nullptr, params.achievement_id);
    } else {
        client->awards.pop_front();
    }
    rc_api_destroy_request(&request);
}

void rc_client_do_frame(rc_client_t* client) {
    std::lock_guard lock(client->mutex);
    ++client->frame;
    if (client->game_loaded) {
        std::vector<rc_runtime_event_t> events;
        frame_events = &events;
        rc_runtime_do_frame(&client->runtime, gather, peek, client, nullptr);
        frame_events = nullptr;
        for (const rc_runtime_event_t& event : events) {
            // Looked up anew for each event, because a handler may have unloaded the game since,
            // and the list with it; then nothing is found.
            rc_client_achievement_t* achievement = find_achievement(client, event.id);
            if (!achievement) continue;
            if (event.type == RC_RUNTIME_EVENT_ACHIEVEMENT_TRIGGERED)
                triggered(client, *achievement);
            else if (event.type == RC_RUNTIME_EVENT_ACHIEVEMENT_PROGRESS_UPDATED)
                show_progress(client, *achievement);
            else if (event.type == RC_RUNTIME_EVENT_ACHIEVEMENT_DISABLED)
                achievement->state = RC_CLIENT_ACHIEVEMENT_STATE_DISABLED;
        }
        // Last changed at frame 100, it is hidden at frame 220. The unsigned difference holds when
        // the frame counter wraps.
        if (client->shown_progress && client->frame - client->progress_changed >= kProgressHideFrames)
            hide_progress(client);
    }
    pump_awards(client);
}

// For times when no game frame runs: the frame count still advances, so a waiting unlock is
// retried, but no condition is evaluated.
void rc_client_idle(rc_client_t* client) {
    std::lock_guard lock(client->mutex);
    ++client->frame;
    pump_awards(client);
}

// Unofficial achievements add to a count but not to the points. Core achievements of 5, 10 and 25
// points with the 10 unlocked give points_core 40 and points_unlocked 10. Without a loaded game
// the summary is all zero.
void rc_client_get_user_game_summary(const rc_client_t* client, rc_client_user_game_summary_t* summary) {
    std::lock_guard lock(client->mutex);
    *summary = {};
    if (!client->game_loaded) return;
    for (const rc_client_achievement_t& achievement : client->achievements) {
        if (achievement.category == RC_CLIENT_ACHIEVEMENT_CATEGORY_UNOFFICIAL) {
            ++summary->num_unofficial_achievements;
            continue;
        }
        ++summary->num_core_achievements;
        summary->points_core += achievement.points;
        if (achievement.unlocked) {
            ++summary->num_unlocked_achievements;
            summary->points_unlocked += achievement.points;
        }
    }
}

// category is a mask, matched bit by bit. The buckets hold copies, so the list outlives the game;
// locked comes before unlocked, and an empty bucket is left out.
std::unique_ptr<rc_client_achievement_list_t> rc_client_create_achievement_list(rc_client_t* client, int category,
                                                                                int grouping) {
    std::lock_guard lock(client->mutex);
    if (!client->game_loaded) return nullptr;
    auto list = std::make_unique<rc_client_achievement_list_t>();
    rc_client_achievement_bucket_t locked{RC_CLIENT_ACHIEVEMENT_BUCKET_LOCKED, "Locked", {}};
    rc_client_achievement_bucket_t unlocked{RC_CLIENT_ACHIEVEMENT_BUCKET_UNLOCKED, "Unlocked", {}};
    for (const rc_client_achievement_t& achievement : client->achievements) {
        if (!(achievement.category & category)) continue;
        (achievement.unlocked ? unlocked : locked).achievements.push_back(achievement);
    }
    for (rc_client_achievement_bucket_t* bucket : {&locked, &unlocked})
        if (!bucket->achievements.empty()) list->buckets.push_back(std::move(*bucket));
    return list;
}

}  // namespace vantorque::achievements
