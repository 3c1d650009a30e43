// A session against the fake service: what each answer of the service becomes, when it asks
// again, what it sends, and what reaches its log.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

#include "service_fixture.h"

using namespace vantorque::achievements;
using vt_test::FakeAchievements;

namespace {

using SessionSignIn = vt_test::ServiceFixture;
using SessionPlay = vt_test::ServiceFixture;

// start() has already waited for the whole chain, so both events are there at the first take. The
// service's log then shows the order of the five requests, each asked once.
TEST_F(SessionSignIn, SignsInAndLoadsTheGame) {
    auto session = start();
    const auto events = session->take_events();
    ASSERT_EQ(types(events), (std::vector<int32_t>{signed_in, game_loaded}));
    EXPECT_EQ(events[0].title, "Shown Player");
    EXPECT_EQ(events[1].title, "Vantorque");
    EXPECT_EQ(events[1].text, "0 of 2 unlocked");
    EXPECT_EQ(events[1].badge_url, service.host() + "/Images/000123.png");
    EXPECT_EQ(session->summary(), "0 of 2 unlocked");
    EXPECT_TRUE(session->game_loaded());
    // The token signs in; the steps after it go with the service's token.
    const auto calls = service.log();
    std::vector<std::string> asked;
    for (const auto& call : calls) asked.push_back(call.r());
    EXPECT_EQ(asked, (std::vector<std::string>{"login", "gameid", "patch", "postactivity", "unlocks"}));
    EXPECT_EQ(calls[0].form.at("t"), vt_test::kToken);
    EXPECT_EQ(calls[1].form.at("m"), vt_test::kHash);
}

// What each refusal or failure of the service's steps becomes.
TEST_F(SessionSignIn, FailuresOfEachStep) {
    // A 401, a 403 or a refusal in the body ends the attempt and asks the player to sign in again,
    // while a 5xx or a dropped link is tried again later. A hash that the service does not know is
    // final, but the player stays signed in.
    struct Case {
        const char* name;
        const char* r;
        int status;
        std::string body;
        std::vector<int32_t> events;
        std::string title;  // of the last event
        bool retries;
    } cases[] = {
        {"refused sign-in",
         "login",
         200,
         R"({"Success":false,"Error":"Invalid user or token"})",
         {sign_in_again},
         "Invalid user or token",
         false},
        {"expired token",
         "login",
         401,
         R"({"Success":false,"Error":"Token expired"})",
         {sign_in_again},
         "Token expired",
         false},
        {"401 without a body", "login", 401, "", {sign_in_again}, "Expired token", false},
        {"access denied", "login", 403, "", {sign_in_again}, "Access denied", false},
        {"server failure", "login", 500, "", {}, "", true},
        {"dropped sign-in", "login", FakeAchievements::kDrop, "", {}, "", true},
        {"unknown hash",
         "gameid",
         200,
         R"({"Success":true,"GameID":0})",
         {signed_in, disc_unknown},
         "RetroAchievements does not know this disc",
         false},
        {"gameid 404",
         "gameid",
         404,
         R"({"Success":false,"Error":"Unknown game"})",
         {signed_in, disc_unknown},
         "Unknown game",
         false},
        {"patch failure", "patch", 502, "", {signed_in}, "Shown Player", true},
        {"dropped unlocks", "unlocks", FakeAchievements::kDrop, "", {signed_in}, "Shown Player", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The failure is set for one request only, so a row that retries meets the canned answer
        // the second time.
        service.fail(c.r, c.status, 1, c.body);
        auto session = start();
        const auto events = session->take_events();
        EXPECT_EQ(types(events), c.events);
        // The failed sign-ins that will be retried give no event at all, and back() on an empty
        // vector is undefined.
        if (!events.empty()) {
            EXPECT_EQ(events.back().title, c.title);
        }
        EXPECT_FALSE(session->game_loaded());
        EXPECT_EQ(session->summary(), "");
        // The service is shared by the rows and its counts keep growing, so each row compares with
        // its own starting count.
        const size_t asked = service.count(c.r);
        // Exactly the wait before a retry, so a row that retries asks once more and no further.
        frames(*session, 3600);
        EXPECT_EQ(service.count(c.r), asked + (c.retries ? 1 : 0));
        // One retry is enough to load the game. A row without one must still have no game after
        // the same number of frames.
        EXPECT_EQ(session->game_loaded(), c.retries);
    }
}

TEST_F(SessionSignIn, ADroppedLinkRetriesAtFrame3600) {
    service.fail("login", FakeAchievements::kDrop);
    auto session = start();
    ASSERT_EQ(service.count("login"), 1u);
    // start() runs no frames, so this stops one short of the retry, and the single frame below
    // brings it.
    frames(*session, 3599);
    EXPECT_EQ(service.count("login"), 1u);
    frames(*session, 1);
    EXPECT_EQ(service.count("login"), 2u);
    EXPECT_EQ(types(session->take_events()), (std::vector<int32_t>{signed_in, game_loaded}));
}

TEST_F(SessionSignIn, TheTokenInAnotherLetterCaseLogsAsThePlayer) {
    std::string shouted = vt_test::kToken;
    // The cast matters: toupper is undefined for a negative char.
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The raw string is closed and reopened to put the changed token inside the error text, which
    // then reaches the log.
    service.fail("login", 401, 1, R"({"Success":false,"Error":"token )" + shouted + R"( of player is old"})");
    auto session = start();
    ASSERT_EQ(types(session->take_events()), (std::vector<int32_t>{sign_in_again}));
    // Looking only for lines that leak would pass on an empty log, so the scrubbed line must also
    // turn up.
    bool seen = false;
    for (const std::string& line : log_lines()) {
        EXPECT_EQ(line.find(shouted), std::string::npos) << line;
        EXPECT_EQ(line.find(vt_test::kToken), std::string::npos) << line;
        seen |= line == "token <player> of <player> is old";
    }
    EXPECT_TRUE(seen) << testing::PrintToString(log_lines());
}

// Matching ignores letter case, an empty token or name matches nothing, and the search goes on
// after each match: in "aaa" the token "aa" is found once and leaves "a". Both are replaced by the
// same mark, and the name must not be replaced again inside a mark left by the token.
TEST(ScrubLine, ReplacesTheTokenThenTheNameInAnyCase) {
    struct Case {
        const char* line;
        const char* token;
        const char* name;
        const char* scrubbed;
    } cases[] = {
        {"t=AbC&u=Bob", "abc", "bob", "t=<player>&u=<player>"},
        {"abcabc", "abc", "", "<player><player>"},
        {"no secrets", "", "", "no secrets"},
        {"name player", "", "PLAYER", "name <player>"},
        {"abc of player", "ABC", "Player", "<player> of <player>"},  // the name is not found in the mark
        {"aaa", "aa", "", "<player>a"},
        {"", "abc", "bob", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(scrub_line(c.line, c.token, c.name), c.scrubbed) << c.line;
}

TEST_F(SessionPlay, UnlocksProgressAndMastery) {
    auto session = start();
    session->take_events();
    // Memory is still zero for these frames, so the write that follows is a change seen during
    // play.
    frames(*session, 2);
    ram[0x10] = 1;
    frames(*session, 1);
    auto events = session->take_events();
    ASSERT_EQ(types(events), (std::vector<int32_t>{unlocked}));
    EXPECT_EQ(events[0].title, "First");
    EXPECT_EQ(events[0].text, "Do First");
    EXPECT_EQ(events[0].points, 5u);
    EXPECT_EQ(events[0].badge_url, service.host() + "/Badge/b1.png");
    EXPECT_EQ(session->summary(), "1 of 2 unlocked");
    // The award is already counted because frames() waits for the session's requests after each
    // frame.
    EXPECT_EQ(service.count("awardachievement"), 1u);
    // The two values need a frame each: a frame sees only what memory holds then, so writing 3 and
    // 4 together would lose the 3.
    ram[0x12] = 3;
    frames(*session, 1);
    ram[0x12] = 4;
    frames(*session, 1);
    events = session->take_events();
    ASSERT_EQ(types(events), (std::vector<int32_t>{progress, progress}));
    EXPECT_EQ(events[0].text, "3/10");
    EXPECT_EQ(events[1].text, "4/10");
    EXPECT_EQ(events[1].title, "Second");
    // Hidden 120 frames after its last change.
    frames(*session, 119);
    EXPECT_TRUE(session->take_events().empty());
    frames(*session, 1);
    EXPECT_EQ(types(session->take_events()), (std::vector<int32_t>{progress_hidden}));
    ram[0x11] = 1;
    ram[0x12] = 10;
    // One frame earns the last achievement and completes the set, and the unlock is reported ahead
    // of the mastery.
    frames(*session, 1);
    events = session->take_events();
    ASSERT_EQ(types(events), (std::vector<int32_t>{unlocked, mastered}));
    EXPECT_EQ(events[1].title, "Vantorque");
    EXPECT_EQ(events[1].badge_url, service.host() + "/Images/000123.png");
    EXPECT_EQ(session->summary(), "2 of 2 unlocked");
    const auto list = session->list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].unlocked && list[1].unlocked);
}

// The unlock is shown at once whatever becomes of the award. The 500 also brings the offline
// event, and the award is sent again within 120 frames.
TEST_F(SessionPlay, AnAwardFailingThenPassingGoesOfflineThenBack) {
    service.fail("awardachievement", 500);
    auto session = start();
    session->take_events();
    frames(*session, 2);
    ram[0x10] = 1;
    frames(*session, 1);
    EXPECT_EQ(types(session->take_events()), (std::vector<int32_t>{unlocked, offline}));
    frames(*session, 120);
    EXPECT_EQ(types(session->take_events()), (std::vector<int32_t>{back_online}));
    EXPECT_EQ(service.count("awardachievement"), 2u);
    // As long again as the wait that brought the second sending, so another one would show in the
    // count.
    frames(*session, 120);
    EXPECT_EQ(service.count("awardachievement"), 2u) << "an award that went through is sent once";
}

// Here the service did answer, with status 200 and a refusal in the body. That is final: no
// offline event and no second try, unlike the 500 above.
TEST_F(SessionPlay, ARefusedAwardIsLoggedAndNotSentAgain) {
    service.fail("awardachievement", 200, 1, R"({"Success":false,"Error":"Unknown achievement"})");
    auto session = start();
    session->take_events();
    frames(*session, 2);
    ram[0x10] = 1;
    // Longer than the 120 frames within which a failed award is sent again.
    frames(*session, 200);
    EXPECT_EQ(types(session->take_events()), (std::vector<int32_t>{unlocked}));
    EXPECT_EQ(service.count("awardachievement"), 1u);
    const auto lines = log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "server error: Unknown achievement"), lines.end())
        << testing::PrintToString(lines);
}

