// The removal job: the unfinished download alone, or everything unless the game is reading
// the pack or another launcher holds the store.
#include <gtest/gtest.h>

#include "downloads_fixture.h"
#include "hd_lock_holder.h"

namespace {

using namespace vantorque::movies;
using namespace vt_test;

// An installed pack and the staged start of another.
struct Filled {
    DataFolder folder;
    TestPack pack = seeded_pack('p');
    // The other seed and version give this manifest a text and id of its own, so its staging
    // folder is not the one the installed pack went through.
    TestPack next = seeded_pack('q', "2.0.0");
    Filled() {
        folder.install(pack);
        std::filesystem::create_directories(folder.staging(next.manifest));
        // The folder has to exist first, because an ofstream creates files but no folders.
        write_bytes(folder.staging(next.manifest) / (next.name(0) + ".part"), "abc");
    }
    // The path goes through the active file, so this turns false when either the active name or
    // the movie is gone.
    bool pack_there() const { return std::filesystem::exists(folder.installed_folder() / pack.name(0)); }
    bool staging_there() const { return std::filesystem::exists(folder.staging(next.manifest)); }
};

// Runs one removal job to its end and returns the last status by value, as the downloader dies
// here. finished() returns at the first look that shows no job, so remove() must count as running
// by the time it returns.
MovieDownloads::Status removed(const std::filesystem::path& data, bool downloads_only) {
    MovieDownloads downloads(data, "http://127.0.0.1:1/manifest.toml");
    downloads.remove(downloads_only);
    return finished(downloads);
}

TEST(HdRemovalJob, DiscardingTheDownloadKeepsThePack) {
    Filled f;
    const auto s = removed(f.folder.data, true);
    EXPECT_EQ(s.state, MovieDownloads::idle) << s.message;
    EXPECT_TRUE(s.installed_ok);
    EXPECT_FALSE(s.partial_download);
    EXPECT_TRUE(f.pack_there());
    EXPECT_TRUE(std::filesystem::exists(f.folder.store / kHdActiveFile));
    EXPECT_FALSE(f.staging_there());
}

TEST(HdRemovalJob, RemovingEverythingWaitsForTheGameAndOtherLaunchers) {
    const struct {
        const char* lock;
        HdLockMode mode;
        const char* message;
    } holders[] = {
        {kHdPlaybackLock, HdLockMode::shared, "Close the game before removing HD movies"},
        {kHdDownloadLock, HdLockMode::exclusive, "Another launcher is using the HD pack"},
    };
    for (const auto& h : holders) {
        Filled f;
        // Declared after the folder, so the lock is released before the folder is deleted, and
        // held until the job has ended.
        const HdLockHolder other(f.folder.store / h.lock, h.mode);
        ASSERT_TRUE(other.taken());
        const auto s = removed(f.folder.data, false);
        EXPECT_EQ(s.state, MovieDownloads::failed) << h.lock;
        EXPECT_EQ(s.message, h.message);
        // A refused removal is all or nothing: even the unfinished download, which could be
        // dropped alone, stays.
        EXPECT_TRUE(s.installed_ok) << h.lock;
        EXPECT_TRUE(f.pack_there()) << h.lock;
        EXPECT_TRUE(f.staging_there()) << h.lock;
    }
    Filled f;
    const auto s = removed(f.folder.data, false);
    EXPECT_EQ(s.state, MovieDownloads::idle) << s.message;
    EXPECT_FALSE(s.installed);
    EXPECT_FALSE(s.partial_download);
    EXPECT_FALSE(std::filesystem::exists(f.folder.store / kHdActiveFile));
    // The packs folder itself must survive, since is_empty throws on a path that does not exist.
    EXPECT_TRUE(std::filesystem::is_empty(f.folder.store / kHdPacksFolder));
    EXPECT_FALSE(f.staging_there());
}

}  // namespace
