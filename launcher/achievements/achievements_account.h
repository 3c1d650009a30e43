// The launcher's side of the player's achievements account: signs in with a name and a
// password through rcheevos's login request on a worker of its own, keeps the service's
// token in the sealed account file so the game signs in by itself, signs out by removing
// it, and hands the account page its state as a copy. The password is never stored: it
// lives in the login request's body, wiped once the request is done.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "launcher/shared/achievements/http_requests.h"

namespace vantorque::launcher {

enum class AccountState { signed_out = 0, signing_in = 1, signed_in = 2 };

struct AccountStatus {
    AccountState state = AccountState::signed_out;
    std::string name;
    std::string message;
};

struct LoginOutcome {
    bool ok = false;
    bool answered = false;  // an HTTP answer arrived
    std::string username;
    std::string token;
    std::string display_name;
    std::string message;
};

using TransportFactory = std::function<std::unique_ptr<achievements::Transport>()>;

class AchievementsAccount {
public:
    // An empty factory makes the HTTP transport with the programs' user agent.
    AchievementsAccount(std::filesystem::path data_folder, TransportFactory factory = {});
    ~AchievementsAccount();
    AchievementsAccount(const AchievementsAccount&) = delete;
    AchievementsAccount& operator=(const AchievementsAccount&) = delete;

    bool busy() const;
    AccountStatus status() const;
    // Returns at once; ignored while a sign-in is under way.
    void sign_in(const std::string& name, std::string password);
    // Ignored while a sign-in is under way.
    void forget();

private:
    void finish(LoginOutcome outcome);

    std::filesystem::path data_folder_;
    TransportFactory factory_;
    mutable std::mutex mutex_;
    AccountStatus status_;
    std::unique_ptr<achievements::Requests> worker_;
};

// Queues the login request, or calls `completion` at once when it cannot be built.
void begin_login(achievements::Requests& worker, const std::string& name, const std::string& password,
                 std::function<void(LoginOutcome)> completion);
LoginOutcome parse_login_response(const achievements::Response& response);
// The service's site (VT_ACHIEVEMENTS_SITE, else the service's own), "/user/" and the name
// percent-encoded byte by byte.
std::string profile_url(std::string_view name);

}  // namespace vantorque::launcher
