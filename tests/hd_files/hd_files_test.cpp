// Plain entries, folders and the download file: links and hard links are refused, never
// followed, and a file this code made and then refused is gone again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "files.h"
#include "launcher/shared/hd_files.h"
#include "hd_fixture.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::movies;
using vt_test::message_of;

namespace {

TEST(HdFiles, LinksAndHardLinksAreNotPlain) {
    vt_test::TempDir dir;
    const fs::path root = dir.path();
    fs::create_directory(root / "store");
    fs::create_directory_symlink(root / "store", root / "packs");
    dir.write("target", "12345");
    // A symlink adds no hard link to its target, so "target" stays plain with its 5 bytes while
    // "active" does not.
    fs::create_symlink(root / "target", root / "active");
    dir.write("linked", "abc");
    // A second name raises the link count of the one file behind both, so "linked" stops being
    // plain as well.
    fs::create_hard_link(root / "linked", root / "second");
    dir.write("single", "abcd");
    const struct {
        const char* name;
        bool folder, file;
        uint64_t size;
    } cases[] = {
        {"store", true, false, 0}, {"packs", false, false, 0}, {"active", false, false, 0},
        {"linked", false, false, 0}, {"second", false, false, 0}, {"single", false, true, 4},
        {"target", false, true, 5}, {"missing", false, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_plain_folder(root / c.name), c.folder) << c.name;
        EXPECT_EQ(is_plain_file(root / c.name), c.file) << c.name;
        // Whatever is not a plain file has size 0, a missing one included, so 0 alone does not
        // tell an empty file from a refused one.
        EXPECT_EQ(plain_file_size(root / c.name), c.size) << c.name;
    }
}

TEST(HdFiles, FoldersAreMadeOnlyWherePlain) {
    vt_test::TempDir dir;
    const fs::path root = dir.path();
    make_hd_folder(root / "packs");
    EXPECT_TRUE(is_plain_folder(root / "packs"));
    // Making a folder that is already there and plain is no error, so callers need not look first.
    make_hd_folder(root / "packs");
    dir.write("file", "x");
    fs::create_directory_symlink(root / "packs", root / "link");
    EXPECT_EQ(message_of([&] { make_hd_folder(root / "file"); }), "Cannot create HD pack folder");
    // The link leads to a real folder and is refused all the same: the entry itself has to be the
    // folder.
    EXPECT_EQ(message_of([&] { make_hd_folder(root / "link"); }), "Cannot create HD pack folder");
    // Only the last level is made. A missing parent comes out as the library's own exception, not
    // as the fixed message.
    EXPECT_THROW(make_hd_folder(root / "none" / "deeper"), fs::filesystem_error);
}

TEST(HdFiles, ExpectedPathsAreAbsoluteAndNormal) {
    EXPECT_EQ(expected_final_path("/a/b/../c/./d"), fs::path("/a/c/d"));
    // The trailing slash goes too, as it would make the path compare unequal to the same folder
    // written without one.
    EXPECT_EQ(expected_final_path("/a/b/"), fs::path("/a/b"));
    EXPECT_EQ(expected_final_path("rel"), fs::current_path() / "rel");
}

TEST(HdFiles, DownloadFilesAreNewOrResumedAtTheirSize) {
    vt_test::TempDir dir;
    const fs::path root = dir.path();
    {
        // The number is the offset at which writing starts, and false asks for a new file, true
        // for resuming one.
        HdDownloadFile file = open_hd_download_file(root / "part", 0, false);
        write_hd_bytes(file.handle.get(), "hello", 5);
        close_hd_download_file(file);
        // Closing empties the handle, so its destructor at the end of the block has nothing left
        // to close.
        EXPECT_EQ(file.handle.get(), -1);
    }
    {
        // Resuming needs the offset to equal the present size, 5 for "hello"; the write then goes
        // on from there.
        HdDownloadFile file = open_hd_download_file(root / "part", 5, true);
        write_hd_bytes(file.handle.get(), " world", 6);
        close_hd_download_file(file);
    }
    EXPECT_EQ(vt_test::read_file((root / "part").string()), "hello world");
    // A new file must not exist yet: an existing one is refused, never truncated.
    EXPECT_EQ(message_of([&] { open_hd_download_file(root / "part", 0, false); }), "Cannot open HD download file");
    // The file has 11 bytes by now, so a resume at 4 would overwrite data and is turned down.
    EXPECT_EQ(message_of([&] { open_hd_download_file(root / "part", 4, true); }), "Unsafe or changed HD download file");
    // Neither refusal touched the content; only a file the failed call itself created is removed.
    EXPECT_EQ(vt_test::read_file((root / "part").string()), "hello world");
    // Resuming never creates the file.
    EXPECT_EQ(message_of([&] { open_hd_download_file(root / "none", 0, true); }), "Cannot open HD download file");
    // A new file that cannot sit at the offset asked is refused and removed.
    EXPECT_EQ(message_of([&] { open_hd_download_file(root / "fresh", 3, false); }),
              "Unsafe or changed HD download file");
    EXPECT_FALSE(fs::exists(root / "fresh"));
}

TEST(HdFiles, DownloadFilesBehindLinksAreRefused) {
    const vt_test::LinkedFile files("real", "12");
    const fs::path& root = files.root;
    // The offset 2 is the true size, so it is the links that are refused. The symlink already
    // fails to open, while the second hard link opens and is caught by the check that follows,
    // hence the two messages.
    EXPECT_EQ(message_of([&] { open_hd_download_file(files.link, 2, true); }), "Cannot open HD download file");
    EXPECT_EQ(message_of([&] { open_hd_download_file(files.twin, 2, true); }), "Unsafe or changed HD download file");
    EXPECT_EQ(vt_test::read_file(files.real.string()), "12");
    // A folder reached through a link: the descriptor names the real folder, not the path.
    fs::create_directory(root / "store");
    fs::create_directory_symlink(root / "store", root / "alias");
    EXPECT_EQ(message_of([&] { open_hd_download_file(root / "alias" / "new", 0, false); }),
              "Unsafe or changed HD download file");
    // The refused call had created its file in the real folder behind the alias, and it must be
    // gone from there.
    EXPECT_TRUE(vt_test::names_in((root / "store").string()).empty());
    HdDownloadFile direct = open_hd_download_file(root / "store" / "new", 0, false);
    EXPECT_TRUE(handle_path_matches(direct.handle.get(), root / "store" / "new"));
    // Both paths lead to the same file, but only the one without a link is the descriptor's path.
    // The comparison also minds upper and lower case.
    EXPECT_FALSE(handle_path_matches(direct.handle.get(), root / "alias" / "new"));
    EXPECT_FALSE(handle_path_matches(direct.handle.get(), root / "store" / "NEW"));
}

TEST(HdFiles, WritesToABadHandleSayCheckDiskSpace) {
    EXPECT_EQ(message_of([] { write_hd_bytes(-1, "x", 1); }), "Cannot write HD file. Check disk space");
    // With nothing to write, even a bad handle raises no error; message_of gives an empty text
    // when nothing is thrown.
    EXPECT_EQ(message_of([] { write_hd_bytes(-1, "", 0); }), "");
}

}  // namespace
