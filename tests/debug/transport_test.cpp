// The loopback transport with a stand-in guest that polls every millisecond: framing,
// the refused lines, a second client, where it listens and how it stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "debug_fixture.h"
#include "debug_link.h"
#include "platform/socket.h"

using namespace debug_detail;

namespace {

// The tests talk to a real server over loopback sockets while a second thread plays the guest,
// running pending commands every millisecond. Client sends raw bytes and reads whole reply frames,
// so framing, refusals and disconnects are seen as a tool would see them. The command defined here
// answers with 32 MiB, enough to stall a send when the client does not read. The fixture installs
// it before the server starts and removes it only after the guest thread has ended.
void cmd_big(int32_t id, const char*) { debug_reply("%d:%s", id, std::string(32 << 20, 'b').c_str()); }
// A null pair ends the table.
const DebugCommand kExtra[] = {{"big", cmd_big}, {nullptr, nullptr}};

// The test's client: the same link vt_debug uses, answering "closed" when the link
// ended (or stayed silent for 5 s).
class Client {
public:
    explicit Client(int port) : link_(port) {}
    bool linked() const { return link_.linked(); }
    void send(const std::string& bytes) { ASSERT_TRUE(link_.send(bytes)); }
    std::string frame() {
        std::string text;
        return link_.frame(&text, nullptr, 5000) ? text : "closed";
    }

private:
    vt_debug::Link link_;
};

class Transport : public ::testing::Test {
protected:
    void SetUp() override {
        set_test_commands(kExtra);
        // Port 0 lets the system choose a free port, which the status call then reports to the
        // clients.
        ASSERT_EQ(debug_transport_start(0), 1);
        debug_server_status(nullptr, &port_);
        guest_ = std::thread([this] {
            while (!stop_) {
                // With polling_ off the thread keeps running but takes no requests, so they stay
                // pending.
                if (polling_) dispatch_debug_command();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void TearDown() override {
        // The transport stops while the guest still loops, and the guest is joined before its
        // command table is withdrawn, as it may still be inside a command. Some tests have already
        // shut the transport down, so a second shutdown must do no harm.
        shutdown_debug_transport();
        stop_ = true;
        guest_.join();
        set_test_commands(nullptr);
    }
    int32_t port_ = 0;
    // Atomic because the test thread writes these while the guest thread reads them.
    std::atomic<bool> stop_{false}, polling_{true};
    std::thread guest_;
};

// Only a prefix, since the frame number after it varies.
const std::string kPing = "{\"id\":1,\"ok\":true,\"frame\":";

TEST_F(Transport, EveryLineGetsOneFrameAndTheBadOnesAreRefused) {
    Client c(port_);
    ASSERT_TRUE(c.linked());
    // The longest accepted line is 8191 bytes: that many spaces pass the framing and fail only as
    // an unknown command, while 9000 bytes are refused for length. The NUL case gives its length
    // of 16 explicitly, because a plain literal would end at the NUL.
    const struct {
        std::string line;
        std::string reply;  // a prefix
    } cases[] = {
        {"{\"cmd\":\"ping\",\"id\":1}\n", kPing},
        {"{\"cmd\":\"ping\",\"id\":1}\r\n", kPing},
        {std::string(9000, 'p') + "\n", "{\"id\":0,\"ok\":false,\"error\":\"request too long (at most 8191 bytes)\"}\n"},
        {std::string(8191, ' ') + "\n", "{\"id\":0,\"ok\":false,\"error\":\"unknown command\"}\n"},
        {std::string("{\"cmd\":\"ping\"\0}\n", 16), "{\"id\":0,\"ok\":false,\"error\":\"request holds a NUL byte\"}\n"},
        {"\n", ""},
        {"{\"cmd\":\"nope\",\"id\":7}\n", "{\"id\":7,\"ok\":false,\"error\":\"unknown command\"}\n"},
    };
    for (const auto& k : cases) {
        c.send(k.line);
        const std::string reply = c.frame();
        EXPECT_EQ(reply.substr(0, k.reply.size()), k.reply) << k.line.substr(0, 40);
        // An empty prefix matches any reply, so the blank line needs its own check that the frame
        // is empty and the link not closed.
        if (k.reply.empty()) {
            EXPECT_EQ(reply, "") << k.line.substr(0, 40);
        }
    }
    // Two requests in one write, answered in order.
    c.send("{\"cmd\":\"frame\",\"id\":2}\n{\"cmd\":\"frame\",\"id\":3}\n");
    EXPECT_EQ(c.frame().substr(0, 8), "{\"id\":2,");
    EXPECT_EQ(c.frame().substr(0, 8), "{\"id\":3,");
    // The comma operator sends first and then reads the frame.
    const std::string big = (c.send("{\"cmd\":\"big\",\"id\":4}\n"), c.frame());
    // The extra three bytes are "4:" in front and the newline at the end.
    EXPECT_EQ(big.size(), (32u << 20) + 3);
}

TEST_F(Transport, ASecondClientIsTurnedAwayAndCounted) {
    Client first(port_);
    first.send("{\"cmd\":\"ping\",\"id\":1}\n");
    // Waiting for this reply makes sure the first client holds the slot before the second
    // connects.
    ASSERT_EQ(first.frame().substr(0, kPing.size()), kPing);
    // The counter runs on across tests, so only its growth is compared.
    const int32_t dropped = debug_server_clients_dropped();
    Client second(port_);
    // The refusal comes without a request having been sent, and the link is closed after it.
    EXPECT_EQ(second.frame(), "{\"id\":0,\"ok\":false,\"error\":\"debug server busy: another client is connected\"}\n");
    EXPECT_EQ(second.frame(), "closed");
    EXPECT_EQ(debug_server_clients_dropped(), dropped + 1);
    EXPECT_EQ(debug_client_connected(), 1);
    first.send("{\"cmd\":\"ping\",\"id\":1}\n");
    EXPECT_EQ(first.frame().substr(0, kPing.size()), kPing);
}

// A client that closes just as the next one connects (its hang-up seen after the
// connect) leaves the slot to the newcomer instead of turning it away.
TEST_F(Transport, ANewcomerTakesTheSlotOfAClientThatJustClosed) {
    const int32_t dropped = debug_server_clients_dropped();
    auto first = std::make_unique<Client>(port_);
    first->send("{\"cmd\":\"ping\",\"id\":1}\n");
    ASSERT_EQ(first->frame().substr(0, kPing.size()), kPing);
    Client second(port_);
    // Its connect is seen while the slot is still taken.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits up to 30 s for the server to notice the second client. Closing the first one earlier
    // would let the slot become free before the newcomer is seen, and the case would not be
    // tested.
    while (debug_server_newcomers_waiting() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_EQ(debug_server_newcomers_waiting(), 1);
    first.reset();
    second.send("{\"cmd\":\"ping\",\"id\":1}\n");
    EXPECT_EQ(second.frame().substr(0, kPing.size()), kPing);
    EXPECT_EQ(debug_server_clients_dropped(), dropped);
}

TEST_F(Transport, ListensOnLoopbackOnly) {
    char want[32];
    std::snprintf(want, sizeof want, "0100007F:%04X", port_);
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    int listening = 0;
    while (std::getline(tcp, line))
        if (line.find(want) != std::string::npos && line.find(" 0A ") != std::string::npos) ++listening;
    EXPECT_EQ(listening, 1);
    std::snprintf(want, sizeof want, "00000000:%04X", port_);
    // Reading to the end left the stream in a failed state, which must be cleared before seeking
    // back.
    tcp.clear();
    tcp.seekg(0);
    while (std::getline(tcp, line)) EXPECT_EQ(line.find(want), std::string::npos) << line;
}

TEST_F(Transport, ShutdownAnswersAPendingRequestAndNeverWaitsForTheClient) {
    Client waiting(port_);
    polling_ = false;  // the guest never reaches a polling site
    waiting.send("{\"cmd\":\"ping\",\"id\":9}\n");
    // Waits up to 2.5 s until the request is pending, so that the shutdown has something to
    // answer.
    for (int i = 0; i < 500 && mailbox_wait(0) != kPending; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = std::chrono::steady_clock::now();
    shutdown_debug_transport();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(waiting.frame(), "{\"id\":9,\"ok\":false,\"error\":\"the game program is shutting down\"}\n");
    // Starts at 1 so that the 0 below must have come from the status call.
    int32_t listening = 1;
    debug_server_status(&listening, nullptr);
    EXPECT_EQ(listening, 0);
}

TEST_F(Transport, AClientThatDoesNotReadDoesNotHoldTheShutdown) {
    Client idle(port_);
    idle.send("{\"cmd\":\"big\",\"id\":1}\n");  // 32 MiB it never reads
    // Gives the server time to get stuck sending the large reply before the shutdown is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    shutdown_debug_transport();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(Transport, AClientThatStopsReadingIsDroppedAndTheNextOneServed) {
    // The limit is in nanoseconds: 300 ms, matching the stall of at least 300 ms checked below.
    set_send_limit(300'000'000);
    const int32_t dropped = debug_server_clients_dropped();
    {
        Client idle(port_);
        idle.send("{\"cmd\":\"ping\",\"id\":1}\n");
        ASSERT_EQ(idle.frame().substr(0, kPing.size()), kPing);
        idle.send("{\"cmd\":\"big\",\"id\":1}\n");
        // Waits up to 15 s for the drop. The idle client stays open throughout, so the disconnect
        // can only come from the server.
        for (int i = 0; i < 1500 && debug_client_connected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(debug_client_connected(), 0);
    }
    // Raised to 10 s so that the next client is not held to the short limit.
    set_send_limit(10'000'000'000);
    // A client dropped for stalling counts in the same total as one turned away.
    EXPECT_EQ(debug_server_clients_dropped(), dropped + 1);
    EXPECT_GE(debug_server_send_stall_ms(), 300);
    Client next(port_);
    next.send("{\"cmd\":\"ping\",\"id\":1}\n");
    EXPECT_EQ(next.frame().substr(0, kPing.size()), kPing);
}

TEST(TransportStart, ABusyPortIsAWarningAndNoServer) {
    int bound = 0;
    // The test itself holds the port, so the start below must find it taken.
    const int holder = platform_listen_loopback(0, &bound, nullptr);
    ASSERT_GE(holder, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(debug_transport_start(bound), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 tests only for a prefix, so text after the port is allowed.
    EXPECT_EQ(err.rfind("morvelant: WARNING: debug server could not listen on 127.0.0.1:" + std::to_string(bound), 0), 0u)
        << err;
    int32_t listening = 1;
    debug_server_status(&listening, nullptr);
    EXPECT_EQ(listening, 0);
    platform_socket_close(holder);
}

}  // namespace
