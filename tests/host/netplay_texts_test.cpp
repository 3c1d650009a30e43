// Netplay as this build knows it: the request's configuration from the environment, the
// texts of a failed start and of an ended match, the Start-button diagnostic and the
// session glue over a transport that never runs a session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "child_process.h"
#include "host/netplay/netplay_config.h"
#include "host/netplay/netplay_session.h"

namespace {

// Sets the variables for one case and clears them afterwards.
struct EnvScope {
    // Keeps its own copy of the map, because the destructor needs the names after a temporary
    // argument is gone, as in AdmitStallLimit.
    explicit EnvScope(const std::map<std::string, std::string>& vars) : vars_(vars) {
        for (const auto& [k, v] : vars_) setenv(k.c_str(), v.c_str(), 1);
    }
    ~EnvScope() {
        for (const auto& [k, v] : vars_) unsetenv(k.c_str());
    }
    std::map<std::string, std::string> vars_;
};

NetplayConfig from_env(const std::map<std::string, std::string>& vars, bool rollback_allowed = false) {
    // The scope ends with this function, so the configuration has to be read in full before the
    // return.
    EnvScope scope(vars);
    NetplayConfig c;
    netplay_config_defaults(&c);
    netplay_config_from_env(&c, rollback_allowed);
    return c;
}

TEST(NetplayConfig, DefaultsThenTheEnvironment) {
    // An empty map sets nothing, so these are the defaults as long as the surrounding environment
    // has no such variables either.
    const NetplayConfig d = from_env({});
    EXPECT_EQ(d.enabled, 0);
    EXPECT_EQ(d.slots, 2);
    EXPECT_EQ(d.input_player, -1);
    EXPECT_EQ(d.delay, 2);
    EXPECT_EQ(d.prediction, 4);
    EXPECT_EQ(d.session_id, 1u);
    EXPECT_EQ(d.bind, "0.0.0.0:7777");
    EXPECT_EQ(d.peer, "");

    // One variable of each kind: a number, an empty text, a switch turned off by "0" and on by a
    // word, an overlong text, and a number above the signed 32-bit range.
    const NetplayConfig c = from_env({{"PSX_NET_SLOT", "1"},
                                      {"PSX_NET_DELAY", ""},
                                      {"PSX_NET_FORCE_TURN", "0"},
                                      {"PSX_NET_HOST_SPECTATES", "yes"},
                                      {"PSX_NET_PEER", std::string(70, 'p')},
                                      {"PSX_NET_SESSION_ID", "4000000000"}});
    EXPECT_EQ(c.slot, 1);
    EXPECT_EQ(c.delay, 2);  // empty is ignored
    EXPECT_EQ(c.force_turn, 0);
    EXPECT_EQ(c.host_spectates, 1);
    // The peer text is cut to 63 characters, so 70 go in and 63 come out.
    EXPECT_EQ(c.peer, std::string(63, 'p'));
    EXPECT_EQ(c.session_id, 4000000000u);
}

TEST(NetplayConfig, TransportAndModeWords) {
    const struct {
        const char* transport;
        // The words match all in lower case or all in capitals. The mixed "Ice" and the unknown
        // "udp" both leave 0.
        int32_t want;
    } transports[] = {{"ice", 1}, {"ICE", 1}, {"Ice", 0}, {"lan", 2}, {"LAN", 2}, {"udp", 0}};
    for (const auto& t : transports) EXPECT_EQ(from_env({{"PSX_NET_TRANSPORT", t.transport}}).transport, t.want) << t.transport;

    EXPECT_EQ(from_env({{"PSX_NET_MODE", "rb"}}, true).rollback, 1);
    EXPECT_EQ(from_env({{"PSX_NET_MODE", "rollback"}}, true).rollback, 1);
    EXPECT_EQ(from_env({{"PSX_NET_MODE", "rb"}}, false).rollback, 0);  // the profile does not allow it
    EXPECT_EQ(from_env({{"PSX_NET_MODE", "delay-sync"}}, true).rollback, 0);
}

std::string start_text(int code, int library, const char* bind, int type, int err, const char* sys) {
    char out[512];
    // The text becomes a std::string here, before out goes out of scope, so it stays valid even
    // where it lies in that buffer.
    return netplay_start_error_text(code, library, bind, "peer:1", type, err, sys, out, sizeof out);
}

TEST(NetplayTexts, StartFailures) {
    // Without the library its own text wins, whatever the other fields say. Otherwise code -3 is
    // split by type: 1 for the listening port, 2 for an unreadable listen address, 3 for the
    // socket, 4 for the peer, and 9 gets the general text. For type 1 the system error then picks
    // the advice.
    const struct {
        int code, library;
        const char* bind;
        int type, err;
        // The system's wording is added only where no advice fits the error, and "bad\ttext",
        // which holds a control character, is left out.
        const char* sys;
        const char* want;
    } cases[] = {
        {-3, 0, "0.0.0.0:7777", 1, 98, "x", "This build has no netplay: it was built without the netplay library."},
        {-3, 1, ":7777", 1, 13, nullptr,
         "Netplay could not open UDP port 7777 on 0.0.0.0 (system error 13). The operating system does not allow "
         "this port. Choose another port and start again."},
        {-3, 1, "192.168.100.200.1:123456", 1, 10048, nullptr,
         "Netplay could not open UDP port 12345 on 192.168.100.200 (system error 10048). Another program or the "
         "operating system holds that port. Choose another port and start again."},
        {-3, 1, "10.0.0.9:1", 1, 99, nullptr,
         "Netplay could not listen on 10.0.0.9 (system error 99). That address is not one of this computer's "
         "addresses. Check the listen address and start again."},
        {-3, 1, "7777", 1, 5, "Input/output error",
         "Netplay could not open UDP port  on  (system error 5: Input/output error)."},
        {-3, 1, "h:1", 3, 5, "bad\ttext", "Netplay could not open a network socket (system error 5)."},
        {-3, 1, "h:1", 2, 0, nullptr, "Netplay could not start: \"h:1\" is not an address and a port to listen on."},
        {-3, 1, "h:1", 4, 0, nullptr, "Netplay could not start: the other player's address \"peer:1\" could not be used."},
        {-3, 1, "h:1", 9, 0, nullptr, "Netplay could not start its connection on h:1."},
        {-4, 1, "h:1", 1, 0, nullptr, "Netplay could not start the online connection."},
        {-7, 1, "h:1", 1, 0, nullptr, "Netplay could not start (code -7)."},
    };
    for (const auto& c : cases) EXPECT_EQ(start_text(c.code, c.library, c.bind, c.type, c.err, c.sys), c.want) << c.want;

    // Eight bytes hold seven characters and the terminator, so the text is cut to "This bu" and
    // still ends properly.
    char small[8];
    netplay_start_error_text(-1, 0, "", "", 0, 0, nullptr, small, sizeof small);
    EXPECT_STREQ(small, "This bu");
}

TEST(NetplayTexts, EndReasons) {
    EXPECT_STREQ(netplay_end_text("netplay_peer_disconnect"), "The match ended: the other player left or stopped responding.");
    EXPECT_STREQ(netplay_end_text("netplay_admit_stall"), "The match ended: the players' games stopped running in step.");
    // Reasons without a sentence of their own give null, as a null reason does, so a caller has to
    // test the result before printing it.
    EXPECT_EQ(netplay_end_text("netplay_start_failed"), nullptr);
    EXPECT_EQ(netplay_end_text("netplay_escape"), nullptr);
    EXPECT_EQ(netplay_end_text(nullptr), nullptr);
    // A start of 0 means that no wait has begun, so 100 against a limit of 10 is still not
    // elapsed. From 5 the limit is met exactly at 15 and missed at 14.
    EXPECT_EQ(netplay_elapsed(0, 100, 10), 0);
    EXPECT_EQ(netplay_elapsed(5, 15, 10), 1);
    EXPECT_EQ(netplay_elapsed(5, 14, 10), 0);
}

TEST(NetplayTexts, StatusAnswersOff) {
    // Filled beforehand, like a and b, so the checks fail unless the call writes all three.
    char state[8] = "xxxxxxx";
    uint32_t a = 7, b = 7;
    EXPECT_EQ(netplay_status_stub(state, sizeof state, &a, &b), 0);
    EXPECT_STREQ(state, "off");
    EXPECT_EQ(a + b, 0u);
    EXPECT_EQ(netplay_local_player(), -1);
    EXPECT_STREQ(netplay_transport_name(), "none");
    EXPECT_EQ(netplay_session_info()->active, 0u);
}

// The diagnostic's lines, each cut after its "edge=" word.
std::string edges(const std::string& err) {
    std::string out;
    // Steps over the five characters of "edge=" and takes the word up to the next space. The arrow
    // is several bytes long, so a fixed length would not do.
    for (size_t at = 0; (at = err.find("edge=", at)) != std::string::npos; at += 5)
        out += err.substr(at + 5, err.find(' ', at) - at - 5) + ",";
    return out;
}

TEST(NetplayDiagnostics, StartConsumerEdges) {
    const vt_test::ChildResult r = vt_test::run_in_child([] {
        setenv("PSX_START_CONSUMER", "1", 1);
        netplay_diagnostics_reset_for_test();
        const uint16_t held = 0xFFF7, released = 0xFFFF;
        // The simulation counter starts at 0, which is why the next call passes a literal 0 to
        // repeat this frame.
        netplay_start_consumer_log(netplay_start_consumer_next_sim(), 0, held);
        netplay_start_consumer_log(0, 0, held);  // the same frame again, unchanged: nothing
        netplay_start_consumer_log(netplay_start_consumer_next_sim(), 0, held);
        netplay_start_consumer_log(netplay_start_consumer_next_sim(), 0, released);
        netplay_start_consumer_log(9, 3, held);  // no such slot
    });
    // Three of the five calls print. The first sight of a held button is no edge, nor is holding
    // it on, and the release gives the up arrow.
    EXPECT_EQ(edges(r.err), "-,-,↑,");
    EXPECT_NE(r.err.find("morvelant: start-consumer ON (PSX_START_CONSUMER=1"), std::string::npos);
    // n counts the printed lines, not the calls: the release is the fourth call but the third
    // line.
    EXPECT_NE(r.err.find("n=3 mode=offline sim=2 slot=0 start=0 edge=↑ buttons=ffff"), std::string::npos) << r.err;
}

TEST(NetplayDiagnostics, BisectNeedsExactlyOne) {
    // A trailing space, a zero and a doubled digit each have to leave the diagnostic silent.
    for (const char* v : {"1 ", "0", "11"}) {
        const vt_test::ChildResult r = vt_test::run_in_child([v] {
            setenv("PSX_START_BISECT", v, 1);
            netplay_diagnostics_reset_for_test();
            netplay_start_bisect_log("offline", 1, 0, 1, -1, 1, 0, 0, 0);
        });
        EXPECT_EQ(r.err, "") << v;
    }
    const vt_test::ChildResult on = vt_test::run_in_child([] {
        setenv("PSX_START_BISECT", "1", 1);
        netplay_diagnostics_reset_for_test();
        // A null mode prints as offline, and the -1 for deb prints as "na".
        netplay_start_bisect_log(nullptr, 4, 0, 1, -1, 1, 0, 0, 0);
    });
    // The line is checked in two pieces because the wall clock value between them changes from run
    // to run.
    EXPECT_NE(on.err.find("mode=offline path=? wall_ms="), std::string::npos) << on.err;
    EXPECT_NE(on.err.find(" sim=4 sdl=0 cap=1 deb=na sio=1 latch=0 tip_hold=0 resim=0\n"), std::string::npos) << on.err;
}

TEST(NetplaySession, AdmitStallLimit) {
    // A value outside the accepted range falls back to the default 20000 and is not moved to the
    // nearest limit: 1000 is too low and 700000 too high, while 2000 is still taken.
    const struct {
        const char* value;
        uint32_t want;
    } cases[] = {{"1000", 20000}, {"700000", 20000}, {"5000", 5000}, {"", 20000}, {"2000", 2000}};
    for (const auto& c : cases) {
        EnvScope scope(std::map<std::string, std::string>{{"PSX_NET_ADMIT_STALL_MS", c.value}});
        // Done after the variable is set, so no limit remembered from the row before can answer.
        netplay_session_reset_for_test();
        EXPECT_EQ(netplay_admit_stall_ms(), c.want) << c.value;
    }
}

TEST(NetplaySession, NoSessionAnswers) {
    netplay_session_reset_for_test();
    EXPECT_EQ(netplay_pause_veto("host"), 0);
    // With no session the barrier has to return at once and print nothing on either stream.
    const vt_test::ChildResult r = vt_test::run_in_child([] { netplay_frame_barrier(-1); });
    EXPECT_EQ(r.out + r.err, "");
}

bool running() { return true; }
bool differed() { return true; }
bool admit(uint16_t, const uint8_t*) { return true; }

TEST(NetplaySession, EndReturnsToTheLobbyOrExits) {
    const vt_test::ChildResult lobby = vt_test::run_in_child([] {
        netplay_session_reset_for_test();
        // No poll is given, so neither the pause veto nor the end may depend on one. Static,
        // because the session gets only its address.
        static const netplay_transport t = {running, differed, admit, nullptr};
        netplay_set_transport(&t);
        netplay_set_front_end_return(true);
        // A running session refuses the pause. A check inside the child cannot report to this
        // process, so a wrong answer shows as exit code 3.
        if (netplay_pause_veto("host") != 1) std::exit(3);
        // The transport says that the boots differ, and that outranks the reason given here: the
        // line names netplay_boot_mismatch.
        netplay_end("netplay_peer_disconnect");
        std::fprintf(stderr, "%s\n", netplay_end_reason().c_str());
    });
    EXPECT_EQ(lobby.exit_code, 0);
    EXPECT_EQ(lobby.out, "morvelant: netplay ended (netplay_boot_mismatch) — returning to lobby\n");
    EXPECT_EQ(lobby.err,
              "The match ended: the players' consoles started differently (different BIOS image or boot settings).\n");

    const vt_test::ChildResult out = vt_test::run_in_child([] {
        netplay_session_reset_for_test();
        // Without the return to a front end this call leaves the process with code 0. The exit
        // with 5 is reached only if it comes back.
        netplay_end("netplay_link_stall");
        std::exit(5);
    });
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.err, "morvelant: The match ended: could not connect to the other player in time.\n");
}

TEST(NetplaySession, StartFailedLine) {
    const vt_test::ChildResult r = vt_test::run_in_child([] {
        NetplayConfig c;
        netplay_config_defaults(&c);
        // Code -1 gets the same text as -3 without the library. The values in brackets come from
        // the configuration, here the defaults with an empty peer.
        netplay_start_failed_report(-1, c);
    });
    EXPECT_EQ(r.err,
              "morvelant: netplay start failed (-1) — This build has no netplay: it was built without the netplay "
              "library. (slot=0 bind=0.0.0.0:7777 peer=)\n");
}

}  // namespace
