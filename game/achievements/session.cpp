/*
 * Runs one sign-in through the client library. The constructor starts the login, whose completion
 * starts the game load; after that frame() drives the client, repeats a failed step once its retry
 * frame comes, and rebuilds the achievement list when it is stale or being watched. The callbacks
 * and frame() meet in shared state: the event queue, the retry fields and the list each have a
 * mutex, while the dirty flag and the countdown are atomic. Callers get a copy of the list and
 * take the event queue whole, so they hold no lock while using them.
 */
#include "game/achievements/session.h"

#include <algorithm>
#include <cctype>

#include "game/achievements/client/rc_client.h"
#include "game/achievements/session_callbacks.h"

namespace vantorque::achievements {

namespace {

constexpr uint32_t kListWatchFrames = 120;
constexpr uint32_t kListWatchEvery = 20;

// `from` must not lie past the end of the line. The casts keep bytes above 127, as in UTF-8 names,
// within what tolower accepts.
size_t find_folded(const std::string& line, const std::string& word, size_t from) {
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    const auto found =
        std::search(line.begin() + static_cast<std::ptrdiff_t>(from), line.end(), word.begin(), word.end(), same);
    return found == line.end() ? std::string::npos : static_cast<size_t>(found - line.begin());
}

std::string achievement_url(const rc_client_achievement_t& achievement, int locked) {
    char url[256] = {};
    return rc_client_achievement_get_image_url(achievement, locked, url, sizeof url) == RC_OK ? url : "";
}

}  // namespace

std::string scrub_line(std::string line, const std::string& token, const std::string& user_name) {
    // Marked first and written out at the end, so that a name inside "<player>" (such as
    // "Player") does not take the token's mark apart.
    constexpr char kMark = '\x01';
    // The token goes first: a user name that is part of it would otherwise break it up, and the
    // remainder would stay in the line.
    for (const std::string* word : {&token, &user_name}) {
        if (word->empty()) continue;
        size_t at = 0;
        while ((at = find_folded(line, *word, at)) != std::string::npos) {
            // A hit shrinks to one byte and the search goes on behind it: with the name "bob",
            // "Bob/bob" becomes mark, slash, mark.
            line.replace(at, word->size(), 1, kMark);
            at += 1;
        }
    }
    std::string out;
    for (const char c : line) {
        if (c == kMark)
            out += "<player>";
        else
            out += c;
    }
    return out;
}

Session::Session(std::string user_name, std::string token, std::string game_hash, MemoryRegion ram,
                 MemoryRegion scratchpad, LogSink log, SessionOptions options, std::unique_ptr<Transport> transport)
    : user_name_(std::move(user_name)),
      token_(std::move(token)),
      game_hash_(std::move(game_hash)),
      ram_(ram),
      scratchpad_(scratchpad),
      log_(std::move(log)),
      unofficial_(options.unofficial) {
    client_ = rc_client_create(SessionCallbacks::read_memory, SessionCallbacks::server_call);
    // Set before anything can call back, since the callbacks find the session through it.
    rc_client_set_userdata(client_, this);
    rc_client_enable_logging(client_, RC_CLIENT_LOG_LEVEL_INFO, SessionCallbacks::log_message);
    rc_client_set_event_handler(client_, SessionCallbacks::event_handler);
    rc_client_set_allow_background_memory_reads(client_, false);
    rc_client_set_hardcore_enabled(client_, options.hardcore);
    rc_client_set_encore_mode_enabled(client_, options.encore);
    rc_client_set_unofficial_enabled(client_, options.unofficial);
    rc_client_set_spectator_mode_enabled(client_, options.spectator);
    // Must exist before the login below, whose request reaches server_call and is pushed to this
    // worker.
    worker_ = std::make_unique<Requests>(std::move(transport));
    rc_client_begin_login_with_token(client_, user_name_.c_str(), token_.c_str(), SessionCallbacks::login_done,
                                     nullptr);
}

Session::~Session() {
    // A sign-in answered under way sends the game load from its completion: worker_ must
    // still name the stopping worker then, which drops it (reset would null it first).
    worker_.get_deleter()(worker_.get());
    (void)worker_.release();
    // Comes after the worker has ended, because its completions use the client. The release()
    // above keeps the unique_ptr from deleting the worker a second time.
    rc_client_destroy(client_);
}

void Session::frame() {
    // The kind is copied out under the lock and acted on after it: a failure reported from within
    // a begin call would enter schedule_retry, which locks the same mutex.
    Retry retry = Retry::none;
    {
        std::lock_guard lock(retry_mutex_);
        ++frame_counter_;
        // Zero means that no retry is due; clearing the field makes each scheduled retry run once.
        if (retry_frame_ != 0 && frame_counter_ >= retry_frame_) {
            retry_frame_ = 0;
            retry = retry_kind_;
        }
    }
    if (retry == Retry::sign_in)
        rc_client_begin_login_with_token(client_, user_name_.c_str(), token_.c_str(), SessionCallbacks::login_done,
                                         nullptr);
    else if (retry == Retry::game_load)
        rc_client_begin_load_game(client_, game_hash_.c_str(), SessionCallbacks::game_load_done, nullptr);
    // Without a game the dirty flag and the countdown stay as they are, so the list is first built
    // on the first frame with a game loaded.
    if (!rc_client_is_game_loaded(client_)) {
        rc_client_idle(client_);
        return;
    }
    rc_client_do_frame(client_);
    int32_t countdown = list_countdown_.load();
    // Counts down without going below zero, even if watch_list() sets 120 in between: a failed
    // exchange reloads `countdown` and tries again. Afterwards it holds the value before the
    // decrement, so a watch covers the values 120 to 1, and those 120 frames contain six multiples
    // of 20.
    while (countdown > 0 && !list_countdown_.compare_exchange_weak(countdown, countdown - 1)) {}
    uint32_t counter;
    {
        std::lock_guard lock(retry_mutex_);
        counter = frame_counter_;
    }
    // The flag is cleared before the rebuild, so a change arriving during it marks the list again
    // for the next frame.
    if (list_dirty_.exchange(0) || (countdown > 0 && counter % kListWatchEvery == 0)) refresh_list();
}

std::vector<Event> Session::take_events() {
    std::lock_guard lock(events_mutex_);
    return std::exchange(events_, {});
}

void Session::sign_out() {
    // One more frame before the logout, so that an achievement whose conditions are met by now is
    // still evaluated.
    if (rc_client_is_game_loaded(client_)) rc_client_do_frame(client_);
    rc_client_logout(client_);
    {
        std::lock_guard lock(list_mutex_);
        list_.clear();
    }
    queue_event(signed_out);
}

bool Session::hardcore_enabled() const { return rc_client_get_hardcore_enabled(client_) != 0; }

bool Session::game_loaded() const { return rc_client_is_game_loaded(client_) != 0; }

std::string Session::summary() const {
    if (!rc_client_is_game_loaded(client_)) return "";
    rc_client_user_game_summary_t summary;
    rc_client_get_user_game_summary(client_, &summary);
    return std::to_string(summary.num_unlocked_achievements) + " of " + std::to_string(summary.num_core_achievements) +
           " unlocked";
}

std::vector<Achievement> Session::list() const {
    std::lock_guard lock(list_mutex_);
    return list_;
}

void Session::watch_list() { list_countdown_.exchange(kListWatchFrames); }

// Empty stands for no game, nothing to store or a failed write alike.
std::vector<uint8_t> Session::serialize_progress() {
    if (!rc_client_is_game_loaded(client_)) return {};
    const size_t size = rc_client_progress_size(client_);
    if (size == 0) return {};
    std::vector<uint8_t> bytes(size, 0);
    if (rc_client_serialize_progress_sized(client_, bytes.data(), bytes.size()) != RC_OK) return {};
    return bytes;
}

bool Session::deserialize_progress(const std::vector<uint8_t>& bytes) {
    if (!rc_client_is_game_loaded(client_)) return false;
    // Set whatever the restore returns, so the next frame with a game loaded rebuilds the list
    // even after a failure.
    list_dirty_ = 1;
    return rc_client_deserialize_progress_sized(client_, bytes.empty() ? nullptr : bytes.data(), bytes.size()) == RC_OK;
}

bool Session::idle() const { return worker_->idle(); }

void Session::queue_event(int32_t type, std::string title, std::string text, std::string badge_url, uint32_t points,
                          uint32_t unofficial) {
    Event event{type, std::move(title), std::move(text), std::move(badge_url), points, unofficial};
    // Progress changes are queued but kept out of the log.
    if (event.type != progress && event.type != progress_hidden) {
        if (!event.title.empty() && !event.text.empty())
            log(event.title + ": " + event.text);
        else
            log(event.title.empty() ? event.text : event.title);
    }
    // Locked only after logging, so the sink runs without this mutex held.
    std::lock_guard lock(events_mutex_);
    events_.push_back(std::move(event));
}

void Session::log(const std::string& line) const {
    // Lines reach the sink only through here, which is what keeps the token and the name out of
    // it.
    if (log_) log_(scrub_line(line, token_, user_name_));
}

void Session::schedule_retry(Retry kind) {
    std::lock_guard lock(retry_mutex_);
    retry_kind_ = kind;
    // There is one slot, so a later failure replaces an earlier one. Scheduled at frame 100, the
    // retry runs at frame 3700.
    retry_frame_ = frame_counter_ + kRetryFrames;
}

void Session::refresh_list() {
    std::vector<Achievement> fresh;
    const int category =
        unofficial_ ? RC_CLIENT_ACHIEVEMENT_CATEGORY_CORE_AND_UNOFFICIAL : RC_CLIENT_ACHIEVEMENT_CATEGORY_CORE;
    if (auto library =
            rc_client_create_achievement_list(client_, category, RC_CLIENT_ACHIEVEMENT_LIST_GROUPING_LOCK_STATE)) {
        for (const rc_client_achievement_bucket_t& bucket : library->buckets)
            for (const rc_client_achievement_t& a : bucket.achievements) {
                // Ids from kFirstNoteId up are left out here just as event_handler leaves them out
                // of the unlock events.
                if (a.id >= kFirstNoteId) continue;
                fresh.push_back({a.id, a.title, a.description, achievement_url(a, 0), achievement_url(a, 1),
                                 a.measured_progress, a.measured_percent, a.points, a.unlocked,
                                 static_cast<uint8_t>(a.category == RC_CLIENT_ACHIEVEMENT_CATEGORY_UNOFFICIAL)});
            }
    }
    // The new list is built without the lock, which covers just the swap. If the library gave no
    // list, the old one is replaced by an empty one.
    std::lock_guard lock(list_mutex_);
    list_ = std::move(fresh);
}

}  // namespace vantorque::achievements
