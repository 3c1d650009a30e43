// The account's sign-in over the real transport against the scripted loopback server: the
// refused request without traffic, a dead server, a wrong password, a second sign-in while
// one is under way, a good one stored and read back by a new account; sign-out that cannot
// remove the file; the profile address's encoding.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "env_setting.h"
#include "launcher/achievements/achievements_account.h"
#include "launcher/shared/achievements/account_file.h"
#include "loopback_http_server.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

namespace {

// Signs accounts in and out and checks both the status shown and the account file left behind. A
// test that signs in scripts the server's replies, points VT_ACHIEVEMENTS_HOST at it and then
// builds an AchievementsAccount over data_. sign_in can return while its request is still running,
// so settled waits for busy to end before it reads the status. What passes from one account object
// to the next is the file in data_.
const std::string kGood =
    R"({"Success":true,"User":"Player","Token":"tok3n","Score":12,"SoftcoreScore":0,"Messages":0,"DisplayName":"Shown Name"})";
const std::string kWrong = R"({"Success":false,"Error":"Invalid User/Password combination. Please try again"})";

class Account : public ::testing::Test {
protected:
    vt_test::TempDir keys_;
    vt_test::TempDir data_;
    // The stored token is sealed under this folder, so the tests leave the key folder of whoever
    // runs them alone.
    vt_test::EnvSetting home_{"XDG_CONFIG_HOME", keys_.path()};

    // Sleeps at least 1 ms up to 30000 times, so a sign-in that never ends fails the test after
    // about half a minute instead of hanging it.
    static AccountStatus settled(const AchievementsAccount& account) {
        for (int wait = 0; wait < 30000 && account.busy(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(account.busy());
        return account.status();
    }
};

}  // namespace

TEST_F(Account, ANameAndAPasswordAreBothNeeded) {
    // The scripted reply is a good one: a request sent by mistake would sign in and also show in
    // requests().
    vt_test::LoopbackHttpServer server({vt_test::http_reply(200, {}, kGood)});
    vt_test::EnvSetting host("VT_ACHIEVEMENTS_HOST", server.address(""));
    AchievementsAccount account(data_.path());
    const std::pair<const char*, const char*> tries[] = {{"", "secret"}, {"me", ""}};
    for (const auto& [name, password] : tries) {
        account.sign_in(name, password);
        // Read without waiting, since the refusal is already in place when sign_in returns.
        const AccountStatus status = account.status();
        EXPECT_EQ(status.state, AccountState::signed_out);
        EXPECT_EQ(status.name, "");
        EXPECT_EQ(status.message, "A name and a password are both needed");
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Account, FailedSignInsShowWhy) {
    // Two replies for three cases: the first case goes to a dead port and never reaches this
    // server, so the replies match the second and third.
    vt_test::LoopbackHttpServer server({vt_test::http_reply(200, {}, kWrong), vt_test::http_reply(200, {}, R"({"Success":true})")});
    struct Case {
        std::string host, message;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(vt_test::dead_loopback_port()), "No connection (curl error 7)"},
        {server.address(""), "Invalid User/Password combination. Please try again"},
        // rcheevos names what is missing as the answer's own error.
        {server.address(""), "User not found in response"},
    };
    for (const Case& c : cases) {
        vt_test::EnvSetting host("VT_ACHIEVEMENTS_HOST", c.host);
        AchievementsAccount account(data_.path());
        account.sign_in("me", "wrong");
        const AccountStatus status = settled(account);
        EXPECT_EQ(status.state, AccountState::signed_out) << c.host;
        EXPECT_EQ(status.message, c.message);
        // A failed sign-in leaves no account file.
        EXPECT_FALSE(fs::exists(vantorque::achievements::account_file_path(data_.path())));
    }
    // Stops the test here on a wrong count, before requests()[0] is used.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].rfind("POST /dorequest.php HTTP/1.1\r\n", 0), 0u) << server.requests()[0];
}

TEST_F(Account, SignsInOnceStoresTheTokenAndAStartReadsIt) {
    // The answer waits a little, so the second sign-in meets the first under way.
    vt_test::HttpReply slow = vt_test::http_reply(200, {}, kGood);
    slow.pieces[0].pause_ms = 200;
    vt_test::LoopbackHttpServer server({slow, vt_test::http_reply(200, {}, kWrong)});
    vt_test::EnvSetting host("VT_ACHIEVEMENTS_HOST", server.address(""));
    {
        AchievementsAccount account(data_.path());
        EXPECT_EQ(account.status().state, AccountState::signed_out);
        account.sign_in("player", "right");
        EXPECT_TRUE(account.busy());
        // While the first sign-in is under way, this call and forget() change nothing: the name
        // stays "player", no second request is sent, and the account still ends signed in.
        account.sign_in("other", "wrong");
        account.forget();
        EXPECT_EQ(account.status().name, "player");
        const AccountStatus status = settled(account);
        EXPECT_EQ(status.state, AccountState::signed_in);
        // Three names are in play: "player" was typed, "Player" is the answer's User and goes into
        // the file, and "Shown Name" is its DisplayName and is shown.
        EXPECT_EQ(status.name, "Shown Name");
        EXPECT_EQ(status.message, "");
    }
    EXPECT_EQ(server.requests().size(), 1u);
    const auto stored = vantorque::achievements::load_account_file(data_.path());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->username, "Player");
    EXPECT_EQ(stored->token, "tok3n");
    // Signed in as soon as it is built, from the file alone. The file keeps no display name, so
    // the name shown is now "Player".
    AchievementsAccount restarted(data_.path());
    EXPECT_EQ(restarted.status().state, AccountState::signed_in);
    EXPECT_EQ(restarted.status().name, "Player");
    restarted.forget();
    EXPECT_EQ(restarted.status().state, AccountState::signed_out);
    EXPECT_FALSE(fs::exists(vantorque::achievements::account_file_path(data_.path())));
}

TEST_F(Account, AFileThatStaysIsSaid) {
    // A folder with something in it at the file's name cannot be removed.
    fs::create_directories(vantorque::achievements::account_file_path(data_.path()) / "inside");
    AchievementsAccount account(data_.path());
    account.forget();
    EXPECT_EQ(account.status().message, "The account file could not be removed, so the game would still sign in");
}

TEST(AccountProfile, NamesArePercentEncodedByteByByte) {
    // "~" is encoded too, although a URL may carry it as it is. Only the end is compared because
    // the site is not set yet.
    EXPECT_TRUE(profile_url("a b~").ends_with("/user/a%20b%7E"));
    vt_test::EnvSetting site("VT_ACHIEVEMENTS_SITE", "https://site.example");
    // "é" is the two bytes c3 a9 and gives two escapes; "/" becomes %2F, so a name cannot add a
    // path segment.
    EXPECT_EQ(profile_url("Az09_-.\xc3\xa9/"), "https://site.example/user/Az09_-.%C3%A9%2F");
}
