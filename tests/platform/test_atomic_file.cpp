// Atomic file replacement: the target holds either its old bytes or all the new ones,
// and no temporary file is left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "files.h"
#include "platform/atomic_file.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using vt_test::names_in;
using vt_test::read_file;

// Replaces whole files through a temporary in the same folder, either in one call by replace_with
// or in steps of begin, write, and commit or abandon. The checks read the target and list its
// folder, so a forgotten temporary shows up as an extra name. temp_name builds the name the
// replacement is expected to use, from the target, this process's id and a counter that starts at
// 0, which lets a test occupy such names beforehand.
std::string temp_name(const std::string& target, unsigned n) {
    return target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(n);
}

// Two pieces make the joining part of every call. Sizes are passed explicitly, so zero bytes
// inside a piece count as data. Returns 0 or an errno value.
int replace_with(const std::string& target, const std::string& a, const std::string& b) {
    const platform_bytes pieces[] = {{a.data(), a.size()}, {b.data(), b.size()}};
    return platform_atomic_replace(target.c_str(), pieces, 2);
}

TEST(AtomicFile, ReplacesOrCreatesWithTheConcatenatedPieces) {
    for (const bool existed : {true, false}) {
        vt_test::TempDir dir;
        const std::string target = dir.path() + "/settings.toml";
        if (existed) dir.write("settings.toml", "old contents that are longer than the new ones");
        // The three zero bytes would end a copy that relied on string length. The result is 4 + 3
        // + 5 = 12 bytes, shorter than the old contents, so a tail left from those would show as
        // well.
        ASSERT_EQ(replace_with(target, "new ", std::string(3, '\0') + "bytes"), 0);
        EXPECT_EQ(read_file(target), "new " + std::string(3, '\0') + "bytes");
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"settings.toml"});
        struct stat st{};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The mask keeps the bits of the group and of others: mode 0600 gives 0, while 0644 would
        // give 0044 and fail.
        EXPECT_EQ(st.st_mode & 0077, 0u) << "only the owner may read the file";
    }
}

TEST(AtomicFile, StaleTemporaryNamesAreSkippedAndKept) {
    vt_test::TempDir dir;
    const std::string target = dir.path() + "/card1.mcd";
    dir.write("card1.mcd", "old");
    // Counter 0 is occupied before begin runs, so the temporary is expected to take counter 1.
    const std::string stale = temp_name(target, 0);
    dir.write(fs::path(stale).filename().string(), "left by a crash");

    int error = -1;
    platform_atomic_file* file = platform_atomic_begin(target.c_str(), &error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(std::string(platform_atomic_temp_path(file)), temp_name(target, 1));
    ASSERT_EQ(platform_atomic_write(file, "new", 3), 0);
    ASSERT_EQ(platform_atomic_commit(file), 0);

    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(read_file(stale), "left by a crash");
    EXPECT_FALSE(fs::exists(temp_name(target, 1)));
}

TEST(AtomicFile, RemoveStaleTakesOnlyTheTemporariesOfEndedProcesses) {
    vt_test::TempDir dir;
    const std::string target = dir.path() + "/psx_freeze_heartbeat.json";
    // A process that has ended: a child already waited for.
    const pid_t ended = ::fork();
    // _exit skips the exit handlers and buffered output the child copied from the test program.
    // The parent must then wait for it, because an ended child keeps its process id until it is
    // waited for.
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string temp = "psx_freeze_heartbeat.json.tmp.", dead = std::to_string(ended);
    // Near misses that must survive: a name without a counter, one with a letter after the process
    // id, one that belongs to another target, and the target itself.
    const std::set<std::string> kept = {temp + std::to_string(::getpid()) + ".0",  // ours, in use
                                        temp + "1.0",                              // a running process
                                        temp + dead, temp + "x.0", "other.json.tmp." + dead + ".0",
                                        "psx_freeze_heartbeat.json"};
    for (const std::string& name : kept) dir.write(name, "x");
    // Counters 0 and 7 show that the removal does not stop at the first gap in the numbers; both
    // count towards the 2 returned.
    for (const std::string& name : {temp + dead + ".0", temp + dead + ".7"}) dir.write(name, "left by a kill");
    EXPECT_EQ(platform_atomic_remove_stale(target.c_str()), 2u);
    EXPECT_EQ(names_in(dir.path()), kept);
}

TEST(AtomicFile, AbandonRemovesTheTemporaryOnly) {
    vt_test::TempDir dir;
    const std::string target = dir.write("keys.ini", "old");
    platform_atomic_file* file = platform_atomic_begin(target.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    platform_atomic_write(file, "partial", 7);
    // Takes the place of a commit: the seven bytes written so far are dropped with the temporary,
    // and the handle is not used again.
    platform_atomic_abandon(file);
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"keys.ini"});
}

