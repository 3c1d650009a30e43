// The HD pack store: what names an installed pack, publishing and its refusals, pruning
// and removal against locks other processes hold, adoption of what is already there.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>

#include "hd_lock_holder.h"
#include "launcher/shared/hd/hd_store_internal.h"
#include "platform/file_publish.h"
#include "store_fixture.h"

namespace fs = std::filesystem;
using namespace vantorque::movies;

namespace {

// Drives the HD pack store in a temporary folder and checks each outcome both through the store's
// own readers and on disk. Packs are staged under the downloads folder with manifests that carry
// the files' real sizes and digests, so a changed byte is a true mismatch. Refused operations
// throw, and message_of turns the exception into its text, or an empty string when nothing was
// thrown, so one comparison covers both results. Locks are held by holders that live for an inner
// block, and the steps after the block run with the lock free.
std::string message_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// A pack published the way the launcher does it.
struct PublishedStore : vt_test::HdStore {
    std::vector<std::string> files = vt_test::pack_files('a');
    // Members are initialised in the order they are declared, so files has to stay above the
    // manifest that is computed from it.
    Manifest manifest = manifest_of(files);
    std::string active;
    PublishedStore() {
        // EXPECT and not ASSERT, because the fatal form returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(install_hd_pack(store, stage(manifest, files), manifest, nullptr));
        active = read_active_hd_pack(store);
    }
};

TEST(HdStore, OnlyAValidActiveNameOfAMatchingFolderIsInstalled) {
    PublishedStore s;
    EXPECT_TRUE(is_hd_pack_folder_name(s.active));
    // The id is 64 characters, so the first 65 are the id and its dash; what follows is the number
    // that sets apart two installs of one pack.
    EXPECT_EQ(s.active.substr(0, 65), s.manifest.id + "-");
    const auto installed = read_installed_hd_pack(s.store);
    ASSERT_TRUE(installed);
    EXPECT_TRUE(installed->complete);
    EXPECT_EQ(installed->manifest.id, s.manifest.id);
    EXPECT_EQ(installed->folder, s.packs / s.active);

    // Each name has a copy of the pack for its folder, so only the name's form decides.
    const std::string id = s.manifest.id;
    std::string upper = id;
    // The first digit is overwritten and not converted, so the name holds a capital even if the id
    // starts with a decimal digit.
    upper[0] = 'A';
    const struct {
        const char* what;
        std::string name;
    } refused[] = {
        {"65 bytes", id + "-"},
        {"86 bytes", id + "-" + std::string(21, '1')},
        {"upper-case hex", upper + "-12"},
        {"a letter after the dash", id + "-1a"},
        {"a line end", id + "-12\n"},
    };
    for (const auto& r : refused) {
        // Two of the names fail on length: 64 + 1 has no digit after the dash, and 64 + 1 + 21 has
        // too many.
        fs::copy(s.packs / s.active, s.packs / r.name);
        vt_test::HdStore::write_file(s.store / kHdActiveFile, r.name);
        EXPECT_EQ(read_active_hd_pack(s.store), "") << r.what;
        EXPECT_FALSE(read_installed_hd_pack(s.store)) << r.what;
    }
    // The active name is checked for form alone, so a well-formed name without a folder is still
    // returned; only reading the installed pack finds that the folder is not there.
    vt_test::HdStore::write_file(s.store / kHdActiveFile, id + "-999");
    EXPECT_EQ(read_active_hd_pack(s.store), id + "-999");
    EXPECT_FALSE(read_installed_hd_pack(s.store));
    // A valid name whose folder holds another manifest.
    const Manifest other = vt_test::HdStore::manifest_of(vt_test::pack_files('b'));
    const std::string foreign = other.id + "-5";
    fs::copy(s.packs / s.active, s.packs / foreign);
    vt_test::HdStore::write_file(s.store / kHdActiveFile, foreign);
    EXPECT_FALSE(read_installed_hd_pack(s.store));

    vt_test::HdStore::write_file(s.store / kHdActiveFile, s.active);
    // Cuts the second file from 778 to 777 bytes. The pack still counts as installed, but no
    // longer as complete.
    fs::resize_file(s.packs / s.active / hd_asset_file_name(s.manifest.assets[1]), s.files[1].size() - 1);
    ASSERT_TRUE(read_installed_hd_pack(s.store));
    EXPECT_FALSE(read_installed_hd_pack(s.store)->complete);
}

TEST(HdStore, PublishingRefusesAWrongFolderAndAChangedFile) {
    vt_test::HdStore s;
    const auto files = vt_test::pack_files('a');
    const Manifest m = s.manifest_of(files);
    const fs::path staging = s.stage(m, files);
    // A sibling of the staging folder with a name of the right length that is not the manifest's
    // id. The second refusal has the reverse: the right name under the wrong parent.
    const fs::path elsewhere = s.downloads / std::string(64, 'c');
    vt_test::HdStore::fill(elsewhere, m, files);
    EXPECT_EQ(message_of([&] { install_hd_pack(s.store, elsewhere, m, nullptr); }), "Invalid HD pack staging folder");
    EXPECT_EQ(message_of([&] { install_hd_pack(s.store, s.store / m.id, m, nullptr); }),
              "Invalid HD pack staging folder");

    std::string changed = files[0];
    // Flipping one bit keeps the size, so only the digest can show the change.
    changed[100] ^= 1;
    vt_test::HdStore::write_file(staging / hd_asset_file_name(m.assets[0]), changed);
    EXPECT_EQ(message_of([&] { install_hd_pack(s.store, staging, m, nullptr); }), "HD pack verification failed");
    EXPECT_TRUE(fs::is_directory(staging));
    // The fixture writes no manifest file, so one found here would come from the failed install.
    EXPECT_FALSE(fs::exists(staging / kHdManifestFile));
    EXPECT_FALSE(fs::exists(s.packs));
    EXPECT_FALSE(fs::exists(s.store / kHdActiveFile));
}

// The hook is a plain function pointer and cannot capture, so the flag reaches it through this
// global.
std::atomic<bool>* g_cancel_on_move = nullptr;
int move_then_cancel(const char* from, const char* to) {
    // The real move comes first, so the install meets the cancel when the folder has already left
    // the downloads.
    const int result = platform_rename_noreplace(from, to);
    g_cancel_on_move->store(true);
    return result;
}

TEST(HdStore, ACancelAfterTheMoveMovesTheFolderBack) {
    vt_test::HdStore s;
    const auto files = vt_test::pack_files('a');
    const Manifest m = s.manifest_of(files);
    const fs::path staging = s.stage(m, files);
    std::atomic<bool> cancel{false};
    g_cancel_on_move = &cancel;
    hd_publish_move = move_then_cancel;
    const bool published = install_hd_pack(s.store, staging, m, &cancel);
    // The hook outlives the test. Left in place, it would make later installs write through a
    // pointer to a flag that is gone.
    hd_publish_move = platform_rename_noreplace;
    EXPECT_FALSE(published);
    EXPECT_TRUE(s.pack_folders().empty());
    EXPECT_EQ(vt_test::read_file(staging / hd_asset_file_name(m.assets[0])), files[0]);
    EXPECT_FALSE(fs::exists(s.store / kHdActiveFile));
    EXPECT_TRUE(has_partial_hd_download(s.store));

    // Here the flag is set before the call, so the install stops without leaving a pack folder.
    cancel = true;
    EXPECT_FALSE(install_hd_pack(s.store, staging, m, &cancel));
    EXPECT_TRUE(s.pack_folders().empty());
}

TEST(HdStore, PruningWaitsForTheGameAndKeepsTheActivePackAndForeignFolders) {
    PublishedStore s;
    const std::string first = s.active;
    // The same manifest published again gets a folder of its own and becomes the active pack,
    // which leaves the first one for pruning.
    ASSERT_TRUE(install_hd_pack(s.store, s.stage(s.manifest, s.files), s.manifest, nullptr));
    const std::string second = read_active_hd_pack(s.store);
    EXPECT_NE(second, first);
    EXPECT_EQ(s.pack_folders(), (std::set<std::string>{first, second}));
    EXPECT_FALSE(has_partial_hd_download(s.store));
    fs::create_directory(s.packs / "keep-me");
    fs::create_directory(s.packs / first / "inner");
    {
        vt_test::HdLockHolder game(s.store / kHdPlaybackLock, HdLockMode::shared);
        ASSERT_TRUE(game.taken());
        prune_old_hd_packs(s.store);
        // Both packs and keep-me are still there: a shared playback lock is enough to hold pruning
        // off, and it does so without an error.
        EXPECT_EQ(s.pack_folders().size(), 3u);
    }
    prune_old_hd_packs(s.store);
    // The old pack's files went; its folder stays for the folder inside it.
    EXPECT_EQ(s.pack_folders(), (std::set<std::string>{first, second, "keep-me"}));
    EXPECT_EQ(vt_test::names_in((s.packs / first).string()), std::set<std::string>{"inner"});
    EXPECT_TRUE(read_installed_hd_pack(s.store)->complete);
}

TEST(HdStore, RemovalWaitsForTheGameAndForOtherLaunchers) {
    PublishedStore s;
    const auto files_b = vt_test::pack_files('b');
    // A staged download of another pack beside the installed one shows which of the two each
    // removal takes.
    const fs::path staging = s.stage(s.manifest_of(files_b), files_b);
    {
        vt_test::HdLockHolder game(s.store / kHdPlaybackLock, HdLockMode::shared);
        ASSERT_TRUE(game.taken());
        EXPECT_EQ(message_of([&] { remove_hd_movies(s.store, false); }), "Close the game before removing HD movies");
        EXPECT_TRUE(fs::exists(staging));
        EXPECT_TRUE(read_installed_hd_pack(s.store));
        // With true only the downloads go, so the game's lock does not stop it and the installed
        // pack stays.
        EXPECT_EQ(message_of([&] { remove_hd_movies(s.store, true); }), "");
        EXPECT_FALSE(fs::exists(staging));
        EXPECT_TRUE(read_installed_hd_pack(s.store));
    }
    {
        vt_test::HdLockHolder launcher(s.store / kHdDownloadLock, HdLockMode::exclusive);
        ASSERT_TRUE(launcher.taken());
        EXPECT_EQ(message_of([&] { remove_hd_movies(s.store, false); }), "Another launcher is using the HD pack");
        EXPECT_TRUE(read_installed_hd_pack(s.store));
    }
    remove_hd_movies(s.store, false);
    EXPECT_FALSE(fs::exists(s.store / kHdActiveFile));
    EXPECT_TRUE(s.pack_folders().empty());
    EXPECT_FALSE(read_installed_hd_pack(s.store));
}

TEST(HdStore, AdoptionTakesOnlyAVerifiedFolderOfTheSameManifest) {
    vt_test::HdStore s;
    const auto files = vt_test::pack_files('a');
    const Manifest m = s.manifest_of(files);
    const Manifest other = s.manifest_of(vt_test::pack_files('b'));
    EXPECT_FALSE(adopt_hd_pack(s.store, m, nullptr));  // no packs folder
    // Another manifest's folder with these very files, and this one's with a file changed.
    vt_test::HdStore::fill(s.packs / (other.id + "-1"), m, files);
    auto changed = files;
    // The file keeps its length, so a check of sizes alone would adopt this folder.
    changed[1][5] = 'x';
    vt_test::HdStore::fill(s.packs / (m.id + "-2"), m, changed);
    EXPECT_FALSE(adopt_hd_pack(s.store, m, nullptr));
    EXPECT_FALSE(fs::exists(s.store / kHdActiveFile));

    vt_test::HdStore::fill(s.packs / (m.id + "-3"), m, files);
    std::atomic<bool> cancel{true};
    // A good folder is now present, so this refusal comes from the cancel; the same call without
    // it succeeds.
    EXPECT_FALSE(adopt_hd_pack(s.store, m, &cancel));
    EXPECT_TRUE(adopt_hd_pack(s.store, m, nullptr));
    EXPECT_EQ(read_active_hd_pack(s.store), m.id + "-3");
    const auto installed = read_installed_hd_pack(s.store);
    ASSERT_TRUE(installed);
    // The fixture put only the assets into the folder, so the manifest read here was written by
    // the adoption.
    EXPECT_EQ(installed->manifest.text, m.text);
}

}  // namespace
