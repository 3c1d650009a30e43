// The activity log: stamped lines in the order they came, from any thread.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "launcher/log/activity_log.h"
#include "scoped_env.h"

using vantorque::launcher::ActivityLog;

namespace {

TEST(ActivityLog, LinesAreLocalTimeTwoBlanksAndTheText) {
    ScopedEnv env;
    env.set("TZ", "XYZ-2");  // two hours east of UTC
    tzset();
    std::time_t now = 86399;  // 1970-01-01 23:59:59 UTC
    ActivityLog log([&] { return now; });
    log.add("first");
    log.add("second");  // the same second: the same stamp, the order kept
    log.add("");
    log.add("two\nlines");
    now = 1700000000;
    log.add("Game closed");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"1970-01-02 01:59:59  first", "1970-01-02 01:59:59  second",
                                                     "1970-01-02 01:59:59  ", "1970-01-02 01:59:59  two\nlines",
                                                     "2023-11-15 00:13:20  Game closed"}));
    EXPECT_EQ(log.changes(), 5u);
    env.set("TZ", nullptr);
    tzset();
}

TEST(ActivityLog, TheWallClockByDefault) {
    ActivityLog log;
    log.add("Your saves and settings are in /x");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(std::regex_match(log.lines()[0],
                                 std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  Your saves and settings are in /x")))
        << log.lines()[0];
}

// A reader that sees a new count finds at least that many whole lines.
TEST(ActivityLog, ACountSeenIsNeverAheadOfTheLines) {
    ActivityLog log([] { return std::time_t(0); });
    const std::string text(200, 'w');
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) log.add(text);
        });
    uint64_t seen = 0;
    while (seen < 2000) {
        seen = log.changes();
        const std::vector<std::string> lines = log.lines();
        ASSERT_GE(lines.size(), seen);
        for (const std::string& line : lines) ASSERT_EQ(line.size(), 21 + text.size());
    }
    for (std::thread& w : writers) w.join();
    EXPECT_EQ(log.lines().size(), 2000u);
}

}  // namespace
