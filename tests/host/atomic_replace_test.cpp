// Replacing a polled file: the target holds its old bytes or all the new ones, each
// failure names its step, and no temporary is left behind.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "child_process.h"
#include "files.h"
#include "host/files/atomic_replace.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using vt_test::names_in;
using vt_test::read_file;

// Replaces files in a temporary folder and compares the returned step text, the target's bytes and
// the names left in the folder. This helper folds the return value and the error text into one
// string, with markers for an error that was never set or was set to null. Failures that need a
// changed process, such as a dropped user or a file size limit, run in a child, which sends its
// result back as an index into the table of texts.
std::string replace(const std::string& target, const std::string& bytes) {
    const char* error = "not set";
    const int ok = atomic_replace_file(target.c_str(), bytes.data(), bytes.size(), &error);
    return ok ? "ok" : error ? error : "no text";
}

// The child's output may be cut by the limits it sets: it answers with an exit code.
const char* const kResults[] = {"ok", "destination has no filename", "temporary write failed",
                                "atomic replace failed"};

int result_code(const std::string& result) {
    for (int i = 0; i < 4; ++i)
        if (result == kResults[i]) return i;
    // Four lies outside the table, so the parent's range check fails before the code is used as an
    // index.
    return 4;
}

TEST(AtomicReplaceFile, WritesTheWholeFileUnderItsOwnTemporaryName) {
    // The middle row passes its length explicitly, because a plain literal would end at the zero
    // byte. Its old content is longer than the new, so leftover bytes would show.
    const struct {
        const char* name;
        const char* old_bytes;  // null: no file yet
        std::string bytes;
    } cases[] = {
        {"new file", nullptr, "{\"ready\":1}\n"},
        {"longer old file", "{\"ready\":0,\"padding\":\"xxxxxxxxxxxxxxxx\"}\n", std::string("a\0b", 3)},
        {"zero bytes", "old", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vt_test::TempDir dir;
        const std::string target = dir.path() + "/receipt.json";
        if (c.old_bytes) dir.write("receipt.json", c.old_bytes);
        // A temporary left by an earlier process with our id is taken over, not kept.
        dir.write("receipt.json." + std::to_string(::getpid()) + ".tmp", "stale");
        EXPECT_EQ(replace(target, c.bytes), "ok");
        EXPECT_EQ(read_file(target), c.bytes);
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"receipt.json"});
    }
}

TEST(AtomicReplaceFile, FailuresNameTheStepAndLeaveTheTarget) {
    struct Case {
        const char* name;
        const char* target;  // below the test folder; "" is the empty path itself
        std::function<void(const std::string& dir)> arrange;
        bool in_child;       // the arrangement changes the process
        const char* expected;
    };
    // On POSIX a rename asks for write permission on the folder, not on the file it replaces, so
    // the read-only target is refused only if the replacement looks at the target itself.
    const Case cases[] = {
        {"empty path", "", {}, false, "destination has no filename"},
        {"path ends in a separator", "/out/", {}, false, "destination has no filename"},
        {"folder missing", "/missing/receipt.json", {}, false, "temporary write failed"},
        {"parent is a regular file", "/plain/receipt.json",
         [](const std::string& dir) { std::ofstream(dir + "/plain") << "x"; }, false,
         "temporary write failed"},
        {"folder not writable", "/out/receipt.json",
         [](const std::string& dir) {
             // Others keep execute permission on the outer folder, so the unprivileged user can
             // still reach out and fails at writing there. The modes are set before the user
             // changes, while the process still owns the folders.
             fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
             fs::permissions(dir + "/out", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                               fs::perms::others_exec | fs::perms::group_read |
                                               fs::perms::group_exec);
             // The superuser passes over permission bits, so without this step the write would
             // succeed.
             vt_test::become_unprivileged();
         },
         true, "temporary write failed"},
        {"disk full", "/out/receipt.json",
         [](const std::string&) {
             // Writing past the limit raises SIGXFSZ, which ends the process by default; once it
             // is ignored, the write returns an error instead.
             std::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{16, 16};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         true, "temporary write failed"},
        {"target read-only", "/out/receipt.json",
         [](const std::string& dir) { fs::permissions(dir + "/out/receipt.json", fs::perms::owner_read); }, false,
         "atomic replace failed"},
        {"target is a folder", "/out/sub",
         [](const std::string& dir) { std::ofstream(dir + "/out/sub/inside") << "x"; }, false,
         "atomic replace failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt_test::TempDir dir;
        const std::string old_bytes = "old receipt";
        dir.write("out/receipt.json", old_bytes);
        fs::create_directory(dir.path() + "/out/sub");
        const std::string target = *c.target ? dir.path() + c.target : "";
        // The 256 bytes are well over the 16-byte file limit of the disk-full case.
        const std::string bytes(256, 'n');
        std::string result;
        if (c.in_child) {
            const auto child = vt_test::run_in_child([&] {
                c.arrange(dir.path());
                // Leaves at once with the code, without running the exit handlers and destructors
                // copied from the parent.
                _exit(result_code(replace(target, bytes)));
            });
            ASSERT_GE(child.exit_code, 0);
            ASSERT_LT(child.exit_code, 4) << child.err;
            result = kResults[child.exit_code];
        } else {
            if (c.arrange) c.arrange(dir.path());
            result = replace(target, bytes);
        }
        EXPECT_EQ(result, c.expected);
        // Gives the folder its write permission back, so that the temporary folder can be emptied
        // after the checks.
        fs::permissions(dir.path() + "/out", fs::perms::owner_all);
        EXPECT_EQ(read_file(dir.path() + "/out/receipt.json"), old_bytes);
        // The exact set of names also shows that a failed replace left no temporary behind.
        EXPECT_EQ(names_in(dir.path() + "/out"), (std::set<std::string>{"receipt.json", "sub"}));
        EXPECT_FALSE(fs::exists(dir.path() + "/missing"));
        fs::permissions(dir.path() + "/out/receipt.json", fs::perms::owner_all);
    }
}

}  // namespace
