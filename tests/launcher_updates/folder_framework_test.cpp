// Our update framework on installed copies the tests lay out, with releases signed by a
// key made here: a check and a download from a folder, a changed byte, unsigned and
// foreign-signed feeds, and vt-update's swap once a stand-in launcher has ended.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "fake_framework.h"
#include "files.h"
#include "launcher/migration/bring_files.h"
#include "launcher/process/child_process.h"
#include "launcher/shared/hd_files.h"
#include "launcher/update/folder_framework.h"
#include "loopback_http_server.h"
#include "migration_fixture.h"
#include "test_key.h"

using namespace updates_test;
using namespace vantorque::movies;
using namespace migration_test;

namespace {

// Hex text, the form used in both the manifest and the feed.
std::string sha_of(const std::string& bytes) { return sha256_hex(sha256_of_buffer(bytes.data(), bytes.size())); }

// Lays out an installed 1.0.0 and a folder with a signed 1.1.0. The base class is built first, so
// `root` is ready when `source` is set, and the key exists before the constructor writes it into
// the manifests. Each object has its own key, which makes two copies strangers to each other.
struct Copy : InstalledFolders {
    fs::path source = root / "releases";
    TestKey key;
    ActivityLog log;

    Copy() {
        put(current / "VantorqueLauncher", "launcher 1.0");
        put(current / "lib" / "same.so", "same");
        // The manifest carries the public side of this copy's key. It is what the feed's signature
        // is checked against, so it must be in the installed folder before an updater opens it.
        put(current / "release-manifest.xml", manifest("1.0.0", {{"VantorqueLauncher", "launcher 1.0"},
                                                                 {"lib/same.so", "same"}}));
        fs::copy_file(VT_UPDATE_PROGRAM, app / "vt-update");
        // The new release: the launcher and its manifest change, the library stays.
        const std::string next_manifest =
            manifest("1.1.0", {{"VantorqueLauncher", "launcher 1.1"}, {"lib/same.so", "same"}});
        // lib/same.so is listed in the feed but never put in the release folder, so an updater
        // that tried to fetch the unchanged file would fail.
        release_file("VantorqueLauncher", "launcher 1.1");
        release_file("release-manifest.xml", next_manifest);
        // The file entries have to follow their [[release]] line, since TOML attaches them to the
        // latest one. The text is kept in feed_ so that it can be signed again with another key.
        feed_ = "[[release]]\nversion = \"1.1.0\"\nnotes = \"Faster\"\n" + feed_entry("VantorqueLauncher", "launcher 1.1") +
                feed_entry("lib/same.so", "same") + feed_entry("release-manifest.xml", next_manifest);
        sign_feed(key);
    }
    // Writes sizes and hashes from the bytes handed in, not from files on the disc, so the caller
    // must pass the same bytes it puts there.
    std::string manifest(const std::string& version, std::vector<std::pair<std::string, std::string>> files) const {
        std::string text = "<manifest><version>" + version + "</version><key>" + key.manifest_hex() + "</key>\n";
        for (const auto& [path, bytes] : files)
            text += "<file path=\"" + path + "\" size=\"" + std::to_string(bytes.size()) + "\" sha256=\"" +
                    sha_of(bytes) + "\"/>\n";
        return text + "</manifest>\n";
    }
    void release_file(const std::string& path, const std::string& bytes) { put(source / "1.1.0" / path, bytes); }
    static std::string feed_entry(const std::string& path, const std::string& bytes) {
        return "[[release.file]]\npath = \"" + path + "\"\nsize = " + std::to_string(bytes.size()) + "\nsha256 = \"" +
               sha_of(bytes) + "\"\n";
    }
    // Writes the feed and its separate signature together. A second call with another key leaves
    // the feed's bytes as they were and replaces only what the signature says.
    void sign_feed(const TestKey& signer) {
        put(source / "releases.toml", feed_);
        put(source / "releases.toml.sig", signer.sign(feed_));
    }
    // The updater gets a pointer to this copy's log, so the copy must outlive it. An empty `from`
    // means the release folder on disc; the HTTP tests pass an address.
    std::unique_ptr<Updater> updater(const std::string& from = "") {
        return std::make_unique<Updater>(std::make_unique<FolderFramework>(current),
                                         from.empty() ? source.string() : from, &log, std::vector<std::string>{});
    }
    // The source's file as a server's answer; a 404 when it has none.
    vt_test::HttpReply served(const std::string& relative) const {
        if (!entry_exists(source / relative)) return vt_test::http_reply(404, {}, "");
        // The bytes are read when this is called, so a file changed or removed later is still
        // served as it was.
        return vt_test::http_reply(200, {}, vt_test::read_file((source / relative).string()));
    }
    bool logged(const std::string& text) const {
        const std::vector<std::string> lines = log.lines();
        // Compares the end of the line, including the two spaces before the message, so whatever
        // the log puts in front does not matter but the message must match from its first
        // character.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with("  " + text); });
    }

private:
    std::string feed_;
};

// Starts one job and waits for its end, so the status can be read straight after. The tests run a
// check before the download, which needs the release the check found.
void run_job(Updater& updater, bool download) {
    if (download) {
        updater.download();
    } else {
        updater.check();
    }
    wait_idle(updater);
}

TEST(FolderFramework, ChecksAndDownloadsTheChangedFilesOfASignedRelease) {
    Copy copy;
    auto updater = copy.updater();
    EXPECT_EQ(updater->status().state, Updater::ready);
    EXPECT_EQ(updater->status().installed_version, "1.0.0");
    run_job(*updater, false);
    Updater::Status status = updater->status();
    EXPECT_EQ(status.state, Updater::available) << status.error;
    EXPECT_EQ(status.notes, "Faster");
    // The two packages are the launcher and the manifest. lib/same.so has the same hash in both
    // versions and is not counted.
    EXPECT_TRUE(copy.logged("Version 1.1.0 is available: about 1 KB to download in 2 delta package(s)"));
    run_job(*updater, true);
    EXPECT_EQ(updater->status().state, Updater::downloaded) << updater->status().error;
    EXPECT_EQ(vt_test::read_file((copy.app / "packages" / "1.1.0" / "VantorqueLauncher").string()), "launcher 1.1");
    // Only changed files are stored, so the package alone is not a complete copy; the rest has to
    // come from the installed folder.
    EXPECT_FALSE(entry_exists(copy.app / "packages" / "1.1.0" / "lib"));

    // A later start finds the download waiting.
    ActivityLog log;
    // A new updater with nothing carried over in memory: the waiting download must be recognised
    // from the folders alone, without another check.
    Updater again(std::make_unique<FolderFramework>(copy.current), copy.source.string(), &log, {});
    EXPECT_EQ(again.status().state, Updater::downloaded);
    EXPECT_EQ(again.status().version, "1.1.0");
}

TEST(FolderFramework, AChangedByteAndFeedsNotSignedByThisCopysKeyFail) {
    Copy changed;
    // Written after signing and of the same length, 12 bytes, so the size still agrees and only
    // the hash gives the change away. The feed itself is untouched, so the check passes and the
    // download is what fails.
    changed.release_file("VantorqueLauncher", "launcher 1.2");
    auto updater = changed.updater();
    run_job(*updater, false);
    run_job(*updater, true);
    EXPECT_EQ(updater->status().state, Updater::failed);
    EXPECT_TRUE(changed.logged("Update failed: VantorqueLauncher of version 1.1.0 does not match its SHA256"));
    // The folder goes as a whole; left behind, it could be taken for a finished download at a
    // later start.
    EXPECT_FALSE(entry_exists(changed.app / "packages" / "1.1.0"));

    const std::string refused = std::string("Update failed: ") + kUnsignedFeed;
    Copy foreign;
    const TestKey other;
    // The signature is valid in itself but made with a key this copy's manifest does not name.
    // That must end in the same refusal as a missing signature below.
    foreign.sign_feed(other);
    auto foreign_updater = foreign.updater();
    run_job(*foreign_updater, false);
    EXPECT_EQ(foreign_updater->status().state, Updater::failed);
    EXPECT_TRUE(foreign.logged(refused));

    Copy unsigned_feed;
    fs::remove(unsigned_feed.source / "releases.toml.sig");
    auto unsigned_updater = unsigned_feed.updater();
    run_job(*unsigned_updater, false);
    EXPECT_EQ(unsigned_updater->status().state, Updater::failed);
    EXPECT_TRUE(unsigned_feed.logged(refused));
}

TEST(FolderFramework, ChecksAndDownloadsOverHttp) {
    Copy copy;
    // The replies stand in the order the requests are expected. There is none for lib/same.so,
    // which must not be asked for.
    vt_test::LoopbackHttpServer server({copy.served("releases.toml"), copy.served("releases.toml.sig"),
                                        copy.served("1.1.0/VantorqueLauncher"),
                                        copy.served("1.1.0/release-manifest.xml")});
    auto updater = copy.updater(server.address("/feed/"));
    run_job(*updater, false);
    EXPECT_EQ(updater->status().state, Updater::available) << updater->status().error;
    run_job(*updater, true);
    EXPECT_EQ(updater->status().state, Updater::downloaded) << updater->status().error;
    EXPECT_EQ(vt_test::read_file((copy.app / "packages" / "1.1.0" / "VantorqueLauncher").string()), "launcher 1.1");
    std::vector<std::string> paths;
    // Keeps the method and path of the request line and drops the headers, which may vary.
    for (const std::string& head : server.requests()) paths.push_back(head.substr(0, head.find(" HTTP/1.1")));
    // The signature is fetched right after the feed and before any package. The slash at the end
    // of the address does not turn into a double one.
    EXPECT_EQ(paths, (std::vector<std::string>{"GET /feed/releases.toml", "GET /feed/releases.toml.sig",
                                               "GET /feed/1.1.0/VantorqueLauncher",
                                               "GET /feed/1.1.0/release-manifest.xml"}));
}

TEST(FolderFramework, HttpSourcesRefusedUnsignedOrCutShort) {
    Copy copy;
    // Must come before the replies are built: `served` then finds no signature and makes its
    // answer a 404.
    fs::remove(copy.source / "releases.toml.sig");
    vt_test::LoopbackHttpServer server({copy.served("releases.toml"), copy.served("releases.toml.sig")});
    auto updater = copy.updater(server.address(""));
    run_job(*updater, false);
    EXPECT_EQ(updater->status().state, Updater::failed);
    EXPECT_TRUE(copy.logged(std::string("Update failed: ") + kUnsignedFeed));

    // A package cut short fails the download and leaves nothing of it.
    Copy cut;
    // The header promises 100 bytes and only the six of "launch" follow before the connection
    // closes, so the loss can be told from the length alone.
    const std::string cut_head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nlaunch";
    vt_test::LoopbackHttpServer cutting({cut.served("releases.toml"), cut.served("releases.toml.sig"),
                                         vt_test::HttpReply{{{0, cut_head}}}});
    auto cut_updater = cut.updater(cutting.address(""));
    run_job(*cut_updater, false);
    run_job(*cut_updater, true);
    EXPECT_EQ(cut_updater->status().state, Updater::failed);
    // 18 is curl's code for a transfer that ended before all the promised bytes came.
    EXPECT_EQ(cut_updater->status().error,
              "Cannot download " + cutting.address("/1.1.0/VantorqueLauncher") + " (curl 18)");
    EXPECT_FALSE(entry_exists(cut.app / "packages" / "1.1.0"));

    // In turn: plain HTTP to a host that is not this machine, an address with a query, and one
    // with a user name. They are refused on opening, so the state is off before any check.
    for (const std::string& source : {std::string("http://example.test/feed"), server.address("/feed?x=1"),
                                      std::string("http://user@127.0.0.1:1/")}) {
        // A fresh copy for each address keeps the log lines of one refusal from answering for
        // another.
        Copy other;
        auto refused = other.updater(source);
        EXPECT_EQ(refused->status().state, Updater::off) << source;
        EXPECT_TRUE(other.logged("Updates are off: the updater cannot open this copy (Not a release source address: " +
                                 source + ")"))
            << source;
    }
}

TEST(FolderFramework, APlainFolderIsOff) {
    Copy copy;
    // Everything else of the installed layout stays, so the missing vt-update alone turns updates
    // off.
    fs::remove(copy.app / "vt-update");
    auto updater = copy.updater();
    EXPECT_EQ(updater->status().state, Updater::off);
    EXPECT_TRUE(copy.logged("Updates are off: the updater cannot open this copy (this copy was not installed by the "
                            "updater)"));
}

TEST(FolderFramework, VtUpdateSwapsTheFoldersOnceTheLauncherHasEnded) {
    Copy copy;
    auto updater = copy.updater();
    run_job(*updater, false);
    run_job(*updater, true);
    ASSERT_EQ(updater->status().state, Updater::downloaded);

    // Sleeps for 0.3 seconds in the launcher's place, long enough for the files to be read below
    // while it still runs.
    ProcessSpec stand_in;
    stand_in.program = "/bin/sleep";
    stand_in.arguments = {"0.3"};
    stand_in.environment = read_environment();
    ChildProcess launcher = start_child_process(stand_in);
    ProcessSpec apply;
    apply.program = copy.app / "vt-update";
    apply.arguments = {"--wait", std::to_string(launcher.process_id()), "--app", copy.app.string(), "--version",
                       "1.1.0"};
    apply.environment = read_environment();
    ChildProcess vt_update = start_child_process(apply);
    // While the launcher runs nothing is swapped.
    EXPECT_EQ(vt_test::read_file((copy.current / "VantorqueLauncher").string()), "launcher 1.0");
    // An ended child keeps its process number until its parent collects it, so the launcher is
    // waited for before vt-update.
    EXPECT_EQ(launcher.wait(10000), std::optional<uint32_t>(0));
    // Once vt-update itself has ended with 0 the swap is complete, and the files can be read
    // without a race.
    EXPECT_EQ(vt_update.wait(10000), std::optional<uint32_t>(0));
    EXPECT_EQ(vt_test::read_file((copy.current / "VantorqueLauncher").string()), "launcher 1.1");
    // This file was not in the package, so it must have been taken over from the old folder.
    EXPECT_EQ(vt_test::read_file((copy.current / "lib" / "same.so").string()), "same");
    EXPECT_EQ(read_installed_version(copy.current), "1.1.0");
    // The old version is kept whole under "previous", not deleted.
    EXPECT_EQ(read_installed_version(copy.app / "previous"), "1.0.0");
    EXPECT_FALSE(entry_exists(copy.app / "packages" / "pending"));
}

}  // namespace

