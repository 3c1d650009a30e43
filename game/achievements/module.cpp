/*
 * Runs the achievements session one step per frame and turns its events into the status, popups
 * and progress indicator that other code reads. set_enabled and request_sign_out leave flags that
 * frame acts on: it starts a session from the account file and the disc's hash, drives it and
 * passes its events to handle. The session lives in g_run, which has no lock; what handle makes of
 * the events lives in g_shared, under g_mutex. After a failed start or a sign-out nothing runs
 * until set_enabled(true) is called again.
 */
#include <cstdlib>
#include "game/achievements/module.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <list>
#include <mutex>

#include "core/bus/mem.h"
#include "config/settings/settings_record.h"
#include "devices/disc/disc_api.h"
#include "game/achievements/badges.h"
#include "game/achievements/disc_identity.h"
#include "game/achievements/session.h"
#include "game/settings/player_folder.h"
#include "launcher/shared/achievements/account_file.h"
#include "platform/secret_seal/secret_seal.h"

namespace vantorque::achievements {
namespace {

// With kNotStarted, frame attempts a start each time; kStopped waits for a new start request.
enum : int { kNotStarted = 0, kRunning = 1, kStopped = 2 };

constexpr uint32_t kPopupSeconds[] = {3, 5, 8, 12, 15, 30};
constexpr const char* kNotStartedText = "Not started";
constexpr const char* kSignedOutText = "Signed out: sign in on the launcher's Achievements page";

std::atomic<bool> g_enabled{false};
std::atomic<bool> g_start_requested{false};
std::atomic<bool> g_sign_out_requested{false};
std::atomic<bool> g_hardcore{false};

// The main thread's alone.
struct Run {
    int state = kNotStarted;
    // Cleared by each successful start, so a new session's pictures are fetched too.
    bool badges_prefetched = false;
    std::string game_hash;
    // Read when start builds the session's options: a change during a session waits for the next
    // one.
    bool encore = false, unofficial = false;
    std::unique_ptr<Session> session;
    // Replaced sessions: they get no frames and go once their worker is idle, so a restart
    // leaves no thread behind.
    std::list<std::unique_ptr<Session>> retired;
    // Made by the first start that gets a disc hash, then kept across restarts.
    std::unique_ptr<Badges> badges;
};
Run g_run;

std::mutex g_mutex;
struct Shared {
    NoticeSettings notice;
    std::string status = kNotStartedText;
    std::string user;
    std::string game_title;
    std::vector<Event> popups;
    std::optional<Event> progress;
};
Shared g_shared;

// Runs f on the shared state under g_mutex. The mutex is not recursive, so f must not call
// anything that comes back here, such as set_status or notice_settings. The plain auto return type
// drops references, so readers leave with a copy and not with a reference that outlives the lock.
template <typename F>
auto locked(F&& f) {
    std::lock_guard lock(g_mutex);
    return f(g_shared);
}

void log_line(const std::string& line) {
    std::fprintf(stderr, "achievements: %.*s\n", static_cast<int>(line.size()), line.data());
}

void set_status(std::string text) {
    locked([&](Shared& s) { s.status = std::move(text); });
}

std::filesystem::path data_folder() { return player_folder::path_of("retroachievements.toml").parent_path(); }

void handle(const Event& event) {
    // Copied up front because reading it takes g_mutex, which the lambdas below already hold.
    const NoticeSettings notice = notice_settings();
    switch (event.type) {
        case signed_in:
            locked([&](Shared& s) {
                s.user = event.title;
                s.status = "Signed in, looking for the game";
            });
            return;
        case sign_in_again: {
            const std::string text = "Sign in again on the launcher's Achievements page";
            set_status(text);
            show_message(text);
            return;
        }
        case signed_out:
            locked([&](Shared& s) {
                s.user.clear();
                s.progress.reset();
                s.status = kSignedOutText;
            });
            return;
        case disc_unknown:
            set_status("RetroAchievements does not know this disc");
            return;
        case offline:
            locked([&](Shared& s) {
                s.status = "Offline: unlocks are sent when the connection is back";
                if (notice.popups) s.popups.push_back(event);
            });
            return;
        case progress:
            locked([&](Shared& s) {
                if (notice.progress) {
                    s.progress = event;
                } else {
                    s.progress.reset();
                }
            });
            return;
        case progress_hidden:
            locked([&](Shared& s) { s.progress.reset(); });
            return;
        default:
            break;
    }
    if (event.type == game_loaded) locked([&](Shared& s) { s.game_title = event.title; });
    // Asked for before g_mutex is taken, so the session is not called with the lock held. Events
    // that reach this point share one status form, the title from the last game_loaded event, a
    // colon and this summary.
    const std::string summary = g_run.session ? g_run.session->summary() : std::string();
    locked([&](Shared& s) {
        s.status = s.game_title + ": " + summary;
        if (notice.popups) s.popups.push_back(event);
    });
}

void handle_queued() {
    for (const Event& event : g_run.session->take_events()) handle(event);
}

void start() {
    cd_image* disc = disc_current();
    // The state is still kNotStarted here, so without a disc the next frame tries again.
    if (!disc) return;
    // Set ahead of the steps that can fail, so that a failure does not repeat the file read, the
    // hashing and the log line every frame. Only reaching the end changes it to kRunning.
    g_run.state = kStopped;
    const std::filesystem::path folder = data_folder();
    auto account = load_account_file(folder);
    if (!account) {
        log_line("no account, sign in on the launcher's Achievements page");
        set_status("Not signed in: sign in on the launcher, then switch RetroAchievements off and on");
        return;
    }
    // The sessions' threads must end before OpenSSL's own exit handler frees its
    // per-thread state; unsealing the account set that handler, so this one runs first.
    static const bool ends_at_exit = std::atexit(shut_down) == 0;
    (void)ends_at_exit;
    GameDisc game_disc(disc);
    auto hash = disc_hash(game_disc);
    if (!hash) {
        platform::wipe_secret(account->token);
        log_line("the disc's executable could not be read, so the game cannot be identified");
        set_status("The disc could not be identified");
        return;
    }
    log_line("disc " + *hash);
    g_run.game_hash = *hash;
    if (!g_run.badges) {
        g_run.badges = std::make_unique<Badges>(folder / "achievements" / "badges", make_http_transport(user_agent()));
    }
    SessionOptions options;
    options.encore = g_run.encore;
    options.unofficial = g_run.unofficial;
    if (g_run.session) g_run.retired.push_back(std::move(g_run.session));
    g_run.session = std::make_unique<Session>(account->username, account->token, *hash,
                                              MemoryRegion{mem_ram(), 0x200000}, MemoryRegion{mem_scratchpad(), 1024},
                                              log_line, options, make_http_transport(user_agent()));
    // Has to follow the constructor, which would otherwise be given a wiped token.
    platform::wipe_secret(account->token);
    g_hardcore = g_run.session->hardcore_enabled();
    g_run.badges_prefetched = false;
    g_run.state = kRunning;
    set_status("Signing in");
}

// Removes the account file whether or not a session runs. The session's queued events are handled
// before the final status is set, since a signed_out event writes a status of its own and would
// replace the message about a file that stayed.
void sign_out() {
    const bool gone = remove_account_file(data_folder());
    if (g_run.state == kRunning) {
        g_run.session->sign_out();
        handle_queued();
    }
    g_hardcore = false;
    g_run.state = kStopped;
    if (gone) {
        set_status(kSignedOutText);
        return;
    }
    log_line("the account file could not be removed, so the next start signs in again");
    set_status("Signed out for this run only: the account file could not be removed");
    show_message("The account file could not be removed: the next start signs in again");
}

// Acts once per session, on the first frame whose list is not empty; until then it looks again
// each frame. Locked pictures are asked for only where the achievement is still locked.
void prefetch_badges() {
    if (g_run.badges_prefetched || !g_run.badges) return;
    const std::vector<Achievement> list = g_run.session->list();
    if (list.empty()) return;
    g_run.badges_prefetched = true;
    for (const Achievement& a : list) {
        g_run.badges->png(a.badge_url);
        if (!a.unlocked && !a.locked_badge_url.empty()) g_run.badges->png(a.locked_badge_url);
    }
}

void drop_idle_retired() {
    g_run.retired.remove_if([](const std::unique_ptr<Session>& s) { return s->idle(); });
}

}  // namespace

// Returns the previous setting. Switching on requests a start even if it was on already, which is
// how a stopped run gets another try. Switching off keeps the session, only without frames, so
// switching on again carries on with it.
bool set_enabled(bool on) {
    if (on) {
        const bool was = g_enabled.exchange(true);
        g_start_requested = true;
        return was;
    }
    locked([](Shared& s) { s.progress.reset(); });
    return g_enabled.exchange(false);
}

// True when an earlier request is still waiting for frame.
bool request_sign_out() { return g_sign_out_requested.exchange(true); }

void apply_settings(const user_settings& settings) {
    const game_settings& g = settings.game;
    locked([&](Shared& s) {
        s.notice.popups = g.achievements_popups.value ? 1 : 0;
        // The setting is an index, clamped to stay inside the table: 2 gives 8 seconds, while 9 is
        // taken as 5 and gives 30.
        s.notice.popup_seconds = kPopupSeconds[std::clamp(g.achievements_popup_time.value, 0, 5)];
        s.notice.corner = static_cast<uint32_t>(std::clamp(g.achievements_corner.value, 0, 3));
        s.notice.progress = g.achievements_progress.value ? 1 : 0;
        s.notice.sound = g.achievements_sound.value ? 1 : 0;
        // Takes down an indicator already showing without waiting for the next event.
        if (!s.notice.progress) s.progress.reset();
    });
    g_run.encore = g.achievements_encore.value;
    g_run.unofficial = g.achievements_unofficial.value;
}

void frame() {
    drop_idle_retired();
    // Comes before the enabled check, so signing out works while achievements are off.
    if (g_sign_out_requested.exchange(false)) sign_out();
    if (!g_enabled) return;
    // The exchange comes first in the condition, so a request made during a running session is
    // used up here and cannot restart it after a later sign-out.
    if (g_start_requested.exchange(false) && g_run.state == kStopped) g_run.state = kNotStarted;
    if (g_run.state == kNotStarted) start();
    if (g_run.state != kRunning) return;
    g_run.session->frame();
    handle_queued();
    prefetch_badges();
}

bool enabled() { return g_enabled; }

// Both are needed: switching off leaves g_hardcore as the session set it.
bool hardcore_active() { return g_enabled && g_hardcore; }

void status_text(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    // The stored status is kept while off and shows again when switched on. Text that is too long
    // is cut and still terminated: with size 4, "Signed in" becomes "Sig".
    const std::string text = g_enabled ? locked([](Shared& s) { return s.status; }) : std::string("Off");
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
}

std::string user_name() {
    return locked([](Shared& s) { return s.user; });
}

NoticeSettings notice_settings() {
    return locked([](Shared& s) { return s.notice; });
}

std::vector<Achievement> achievement_list() {
    if (!g_enabled || !g_run.session) return {};
    g_run.session->watch_list();
    return g_run.session->list();
}

std::shared_ptr<const std::string> badge_png(const std::string& url) {
    if (!g_run.badges || url.empty()) return nullptr;
    return g_run.badges->png(url);
}

// Empties the queue, so each popup is handed out once; progress_indicator leaves its event in
// place.
std::vector<Event> take_events() {
    return locked([](Shared& s) { return std::exchange(s.popups, {}); });
}

std::optional<Event> progress_indicator() {
    return locked([](Shared& s) { return s.progress; });
}

// Queued even with popups switched off, unlike the session's own events.
void show_message(const std::string& text) {
    Event event;
    event.type = message;
    event.title = "RetroAchievements";
    event.text = text;
    locked([&](Shared& s) { s.popups.push_back(std::move(event)); });
}

bool state_load_allowed(int) { return true; }

// Progress beside save states comes with the progress file.
void state_loaded(const char*) {}
void state_saved(const char*, bool) {}

// Replacing g_run destroys the current session, the retired ones and the badges. The notice
// settings go back to their defaults as well, until apply_settings is called again. Also runs as
// the exit handler that start registers.
void shut_down() {
    g_run = Run{};
    locked([](Shared& s) { s = Shared{}; });
    g_enabled = false;
    g_start_requested = false;
    g_sign_out_requested = false;
    g_hardcore = false;
}

}  // namespace vantorque::achievements
