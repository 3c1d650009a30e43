// The worker over scripted children: what makes a run good or failed, the back-off and
// its one warning, announcements prepared and installed in order, the child's
// environment, a kill, and configured commands that never reach a shell.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "overlays/autocompile/autocompile_internal.h"
#include "process_ended.h"
#include "temp_dir.h"

namespace {

using nlohmann::json;

// The loader's side as a log: "prepare P" and "install P"; a path ending in "bad" is
// never prepared.
std::mutex log_lock;
// The fakes change this and the hand-off count only under log_lock; the test bodies read it
// without the lock, which relies on the run being over by then.
std::vector<std::string> events;
// Shards prepared but not yet installed or discarded. It must be back at 0 when a test ends.
int handoffs = 0;

// The handle is really a heap string holding the path, cast to the opaque type. Whoever receives
// it must pass it to exactly one of fake_install or fake_discard, which free it. A refused path
// creates nothing, so it leaves the count alone.
overlay_handoff* fake_prepare(const char* path) {
    std::lock_guard<std::mutex> hold(log_lock);
    events.push_back(std::string("prepare ") + path);
    if (std::string(path).size() >= 3 && std::string(path).substr(std::string(path).size() - 3) == "bad") return nullptr;
    ++handoffs;
    return reinterpret_cast<overlay_handoff*>(new std::string(path));
}
// Takes ownership of the handle: the path is logged first, since the string is gone after the
// delete.
int fake_install(overlay_handoff* h) {
    std::string* path = reinterpret_cast<std::string*>(h);
    {
        std::lock_guard<std::mutex> hold(log_lock);
        events.push_back("install " + *path);
        --handoffs;
    }
    delete path;
    return 1;
}
void fake_discard(overlay_handoff* h) {
    std::lock_guard<std::mutex> hold(log_lock);
    --handoffs;
    delete reinterpret_cast<std::string*>(h);
}
void fake_rescan() {}
// The entries are matched to the fields of ShardOps by position, so their order matters. The table
// is handed over by address and therefore has static lifetime.
const autocompile::ShardOps kFake = {fake_prepare, fake_install, fake_discard, fake_rescan};

// The back-off is measured on this clock, which moves only when a test adds to it, so waits can be
// checked to the millisecond. It is not set back between tests.
uint64_t fake_now = 1000000;
uint64_t fake_clock() { return fake_now; }

// Each test gets a fresh folder and a worker reset to its initial state, with the fake shard
// operations and the fake clock in place. A test then configures a command, runs it to its end and
// reads the outcome from the status JSON.
class Worker : public ::testing::Test {
protected:
    void SetUp() override {
        overlay_autocompile_reset();
        autocompile::set_shard_ops(&kFake);
        overlay_autocompile_set_clock(fake_clock);
        events.clear();
        handoffs = 0;
    }
    void TearDown() override {
        // The reset comes while the fakes are still in place, so that whatever it discards goes
        // through fake_discard and is counted before the check below.
        overlay_autocompile_reset();
        autocompile::set_shard_ops(nullptr);
        overlay_autocompile_set_clock(nullptr);
        EXPECT_EQ(handoffs, 0) << "a prepared shard was neither installed nor discarded";
    }
    // A command running this shell script in the folder.
    std::string script(const std::string& body) const {
        // The path goes into the command unquoted, so the temporary folder's own path must not
        // contain a blank, where the command would be split. A second call replaces the earlier
        // script.
        return "sh " + dir_.write("child.sh", body);
    }
    void configure(const std::string& command) {
        ASSERT_EQ(overlay_autocompile_configure(command.c_str(), dir_.path().c_str()), 1) << command;
    }
    // Starts a run and polls as the host frame does until it is over.
    void run_once() {
        // ASSERT macros need a void function and leave only this helper, so the calling test goes
        // on after a failure here. The loop allows at least 8 seconds (4000 rounds of 2 ms), ample
        // for the 100 ms pauses between attempts to prepare a shard.
        const AutocompileOps* ops = overlay_autocompile_ops();
        ASSERT_EQ(ops->start(), 1);
        for (int i = 0; i < 4000 && ops->busy(); ++i) {
            ops->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(ops->busy(), 0) << "the run did not end";
    }
    // Text that is not well-formed JSON makes parse throw, which fails the test as well.
    static json status() {
        char text[8192];
        const int n = overlay_autocompile_status_json(text, sizeof text);
        EXPECT_GT(n, 0);
        return json::parse(text);
    }
    // Destroyed only after TearDown, so the folder outlasts the reset there.
    vt_test::TempDir dir_;
};

// A run counts as failed for any one of these: a non-zero exit, no valid result line, failed
// shards, a line or path that is too long, or a shard that cannot be prepared. A good result line
// does not make up for the others.
TEST_F(Worker, ARunIsGoodOnlyWithExitZeroAResultAndNothingLost) {
    const std::string ok = "echo 'PSX_SHARD_RESULT ok=1 failed=0 skipped=0'\n";
    // With the leading slash and ".so" the lengths are 1 + 763 + 3 = 767 and 1 + 764 + 3 = 768,
    // the last accepted and the first refused.
    const std::string path767 = "/" + std::string(763, 'p') + ".so", path768 = "/" + std::string(764, 'p') + ".so";
    const struct {
        const char* what;
        std::string body;
        bool failed;
        int seen, shard_ok, last_exit;
    } cases[] = {
        {"a result and exit 0", ok, false, 1, 1, 0},
        {"exit 0 without a result", "echo compiling\nexit 0\n", true, 0, 0, 0},
        {"a bare word after the counts", "echo 'PSX_SHARD_RESULT ok=1 failed=0 skipped=0 done'\n", true, 0, 0, 0},
        {"a key=value token after them", "echo 'PSX_SHARD_RESULT ok=2 failed=0 skipped=0 secs=3'\n", false, 1, 2, 0},
        {"no final line feed (taken from the tail)", "printf 'PSX_SHARD_RESULT ok=2 failed=0 skipped=1'\n", true, 1,
         2, 0},
        {"failed shards", "echo 'PSX_SHARD_RESULT ok=0 failed=2 skipped=0'\n", true, 1, 0, 0},
        {"a non-zero exit", ok + "exit 3\n", true, 1, 1, 3},
        {"a line of 1024 characters", "printf '%01024d\\n' 0\n" + ok, true, 1, 1, 0},
        {"a published path of 768 characters", "echo 'PSX_SHARD_PUBLISHED " + path768 + "'\n" + ok, true, 1, 1, 0},
        {"a published path of 767 characters", "echo 'PSX_SHARD_PUBLISHED " + path767 + "'\n" + ok, false, 1, 1, 0},
        {"a shard that cannot be prepared", "echo 'PSX_SHARD_PUBLISHED /x/bad'\n" + ok, true, 1, 1, 0},
    };
    for (const auto& c : cases) {
        // Without this the 1000 ms back-off of a failed case would still hold, as the fake clock
        // stands still, and the next start would be refused. It also brings the counters back to
        // zero, so each case sees exactly one run.
        overlay_autocompile_reset();
        configure(script(c.body));
        run_once();
        const json s = status();
        EXPECT_EQ(s["fails"], c.failed ? 1 : 0) << c.what << "\n" << s.dump();
        EXPECT_EQ(s["consecutive_fails"], c.failed ? 1 : 0) << c.what;
        EXPECT_EQ(s["retry_ms"], c.failed ? 1000 : 0) << c.what;
        EXPECT_EQ(s["shard_result_seen"], c.seen) << c.what;
        EXPECT_EQ(s["shard_ok"], c.shard_ok) << c.what;
        EXPECT_EQ(s["last_exit"], c.last_exit) << c.what;
        EXPECT_EQ(s["runs"], 1) << c.what;
        EXPECT_EQ(s["state"], "idle") << c.what;
    }
    const json s = status();  // the last case: three attempts, 100 ms apart, then given up
    // These checks need the unpreparable shard to stay last in the table. Three attempts are one
    // try and two retries; the give-up fails the run but is not added to the failed shards,
    // because the result line itself said failed=0.
    EXPECT_EQ(s["publish_prepare_retry"], 2);
    EXPECT_EQ(s["publish_prepare_giveup"], 1);
    EXPECT_EQ(s["shard_fail_total"], 0);
}

TEST_F(Worker, FailedRunsWaitLongerEachTimeUntilOneGoesWell) {
    const std::string failing = script("echo 'it broke'\nexit 1\n");
    configure(failing);
    testing::internal::CaptureStdout();
    // The waits follow the count of consecutive failures, so the loop makes five failed runs, each
    // started only after the previous wait has passed.
    for (uint64_t wait : {1000u, 2000u, 4000u, 8000u, 16000u}) {
        run_once();
        EXPECT_EQ(status()["retry_ms"], wait);
        EXPECT_EQ(overlay_autocompile_ops()->start(), 0) << "started during the back-off";
        // One millisecond before the end the start must still be refused. The next step of 2 ms
        // goes one past the end: for the first wait, 999 and then 1001 of 1000.
        fake_now += wait - 1;
        EXPECT_EQ(status()["retry_ms"], 1);
        EXPECT_EQ(overlay_autocompile_ops()->start(), 0);
        fake_now += 2;
        EXPECT_EQ(status()["retry_ms"], 0);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string warning = "morvelant: WARNING: overlay autocompile has failed 3 consecutive runs (last exit 1).";
    EXPECT_NE(out.find(warning), std::string::npos) << out;
    // The first full warning must also be the last text that begins like one, whatever its number,
    // so the fourth and fifth failures print nothing more.
    EXPECT_EQ(out.find(warning), out.rfind("morvelant: WARNING: overlay autocompile has failed")) << "warned twice";
    EXPECT_NE(out.find("  Last compiler output:\nit broke\n"), std::string::npos) << out;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(std::string(overlay_autocompile_degraded_reason()).rfind("overlay autocompile failed 3 consecutive", 0), 0u);
    EXPECT_EQ(status()["fails"], 5);

    // The last wait has already run out, so this run may start. It compiles nothing and only
    // skips, yet counts as good: the consecutive count and the wait drop to 0, while the total of
    // failures stays at 5.
    configure(script("echo 'PSX_SHARD_RESULT ok=0 failed=0 skipped=3'\n"));
    run_once();
    const json s = status();
    EXPECT_EQ(s["consecutive_fails"], 0);
    EXPECT_EQ(s["retry_ms"], 0);
    EXPECT_EQ(s["fails"], 5);
    EXPECT_EQ(s["shard_skipped"], 3);
}

TEST_F(Worker, AnnouncedShardsArePreparedOneAtATimeAndInstalledInOrder) {
    configure(script("echo 'PSX_SHARD_PUBLISHED /c/a.so'\necho 'PSX_SHARD_PUBLISHED /c/b.so'\n"
                     "echo 'PSX_SHARD_PUBLISHED /c/c.so'\necho 'PSX_SHARD_RESULT ok=3 failed=0 skipped=0'\n"));
    run_once();
    // The child prints all three paths without pausing, yet the second is prepared only after the
    // first is installed. The high-water mark of 1 below says the same: no two prepared shards
    // were waiting together.
    const std::vector<std::string> expected = {"prepare /c/a.so", "install /c/a.so", "prepare /c/b.so",
                                               "install /c/b.so", "prepare /c/c.so", "install /c/c.so"};
    EXPECT_EQ(events, expected);
    const json s = status();
    EXPECT_EQ(s["fails"], 0);
    EXPECT_EQ(s["publish_prepare_count"], 3);
    EXPECT_EQ(s["publish_ready_highwater"], 1);
    EXPECT_EQ(s["rescans"], 4);  // one per installation and one at the end
}

// The child's shell expands the variables and echoes them, so the output tail in the status shows
// exactly what environment it was given.
TEST_F(Worker, TheChildGetsTheCacheStoreAndItsTemporariesInTheCache) {
    const std::string cache = dir_.path() + "/cache";
    overlay_autocompile_set_paths(cache.c_str(), "/data/overlay_captures.json");
    overlay_autocompile_set_identity("SLUS-00001", 0xABCDu);
    configure(script("echo \"$PSX_OVERLAY_ARCH_ABI|$PSX_OVERLAY_LIVE_AUTOCOMPILE|$PSX_OVERLAY_FLAVOR\"\n"
                     "echo \"$PSX_OVERLAY_CACHE_DIR|$PSX_OVERLAY_CAPTURES\"\n"
                     "echo \"$TMPDIR|$TEMP|$TMP\"\necho \"$PSX_OVERLAY_GAME_ID|$PSX_OVERLAY_CONFIG_HASH\"\npwd -P\n"
                     "echo 'PSX_SHARD_RESULT ok=0 failed=0 skipped=0'\n"));
    run_once();
    const std::string tmp = cache + "/tmp";
    // The test creates neither the cache folder nor its tmp, so both must have been made on the
    // way to starting the child.
    EXPECT_TRUE(std::filesystem::is_directory(tmp));
    // The script's pwd -P prints the path with symbolic links resolved, so the expected folder has
    // to be resolved in the same way.
    const std::string here = std::filesystem::canonical(dir_.path()).string();
    // The platform name is written out, so this expectation holds only for a 64-bit x86 Linux
    // build. The hash 0xABCD is expected padded to eight hex digits.
    EXPECT_EQ(status()["output_tail"], "linux-x64|1|0\n" + cache + "|/data/overlay_captures.json\n" + tmp + "|" +
                                           tmp + "|" + tmp + "\nSLUS-00001|0x0000abcd\n" + here +
                                           "\nPSX_SHARD_RESULT ok=0 failed=0 skipped=0\n");
}

// The script starts a sleep in the background, records its process id and waits, so that both the
// shell and its own child are alive when the kill comes.
TEST_F(Worker, AKillEndsTheChildAndWhatItStarted) {
    configure(script("sleep 60 &\necho $! > \"" + dir_.path() + "/grandchild\"\nwait\n"));
    const AutocompileOps* ops = overlay_autocompile_ops();
    ASSERT_EQ(ops->start(), 1);
    const std::string pid_file = dir_.path() + "/grandchild";
    std::error_code ec;
    // The shell creates the file before echo fills it, so existing is not enough: more than one
    // byte means that at least a digit and the line feed have arrived.
    for (int i = 0; i < 2000 && !(std::filesystem::exists(pid_file) && std::filesystem::file_size(pid_file, ec) > 1); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    overlay_autocompile_kill();
    // No poll comes in between, so the kill itself must have finished the run by the time it
    // returns.
    EXPECT_EQ(ops->busy(), 0);
    std::FILE* f = std::fopen(pid_file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    int pid = 0;
    EXPECT_EQ(std::fscanf(f, "%d", &pid), 1);
    std::fclose(f);
    // This is the child of the killed shell. Ending the shell alone would leave the sleep running
    // for up to a minute.
    EXPECT_TRUE(vt_test::process_ended(pid)) << "pid " << pid;
}

TEST_F(Worker, AConfiguredCommandNeverReachesAShell) {
    // The script prints each argument in brackets, which makes the word boundaries visible in the
    // output tail.
    const std::string args = dir_.write("args.sh", "for a in \"$@\"; do echo \"[$a]\"; done\n"
                                                   "echo 'PSX_SHARD_RESULT ok=0 failed=0 skipped=0'\n");
    const std::string odd = dir_.path() + "/it's; touch X";
    // Only the double quotes keep words together, so the odd path arrives as one argument and the
    // rest breaks at its blanks into six.
    configure("sh \"" + args + "\" \"" + odd + "\" $(touch Y) `touch Z` a;touch W");
    run_once();
    EXPECT_EQ(status()["output_tail"], "[" + odd + "]\n[$(touch]\n[Y)]\n[`touch]\n[Z`]\n[a;touch]\n[W]\n"
                                       "PSX_SHARD_RESULT ok=0 failed=0 skipped=0\n");
    // The child runs in this folder, so any touch carried out by a shell would have left its file
    // here.
    for (const char* name : {"X", "Y", "Z", "W"})
        EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/" + name)) << name;
}

TEST_F(Worker, TheCommandIsCheckedWhenConfigured) {
    // 8191 characters are taken, 8192 are not.
    const std::string head = "sh " + dir_.path() + "/x ";
    for (size_t length : {size_t(8191), size_t(8192)}) {
        overlay_autocompile_reset();
        testing::internal::CaptureStderr();
        // The padding brings the command to exactly the wanted length, and sh does resolve, so
        // only the length can decide whether it is accepted.
        overlay_autocompile_configure((head + std::string(length - head.size(), 'a')).c_str(), nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(overlay_autocompile_ops()->configured(), length == 8191 ? 1 : 0) << length;
        EXPECT_EQ(err.find("overlay autocompile command is 8192 chars, over the 8191-char limit") != std::string::npos,
                  length == 8192)
            << err;
    }
    // An option's value may follow a blank or an equals sign. A relative path is looked up in the
    // configured folder, and the recompiler is checked before the include folder: the second case
    // has both wrong and names the recompiler. An empty start means that no reason may be given at
    // all.
    const struct {
        std::string command;
        std::string reason_start;
    } cases[] = {
        {"no-such-interpreter-xyz a.py",
         "overlay autocompile interpreter \"no-such-interpreter-xyz\" does not resolve on PATH"},
        {"sh a.py --recompiler tools/none --runtime-include /no/include",
         "overlay autocompile cannot start: --recompiler \"tools/none\" does not exist (resolved to \"" +
             dir_.path() + "/tools/none\")"},
        {"sh a.py --recompiler=/bin/sh --runtime-include=/no/include",
         "overlay autocompile cannot start: --runtime-include \"/no/include\" does not exist"},
        {"sh a.py --recompiler /bin/sh", ""},
        {"sh a.py \"unclosed", "overlay autocompile command has an unclosed double quote"},
    };
    for (const auto& c : cases) {
        overlay_autocompile_reset();
        // The captures only keep the messages out of the test's output; the check goes by the
        // stored reason.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        overlay_autocompile_configure(c.command.c_str(), dir_.path().c_str());
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        const char* reason = overlay_autocompile_degraded_reason();
        if (c.reason_start.empty()) {
            EXPECT_EQ(reason, nullptr) << c.command << ": " << reason;
        } else {
            ASSERT_NE(reason, nullptr) << c.command;
            EXPECT_EQ(std::string(reason).rfind(c.reason_start, 0), 0u) << c.command << "\n" << reason;
        }
    }
}

}  // namespace