namespace {

// The launcher's own road: a forked stand-in launcher downloads, hands over and exits.
TEST(FolderFramework, ApplyWithoutRestartSwapsOnceTheLauncherHasExited) {
    Copy copy;
    // vt-update waits for the process that hands over to end, and the test process cannot end
    // itself, so a child plays the launcher.
    const pid_t launcher = ::fork();
    if (launcher == 0) {
        // Built after the fork, because only the calling thread lives on in the child: an updater
        // made earlier would be missing any thread of its own.
        auto updater = copy.updater();
        run_job(*updater, false);
        run_job(*updater, true);
        const bool handed = updater->apply_and_restart(true, false);
        // _exit runs no destructors, so the updater is taken down by hand first.
        updater.reset();
        _exit(handed ? 0 : 1);
    }
    int status = 0;
    ::waitpid(launcher, &status, 0);
    // Status 0 only says that the handover worked; the swap comes after the launcher's exit.
    // vt-update is not this process's child and cannot be waited for, so the loop below polls for
    // up to 1000 times 10 ms, about ten seconds. Should that run out, the comparisons after it
    // fail.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // vt-update's last step drops the package: then it is done.
    for (int tries = 0; tries < 1000 && entry_exists(copy.app / "packages" / "1.1.0"); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read_installed_version(copy.current), "1.1.0");
    EXPECT_EQ(read_installed_version(copy.app / "previous"), "1.0.0");
    EXPECT_EQ(vt_test::read_file((copy.current / "VantorqueLauncher").string()), "launcher 1.1");
}

}  // namespace
