// The basic machine commands and the dispatch logs' commands, asked as a client would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "core/bus/mem.h"
#include "debug/machine/dispatch_logs.h"
#include "debug_fixture.h"

using debug_test::ask_cmd;
using debug_test::reply_of;
using nlohmann::json;

namespace {

// A JSON number is taken as it is, while a string is read as hex with or without a 0x prefix: 4096
// and "1000" name the same byte. The segment bits drop out, so 0x80001001 reads ram[0x1001]. A
// length of 0 becomes 1, and one larger than RAM is cut to the RAM size.
TEST(BasicCommands, ReadRamAddressesAndLengths) {
    uint8_t* ram = mem_ram();
    for (int i = 0; i < 4; ++i) ram[0x1000 + i] = uint8_t(0xA0 + i);
    const struct {
        const char* args;
        int len;
        const char* hex;  // null: only the length is checked
    } cases[] = {
        {"\"addr\":4096,\"len\":4", 4, "a0a1a2a3"},
        {"\"addr\":\"1000\",\"len\":2", 2, "a0a1"},
        {"\"addr\":\"0x80001001\",\"len\":0", 1, "a1"},
        {"\"addr\":\"0X1002\",\"len\":\"0x1\"", 1, "a2"},
        {"\"addr\":\"0\",\"len\":99999999", int(mem_ram_size()), nullptr},
    };
    for (const auto& c : cases) {
        const json r = reply_of("read_ram", c.args);
        EXPECT_EQ(r["ok"], true) << c.args;
        EXPECT_EQ(r["len"], c.len) << c.args;
        EXPECT_EQ(r["hex"].get<std::string>().size(), size_t(c.len) * 2) << c.args;
        if (c.hex) {
            EXPECT_EQ(r["hex"], c.hex) << c.args;
        }
    }
    // Without a length one byte is read.
    EXPECT_EQ(reply_of("dump_ram", "\"addr\":4096")["hex"], "a0");
    EXPECT_EQ(reply_of("read_ram", "\"addr\":\"1000\"")["addr"], "0x00001000");
}

// Only the low byte of the value is kept, so 0x1234 stores 0x34, and the neighbour at 0x2001 must
// keep its 0x11.
TEST(BasicCommands, WriteRamStoresOneByte) {
    uint8_t* ram = mem_ram();
    ram[0x2000] = ram[0x2001] = 0x11;
    EXPECT_EQ(ask_cmd("write_ram", "\"addr\":\"0x80002000\",\"val\":\"0x1234\""), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ram[0x2000], 0x34);
    EXPECT_EQ(ram[0x2001], 0x11);
}

TEST(BasicCommands, MissingKeysAreRefused) {
    const struct {
        const char* cmd;
        const char* args;
        const char* error;
    } cases[] = {
        {"read_ram", "\"len\":4", "missing addr"},
        {"write_ram", "\"val\":1", "missing addr"},
        {"write_ram", "\"addr\":\"2000\"", "missing val"},
    };
    for (const auto& c : cases) {
        const json r = reply_of(c.cmd, c.args);
        EXPECT_EQ(r["ok"], false);
        EXPECT_EQ(r["error"], c.error) << c.cmd << " " << c.args;
    }
}

// The debug side holds a pointer to the processor state set here, and get_registers reads through
// it. With a null pointer the command answers with an error.
TEST(BasicCommands, RegistersOfTheRememberedContext) {
    debug_set_context(nullptr);
    EXPECT_EQ(reply_of("get_registers")["error"], "no cpu");
    cpu_state cpu{};
    cpu.r[31] = 0x80012345;
    cpu.hi = 7;
    cpu.cop0[COP0_EPC] = 0xBFC00180;
    cpu.pc = 0x80010010;
    debug_set_context(&cpu);
    const json r = reply_of("get_registers");
    // The pointer is dropped before the first ASSERT, which may leave the test early; otherwise it
    // would outlive the local cpu.
    debug_set_context(nullptr);
    ASSERT_EQ(r["gpr"].size(), 32u);
    EXPECT_EQ(r["gpr"][31], "0x80012345");
    EXPECT_EQ(r["hi"], "0x00000007");
    EXPECT_EQ(r["cop0_epc"], "0xBFC00180");
    EXPECT_EQ(r["pc"], "0x80010010");
    EXPECT_TRUE(r.contains("i_stat") && r.contains("i_mask") && r.contains("frame"));
}

TEST(BasicCommands, RecordersWithoutRecords) {
    // The frame armed here is the one the dump below reports, so this request has to come first.
    EXPECT_EQ(reply_of("record_frame", "\"frame\":100")["armed_frame"], 100);
    // A negative offset is raised to 0, and an empty recording still gives a normal reply with an
    // empty list.
    const json dump = reply_of("record_frame_dump", "\"offset\":-4");
    EXPECT_EQ(dump["frame"], 100);
    EXPECT_EQ(dump["total"], 0);
    EXPECT_EQ(dump["offset"], 0);
    EXPECT_TRUE(dump["entries"].empty());
    EXPECT_FALSE(reply_of("record_reads_dump").contains("overflow"));
    // A negative frame is stored as -1, whatever its value.
    EXPECT_EQ(reply_of("record_frame", "\"frame\":-5")["armed_frame"], -1);
    EXPECT_EQ(ask_cmd("frame_fingerprint", "\"reset_on_load\":1"), "{\"id\":1,\"ok\":true,\"armed\":1}\n");
    EXPECT_EQ(reply_of("frame_fingerprint")["available"], 0);
    // The "sub" field picks the translation module's reply; without it, its statistics.
    EXPECT_EQ(reply_of("xlate")["xlate"]["table_entries"], 0);
    EXPECT_TRUE(reply_of("xlate", R"("sub":"glyph")")["xlate"].is_array());
    EXPECT_EQ(reply_of("xlate", R"("sub":"reload")")["xlate"]["reloaded"], true);
    EXPECT_EQ(reply_of("game_options")["go"]["fields"].size(), 0u);
}

// The command does not end the process itself: it replies and leaves a request, which the test
// collects here in place of the main program.
TEST(BasicCommands, QuitAnswersAndAsksForTheOrderlyEnd) {
    EXPECT_EQ(ask_cmd("quit"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(debug_detail::take_quit_request(), debug_detail::QuitRequest::orderly);
}

// The logs live longer than a single test, and the tests below expect exact totals, so each one
// starts from a reset.
class DispatchLogs : public ::testing::Test {
protected:
    void SetUp() override { dispatch_logs_reset(); }
};

// 0x80030000 and 0xA0030000 share the physical address 0x30000, so three misses give two unique
// entries, the first with count 2. Asking twice shows that a summary does not add to the counts of
// the one before.
TEST_F(DispatchLogs, MissesCountByPhysicalAddressAndTheSummaryRebuilds) {
    dispatch_miss_log_add(0x80030000, 0x30000, 1, 2, 3);
    dispatch_miss_log_add(0xA0030000, 0x30000, 1, 2, 3);
    dispatch_miss_log_add(0x80040000, 0x40000, 1, 2, 3);
    for (int round = 0; round < 2; ++round) {
        const json r = reply_of("unknown_dispatch_log");
        EXPECT_EQ(r["unique"], 2) << round;
        ASSERT_EQ(r["summary"].size(), 2u) << round;
        EXPECT_EQ(r["summary"][0], json({{"phys", "0x00030000"}, {"count", 2}})) << round;
    }
    // The tail runs from older to newer: of the three misses it holds the last two, and so begins
    // with the second.
    const json tail = reply_of("unknown_dispatch_log", "\"tail\":2");
    ASSERT_EQ(tail["entries"].size(), 2u);
    EXPECT_EQ(tail["entries"][0]["addr"], "0xA0030000");
    EXPECT_EQ(reply_of("ping")["dispatch_miss_total"], 3);
}

// The table holds 1024 addresses, so the last 76 of the 1100 distinct ones find no room but still
// count in the total. The extra miss at 0x10 meets an entry already there and raises it to 2,
// which puts it at the head of the summary.
TEST_F(DispatchLogs, AFullAddressTableStillLogsTheMisses) {
    for (uint32_t i = 1; i <= 1100; ++i) dispatch_miss_log_add(0x80000000 | (i << 4), i << 4, 0, 0, 0);
    dispatch_miss_log_add(0x80000010, 0x10, 0, 0, 0);
    const json r = reply_of("dispatch_stats");
    EXPECT_EQ(r["miss_total"], 1101);
    EXPECT_EQ(r["miss_unique"], 1024);
    EXPECT_EQ(reply_of("unknown_dispatch_log")["summary"][0], json({{"phys", "0x00000010"}, {"count", 2}}));
}

// The ring keeps the last 4096 of 10000 crossings, so a tail of 5000 is cut to that, and its last
// entry is number 9999, counting from 0. The three program counters take turns; 0x1000 comes first
// and last, so it has one crossing more than the others and leads the summary.
TEST_F(DispatchLogs, SegmentTailIsCutToTheRing) {
    for (uint32_t i = 0; i < 10000; ++i) trace_segment_crossing(0x00001000 + 4 * (i % 3), 0x80001000, 0, 0, i, 1);
    const json tail = reply_of("segment_misses", "\"tail\":5000");
    EXPECT_EQ(tail["total"], 10000);
    EXPECT_EQ(tail["tail"], 4096);
    EXPECT_EQ(tail["entries"].size(), 4096u);
    EXPECT_EQ(tail["entries"][4095]["seq"], 9999);
    const json summary = reply_of("segment_misses");
    ASSERT_EQ(summary["summary"].size(), 3u);
    EXPECT_EQ(summary["summary"][0]["pc"], "0x00001000");
    EXPECT_EQ(summary["summary"][0]["kind"], "bios");
}

// A result of 0 has two meanings: the address is known as it stands, or no segment form of it is
// known. Any other result is the form to use instead, as 0x80050000 is for 0xA0050000. The three
// lookups raise the miss total by one only.
TEST_F(DispatchLogs, SegmentLookupTriesTheOtherSegments) {
    auto known = [](uint32_t a) -> int32_t { return a == 0x80050000u; };
    EXPECT_EQ(trace_segment_lookup(0x80050000, known, 0, 0, 0), 0u);
    EXPECT_EQ(trace_segment_lookup(0xA0050000, known, 0, 0, 0), 0x80050000u);
    EXPECT_EQ(trace_segment_lookup(0xA0060000, known, 0, 0, 0), 0u);
    EXPECT_EQ(reply_of("dispatch_stats")["segment_miss_total"], 1);
}

TEST_F(DispatchLogs, TheEmptyDispatchAddressLog) {
    for (const char* addr : {"0", "\"0x80010000\""}) {
        const json r = reply_of("dispatch_check", std::string("\"addr\":") + addr);
        EXPECT_EQ(r["found"], false);
        EXPECT_EQ(r["total"], 0);
    }
    // Negative, oversized and quoted counts are all accepted, and with an empty log they give the
    // same text. Comparing the raw text also fixes the line break inside the empty list and the
    // blank line that ends the reply.
    for (const char* count : {"-5", "100000", "\"7\""}) {
        const std::string text = ask_cmd("dispatch_tail", std::string("\"count\":") + count);
        EXPECT_EQ(text, "{\"id\":1,\"ok\":true,\"total\":0,\"count\":0,\"addrs\":[\n]}\n\n") << count;
    }
}

}  // namespace
