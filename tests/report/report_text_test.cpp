// The shared report pieces: bounded appends, escaping, side-effect-free peeks.
#include <cstring>
#include <string>

#include "core/bus/mem.h"
#include "core/report/report_paths.h"
#include "core/report/report_text.h"
#include "report_fixture.h"

using report_test::ReportTest;

// The 16 bytes hold 15 characters and the terminator. A refused piece must leave both the text and
// `pos` as they were, so that a shorter one can still follow.
TEST(ReportAppend, APieceThatDoesNotFitIsDroppedWhole) {
    char buf[16];
    size_t pos = 0;
    EXPECT_EQ(report_append(buf, sizeof buf, &pos, "%s", "0123456789"), 1);
    EXPECT_EQ(report_append(buf, sizeof buf, &pos, "%s", "abcdef"), 0);  // needs 17 bytes
    EXPECT_EQ(pos, 10u);
    EXPECT_STREQ(buf, "0123456789");
    EXPECT_EQ(report_append(buf, sizeof buf, &pos, "%s", "abcde"), 1);  // exactly fills
    EXPECT_STREQ(buf, "0123456789abcde");
    // The buffer is now full, so even one byte's hex digits are refused.
    EXPECT_EQ(report_append_hex(buf, sizeof buf, &pos, reinterpret_cast<const uint8_t*>("x"), 1),
              0);
}

TEST(ReportEscape, ReasonsAndNames) {
    struct Case {
        const char* name;
        std::string in;
        report_escape_controls mode;
        size_t limit;
        std::string out;
    } cases[] = {
        {"quote_and_newline_dropped", "a\n\"b\"\\", REPORT_DROP_CONTROLS, 383, "a\\\"b\\\"\\\\"},
        {"controls_to_spaces", "x\ty\rz", REPORT_SPACE_CONTROLS, 639, "x y z"},
        {"escape_never_split", "abc\"", REPORT_DROP_CONTROLS, 4, "abc"},
        {"limit_counts_output", std::string(500, 'q'), REPORT_DROP_CONTROLS, 383,
         std::string(383, 'q')},
        {"utf8_sequence_never_split", "ab\xE2\x80\x94", REPORT_DROP_CONTROLS, 4, "ab"},
        {"utf8_sequence_that_fits", "ab\xE2\x80\x94" "c", REPORT_DROP_CONTROLS, 5, "ab\xE2\x80\x94"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One byte beyond the limit for the terminator, since the limit counts escaped output
        // alone. In escape_never_split the quote needs two bytes after "abc", five in all against
        // a limit of 4, so it goes whole.
        std::string out(c.limit + 1, '\0');
        const size_t n = report_escape(c.in.c_str(), out.data(), c.limit, c.mode);
        EXPECT_EQ(out.substr(0, n), c.out);
    }
    char reason[384];
    // Both characters are dropped, and a reason left empty is replaced by a readable placeholder.
    report_escape_reason("\n\t", reason, sizeof reason);
    EXPECT_STREQ(reason, "(unknown)");
}

TEST_F(ReportTest, PeeksReadRamAndScratchpadOnlyUpToTheirEnds) {
    // The last byte of the 2 MiB of RAM: a 64-byte peek from here must stop after one.
    mem_ram()[0x1FFFFF] = 0x11;
    mem_ram()[0x10] = 0x22;
    mem_scratchpad()[0x3FF] = 0x33;
    struct Case {
        const char* name;
        uint32_t addr;
        size_t want, got;
        uint8_t first;
    } cases[] = {
        {"ram_end", 0x801FFFFFu, 64, 1, 0x11},
        {"ram_mirror_through_mask", 0xA0200010u, 4, 4, 0x22},
        {"scratchpad_end", 0x1F8003FFu, 64, 1, 0x33},
        {"io_registers", 0x1F801070u, 4, 0, 0},
        {"bios", 0xBFC00000u, 4, 0, 0},
        {"beyond_main_ram", 0x00800000u, 4, 0, 0},
    };
    // 0xA0200010 loses its segment bits to become 0x00200010, which is 2 MiB past 0x10 and mirrors
    // it, hence 0x22. I/O registers and BIOS give no bytes, as does the address beyond main RAM.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t out[64] = {};
        EXPECT_EQ(report_peek(c.addr, out, c.want), c.got);
        if (c.got) {
            EXPECT_EQ(out[0], c.first);
        }
    }
}

TEST(ReportPaths, DataPathJoinsOnlyWhatFits) {
    char buf[64];
    ASSERT_EQ(report_set_data_dir(""), 1);
    EXPECT_STREQ(data_path("f.json", buf, sizeof buf), "f.json");
    ASSERT_EQ(report_set_data_dir("/data"), 1);
    EXPECT_STREQ(data_path("f.json", buf, sizeof buf), "/data/f.json");
    // The joined path needs 13 bytes with its terminator; the bare name needs 7 and fits in 8.
    EXPECT_STREQ(data_path("f.json", buf, 8), "f.json");  // the joined path would not fit
    EXPECT_EQ(report_set_data_dir(nullptr), 0);
    // The longest folder accepted is 3967 characters; one more is refused.
    EXPECT_EQ(report_set_data_dir(std::string(3968, 'd').c_str()), 0);
    EXPECT_EQ(report_set_data_dir(std::string(3967, 'd').c_str()), 1);
    // The folder is process-wide state, so it is put back for the tests that follow.
    report_set_data_dir("");
}
