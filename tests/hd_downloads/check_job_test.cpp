// The check job over the scripted server: what each answer of the catalog leaves in the
// status, the cache a later start reads without the network, the other launcher's lock,
// a cancel against the first check of a run, and the installed files checked again.
#include <gtest/gtest.h>

#include "downloads_fixture.h"
#include "hd_lock_holder.h"
#include "launcher/hd/hd_catalog.h"

namespace {

using namespace vantorque::movies;
using namespace vt_test;

// A manifest of exactly that many bytes, padded with a comment.
TestPack pack_of_size(size_t size) {
    // Built first only to measure the manifest's length without padding.
    const TestPack bare = seeded_pack('s');
    // The 2 stands for the "#" and the line break around the padding. With a bare text of 500
    // bytes and a size of 2000, pad is 1498, and 500 + 1 + 1498 + 1 gives 2000. The size must be
    // at least the bare length plus 2, or the unsigned subtraction wraps round.
    const size_t pad = size - bare.text().size() - 2;
    return test_pack(bare.files, "1.0.0", "#" + std::string(pad, 'p') + "\n");
}

TEST(HdCheckJob, EachAnswerOfTheCatalog) {
    const TestPack newest = seeded_pack('n', "1.1.0");
    const TestPack at_limit = pack_of_size(kHdCatalogLimit);
    // The limit cases below mean nothing unless the padded manifest is exactly this long, so the
    // test stops here if it is not.
    ASSERT_EQ(at_limit.text().size(), kHdCatalogLimit);
    // The extra space keeps the text valid TOML, so its length is the reason for the refusal.
    const std::string over = at_limit.text() + " ";
    // Over the limit without a length announced: the body itself is stopped.
    HttpReply unannounced;
    // With no Content-Length the body ends when the connection closes, so a limit test on the
    // header cannot catch it.
    unannounced.pieces.push_back({0, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + over});
    // The version column also marks success: an empty one means that neither a known catalog nor a
    // cache file may remain. An empty message on a failed row means that its wording is not
    // compared.
    const struct {
        const char* what;
        HttpReply reply;
        int32_t state;
        std::string message, version;
    } cases[] = {
        {"published", ok_reply(newest.text()), MovieDownloads::idle, "", "1.1.0"},
        {"not yet", http_reply(404, {}, "no"), MovieDownloads::failed, "HD movies have not been published yet", ""},
        {"refused", http_reply(403, {}, "no"), MovieDownloads::failed, "Cannot read the HD movie catalog", ""},
        {"gzip", http_reply(200, {"Content-Encoding: gzip"}, newest.text()), MovieDownloads::failed,
         "Cannot read the HD movie catalog", ""},
        {"at the limit", ok_reply(at_limit.text()), MovieDownloads::idle, "", "1.0.0"},
        {"one byte over", ok_reply(over), MovieDownloads::failed, "Cannot read the HD movie catalog", ""},
        {"one byte over, no length", unannounced, MovieDownloads::failed, "Cannot read the HD movie catalog", ""},
        {"not a manifest", ok_reply("schema = 1\n"), MovieDownloads::failed, "", ""},
    };
    for (const auto& c : cases) {
        DataFolder folder;
        LoopbackHttpServer server({c.reply});
        // The server comes first because its address is needed here. Locals are destroyed in
        // reverse order, so the downloader also ends while its server still exists.
        MovieDownloads downloads(folder.data, server.address("/manifest.toml"));
        ASSERT_TRUE(downloads.status().can_check);
        downloads.check();
        const auto s = finished(downloads);
        EXPECT_EQ(s.state, c.state) << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(s.message, c.message) << c.what;
        }
        EXPECT_EQ(s.available_version, c.version) << c.what;
        EXPECT_EQ(s.catalog_known, !c.version.empty()) << c.what;
        // The cache is written only for an accepted catalog; a refused answer must not leave one
        // for the next start to read.
        EXPECT_EQ(std::filesystem::exists(folder.store / kHdCatalogCache), !c.version.empty()) << c.what;
    }
}

