// Atomic replacement under a caller's temporary name, with the flush apart from the
// rename and a commit that may keep read-only targets.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "files.h"
#include "platform/atomic_file.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// These tests take a replacement through its separate steps: begin under a temporary name the
// caller picks, write, flush if wanted, then commit with options and a flag that tells whether the
// rename happened. Each works in a temporary folder of its own, so the list of names at the end
// shows that the temporary is gone after a success and after a refusal alike. The second test also
// checks the errors that begin reports.
TEST(AtomicCommitOptions, ReadOnlyTargetsAreKeptOnlyWhenAsked) {
    // A rename needs write permission on the folder and not on the file it replaces, so the third
    // row succeeds on a read-only target while the first is refused with EACCES.
    const struct {
        const char* name;
        int keep_read_only;
        fs::perms perms;
        int expected;
        const char* contents;
    } cases[] = {
        {"kept", 1, fs::perms::owner_read | fs::perms::group_read, EACCES, "old"},
        {"writable target", 1, fs::perms::owner_read | fs::perms::owner_write, 0, "new"},
        {"replaced by the rename", 0, fs::perms::owner_read, 0, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vt_test::TempDir dir;
        const std::string target = dir.write("settings.toml", "old");
        fs::permissions(target, c.perms);
        const std::string temp = target + ".mine";
        platform_atomic_file* file = platform_atomic_begin_named(target.c_str(), temp.c_str(), nullptr);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(std::string(platform_atomic_temp_path(file)), temp);
        ASSERT_EQ(platform_atomic_write(file, "new", 3), 0);
        ASSERT_EQ(platform_atomic_finish(file), 0);
        ASSERT_EQ(platform_atomic_finish(file), 0) << "a second flush changes nothing";
        // Retries never help a read-only file: the refusal comes at once.
        const platform_atomic_commit_options options{3, 1, c.keep_read_only};
        int renamed = -1;
        EXPECT_EQ(platform_atomic_commit_with(file, &options, &renamed), c.expected);
        // The flag must agree with the result: 1 when the commit returns 0, and 0 when it returns
        // EACCES.
        EXPECT_EQ(renamed, c.expected == 0);
        EXPECT_EQ(vt_test::read_file(target), c.contents);
        EXPECT_EQ(vt_test::names_in(dir.path()), std::set<std::string>{"settings.toml"});
    }
}

TEST(AtomicCommitOptions, NamedTemporaryReplacesAStaleOne) {
    vt_test::TempDir dir;
    const std::string stale = dir.write("t.json.77.tmp", "stale");
    const std::string other = dir.write("elsewhere", "keep");
    // The name has to be free before a link can be created there. If begin opened the link and
    // wrote through it, "{}" would end up in the file called elsewhere.
    fs::remove(stale);
    fs::create_symlink(other, stale);  // never written through
    const std::string target = dir.path() + "/t.json";
    int error = -1;
    platform_atomic_file* file = platform_atomic_begin_named(target.c_str(), stale.c_str(), &error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(error, 0);
    platform_atomic_write(file, "{}", 2);
    int renamed = 0;
    // Null options are accepted, and the rename is still reported.
    EXPECT_EQ(platform_atomic_commit_with(file, nullptr, &renamed), 0);
    EXPECT_EQ(renamed, 1);
    EXPECT_EQ(vt_test::read_file(target), "{}");
    EXPECT_EQ(vt_test::read_file(other), "keep");
    EXPECT_EQ(vt_test::names_in(dir.path()), (std::set<std::string>{"elsewhere", "t.json"}));

    EXPECT_EQ(platform_atomic_begin_named(target.c_str(), "", &error), nullptr);
    EXPECT_EQ(error, EINVAL);
    // The name is valid this time but its folder does not exist, hence ENOENT and not EINVAL.
    const std::string missing = dir.path() + "/no/t.json";
    EXPECT_EQ(platform_atomic_begin_named(missing.c_str(), (missing + ".tmp").c_str(), &error), nullptr);
    EXPECT_EQ(error, ENOENT);
}

}  // namespace
