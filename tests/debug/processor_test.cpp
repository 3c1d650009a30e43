// The dispatcher, the argument readers and the reply buffer: what a request text turns
// into, what a reply line may be, and when nothing runs at all.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "debug_fixture.h"

using namespace debug_detail;
using debug_test::ask;

namespace {

std::string unknown(int id) { return "{\"id\":" + std::to_string(id) + ",\"ok\":false,\"error\":\"unknown command\"}\n"; }

int nested_polls;
void cmd_echo_id(int32_t id, const char*) { debug_reply("{\"id\":%d,\"ok\":true}", id); }
void cmd_long_line(int32_t id, const char*) { debug_reply("%d:%s", id, std::string(70000, 'x').c_str()); }
void cmd_nested(int32_t id, const char*) {
    ++nested_polls;
    dispatch_debug_command();  // a handler that reaches a polling site
    debug_reply_ok(id);
}
const std::string kName63(63, 'n');
const DebugCommand kExtra[] = {{"echo_id", cmd_echo_id},
                               {"long_line", cmd_long_line},
                               {"nested", cmd_nested},
                               {kName63.c_str(), cmd_echo_id},
                               {nullptr, nullptr}};

class Processor : public ::testing::Test {
protected:
    void SetUp() override { set_test_commands(kExtra); }
    void TearDown() override { set_test_commands(nullptr); }
};

TEST_F(Processor, RequestsBecomeNamesAndNumbers) {
    const struct {
        const char* request;
        std::string reply;
    } cases[] = {
        {"ping\r", "ping"},
        {"ping  \r ", "ping"},
        {"ping\n", unknown(0)},
        {"{\"cmd\":\"nope\",\"id\":7}", unknown(7)},
        {"{\"cmd\":\"echo_id\",\"id\":0x10}", "{\"id\":16,\"ok\":true}\n"},
        {"{\"cmd\":\"echo_id\",\"id\":\"0x10\"}", "{\"id\":16,\"ok\":true}\n"},
        {"{\"cmd\":\"echo_id\",\"id\":010}", "{\"id\":8,\"ok\":true}\n"},
        {"{\"cmd\":\"echo_id\",\"id\":-3}", "{\"id\":-3,\"ok\":true}\n"},
        {"{\"cmd\":\"echo_id\",\"id\":\"12\"}", "{\"id\":12,\"ok\":true}\n"},
        {"{\"cmd\":\"echo_id\",\"id\":4294967296}", "{\"id\":2147483647,\"ok\":true}\n"},
        {"{\"cmd\":\"echo_id\",\"id\":x5}", "{\"id\":0,\"ok\":true}\n"},
        {"{\"cmd\":\"echo_id\"}", "{\"id\":0,\"ok\":true}\n"},
        {"{\"id\" : : \"9\", \"cmd\" :\"echo_id\"}", "{\"id\":9,\"ok\":true}\n"},
        {"{\"cmd\":\"ECHO_ID\",\"id\":2}", unknown(2)},
        {"", ""},
        {"{\"cmd\":\"synth_recurse\",\"id\":4}", ""},
    };
    for (const auto& c : cases) {
        bool answered = false;
        const std::string reply = ask(c.request, &answered);
        EXPECT_TRUE(answered) << c.request;
        if (c.reply == "ping") {
            EXPECT_EQ(reply.rfind("{\"id\":0,\"ok\":true,\"frame\":", 0), 0u) << c.request << " -> " << reply;
        } else {
            EXPECT_EQ(reply, c.reply) << c.request;
        }
    }
}

TEST_F(Processor, ALongCommandNameIsCutTo63Characters) {
    EXPECT_EQ(ask("{\"cmd\":\"" + kName63 + "tail\",\"id\":5}"), "{\"id\":5,\"ok\":true}\n");
}

TEST(DebugArgs, TextValues) {
    const struct {
        const char* request;
        const char* key;
        const char* text;  // null: absent
    } cases[] = {
        {"{\"addr\":4096}", "addr", "0x1000"},    {"{\"addr\":\"4096\"}", "addr", "4096"},
        {"{\"addr\":-1}", "addr", "-1"},          {"{\"a\":1,\"addr\"", "addr", ""},
        {"{\"addr\":\"ab,c}\"}", "addr", "ab,c}"}, {"{\"x\":1}", "addr", nullptr},
        {"{\"addr\":12 ,\"b\":2}", "addr", "0xC"},
    };
    for (const auto& c : cases) {
        char buffer[32];
        const char* got = debug_arg_str(c.request, c.key, buffer, sizeof buffer);
        if (!c.text) {
            EXPECT_EQ(got, nullptr) << c.request;
        } else {
            EXPECT_STREQ(got ? got : "(absent)", c.text) << c.request;
        }
    }
    char small[4];
    EXPECT_STREQ(debug_arg_str("{\"k\":\"abcdef\"}", "k", small, sizeof small), "abc");
    EXPECT_EQ(debug_arg_int("{\"n\":\"0x1F\"}", "n", 5), 31);
    EXPECT_EQ(debug_arg_int("{\"n\":true}", "n", 5), 5);
    EXPECT_EQ(debug_arg_int("{\"n\":-99999999999}", "n", 5), INT32_MIN);
}

// The one number reader: each form, its range, and the reason it gives when it refuses.
TEST(DebugArgs, NumbersOfEachFormAndTheirRefusals) {
    const struct {
        const char* request;
        int form;
        int64_t lo, hi;
        int result;
        int64_t value;     // the number, or the held value when out of range
        const char* why;   // null: no refusal
    } cases[] = {
        {"{\"n\":42}", DEBUG_NUMBER_C, 0, 100, DEBUG_ARG_NUMBER, 42, nullptr},
        {"{\"n\":\"0x2A\"}", DEBUG_NUMBER_C, 0, 100, DEBUG_ARG_NUMBER, 42, nullptr},
        {"{\"n\":\"052\"}", DEBUG_NUMBER_C, 0, 100, DEBUG_ARG_NUMBER, 42, nullptr},
        {"{\"n\":-7}", DEBUG_NUMBER_C, -10, 10, DEBUG_ARG_NUMBER, -7, nullptr},
        {"{\"n\":\"+7\"}", DEBUG_NUMBER_C, -10, 10, DEBUG_ARG_NUMBER, 7, nullptr},
        {"{\"n\":-7}", DEBUG_NUMBER_C, 0, 10, DEBUG_ARG_OUT_OF_RANGE, 0, "n: -7 is out of range (0..10)"},
        {"{\"n\":99999999999999999999999}", DEBUG_NUMBER_C, 0, 10, DEBUG_ARG_OUT_OF_RANGE, 10,
         "n: 99999999999999999999999 is out of range (0..10)"},
        {"{\"n\":\"-9223372036854775808\"}", DEBUG_NUMBER_C, INT64_MIN, 0, DEBUG_ARG_NUMBER, INT64_MIN, nullptr},
        {"{\"n\":\"12abc\"}", DEBUG_NUMBER_C, 0, 100, DEBUG_ARG_NOT_A_NUMBER, 0, "n: \"12abc\" is not a number"},
        {"{\"n\":\"09\"}", DEBUG_NUMBER_C, 0, 100, DEBUG_ARG_NOT_A_NUMBER, 0, "n: \"09\" is not a number"},
        {"{\"n\":true}", DEBUG_NUMBER_C, 0, 100, DEBUG_ARG_NOT_A_NUMBER, 0, "n: true is not a number"},
        {"{\"n\":1.5}", DEBUG_NUMBER_C, 0, 100, DEBUG_ARG_NOT_A_NUMBER, 0, "n: 1.5 is not a number"},
        {"{\"x\":1}", DEBUG_NUMBER_C, 0, 100, DEBUG_ARG_ABSENT, 0, nullptr},
        // Hex: text is hexadecimal, a bare JSON number keeps its decimal meaning.
        {"{\"a\":\"1000\"}", DEBUG_NUMBER_HEX, 0, 0xFFFFFFFF, DEBUG_ARG_NUMBER, 0x1000, nullptr},
        {"{\"a\":4096}", DEBUG_NUMBER_HEX, 0, 0xFFFFFFFF, DEBUG_ARG_NUMBER, 0x1000, nullptr},
        {"{\"a\":\"0X8000ffff\"}", DEBUG_NUMBER_HEX, 0, 0xFFFFFFFF, DEBUG_ARG_NUMBER, 0x8000FFFF, nullptr},
        {"{\"a\":\"zzz\"}", DEBUG_NUMBER_HEX, 0, 0xFFFFFFFF, DEBUG_ARG_NOT_A_NUMBER, 0,
         "a: \"zzz\" is not a hexadecimal number"},
        {"{\"a\":\"0x\"}", DEBUG_NUMBER_HEX, 0, 0xFFFFFFFF, DEBUG_ARG_NOT_A_NUMBER, 0,
         "a: \"0x\" is not a hexadecimal number"},
        {"{\"a\":\"100000000\"}", DEBUG_NUMBER_HEX, 0, 0xFFFFFFFF, DEBUG_ARG_OUT_OF_RANGE, 0xFFFFFFFF,
         "a: \"100000000\" is out of range (0x0..0xFFFFFFFF)"},
        {"{\"a\":-1}", DEBUG_NUMBER_HEX, 0, 0xFFFFFFFF, DEBUG_ARG_OUT_OF_RANGE, 0,
         "a: -1 is out of range (0x0..0xFFFFFFFF)"},
    };
    for (const auto& c : cases) {
        char why[160] = "";
        int64_t v = 0;
        EXPECT_EQ(debug_arg_number(c.request, c.request[2] == 'a' ? "a" : "n", c.form, c.lo, c.hi, &v, why, sizeof why),
                  c.result)
            << c.request;
        if (c.result == DEBUG_ARG_NUMBER || c.result == DEBUG_ARG_OUT_OF_RANGE) {
            EXPECT_EQ(v, c.value) << c.request;
        }
        EXPECT_STREQ(why, c.why ? c.why : "") << c.request;
    }
    // The readers built on it: a value past 32 bits is held, one that is no number is the
    // default, a hex one is refused.
    EXPECT_EQ(debug_arg_int("{\"n\":\"12abc\"}", "n", 5), 5);
    uint32_t addr = 7;
    EXPECT_EQ(debug_arg_hex("{\"a\":\"zzz\"}", "a", &addr), -1);
    EXPECT_EQ(addr, 7u);
}

TEST_F(Processor, AReplyLineOf70000CharactersArrivesWhole) {
    const std::string reply = ask("{\"cmd\":\"long_line\",\"id\":3}");
    EXPECT_EQ(reply, "3:" + std::string(70000, 'x') + "\n");
}

TEST(ReplyBuffer, LinesPast64MiBAreDroppedWholeAndFlagged) {
    const std::string line(1 << 20, 'a');  // 1 MiB each
    reply_begin();
    for (int i = 0; i < 70; ++i) debug_reply_text(line.c_str());
    debug_reply_text("short");
    reply_end();
    const ReplyBuffer& r = reply_buffer();
    EXPECT_EQ(r.overflow, 1);
    EXPECT_LE(r.length, uint64_t(DEBUG_REPLY_MAX));
    ASSERT_EQ(r.length % (line.size() + 1), 6u);  // whole lines only, then the short one
    EXPECT_EQ(std::string(r.text + r.length - 6, 6), "short\n");
    debug_reply_text("outside");  // no dispatch: nothing stored
    EXPECT_EQ(std::string(r.text + r.length - 6, 6), "short\n");
}

TEST_F(Processor, ANestedPollReturnsAndTheRequestIsAnsweredOnce) {
    nested_polls = 0;
    EXPECT_EQ(ask("{\"cmd\":\"nested\",\"id\":6}"), "{\"id\":6,\"ok\":true}\n");
    EXPECT_EQ(nested_polls, 1);
    EXPECT_EQ(debug_command_depth(), 0);
}

TEST_F(Processor, WithoutATransportNothingRuns) {
    mailbox_close();
    mailbox_post("{\"cmd\":\"nested\"}", 16);
    nested_polls = 0;
    dispatch_debug_command();
    EXPECT_EQ(nested_polls, 0);
}

TEST(CommandTable, HoldsEveryNameOnceInItsOrder) {
    ASSERT_EQ(debug_command_count(), 376u);
    std::set<std::string> names;
    for (size_t i = 0; i < debug_command_count(); ++i) {
        names.insert(debug_commands[i].name);
        EXPECT_NE(debug_commands[i].handler, nullptr) << debug_commands[i].name;
    }
    EXPECT_EQ(names.size(), 376u);
    EXPECT_STREQ(debug_commands[0].name, "phase_profile");
    EXPECT_STREQ(debug_commands[10].name, "ping");
    EXPECT_STREQ(debug_commands[375].name, "overlay_rescan");
    EXPECT_EQ(debug_commands[376].name, nullptr);
    size_t read_ram = 0, dump_ram = 0;
    for (size_t i = 0; i < 376; ++i) {
        if (!std::strcmp(debug_commands[i].name, "read_ram")) read_ram = i;
        if (!std::strcmp(debug_commands[i].name, "dump_ram")) dump_ram = i;
    }
    EXPECT_EQ(dump_ram, read_ram + 1);
    EXPECT_EQ(debug_commands[read_ram].handler, debug_commands[dump_ram].handler);
}

TEST(JsonEscape, QuotesBackSlashesAndControls) {
    char out[64];
    debug_json_escape("a\"b\\c\nd\x01", out, sizeof out);
    EXPECT_STREQ(out, "a\\\"b\\\\c\\nd\\u0001");
    char tiny[4];
    debug_json_escape("\"\"\"", tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "\\\"");
}

}  // namespace