TEST(HdCheckJob, ACatalogAgainstWhatIsInstalled) {
    const TestPack installed = seeded_pack('i', "2.0.0");
    const struct {
        const char* what;
        TestPack catalog;
        const char* message;
    } cases[] = {
        {"older", seeded_pack('o', "1.9.9"), "The catalog offers an older HD pack"},
        {"same version, other files", seeded_pack('o', "2.0.0"), "The published HD pack changed without a new version"},
        {"the installed one", installed, ""},
        {"newer", seeded_pack('o', "2.0.1"), ""},
    };
    for (const auto& c : cases) {
        DataFolder folder;
        // The pack is installed before the downloader is built, so the check has a version and
        // files to compare the catalog with.
        folder.install(installed);
        LoopbackHttpServer server({ok_reply(c.catalog.text())});
        MovieDownloads downloads(folder.data, server.address("/manifest.toml"));
        downloads.check();
        const auto s = finished(downloads);
        EXPECT_EQ(s.message, c.message) << c.what;
        EXPECT_EQ(s.state, *c.message ? MovieDownloads::failed : MovieDownloads::idle) << c.what;
        // An update needs both an accepted catalog and another id. The 1.9.9 catalog has another
        // id but is refused, the installed one is accepted with the same id, and only 2.0.1 meets
        // both.
        EXPECT_EQ(s.update_available, !*c.message && c.catalog.manifest.id != installed.manifest.id) << c.what;
        // A refused catalog says nothing against the installed files, so they still count as
        // whole.
        EXPECT_TRUE(s.installed_ok) << c.what;
    }
}

TEST(HdCheckJob, TheCacheIsKnownAtTheNextStartWithoutTheNetwork) {
    DataFolder folder;
    const TestPack catalog = seeded_pack('k', "1.4.0");
    // Kept outside the block because the cache is bound to this address and is read again after
    // the server has ended.
    std::string address;
    {
        LoopbackHttpServer server({ok_reply(catalog.text())});
        address = server.address("/manifest.toml");
        MovieDownloads downloads(folder.data, address);
        downloads.check();
        ASSERT_EQ(finished(downloads).state, MovieDownloads::idle);
    }
    EXPECT_EQ(read_bytes(folder.store / kHdCatalogCache), address + "\n" + catalog.manifest.id + "\n" + catalog.text());
    // The server is gone: what the new downloader knows comes from the cache alone.
    const MovieDownloads later(folder.data, address);
    const auto s = later.status();
    EXPECT_TRUE(s.catalog_known);
    EXPECT_EQ(s.available_version, "1.4.0");
    EXPECT_EQ(s.total_bytes, catalog.manifest.total_bytes);
    // A known catalog alone counts no bytes as done: nothing is installed or staged yet.
    EXPECT_EQ(s.done_bytes, 0u);

    // A cache whose id line is another's is not a catalog.
    const std::string text = read_bytes(folder.store / kHdCatalogCache);
    // The cut skips the address, one line break and the 64 id characters, which is address.size()
    // + 65, and so keeps the break before the text. For a 37-character address the id is at 38 to
    // 101 and the kept part starts at 102.
    write_bytes(folder.store / kHdCatalogCache, address + "\n" + std::string(64, '0') + text.substr(address.size() + 65));
    // No check is started, so the answer comes from the cache on disk alone.
    EXPECT_FALSE(MovieDownloads(folder.data, address).status().catalog_known);
    // Nor is one of another address.
    EXPECT_FALSE(MovieDownloads(folder.data, "http://127.0.0.1:1/manifest.toml").status().catalog_known);
}

TEST(HdCheckJob, AnotherLauncherHoldingTheDownloadLock) {
    DataFolder folder;
    std::filesystem::create_directories(folder.store);
    // The lock file lies in the store folder, which is why that is created first. The holder lives
    // to the end of the test, so a job that waited for the lock would not finish; it has to fail
    // instead.
    const HdLockHolder other(folder.store / kHdDownloadLock, HdLockMode::exclusive);
    ASSERT_TRUE(other.taken());
    // The scripted answer is a good catalog, so a failure can only come from the lock.
    LoopbackHttpServer server({ok_reply(seeded_pack('l').text())});
    MovieDownloads downloads(folder.data, server.address("/manifest.toml"));
    downloads.check();
    const auto s = finished(downloads);
    EXPECT_EQ(s.state, MovieDownloads::failed);
    EXPECT_EQ(s.message, "Another launcher is using the HD pack");
    EXPECT_FALSE(s.catalog_known);
    EXPECT_FALSE(std::filesystem::exists(folder.store / kHdCatalogCache));
}

