// The download job through MovieDownloads over the scripted server: a whole pack from
// nothing, a cancel and its resume, a repair and an update that fetch only what changed,
// the free-space check, a pack already there adopted, and another launcher downloading.
#include <gtest/gtest.h>

#include "downloads_fixture.h"
#include "hd_lock_holder.h"
#include "launcher/hd/hd_asset_fetch.h"

namespace {

using namespace vantorque::movies;
using namespace vt_test;

// A downloader that has checked the catalog the server's first reply holds.
struct Checked {
    // Held by reference: the caller's DataFolder must outlive this object.
    DataFolder& folder;
    // Declared before downloads on purpose. Members are built in this order, and downloads needs
    // the server's address; they are destroyed in reverse, so the downloader goes first.
    LoopbackHttpServer server;
    MovieDownloads downloads;
    Checked(DataFolder& f, const TestPack& catalog, std::vector<HttpReply> assets)
        : folder(f), server(with_catalog(catalog, std::move(assets))), downloads(f.data, server.address("/hd/manifest.toml")) {
        // Files, damage or an installed pack that the check should see must be in place before a
        // Checked is built, as the check runs in the constructor.
        downloads.check();
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // check is recorded and the test goes on.
        EXPECT_EQ(finished(downloads).state, MovieDownloads::idle);
    }
    // Static because it runs in the initializer list, before the object is complete. Replies are
    // handed out in order, so the catalog goes in front of the assets.
    static std::vector<HttpReply> with_catalog(const TestPack& catalog, std::vector<HttpReply> assets) {
        assets.insert(assets.begin(), ok_reply(catalog.text()));
        return assets;
    }
    // The asset requests after the catalog's.
    std::vector<std::string> asset_requests() const {
        auto heads = server.requests();
        // The constructor's check has always sent the first request, so there is one to erase.
        // This works on a copy; the server's own list stays whole.
        heads.erase(heads.begin());
        return heads;
    }
};

TEST(HdDownloadJob, APackFromNothingIsInstalled) {
    DataFolder folder;
    const TestPack pack = seeded_pack('a');
    // Replies go by order and not by name, so the files must be fetched in the manifest's order,
    // one after the other.
    Checked c(folder, pack, {ok_reply(pack.files[0]), ok_reply(pack.files[1])});
    auto s = c.downloads.status();
    EXPECT_FALSE(s.installed);
    EXPECT_EQ(s.done_bytes, 0u);
    EXPECT_EQ(s.total_bytes, pack.manifest.total_bytes);
    c.downloads.download();
    s = finished(c.downloads);
    EXPECT_EQ(s.state, MovieDownloads::idle) << s.message;
    EXPECT_TRUE(s.installed && s.installed_ok);
    EXPECT_FALSE(s.update_available);
    EXPECT_FALSE(s.partial_download);
    EXPECT_EQ(s.installed_version, "1.0.0");
    EXPECT_EQ(s.done_bytes, pack.manifest.total_bytes);
    EXPECT_EQ(s.total_bytes, pack.manifest.total_bytes);
    const auto heads = c.asset_requests();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_TRUE(asks_for(heads[0], "/hd/" + pack.name(0)));
    EXPECT_TRUE(asks_for(heads[1], "/hd/" + pack.name(1)));
    for (size_t i = 0; i < pack.files.size(); ++i) EXPECT_EQ(read_bytes(folder.installed_folder() / pack.name(i)), pack.files[i]);
}

TEST(HdDownloadJob, ACancelledDownloadResumesWhereItStopped) {
    DataFolder folder;
    const TestPack pack = seeded_pack('r');
    const std::string tag = "\"r1\"";
    // Three asset replies: file 0 whole, 700 bytes of file 1 and then a stall, and the rest of
    // file 1 from byte 700 under the same tag.
    Checked c(folder, pack,
              {ok_reply(pack.files[0]), stalled_reply(pack.files[1], 700, tag), partial_reply(pack.files[1], 700, tag)});
    c.downloads.download();
    // Progress counts the finished file 0 plus the 700 bytes in the .part file.
    const uint64_t at_stop = pack.files[0].size() + 700;
    const auto target = folder.staging(pack.manifest) / pack.name(1);
    // Waits for the bytes on disk and not just for the request, because a cancel before they are
    // written would leave a shorter part and another range to resume from.
    ASSERT_TRUE(eventually([&] { return plain_file_size(with_suffix(target, ".part")) == 700; }));
    EXPECT_EQ(c.downloads.status().state, MovieDownloads::downloading);
    c.downloads.cancel();
    auto s = finished(c.downloads);
    EXPECT_EQ(s.state, MovieDownloads::paused);
    EXPECT_TRUE(s.partial_download);
    EXPECT_EQ(s.done_bytes, at_stop);
    EXPECT_EQ(plain_file_size(with_suffix(target, ".part")), 700u);
    // The tag is kept beside the part, since the later request has to name the version those bytes
    // came from.
    EXPECT_EQ(read_etag_file(with_suffix(target, ".etag")), tag);

    // A new start of the launcher knows the bytes there too.
    EXPECT_EQ(MovieDownloads(folder.data, c.server.address("/hd/manifest.toml")).status().done_bytes, at_stop);
    c.downloads.download();
    // Read straight after the start: the progress must not fall back to zero while the job looks
    // at what it has.
    EXPECT_GE(c.downloads.status().done_bytes, at_stop);
    s = finished(c.downloads);
    EXPECT_EQ(s.state, MovieDownloads::idle) << s.message;
    EXPECT_TRUE(s.installed_ok);
    const auto heads = c.asset_requests();
    // One request for each reply, so file 0 was not asked for again after the resume.
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_TRUE(asks_for(heads[2], "/hd/" + pack.name(1)));
    EXPECT_TRUE(has_line(heads[2], "Range: bytes=700-"));
    // If-Range asks for the rest only if the file still has this tag; otherwise a server sends the
    // whole file, and new bytes are not joined to an old part.
    EXPECT_TRUE(has_line(heads[2], "If-Range: " + tag));
}

TEST(HdDownloadJob, ARepairFetchesOnlyTheDamagedFile) {
    DataFolder folder;
    const TestPack pack = test_pack({std::string(900, 'x'), std::string(800, 'y'), std::string(700, 'z')});
    folder.install(pack);
    // The wrong bytes have the right length, 800, so the file's size cannot give the damage away.
    write_bytes(folder.installed_folder() / pack.name(1), std::string(800, '!'));
    // One asset reply is enough: files 0 and 2 must come from the installed pack.
    Checked c(folder, pack, {ok_reply(pack.files[1])});
    ASSERT_FALSE(c.downloads.status().installed_ok);
    c.downloads.download();
    const auto s = finished(c.downloads);
    EXPECT_EQ(s.state, MovieDownloads::idle) << s.message;
    EXPECT_TRUE(s.installed_ok);
    const auto heads = c.asset_requests();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_TRUE(asks_for(heads[0], "/hd/" + pack.name(1)));
    EXPECT_EQ(read_bytes(folder.installed_folder() / pack.name(1)), pack.files[1]);
    // Only the first 64 characters are compared, as the folder name may go on after the id.
    EXPECT_EQ(folder.installed_folder().filename().string().substr(0, 64), pack.manifest.id);
}

TEST(HdDownloadJob, AnUpdateFetchesTheFilesWhoseDigestChanged) {
    DataFolder folder;
    const TestPack old = test_pack({std::string(900, 'x'), std::string(800, 'y')}, "1.0.0");
    // File 0 has the same bytes in both packs. File 1 keeps its 800 bytes but not its content, so
    // the digest must decide what to fetch.
    const TestPack fresh = test_pack({std::string(900, 'x'), std::string(800, 'Y')}, "1.1.0");
    folder.install(old);
    Checked c(folder, fresh, {ok_reply(fresh.files[1])});
    EXPECT_TRUE(c.downloads.status().update_available);
    c.downloads.download();
    const auto s = finished(c.downloads);
    EXPECT_EQ(s.state, MovieDownloads::idle) << s.message;
    EXPECT_EQ(s.installed_version, "1.1.0");
    EXPECT_FALSE(s.update_available);
    const auto heads = c.asset_requests();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_TRUE(asks_for(heads[0], "/hd/" + fresh.name(1)));
    // The old pack is pruned once the new one is active.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.store / kHdPacksFolder), {}), 1);
}

TEST(HdDownloadJob, FreeSpaceMustCoverWhatIsMissing) {
    const TestPack pack = seeded_pack('f');
    const uint64_t have = 500;
    // The 500 bytes already in the part need no more room. For a pack of 3000 bytes, 2500 would be
    // missing.
    const uint64_t missing = pack.manifest.total_bytes - have;
    // Both sides of the boundary: exactly the missing bytes are enough, one byte less is refused.
    for (const uint64_t space : {missing, missing - 1}) {
        DataFolder folder;
        // Declared before the downloader, so the faked value stays in force until the job's owner
        // is gone.
        const FakeFreeSpace free(space);
        Checked c(folder, pack, {partial_reply(pack.files[0], have, "\"f\""), ok_reply(pack.files[1])});
        const auto staging = folder.staging(pack.manifest);
        std::filesystem::create_directories(staging);
        // Written after the catalog check and before the download, so the job itself has to
        // measure the part. No .etag lies beside it, and the partial reply still completes the
        // file.
        write_bytes(with_suffix(staging / pack.name(0), ".part"), pack.files[0].substr(0, have));
        c.downloads.download();
        const auto s = finished(c.downloads);
        if (space == missing) {
            EXPECT_EQ(s.state, MovieDownloads::idle) << s.message;
        } else {
            EXPECT_EQ(s.state, MovieDownloads::failed);
            EXPECT_EQ(s.message, "Not enough disk space for HD movies");
            // The space is compared before the first asset request, so a refusal costs no
            // transfer.
            EXPECT_TRUE(c.asset_requests().empty());
        }
    }
}

TEST(HdDownloadJob, AVerifiedPackFolderIsAdoptedWithoutTheStaging) {
    DataFolder folder;
    const TestPack pack = seeded_pack('v');
    folder.install(pack);
    const auto published = folder.installed_folder();
    // Without the active file no pack counts as installed, though its folder and files are still
    // there.
    std::filesystem::remove(folder.store / kHdActiveFile);
    const auto staging = folder.staging(pack.manifest);
    std::filesystem::create_directories(staging);
    // A marker that shows whether the job touched the staging folder.
    write_bytes(staging / "leftover.part", "kept");
    Checked c(folder, pack, {});
    EXPECT_FALSE(c.downloads.status().installed);
    c.downloads.download();
    const auto s = finished(c.downloads);
    EXPECT_EQ(s.state, MovieDownloads::idle) << s.message;
    EXPECT_TRUE(s.installed_ok);
    // The very same folder becomes active again; the pack is neither copied nor fetched.
    EXPECT_EQ(folder.installed_folder(), published);
    EXPECT_TRUE(c.asset_requests().empty());
    EXPECT_EQ(read_bytes(staging / "leftover.part"), "kept");
}

TEST(HdDownloadJob, RefusalsBeforeAnyTransfer) {
    DataFolder folder;
    const TestPack pack = seeded_pack('o');
    Checked c(folder, pack, {ok_reply(pack.files[0]), ok_reply(pack.files[1])});
    {
        // The inner block releases the lock at its end, so the second refusal below has another
        // cause.
        const HdLockHolder other(folder.store / kHdDownloadLock, HdLockMode::exclusive);
        ASSERT_TRUE(other.taken());
        c.downloads.download();
        const auto s = finished(c.downloads);
        EXPECT_EQ(s.state, MovieDownloads::failed);
        EXPECT_EQ(s.message, "Another launcher is downloading HD movies");
    }
    // A catalog without its cache entry, installed over by a newer pack meanwhile.
    folder.install(seeded_pack('n', "3.0.0"));
    std::filesystem::remove(folder.store / "catalog.cache");
    c.downloads.download();
    const auto s = finished(c.downloads);
    EXPECT_EQ(s.state, MovieDownloads::failed);
    EXPECT_EQ(s.message, "The cached catalog does not match the installed HD pack version");
    // Covers both refusals: neither attempt sent an asset request, and both scripted replies are
    // unused.
    EXPECT_TRUE(c.asset_requests().empty());
    // The refresh after the job dropped the older catalog.
    EXPECT_FALSE(s.catalog_known);
    EXPECT_EQ(s.installed_version, "3.0.0");
}

TEST(HdDownloadJob, AStagedFileWithOtherBytesIsFetchedAgainFromItsPart) {
    DataFolder folder;
    const TestPack pack = test_pack({std::string(1000, 'e') + std::string(1000, 'f')});
    const std::string tag = "\"e1\"";
    Checked c(folder, pack, {partial_reply(pack.files[0], 600, tag)});
    const auto target = folder.staging(pack.manifest) / pack.name(0);
    std::filesystem::create_directories(target.parent_path());
    // A finished file of the right size, 2000 bytes, with wrong content: its presence and size
    // must not be enough to accept it.
    write_bytes(target, std::string(2000, '?'));
    // The first 600 bytes are right, so after the wrong file is rejected only the last 1400 have
    // to be fetched.
    write_bytes(with_suffix(target, ".part"), pack.files[0].substr(0, 600));
    write_bytes(with_suffix(target, ".etag"), tag);
    c.downloads.download();
    const auto s = finished(c.downloads);
    EXPECT_EQ(s.state, MovieDownloads::idle) << s.message;
    const auto heads = c.asset_requests();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_TRUE(has_line(heads[0], "Range: bytes=600-"));
    EXPECT_EQ(read_bytes(folder.installed_folder() / pack.name(0)), pack.files[0]);
}

TEST(HdDownloadJob, AnInstalledFileIsCopiedOnlyWhenItIsWhatItWas) {
    // The expected size is given to the copy apart from the source, so a source of 150001 bytes
    // counts as changed and one of 149999 as unreadable.
    const std::string file(150000, 'c');
    const struct {
        const char* what;
        std::string source;
        bool present;
        const char* message;
    } cases[] = {
        {"the same", file, true, ""},
        {"longer", file + "x", true, "Installed HD file changed during repair"},
        {"shorter", file.substr(1), true, "Cannot read installed HD file"},
        {"missing", "", false, "Cannot read installed HD file"},
    };
    for (const auto& c : cases) {
        DataFolder folder;
        const auto source = folder.data / "source";
        const auto copy = folder.data / "copy";
        if (c.present) write_bytes(source, c.source);
        // Stays empty when nothing is thrown, so one comparison serves the good row and the
        // refused ones.
        std::string message;
        try {
            copy_installed_file(source, copy, file.size(), nullptr);
        } catch (const std::exception& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << c.what;
        // The copy's content is compared only after a success; what a refused copy leaves behind
        // is not fixed here.
        if (!*c.message) {
            EXPECT_EQ(read_bytes(copy), file) << c.what;
        }
    }
}

TEST(HdDownloadJob, WithoutACatalogNothingStarts) {
    DataFolder folder;
    MovieDownloads downloads(folder.data, "http://127.0.0.1:1/manifest.toml");
    downloads.download();
    // Read without waiting, as no job was started that could finish.
    EXPECT_EQ(downloads.status().state, MovieDownloads::idle);
    // Building a downloader and asking for a download without a catalog must not even create the
    // store folder.
    EXPECT_FALSE(std::filesystem::exists(folder.store));
}

}  // namespace
