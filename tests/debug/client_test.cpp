// What vt_debug makes of its words and lines, when it calls a reply ok, and the tool
// itself: its usage, a server that never answers and one that is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_link.h"
#include "platform/socket.h"
#include "program_client.h"

namespace {

TEST(DebugClient, RequestsFromWords) {
    const struct {
        std::string cmd;
        std::vector<std::string> pairs;
        std::string request;
    } cases[] = {
        {"ping", {}, "{\"cmd\":\"ping\",\"id\":1}"},
        {"read_ram", {"addr=0x80000F80", "len=4"}, "{\"cmd\":\"read_ram\",\"id\":1,\"addr\":\"0x80000F80\",\"len\":4}"},
        {"x", {"n=-3", "s=", "flag"}, "{\"cmd\":\"x\",\"id\":1,\"n\":\"-3\",\"s\":\"\",\"flag\":\"\"}"},
        {"x", {"q=a\"b\\c", "eq=a=b"}, "{\"cmd\":\"x\",\"id\":1,\"q\":\"a\\\"b\\\\c\",\"eq\":\"a=b\"}"},
    };
    for (const auto& c : cases) EXPECT_EQ(vt_debug::build_request(c.cmd, c.pairs), c.request);
}

TEST(DebugClient, RequestsFromLines) {
    const struct {
        const char* line;
        const char* request;
    } cases[] = {
        {"ping", "{\"cmd\":\"ping\",\"id\":1}"},
        {"  read_ram  addr=0x80000F80\tlen=4\r", "{\"cmd\":\"read_ram\",\"id\":1,\"addr\":\"0x80000F80\",\"len\":4}"},
        {"{\"cmd\":\"frame\",\"id\":7}", "{\"cmd\":\"frame\",\"id\":7}"},
        {" {\"cmd\":\"frame\"}", "{\"cmd\":\"frame\"}"},
        {"", ""},
        {" \t\r", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vt_debug::request_of_line(c.line), c.request) << c.line;
}

TEST(DebugClient, OkReplies) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"{\"id\":1,\"ok\":true}\n", true},
        {"{\"id\":1,\"ok\":true,\"a\":1}\n\n", true},
        {"{\"id\":1,\"ok\":false,\"error\":\"unknown command\"}\n", false},
        {"{\"id\":1,\"ok\":true}\n{\"id\":1,\"ok\":false}\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(vt_debug::reply_ok(c.text), c.ok) << c.text;
}

// The tool as a user meets it: --help, a bad option, no server, and a server that takes
// the request but never answers (it ends at the timeout instead of waiting for ever).
TEST(DebugClient, UsageMissingServerAndALateReply) {
    const startup_test::Sandbox box;
    const debug_test::Answer help = debug_test::debug_client(box, 0, {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("usage: vt_debug [--port N] [--timeout S] CMD [key=value...]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--timeout S"), std::string::npos);
    const debug_test::Answer bad = debug_test::debug_client(box, 0, {"--timeout", "soon", "ping"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_EQ(bad.err.rfind("vt_debug: not a number of seconds: soon\nusage:", 0), 0u) << bad.err;
    EXPECT_EQ(debug_test::debug_client(box, 0, {"--verbose", "ping"}).exit_code, 2);

    int port = 0, error = 0;
    const int listener = platform_listen_loopback(0, &port, &error);
    ASSERT_GE(listener, 0) << error;
    platform_socket_close(listener);
    const debug_test::Answer none = debug_test::debug_client(box, port, {"ping"});
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_EQ(none.err, "vt_debug: no debug server on 127.0.0.1:" + std::to_string(port) + "\n");

    // Connections wait in the listener's backlog: the request goes out, no reply comes.
    const int silent = platform_listen_loopback(0, &port, &error);
    ASSERT_GE(silent, 0) << error;
    const debug_test::Answer late = debug_test::debug_client(box, port, {"--timeout", "0.2", "ping"});
    EXPECT_EQ(late.exit_code, 2);
    EXPECT_EQ(late.err, "vt_debug: no reply within 0.2 s: {\"cmd\":\"ping\",\"id\":1}\n");
    EXPECT_EQ(late.out, "");
    platform_socket_close(silent);
}

}  // namespace