// Each failure leaves the target as it was and no temporary behind.
TEST(AtomicFile, FailuresLeaveTheTargetAsItWas) {
    struct Case {
        const char* name;
        // Runs after the target is written and the folder is listed, so files it adds are missing
        // from that first list.
        std::function<void(const std::string& target)> arrange;
        int expected;  // errno value the replacement reports
        bool in_child; // the arrangement changes the process (file size limit)
    };
    const Case cases[] = {
        {"every temporary name taken",
         [](const std::string& target) {
             // Takes counters 0 up to the limit under this process's id, which leaves no name to
             // try.
             for (unsigned n = 0; n < PLATFORM_ATOMIC_TEMP_TRIES; ++n)
                 std::ofstream(temp_name(target, n)) << "x";
         },
         EEXIST, false},
        {"rename over a folder",
         [](const std::string& target) {
             // A file cannot be renamed over a folder, hence EISDIR. The folder keeps the target's
             // name, so the list of names still matches, and the check of the old bytes is skipped
             // because the target is no longer a regular file.
             fs::remove(target);
             fs::create_directory(target);
             std::ofstream(target + "/inside") << "x";
         },
         EISDIR, false},
        {"short write",
         [](const std::string&) {
             // Going over the file size limit raises SIGXFSZ, which ends the process by default.
             // Once it is ignored, the write fails with EFBIG instead.
             std::signal(SIGXFSZ, SIG_IGN);
             // The first piece is 65536 bytes, so 4096 of them fit and the failure comes in the
             // middle of the data.
             const rlimit limit{4096, 4096};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         EFBIG, true},
    };
    const std::string big(64 * 1024, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt_test::TempDir dir;
        const std::string target = dir.write("data.bin", "old bytes");
        const auto before = names_in(dir.path());
        int result = 0;
        if (c.in_child) {
            const auto child = vt_test::run_in_child([&] {
                c.arrange(target);
                // The errno value travels as the exit code, which can carry 0 to 255.
                _exit(replace_with(target, big, "tail"));
            });
            result = child.exit_code;
        } else {
            c.arrange(target);
            result = replace_with(target, big, "tail");
        }
        EXPECT_EQ(result, c.expected);
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(read_file(target), "old bytes");
        }
        std::set<std::string> after = names_in(dir.path());
        // These names carry the parent's process id. A temporary left by the child would carry the
        // child's id, stay in the set and fail the comparison.
        for (unsigned n = 0; n < PLATFORM_ATOMIC_TEMP_TRIES; ++n)  // the stale ones we made
            after.erase(fs::path(temp_name(target, n)).filename().string());
        EXPECT_EQ(after, before);
    }
}

TEST(AtomicFile, RefusesMissingFoldersAndEmptyNames) {
    vt_test::TempDir dir;
    const struct {
        const char* target;
        int expected;
    } cases[] = {{"", EINVAL}, {nullptr, EINVAL}};
    // Null pieces with a count of 0 are passed here, so the bad name is the only thing to report.
    for (const auto& c : cases) EXPECT_EQ(platform_atomic_replace(c.target, nullptr, 0), c.expected);
    const std::string missing = dir.path() + "/no/such/folder/file";
    EXPECT_EQ(platform_atomic_replace(missing.c_str(), nullptr, 0), ENOENT);
    EXPECT_EQ(platform_atomic_begin(missing.c_str(), nullptr), nullptr);
}

}  // namespace
