// The store's small files and digests: whole reads within a limit, atomic replacement
// that leaves no temporary behind, SHA-256 of files and the size test before any hashing.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "files.h"
#include "launcher/shared/hd_files.h"
#include "launcher/shared/hd_files_internal.h"
#include "hd_fixture.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::movies;
using vt_test::message_of;

namespace {

// The SHA-256 digests of no bytes and of the three bytes "abc", in the lower-case hex that
// sha256_hex gives. The case matters, because verify_hd_file compares it exactly.
const char* kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const char* kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(HdMetadata, ReadsWholePlainFilesWithinTheLimit) {
    vt_test::TempDir dir;
    const fs::path root = dir.path();
    dir.write("active", "pack-1");
    dir.write("empty", "");
    fs::create_symlink(root / "active", root / "link");
    EXPECT_EQ(read_hd_metadata_file(root / "active", 85), "pack-1");
    // The file holds six bytes, so a limit of 6 still reads it whole and the limit of 5 below
    // refuses it: the limit is inclusive, and an oversized file is an error rather than a
    // shortened text.
    EXPECT_EQ(read_hd_metadata_file(root / "active", 6), "pack-1");
    for (const char* name : {"empty", "link", "missing"})
        EXPECT_EQ(message_of([&] { read_hd_metadata_file(root / name, 85); }), "Cannot read HD pack metadata") << name;
    EXPECT_EQ(message_of([&] { read_hd_metadata_file(root / "active", 5); }), "Cannot read HD pack metadata");
}

TEST(HdMetadata, ReplacesFilesWholeThroughATemporary) {
    vt_test::TempDir dir;
    const fs::path root = dir.path();
    write_hd_metadata(root / "active", "first");
    write_hd_metadata(root / "active", "second text");
    EXPECT_EQ(vt_test::read_file((root / "active").string()), "second text");
    // The listing covers the whole folder, so a temporary left by either write would show up as a
    // second name.
    EXPECT_EQ(vt_test::names_in(dir.path()), std::set<std::string>{"active"});
    const vt_test::LinkedFile files("real", "kept");
    // A folder, a symbolic link and a file with a second hard link are all refused. The last two
    // lead to the same bytes, so reading the real file afterwards proves that neither write got
    // through.
    for (const fs::path& path : {root, files.link, files.twin})
        EXPECT_EQ(message_of([&] { write_hd_metadata(path, "x"); }), "Unsafe HD pack metadata location") << path;
    EXPECT_EQ(vt_test::read_file(files.real.string()), "kept");
}

int failing_move(const char*, const char*) { return -1; }

TEST(HdMetadata, AFailedMoveLeavesNoTemporary) {
    vt_test::TempDir dir;
    const fs::path root = dir.path();
    write_hd_metadata(root / "active", "old");
    // The hook is a global, so it must be put back before any later test writes. message_of
    // catches the exception first, which lets the restoring line run even though the write throws.
    hd_move_file = failing_move;
    const std::string message = message_of([&] { write_hd_metadata(root / "active", "new"); });
    hd_move_file = ::rename;
    EXPECT_EQ(message, "Cannot save HD pack metadata");
    EXPECT_EQ(vt_test::read_file((root / "active").string()), "old");
    EXPECT_EQ(vt_test::names_in(dir.path()), std::set<std::string>{"active"});
}

TEST(HdMetadata, FilesHashAsTheirBytes) {
    vt_test::TempDir dir;
    const fs::path root = dir.path();
    dir.write("empty", "");
    dir.write("abc", "abc");
    // Past one 1 MiB chunk.
    std::string big(1048576 + 3, '\0');
    // The i * 7 part repeats after 256 bytes; i / 4096 shifts it by one in each following
    // 4096-byte block, so neighbouring blocks differ and a block read twice or out of place would
    // alter the digest.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 4096);
    dir.write("big", big);
    EXPECT_EQ(sha256_of_file(root / "missing").code, hd_hash_cannot_open);
    // A folder exists but yields no bytes, so it gets a different code from the missing file.
    EXPECT_EQ(sha256_of_file(root).code, hd_hash_cannot_read);
    const HdFileHash empty = sha256_of_file(root / "empty");
    ASSERT_EQ(empty.code, hd_hash_done);
    EXPECT_EQ(sha256_hex(empty.digest), kEmptyDigest);
    EXPECT_EQ(sha256_hex(sha256_of_file(root / "abc").digest), kAbcDigest);
    EXPECT_EQ(sha256_hex(sha256_of_buffer("abc", 3)), kAbcDigest);
    EXPECT_EQ(sha256_of_file(root / "big").digest, sha256_of_buffer(big.data(), big.size()));
}

TEST(HdMetadata, VerifyTestsTheSizeBeforeHashing) {
    vt_test::TempDir dir;
    const fs::path root = dir.path();
    dir.write("asset", "abc");
    fs::create_symlink(root / "asset", root / "link");
    Asset asset;
    // The digest is right and only the size is wrong, 4 against 3 bytes. The refusal must
    // therefore come from the size, and the unchanged counter shows that nothing was hashed.
    asset.bytes = 4;
    asset.sha256 = kAbcDigest;
    const uint64_t before = hd_bytes_hashed();
    EXPECT_FALSE(verify_hd_file(root / "asset", asset, true));
    EXPECT_EQ(hd_bytes_hashed(), before);
    asset.bytes = 3;
    // With false as the last argument a matching size is enough, and the counter stays where it
    // was.
    EXPECT_TRUE(verify_hd_file(root / "asset", asset, false));
    EXPECT_EQ(hd_bytes_hashed(), before);
    EXPECT_TRUE(verify_hd_file(root / "asset", asset, true));
    EXPECT_FALSE(verify_hd_file(root / "link", asset, true));
    asset.sha256 = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    EXPECT_FALSE(verify_hd_file(root / "asset", asset, true));
}

}  // namespace