TEST_F(SessionPlay, AServiceNoteUnlocksWithoutAnEventOrAnAward) {
    auto game = vt_test::two_achievements();
    // The condition tests the byte at 0x13, which is set to 1 below. Neither of the other two
    // achievements reacts to it.
    game.push_back({101000001, "Note", "0xH0013=1"});
    service.answer("patch", vt_test::patch_json(game));
    auto session = start();
    session->take_events();
    frames(*session, 2);
    ram[0x13] = 1;
    frames(*session, 2);
    EXPECT_TRUE(session->take_events().empty());
    EXPECT_EQ(service.count("awardachievement"), 0u);
    const auto list = session->list();
    ASSERT_EQ(list.size(), 2u) << "the note is not in the list";
    EXPECT_FALSE(list[0].unlocked || list[1].unlocked);
}

TEST_F(SessionPlay, TheListKeepsUnlocksTheServiceKnew) {
    // Must be set before start(), which asks for the unlocks while it loads the game.
    service.answer("unlocks", R"({"Success":true,"UserUnlocks":[2]})");
    auto session = start();
    session->take_events();
    EXPECT_EQ(session->summary(), "1 of 2 unlocked");
    frames(*session, 1);
    const auto list = session->list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 1u);  // locked first
    EXPECT_EQ(list[0].locked_badge_url, service.host() + "/Badge/b1_lock.png");
    EXPECT_EQ(list[1].id, 2u);
    EXPECT_TRUE(list[1].unlocked);
    // An earned achievement does not run again: nothing unlocks twice.
    ram[0x11] = 1;
    ram[0x12] = 10;
    // The same two writes unlock the second achievement in the tests where it runs.
    frames(*session, 3);
    EXPECT_TRUE(session->take_events().empty());
}

