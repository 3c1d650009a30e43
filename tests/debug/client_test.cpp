// What vt_debug makes of its words, and when it calls a reply ok.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_link.h"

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

}  // namespace
