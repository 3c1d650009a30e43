// One sign-in to the achievements service for one identified disc: it owns a client, answers
// its server calls on a worker of its own, reads guest memory for it, turns its callbacks into
// events, retries a failed sign-in or game load 3600 session frames later, keeps the
// achievement list for the menus and the progress payload for the progress file. Log lines
// leave with the token and the user name replaced by "<player>".
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "game/achievements/disc_identity.h"
#include "game/achievements/event.h"
#include "launcher/shared/achievements/http_requests.h"

namespace vantorque::achievements {

struct rc_client_t;
struct SessionCallbacks;

struct SessionOptions {
    bool hardcore = false;
    bool encore = false;
    bool unofficial = false;
    bool spectator = false;
};

using LogSink = std::function<void(const std::string& line)>;

// Frames between a failed sign-in or game load and its retry.
constexpr uint32_t kRetryFrames = 3600;

class Session {
  public:
    // Starts signing in at once.
    Session(std::string user_name, std::string token, std::string game_hash, MemoryRegion ram, MemoryRegion scratchpad,
            LogSink log, SessionOptions options, std::unique_ptr<Transport> transport);
    // Ends the worker (a request under way finishes first), then the client.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void frame();
    std::vector<Event> take_events();
    void sign_out();
    bool hardcore_enabled() const;
    bool game_loaded() const;
    // "N of M unlocked" with a game loaded, else empty.
    std::string summary() const;
    std::vector<Achievement> list() const;
    // The list is refreshed every 20 frames for the next 120.
    void watch_list();
    std::vector<uint8_t> serialize_progress();
    bool deserialize_progress(const std::vector<uint8_t>& bytes);
    // No request waits or runs on the session's worker.
    bool idle() const;

  private:
    friend struct SessionCallbacks;
    enum class Retry : uint8_t { none, sign_in, game_load };

    void queue_event(int32_t type, std::string title = "", std::string text = "", std::string badge_url = "",
                     uint32_t points = 0, uint32_t unofficial = 0);
    void log(const std::string& line) const;
    void schedule_retry(Retry kind);
    void refresh_list();

    std::string user_name_;
    std::string token_;
    std::string game_hash_;
    MemoryRegion ram_, scratchpad_;
    LogSink log_;
    mutable std::mutex events_mutex_;
    std::vector<Event> events_;
    std::mutex retry_mutex_;
    uint32_t frame_counter_ = 0;
    uint32_t retry_frame_ = 0;
    Retry retry_kind_ = Retry::none;
    bool unofficial_ = false;
    std::atomic<uint8_t> list_dirty_{1};
    std::atomic<int32_t> list_countdown_{0};
    mutable std::mutex list_mutex_;
    std::vector<Achievement> list_;
    rc_client_t* client_ = nullptr;
    std::unique_ptr<Requests> worker_;
};

// Every occurrence of the token, then of the user name, whatever its letter case, becomes
// "<player>"; an empty one is skipped.
std::string scrub_line(std::string line, const std::string& token, const std::string& user_name);

}  // namespace vantorque::achievements
