// The game signs in with the account the launcher stored, and with nothing else: a file
// sealed for another user is no account, and then nothing is sent.
#include <gtest/gtest.h>

#include "game/achievements/account_session.h"
#include "launcher/shared/achievements/account_file.h"
#include "service_fixture.h"
#include "temp_dir.h"

using namespace vantorque::achievements;

namespace {

// Takes a stored account from its file to the requests it causes: a test saves the file in one
// temporary folder, opens a session from it and reads what reached the fake service. The sealing
// key depends on XDG_CONFIG_HOME, so a test becomes another user by changing that variable between
// the save and the open. A null session means that no account was found.
class AccountSession : public vt_test::ServiceFixture {
  protected:
    std::unique_ptr<Session> open() {
        return session_from_account(data.path(), vt_test::kHash, {ram.data(), 0x200000}, {pad.data(), 1024}, nullptr,
                                    {}, make_http_transport("VantorqueNative/test"));
    }
    vt_test::TempDir keys, data;
    // Declared after keys, whose path its initializer needs.
    vt_test::EnvSetting home{"XDG_CONFIG_HOME", keys.path()};
};

TEST_F(AccountSession, SignsInWithTheStoredToken) {
    save_account_file(data.path(), {"Player", "sealedToken42"});
    auto session = open();
    ASSERT_TRUE(session);
    settle(*session);
    const auto calls = service.log();
    // Stops the test when nothing was sent, since calls[0] below would read past the end.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].r(), "login");
    EXPECT_EQ(calls[0].form.at("u"), "Player");
    EXPECT_EQ(calls[0].form.at("t"), "sealedToken42");
    EXPECT_EQ(types(session->take_events()), (std::vector<int32_t>{signed_in, game_loaded}));
}

TEST_F(AccountSession, AnotherUsersKeyIsNoAccount) {
    save_account_file(data.path(), {"Player", "sealedToken42"});
    vt_test::TempDir other;
    // Set only after the save: the file is sealed under the first folder and opened under the
    // empty second one.
    vt_test::EnvSetting other_user("XDG_CONFIG_HOME", other.path());
    EXPECT_FALSE(open());
    EXPECT_TRUE(service.log().empty());
}

TEST_F(AccountSession, NoFileIsNoAccount) {
    EXPECT_FALSE(open());
    EXPECT_TRUE(service.log().empty());
}

}  // namespace
