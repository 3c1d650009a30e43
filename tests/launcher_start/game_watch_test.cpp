// startup.log while and after the game runs: the first-frame watch over a log that grows,
// shrinks or holds the marker where it does not count; the exit line; the log's tail.
#include <gtest/gtest.h>

#include "launcher/shared/text_conversions.h"
#include "launcher/start/game_watch.h"
#include "start_fixture.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;
using start_test::read_file;
using start_test::write_file;

namespace {

const std::string kMarkerLine = "vantorque: first frame 1.2 s after the start\n";

void append(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

TEST(FirstFrameWatch, SeesTheMarkerOnlyAtTheStartOfALineEvenWhenItComesInPieces) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;  // one poll after each
        std::vector<bool> answers;
    };
    const std::string cut_marker = std::string(kFirstFrameMarker).substr(0, 22);
    const Case cases[] = {
        {"in two pieces: seen at the second poll", {"morvelant: x\nvanto", "rque: first frame 0.5 s\n"}, {false, true}},
        {"after other text on its line", {"launcher: " + kMarkerLine}, {false}},
        {"its first 22 bytes only", {cut_marker + "\n", "x\n"}, {false, false}},
        {"22 bytes, then the rest after a line feed", {cut_marker, "\n" + kMarkerLine}, {false, true}},
        {"on the first line", {kMarkerLine}, {true}},
        {"nothing new", {"a\n", ""}, {false, false}},
    };
    for (const Case& c : cases) {
        vt_test::TempDir dir;
        const fs::path log = fs::path(dir.path()) / "startup.log";
        FirstFrameWatch watch;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            append(log, c.pieces[i]);
            EXPECT_EQ(watch.poll(log), c.answers[i]) << c.what << " poll " << i;
        }
    }
}

TEST(FirstFrameWatch, AMissingOrShorterNewLogStartsOverAndASeenMarkerStaysSeen) {
    vt_test::TempDir dir;
    const fs::path log = fs::path(dir.path()) / "startup.log";
    FirstFrameWatch watch;
    EXPECT_FALSE(watch.poll(log));
    write_file(log, std::string(200, 'x') + "\nvantorque: fir");
    EXPECT_FALSE(watch.poll(log));
    EXPECT_EQ(watch.offset, 215);
    // A new run's log, shorter than what was read: read from its start, the old line gone.
    write_file(log, "st frame\n");
    EXPECT_FALSE(watch.poll(log));
    EXPECT_EQ(watch.offset, 9);
    fs::remove(log);
    EXPECT_FALSE(watch.poll(log));
    EXPECT_EQ(watch.offset, 0);
    write_file(log, kMarkerLine);
    EXPECT_TRUE(watch.poll(log));
    fs::remove(log);
    EXPECT_TRUE(watch.poll(log));
}

TEST(ExitLine, StartsOnALineOfItsOwnAndWritesTheCodeAsEightHexDigits) {
    struct Case {
        const char* what;
        std::optional<std::string> log;  // none: no file
        uint32_t code;
        uint64_t seconds;
        std::string expected;
    };
    const Case cases[] = {
        {"after no line feed", "abc", 0, 12, "abc\r\nlauncher: the game ended with code 0x00000000 after 12 s\r\n"},
        {"after a line feed", "abc\n", 1, 0, "abc\nlauncher: the game ended with code 0x00000001 after 0 s\r\n"},
        {"an empty log", "", 0, 3, "launcher: the game ended with code 0x00000000 after 3 s\r\n"},
        {"no log", std::nullopt, 0, 3, "launcher: the game ended with code 0x00000000 after 3 s\r\n"},
        {"a status code", "\r\n", 0xC0000005u, 18446744073709551615u,
         "\r\nlauncher: the game ended with code 0xC0000005 after 18446744073709551615 s\r\n"},
    };
    for (const Case& c : cases) {
        vt_test::TempDir dir;
        const fs::path log = fs::path(dir.path()) / "startup.log";
        if (c.log) write_file(log, *c.log);
        append_exit_line(log, c.code, c.seconds);
        EXPECT_EQ(read_file(log), c.expected) << c.what;
    }
    // A log that cannot be opened for appending gets nothing, and nothing fails.
    EXPECT_NO_THROW(append_exit_line("/nonexistent-folder/startup.log", 0, 0));
}

TEST(LogTail, TakesTheLastNonEmptyLinesOfTheLast16KiB) {
    vt_test::TempDir dir;
    const fs::path log = fs::path(dir.path()) / "startup.log";
    EXPECT_EQ(read_log_tail(log, 8), "");
    write_file(log, "");
    EXPECT_EQ(read_log_tail(log, 8), "");

    // 16,384 bytes: read whole, its first line too.
    const std::string first = "first line\n";
    const std::string body(16384 - first.size() - 5, 'b');
    write_file(log, first + body + "\nend\n");
    ASSERT_EQ(fs::file_size(log), 16384u);
    EXPECT_EQ(read_log_tail(log, 3), "first line\r\n" + body + "\r\nend\r\n");
    // One byte more: the first line is cut by the start and dropped.
    write_file(log, "x" + first + body + "\nend\n");
    EXPECT_EQ(read_log_tail(log, 3), body + "\r\nend\r\n");

    std::string lines;
    for (int i = 1; i <= 12; ++i) lines += "line " + std::to_string(i) + (i % 3 ? "\r\n" : "\r\n\r\n\n");
    write_file(log, lines);
    std::string last_eight;
    for (int i = 5; i <= 12; ++i) last_eight += "line " + std::to_string(i) + "\r\n";
    EXPECT_EQ(read_log_tail(log, 8), last_eight);
    // No line feed at all past the start: nothing is left.
    write_file(log, std::string(20000, 'y'));
    EXPECT_EQ(read_log_tail(log, 8), "");
}

TEST(LogTail, TheWideFormKeepsWhatIsNotUtf8AsReplacementCharacters) {
    vt_test::TempDir dir;
    const fs::path log = fs::path(dir.path()) / "startup.log";
    write_file(log, "caf\xC3\xA9\nbad \xFF\n");
    EXPECT_EQ(read_log_tail_wide(log, 8), u"caf\u00E9\r\nbad \uFFFD\r\n");
}

}  // namespace
