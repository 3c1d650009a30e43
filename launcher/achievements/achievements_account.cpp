/*
 * Runs a sign-in as a hand-over between two threads: sign_in marks the status signing_in and
 * queues the request, then the worker parses the answer and finish saves the account file before
 * it publishes the new status. The signing_in state is the gate, since sign_in and forget both do
 * nothing while it stands. The mutex guards the status, which readers get as a copy. Copies of the
 * password and token made on the way are wiped as soon as they have served.
 */
#include "launcher/achievements/achievements_account.h"

#include <rcheevos/rc_api_request.h>
#include <rcheevos/rc_api_user.h>
#include <rcheevos/rc_error.h>

#include <cstdlib>
#include <cstring>
#include <exception>

#include "launcher/shared/achievements/account_file.h"
#include "platform/secret_seal/secret_seal.h"

namespace vantorque::launcher {

namespace {

using achievements::Request;
using achievements::Requests;
using achievements::Response;
using platform::wipe_secret;

constexpr const char* kDefaultSite = "https://retroachievements.org";

// An empty variable counts as unset.
const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// rcheevos keeps the form, password and all, in its own buffer.
void release(rc_api_request_t& request) {
    // The wipe must come before the destroy call, which gives the buffer back. The cast is needed
    // because rcheevos hands the form out as const.
    if (request.post_data) wipe_secret(const_cast<char*>(request.post_data), std::strlen(request.post_data));
    rc_api_destroy_request(&request);
}

}  // namespace

AchievementsAccount::AchievementsAccount(std::filesystem::path data_folder, TransportFactory factory)
    : data_folder_(std::move(data_folder)), factory_(std::move(factory)) {
    // Filled in here so that sign_in can call the factory without a check; calling an empty
    // std::function throws.
    if (!factory_) factory_ = [] { return achievements::make_http_transport(achievements::user_agent()); };
    // The saved record alone makes the state signed_in; no request checks the token here. The file
    // holds the user name, so that is the name shown after a restart, even where the sign-in
    // itself showed a display name.
    if (auto record = achievements::load_account_file(data_folder_)) {
        status_.state = AccountState::signed_in;
        status_.name = record->username;
        wipe_secret(record->token);
    }
}

// The worker goes first: a sign-in under way stores its result while the rest is here.
AchievementsAccount::~AchievementsAccount() { worker_.reset(); }

bool AchievementsAccount::busy() const {
    std::lock_guard lock(mutex_);
    return status_.state == AccountState::signing_in;
}

AccountStatus AchievementsAccount::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

// The password comes by value so that this copy can be wiped on both ways out, the ignored call
// included.
void AchievementsAccount::sign_in(const std::string& name, std::string password) {
    Requests* worker;
    {
        std::lock_guard lock(mutex_);
        if (status_.state == AccountState::signing_in) {
            wipe_secret(password);
            return;
        }
        status_ = {AccountState::signing_in, name, ""};
        // Made at the first sign-in and kept for later ones, so a launcher that never signs in
        // starts no worker.
        if (!worker_) worker_ = std::make_unique<Requests>(factory_());
        worker = worker_.get();
    }
    // Called with the mutex released: a request that cannot be built runs finish on this very
    // thread, and finish locks the same non-recursive mutex.
    begin_login(*worker, name, password, [this](LoginOutcome outcome) { finish(std::move(outcome)); });
    wipe_secret(password);
}

// Starts from signed_out with the outcome's message and moves to signed_in only after the file is
// saved. A login the service accepted therefore still ends signed out, with the file error as its
// message, when the token cannot be stored.
void AchievementsAccount::finish(LoginOutcome outcome) {
    AccountStatus next{AccountState::signed_out, "", outcome.message};
    if (outcome.ok) {
        try {
            achievements::save_account_file(data_folder_, {outcome.username, outcome.token});
            next = {AccountState::signed_in, outcome.display_name, ""};
        } catch (const std::exception& error) {
            next.message = error.what();
        }
    }
    wipe_secret(outcome.token);
    // Taken only now, so a caller of status() does not wait for the file to be written.
    std::lock_guard lock(mutex_);
    status_ = std::move(next);
}

// The lock is held across the removal, so no sign-in can begin halfway. If the removal fails the
// state stays as it was and only the message changes.
void AchievementsAccount::forget() {
    std::lock_guard lock(mutex_);
    if (status_.state == AccountState::signing_in) return;
    if (achievements::remove_account_file(data_folder_)) {
        status_ = {};
    } else {
        status_.message = "The account file could not be removed, so the game would still sign in";
    }
}

void begin_login(Requests& worker, const std::string& name, const std::string& password,
                 std::function<void(LoginOutcome)> completion) {
    // Null brings back rcheevos's own host.
    rc_api_set_host(setting("VT_ACHIEVEMENTS_HOST"));
    // The parameters only point into name and password, which must stay alive until the request is
    // built.
    rc_api_login_request_t params{};
    params.username = name.c_str();
    params.password = password.c_str();
    rc_api_request_t built{};
    if (rc_api_init_login_request(&built, &params) != RC_OK) {
        release(built);
        LoginOutcome refused;
        refused.message = "A name and a password are both needed";
        completion(std::move(refused));
        return;
    }
    Request request;
    request.url = built.url ? built.url : "";
    if (built.post_data) request.body.assign(built.post_data, built.post_data + std::strlen(built.post_data));
    request.content_type = "application/x-www-form-urlencoded";
    request.secret_body = true;
    // The address and the form have been copied by now, so rcheevos's buffer can be wiped before
    // the request is queued.
    release(built);
    request.completion = [completion = std::move(completion)](const Response& response) {
        completion(parse_login_response(response));
    };
    worker.push(std::move(request));
}

// A negative status means that no HTTP answer came, and answered stays false. Any other status
// goes to the parser whatever its value, so the service's own message in an error answer still
// reaches the player.
LoginOutcome parse_login_response(const Response& response) {
    LoginOutcome outcome;
    if (response.status < 0) {
        outcome.message = response.error.empty() ? "RetroAchievements did not answer" : response.error;
        return outcome;
    }
    outcome.answered = true;
    // rcheevos reads a C string: a NUL inside the body ends it there.
    const std::string body(response.body.begin(), response.body.end());
    rc_api_login_response_t parsed{};
    const int result = rc_api_process_login_response(&parsed, body.c_str());
    // Success also needs a user name and a token that are not empty, because those two are what
    // finish saves.
    if (result != RC_OK || !parsed.response.succeeded || !parsed.username || !*parsed.username || !parsed.api_token ||
        !*parsed.api_token) {
        if (parsed.response.error_message && *parsed.response.error_message) {
            outcome.message = parsed.response.error_message;
        } else {
            outcome.message = std::string("RetroAchievements gave an answer that cannot be read: ") + rc_error_str(result);
        }
    } else {
        outcome.ok = true;
        outcome.username = parsed.username;
        outcome.token = parsed.api_token;
        outcome.display_name = parsed.display_name && *parsed.display_name ? parsed.display_name : parsed.username;
    }
    // The parsed strings belong to the response, so they are copied into the outcome before this
    // frees them.
    rc_api_destroy_login_response(&parsed);
    return outcome;
}

std::string profile_url(std::string_view name) {
    const char* site = setting("VT_ACHIEVEMENTS_SITE");
    std::string url = std::string(site ? site : kDefaultSite) + "/user/";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : name) {
        // Unsigned, as a plain char may be negative from 0x80 up and would then index kHex out of
        // range. A space, 0x20, becomes "%20"; a two-byte letter 0xC3 0xA9 becomes "%C3%A9".
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '_' ||
            byte == '-' || byte == '.') {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 15];
        }
    }
    return url;
}

}  // namespace vantorque::launcher
