// The store's locks between processes: shared with shared, never exclusive with either,
// and never waiting; a lock file that is not plain is never locked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "launcher/shared/hd_files.h"
#include "hd_fixture.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::movies;

namespace {

// A child process holding the lock until the test ends it.
class LockHolder {
public:
    LockHolder(const fs::path& path, HdLockMode mode) {
        int ready[2], stop[2];
        if (pipe(ready) != 0 || pipe(stop) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(stop[1]);
            const HdFileLock lock = lock_hd_file(path, mode);
            const char answer = lock.locked ? '1' : '0';
            if (write(ready[1], &answer, 1) != 1) _exit(2);
            char ignored;
            while (read(stop[0], &ignored, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(stop[0]);
        stop_ = stop[1];
        char answer = 0;
        taken_ = read(ready[0], &answer, 1) == 1 && answer == '1';
        close(ready[0]);
    }
    ~LockHolder() {
        if (stop_ >= 0) close(stop_);
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
    }
    bool taken() const { return taken_; }

private:
    pid_t pid_ = -1;
    int stop_ = -1;
    bool taken_ = false;
};

TEST(HdLocks, SharedLocksMeetExclusiveOnesAreRefusedAtOnce) {
    vt_test::TempDir dir;
    const fs::path lock_file = fs::path(dir.path()) / "store.lock";
    {
        LockHolder other(lock_file, HdLockMode::shared);
        ASSERT_TRUE(other.taken());
        EXPECT_TRUE(lock_hd_file(lock_file, HdLockMode::shared).locked);
        const HdFileLock exclusive = lock_hd_file(lock_file, HdLockMode::exclusive);
        EXPECT_GE(exclusive.handle.get(), 0);
        EXPECT_FALSE(exclusive.locked);
    }
    {
        LockHolder other(lock_file, HdLockMode::exclusive);
        ASSERT_TRUE(other.taken());
        EXPECT_FALSE(lock_hd_file(lock_file, HdLockMode::shared).locked);
    }
    // Each holder's end released its lock.
    HdFileLock mine = lock_hd_file(lock_file, HdLockMode::exclusive);
    EXPECT_TRUE(mine.locked);
    LockHolder other(lock_file, HdLockMode::shared);
    EXPECT_FALSE(other.taken());
    mine = HdFileLock();
}

TEST(HdLocks, LockFilesThatAreNotPlainAreNotLocked) {
    const vt_test::LinkedFile files("store.lock", "");
    const fs::path& root = files.root;
    fs::create_directory(root / "folder.lock");
    const HdFileLock twin = lock_hd_file(files.twin, HdLockMode::exclusive);
    EXPECT_GE(twin.handle.get(), 0);
    EXPECT_FALSE(twin.locked);
    EXPECT_LT(lock_hd_file(files.link, HdLockMode::exclusive).handle.get(), 0);
    EXPECT_FALSE(lock_hd_file(root / "folder.lock", HdLockMode::shared).locked);
    // A missing lock file is made empty.
    EXPECT_TRUE(lock_hd_file(root / "new.lock", HdLockMode::shared).locked);
    EXPECT_EQ(fs::file_size(root / "new.lock"), 0u);
}

}  // namespace
