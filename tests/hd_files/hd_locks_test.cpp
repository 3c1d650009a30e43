// The store's locks between processes: shared with shared, never exclusive with either,
// and never waiting; a lock file that is not plain is never locked.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/shared/hd_files.h"
#include "hd_fixture.h"
#include "hd_lock_holder.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::movies;

namespace {

using LockHolder = vt_test::HdLockHolder;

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