// Encore changes what runs, not what is counted: the second achievement gives its event again, yet
// nothing is sent and the summary stays at 1 of 2.
TEST_F(SessionPlay, EncoreRunsTheEarnedAchievementsAgainWithoutSendingThem) {
    service.answer("unlocks", R"({"Success":true,"UserUnlocks":[2]})");
    SessionOptions options;
    options.encore = true;
    auto session = start(options);
    session->take_events();
    frames(*session, 2);
    ram[0x11] = 1;
    ram[0x12] = 10;
    frames(*session, 2);
    const auto events = session->take_events();
    ASSERT_EQ(types(events), (std::vector<int32_t>{unlocked}));
    EXPECT_EQ(events[0].title, "Second");
    EXPECT_EQ(service.count("awardachievement"), 0u);
    EXPECT_EQ(session->summary(), "1 of 2 unlocked");
}

TEST_F(SessionPlay, UnofficialAchievementsRunOnlyWhenAskedFor) {
    auto game = vt_test::two_achievements();
    // The third is marked as unofficial. When asked for it joins the list, making 3, but the
    // summary still counts only 2.
    game.push_back({3, "Third", "0xH0014=1", 2, 5});
    service.answer("patch", vt_test::patch_json(game));
    for (const bool unofficial : {false, true}) {
        SCOPED_TRACE(unofficial);
        SessionOptions options;
        options.unofficial = unofficial;
        // Memory is kept between the rounds; without this the second would start with the
        // condition already met.
        ram[0x14] = 0;
        // The service also lives through both rounds, so the count is compared with its value at
        // the start of each.
        const size_t awards = service.count("awardachievement");
        auto session = start(options);
        session->take_events();
        frames(*session, 2);
        ram[0x14] = 1;
        frames(*session, 2);
        const auto events = session->take_events();
        // Fatal, because events[0] is read below when an event is expected.
        ASSERT_EQ(events.size(), unofficial ? 1u : 0u);
        if (unofficial) {
            EXPECT_EQ(events[0].unofficial, 1u);
        }
        EXPECT_EQ(session->list().size(), unofficial ? 3u : 2u);
        EXPECT_EQ(session->summary(), "0 of 2 unlocked");
        EXPECT_EQ(service.count("awardachievement"), awards) << "unofficial unlocks are not sent";
    }
}

