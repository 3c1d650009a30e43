// The Updater's state machine over a fake framework: sizes as the window shows them, the
// log lines of each step, jobs refused while one runs, and the downloaded update kept
// through later checks and failures.
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_framework.h"

using namespace updates_test;

namespace {

// Compares the end of a line, including the double space before the message. The text must
// therefore be the complete message, while whatever stands before it is ignored.
bool logged(const ActivityLog& log, const std::string& text) {
    const std::vector<std::string> lines = log.lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.ends_with("  " + text); });
}

// The script is shared with the fake framework, so a test can change it after this call to steer
// later jobs. Script and log must both outlive the Updater.
std::unique_ptr<Updater> make_updater(FakeScript& script, ActivityLog& log, std::vector<std::string> arguments = {}) {
    return std::make_unique<Updater>(std::make_unique<FakeFramework>(script), "/releases", &log, std::move(arguments));
}

TEST(Updater, DownloadSizes) {
    // Below 1048576 bytes the size is in whole KB, rounded up: 1500 / 1024 is 1.46 and shows as "2
    // KB", and 1048575 still shows as "1024 KB". From 1048576 on it is in MB with one decimal, so
    // 5347738 gives "5.1 MB".
    const std::pair<uint64_t, const char*> cases[] = {
        {1500, "2 KB"}, {900, "1 KB"}, {1024, "1 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {5347738, "5.1 MB"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(format_download_size(bytes), text) << bytes;
}

// When opening fails, the state is off and the single log line names the reason. Every later
// request must then do nothing: no job starts and nothing is applied.
TEST(Updater, ACopyTheFrameworkCannotOpenIsOff) {
    FakeScript script;
    script.open_error = "not installed here";
    ActivityLog log;
    auto updater = make_updater(script, log);
    EXPECT_EQ(updater->status().state, Updater::off);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(logged(log, "Updates are off: the updater cannot open this copy (not installed here)"));
    updater->check();
    EXPECT_FALSE(updater->busy());
    EXPECT_FALSE(updater->download());
    EXPECT_FALSE(updater->apply_and_restart(true, false));
    EXPECT_EQ(script.applies, 0);
}

// Follows one Updater through a whole run: a check, a held download, a repeated check, a failed
// newer download and the restart. Each part builds on the state left by the one before.
TEST(Updater, DeltasAreSummedAndJobsDoNotOverlap) {
    FakeScript script;
    script.portable = true;
    script.outcome = CheckOutcome::available;
    script.info.target = package("1.1.0", 900);
    // The deltas add up to 102400 + 2097152 + 512 = 2200064 bytes, about 2.1 MB. The full package
    // is set to 900 bytes, so a mix-up of the two sizes would show.
    script.info.deltas = {package("1.1.0", 102400), package("1.1.0", 2097152), package("1.1.0", 512)};
    ActivityLog log;
    auto updater = make_updater(script, log, {"--data-dir", "/home/p/data"});
    EXPECT_TRUE(logged(log, "Installed version 1.0.0 (portable)"));
    EXPECT_FALSE(updater->download());  // nothing found yet
    EXPECT_EQ(script.downloads.load(), 0);

    updater->check();
    wait_idle(*updater);
    EXPECT_TRUE(logged(log, "Checking /releases for updates..."));
    EXPECT_TRUE(logged(log, "Version 1.1.0 is available: about 2.1 MB to download in 3 delta package(s)"));
    Updater::Status status = updater->status();
    EXPECT_EQ(status.state, Updater::available);
    EXPECT_EQ(status.download_bytes, 102400u + 2097152u + 512u);
    EXPECT_EQ(status.full_bytes, 900u);
    EXPECT_TRUE(status.has_deltas);

    // Keeps the fake download running until it is released, so the calls below surely meet a busy
    // Updater. The loop waits for the job to have really begun.
    script.hold_download = true;
    // False although the download starts: true is the answer when another job is already running,
    // as the next call shows.
    EXPECT_FALSE(updater->download());
    while (script.downloads.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(updater->download());  // a job runs
    // The refused check must log nothing, so by the end just one line is added, the one reporting
    // the finished download.
    const size_t lines_before = log.lines().size();
    updater->check();
    EXPECT_EQ(updater->status().state, Updater::downloading);
    script.hold_download = false;
    wait_idle(*updater);
    // The second request was dropped and not queued for later.
    EXPECT_EQ(script.downloads.load(), 1);
    EXPECT_EQ(log.lines().size(), lines_before + 1);
    EXPECT_TRUE(logged(log, "Downloaded, and each package matched its SHA256\nPress Restart and update to install it"));
    status = updater->status();
    EXPECT_EQ(status.state, Updater::downloaded);
    EXPECT_EQ(status.progress, 100);

    // The same release found again, then a failing download of a newer one: still 6.
    updater->check();
    wait_idle(*updater);
    EXPECT_EQ(updater->status().state, Updater::downloaded);
    EXPECT_TRUE(logged(log, "The downloaded update is still the newest"));
    // A newer release without deltas, so the size now comes from the full package: 900 bytes,
    // shown as "1 KB" with no mention of deltas.
    script.info.target = package("1.2.0", 900);
    script.info.deltas.clear();
    updater->check();
    wait_idle(*updater);
    EXPECT_TRUE(logged(log, "Version 1.2.0 is available: about 1 KB to download"));
    script.download_error = "connection reset";
    EXPECT_FALSE(updater->download());
    wait_idle(*updater);
    status = updater->status();
    EXPECT_EQ(status.state, Updater::downloaded);
    // The error is reported beside the downloaded state, so 1.1.0 can still be applied after 1.2.0
    // failed.
    EXPECT_EQ(status.error, "connection reset");
    EXPECT_TRUE(logged(log, "Update failed: connection reset"));

    EXPECT_TRUE(updater->apply_and_restart(false, true));
    // The arguments given at construction reach the framework unchanged, so the restarted program
    // finds the same data folder.
    EXPECT_EQ(script.applied_arguments, (std::vector<std::string>{"--data-dir", "/home/p/data"}));
    EXPECT_TRUE(logged(log, "Restarting to apply the update..."));
}

TEST(Updater, APendingUpdateIsDownloadedAtOnceAndAFailureWithNothingDownloadedIsSeven) {
    FakeScript pending_script;
    // Set before the Updater exists, because it looks for a pending package as it opens the copy.
    pending_script.pending = package("2.0.0", 10);
    ActivityLog log;
    auto pending = make_updater(pending_script, log);
    EXPECT_EQ(pending->status().state, Updater::downloaded);
    EXPECT_EQ(pending->status().version, "2.0.0");
    EXPECT_TRUE(logged(log, "Installed version 1.0.0"));

    FakeScript script;
    script.outcome = CheckOutcome::available;
    script.info.target = package("1.1.0", 900);
    script.download_error = "disc full";
    // Writes to the same log as the first Updater, so log checks from here on see the lines of
    // both.
    auto updater = make_updater(script, log);
    EXPECT_FALSE(updater->apply_and_restart(true, false));  // nothing downloaded
    updater->check();
    wait_idle(*updater);
    updater->download();
    wait_idle(*updater);
    // The same failure as in the test above ends differently here, because no earlier download
    // exists to fall back on.
    EXPECT_EQ(updater->status().state, Updater::failed);

    // A feed without releases counts as being up to date and also leads out of the failed state.
    // The version shown is then the installed one.
    script.outcome = CheckOutcome::empty_feed;
    updater->check();
    wait_idle(*updater);
    EXPECT_EQ(updater->status().state, Updater::newest);
    EXPECT_EQ(updater->status().version, "1.0.0");
    EXPECT_TRUE(logged(log, "This is the newest version"));
}

}  // namespace