TEST(HdCheckJob, ACancelledFirstCheckGetsAnotherTurnAFailedOneDoesNot) {
    DataFolder folder;
    // Replies are used in order: silence keeps the first check waiting so that it can be
    // cancelled, the 404 makes the second fail, and the catalog lets the third succeed.
    LoopbackHttpServer server({http_silence(), http_reply(404, {}, ""), ok_reply(seeded_pack('t').text())});
    MovieDownloads downloads(folder.data, server.address("/manifest.toml"));
    downloads.check_once();
    // The cancel must meet a check that is already waiting for its answer, so the test first waits
    // until the request has arrived.
    ASSERT_TRUE(eventually([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(downloads.status().state, MovieDownloads::checking);
    // A job running: a second check is dropped.
    downloads.check();
    // cancel returns false while the job is still stopping and true once no job runs, so a caller
    // can ask again until it may go on.
    EXPECT_FALSE(downloads.cancel());
    EXPECT_EQ(finished(downloads).state, MovieDownloads::paused);
    EXPECT_TRUE(downloads.cancel());

    // The cancelled check gave its turn back, so this one sends the second request.
    downloads.check_once();
    auto s = finished(downloads);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(s.state, MovieDownloads::failed);
    // The failed check had its turn.
    downloads.check_once();
    // No job was started, so this returns the earlier failed status; the request count is what
    // proves it.
    s = finished(downloads);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(s.state, MovieDownloads::failed);
    // An explicit check still goes out.
    downloads.check();
    EXPECT_EQ(finished(downloads).state, MovieDownloads::idle);
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(HdCheckJob, TheFirstCheckWaitsForARunningDownload) {
    DataFolder folder;
    const TestPack pack = seeded_pack('w');
    // The asset's reply comes first because the download runs before any check. It stops after 10
    // bytes, which keeps the job running for as long as the test needs.
    LoopbackHttpServer server({stalled_reply(pack.files[0], 10), ok_reply(pack.text())});
    const std::string address = server.address("/manifest.toml");
    std::filesystem::create_directories(folder.store);
    // Writing the cache directly gives the downloader a catalog without a check, which would use
    // up the first turn.
    write_cached_catalog(folder.store, address, pack.manifest);
    MovieDownloads downloads(folder.data, address);
    downloads.download();
    ASSERT_TRUE(eventually([&] { return server.requests().size() == 1; }));
    // Both calls are dropped while the download runs. check_once must not mark its turn as used
    // here, or the later call would do nothing.
    downloads.check_once();
    downloads.check();
    EXPECT_EQ(downloads.status().state, MovieDownloads::downloading);
    downloads.cancel();
    EXPECT_EQ(finished(downloads).state, MovieDownloads::paused);
    // Still one request: the dropped checks were not queued to run after the cancel.
    EXPECT_EQ(server.requests().size(), 1u);
    // The download is over: the first check has its turn now.
    downloads.check_once();
    EXPECT_EQ(finished(downloads).state, MovieDownloads::idle);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(asks_for(server.requests()[1], "/manifest.toml"));
}

TEST(HdCheckJob, ADamagedInstalledFileMarksThePack) {
    DataFolder folder;
    const TestPack pack = seeded_pack('d');
    folder.install(pack);
    // Two replies, one for each explicit check below.
    LoopbackHttpServer server({ok_reply(pack.text()), ok_reply(pack.text())});
    MovieDownloads downloads(folder.data, server.address("/manifest.toml"));
    // Read before the damage, so the later change to false comes from the check.
    EXPECT_TRUE(downloads.status().installed_ok);
    // The same size, other bytes: only the full check sees it.
    write_bytes(folder.installed_folder() / pack.name(1), std::string(pack.files[1].size(), 'x'));
    downloads.check();
    auto s = finished(downloads);
    EXPECT_EQ(s.state, MovieDownloads::idle);
    // installed says that a pack is active, installed_ok that its files passed; a damaged pack
    // keeps the first and loses the second.
    EXPECT_TRUE(s.installed);
    EXPECT_FALSE(s.installed_ok);
    // The catalog has the same id as the pack, so the damage calls for a repair and is not shown
    // as an update.
    EXPECT_FALSE(s.update_available);
    // The repair's bytes count what its staging folder holds: nothing yet.
    EXPECT_EQ(s.done_bytes, 0u);
    EXPECT_EQ(s.total_bytes, pack.manifest.total_bytes);

    // With the right bytes back, the next check must clear the mark; the damage is not remembered.
    write_bytes(folder.installed_folder() / pack.name(1), pack.files[1]);
    downloads.check();
    s = finished(downloads);
    EXPECT_TRUE(s.installed_ok);
    // For a whole installed pack done equals total, no longer the empty staging folder's count.
    EXPECT_EQ(s.done_bytes, s.total_bytes);
}

}  // namespace