TEST_F(SessionPlay, SignOutEndsTheGame) {
    auto session = start();
    // Empties the events of the sign-in and load, leaving only what signing out adds.
    session->take_events();
    session->sign_out();
    EXPECT_EQ(types(session->take_events()), (std::vector<int32_t>{signed_out}));
    EXPECT_FALSE(session->game_loaded());
    EXPECT_TRUE(session->list().empty());
    EXPECT_EQ(session->summary(), "");
}

}  // namespace

namespace {

// Holds the sign-in's answer until let go, so that the session can be ending meanwhile.
class HeldSignIn final : public vantorque::achievements::Transport {
  public:
    // Only the sign-in is held; any other kind is answered at once. at() throws for a kind with no
    // canned answer.
    vantorque::achievements::Response request(const vantorque::achievements::Request& request) override {
        if (vt_test::request_kind(request.body) == "login") {
            std::unique_lock lock(mutex);
            asked = true;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
        }
        return vt_test::ok_answer(vt_test::canned_answers().at(vt_test::request_kind(request.body)));
    }
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are guarded by the mutex.
    bool asked = false, released = false;
};

// The sign-in's completion sends the game load while the session is being destroyed: the
// stopping worker drops it.
TEST(SessionEnd, ASignInAnsweredWhileTheSessionEndsSendsNothingMore) {
    // Declared before the session, which points into them, so they are destroyed after it.
    std::vector<uint8_t> ram(0x200000), pad(1024);
    auto transport = std::make_unique<HeldSignIn>();
    // The session takes over the transport, so this reference may be used only until the session's
    // end.
    HeldSignIn& held = *transport;
    // Built directly, since start() would wait for the held sign-in until its time ran out.
    auto session = std::make_unique<Session>(vt_test::kUser, vt_test::kToken, vt_test::kHash,
                                             MemoryRegion{ram.data(), 0x200000}, MemoryRegion{pad.data(), 1024},
                                             nullptr, SessionOptions{}, std::move(transport));
    {
        std::unique_lock lock(held.mutex);
        // The sign-in must be under way before the session starts to end, or there would be no
        // answer to arrive late.
        held.changed.wait(lock, [&] { return held.asked; });
    }
    // Destroying the session waits for the held request, so it needs a thread of its own; done
    // here, it would block the only thread that can release the request.
    std::thread ending([&] { session.reset(); });
    // The destructor is waiting for the worker by now, or soon.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard lock(held.mutex);
        held.released = true;
        // Notified with the lock still held, which keeps the worker inside request(). After
        // unlocking, the session could finish and take the condition variable with it before this
        // call.
        held.changed.notify_all();
    }
    // The other thread writes the pointer, so it is read only after the join.
    ending.join();
    EXPECT_FALSE(session);
}

}  // namespace
