// Card image files: creation of a formatted card, the trailer after the image, the file
// sizes that are refused, atomic write-back and the extended-card providers.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "card_image.h"
#include "child_process.h"
#include "devices/sio/memcard.h"
#include "fuzz_corpus.h"
#include "temp_dir.h"

// Loads, writes back and inspects card images through the public memcard calls, working on real
// files in a temporary folder that is new for each test or table case. Most tests follow one path:
// prepare a file, load it, change a sector in memory, write it back, then compare the file's bytes
// and the folder's names. The loaded cards and the registered providers are state shared by the
// whole process, so a test loads its own cards first and clears the providers when done. Limits or
// directory changes that would disturb other tests are made in a child process.
bool fuzz_memcard_image(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

using sio_test::Bytes;
using sio_test::read_file;
using sio_test::write_file;

// Returns a set, so the comparison does not depend on directory order, and a leftover temporary
// file shows up as an extra name.
std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A failed ASSERT here leaves only this helper; the calling test goes on with its next statement.
void write_sector(int slot, uint32_t sector, uint8_t fill) {
    const Bytes data(128, fill);
    ASSERT_EQ(memcard_write_sector(slot, sector, data.data()), 0);
}

TEST(MemcardFile, MissingCardsAreCreatedFormatted) {
    vt_test::TempDir dir;
    const std::string folder = dir.path() + "/saves/cards";  // made on the way
    memcard_load(folder.c_str(), nullptr);
    const Bytes fresh = sio_test::fresh_card();
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(memcard_present(slot), 1u);
        EXPECT_EQ(read_file(folder + "/card" + std::to_string(slot + 1) + ".mcd"), fresh);
        uint8_t sector[128];
        ASSERT_EQ(memcard_read_sector(slot, 0, sector), 0);
        EXPECT_EQ(Bytes(sector, sector + 128), sio_test::sector_of(fresh, 0));
    }
    EXPECT_EQ(names_in(folder), (std::set<std::string>{"card1.mcd", "card2.mcd"}));
    // The buffer starts zeroed, so the formatter has to produce the nonzero bytes of a fresh card
    // itself.
    Bytes formatted(0x20000);
    memcard_format(formatted.data());
    EXPECT_EQ(formatted, fresh);
}

TEST(MemcardFile, CreationThatFailsLeavesNoFile) {
    vt_test::TempDir dir;
    // A lowered hard limit cannot be raised again by an ordinary process, so it is set in a child
    // and the other tests keep theirs.
    const auto child = vt_test::run_in_child([&] {
        // Passing the file size limit raises this signal, which kills the process by default.
        // Ignored, it lets the write fail with an error that the loader can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{0x8000, 0x8000};  // the image cannot be written whole
        ::setrlimit(RLIMIT_FSIZE, &limit);
        memcard_load(dir.path().c_str(), nullptr);
        // _Exit flushes no stdio buffers, so the message is pushed out before it. The exit code is
        // the number of cards present, 0 to 2.
        std::fflush(stderr);
        std::_Exit(int(memcard_present(0) + memcard_present(1)));
    });
    EXPECT_EQ(child.exit_code, 0) << "no card is present";
    EXPECT_TRUE(names_in(dir.path()).empty()) << "no short card file, no temporary";
    EXPECT_NE(child.err.find("cannot create memory card"), std::string::npos) << child.err;
}

// Files by size: what loads, and what a write-back does to the file.
TEST(MemcardFile, FileSizes) {
    // A card is 1024 sectors of 128 bytes, 0x20000 in all. One byte less is not loaded at all; up
    // to 0x40000 the extra bytes are kept as a trailer; one byte more still loads, but its
    // write-back is refused.
    const struct {
        size_t size;
        bool present;
        int32_t result;  // of a write-back after one sector write
    } cases[] = {
        {0x1FFFF, false, -1},
        {0x20000, true, MEMCARD_WRITTEN},
        {0x2000A, true, MEMCARD_WRITTEN},
        {0x40000, true, MEMCARD_WRITTEN},
        {0x40001, true, MEMCARD_REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        vt_test::TempDir dir;
        const std::string path = dir.path() + "/card1.mcd";
        Bytes file = sio_test::fresh_card();
        file.resize(c.size, 0);
        // The pattern changes from byte to byte (0x00, 0x0D, 0x1A and so on), so a trailer that
        // was shifted, cut or zeroed would not compare equal.
        for (size_t i = 0x20000; i < c.size; ++i) file[i] = uint8_t(i * 13);  // the trailer
        if (c.size < 0x20000) file[c.size - 1] = 0x77;
        write_file(path, file);

        // The second slot is disabled, so no card2.mcd is created and the folder check below can
        // expect a single name.
        const memcard_paths paths = {path.c_str(), 1, nullptr, 0};
        testing::internal::CaptureStderr();
        memcard_load(nullptr, &paths);
        EXPECT_EQ(memcard_present(0), c.present ? 1u : 0u);
        if (c.present) {
            // The last sector covers 0x1FF80 to 0x1FFFF and touches the trailer, so a write that
            // ran too far would damage bytes the test compares.
            write_sector(0, 1023, 0x3C);
            memcard_write_back(0);
        }
        testing::internal::GetCapturedStderr();
        // A slot whose file was rejected had no write-back and reports 0, not an error.
        EXPECT_EQ(memcard_write_result(0), c.present ? c.result : 0);

        Bytes expected = file;
        if (c.result == MEMCARD_WRITTEN) std::fill(expected.begin() + 1023 * 128, expected.begin() + 0x20000, 0x3C);
        EXPECT_EQ(read_file(path), expected) << "trailer kept; refused and rejected files untouched";
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"card1.mcd"});
    }
}

TEST(MemcardFile, PathsFromFolderAndConfiguration) {
    vt_test::TempDir dir;
    const Bytes marked = [] {
        Bytes b = sio_test::fresh_card();
        // Offset 0x100 is the first byte of sector 2. The mark tells a file that was loaded from
        // one that was freshly formatted.
        b[0x100] = 0xAB;
        return b;
    }();
    write_file(dir.path() + "/card1.mcd", marked);
    write_file(dir.path() + "/card2.mcd", marked);
    const std::string other = dir.path() + "/elsewhere.mcd";

    // The fields of paths are path and enable flag for card 1, then the same for card 2. An
    // enabled card with an empty path falls back to the folder's card2.mcd, which the mark at
    // 0x100 proves.
    const struct {
        const char* name;
        memcard_paths paths;
        bool null_paths;
        uint32_t present0, present1;
        const char* path0;  // relative to the folder
    } cases[] = {
        {"no paths: both files in the folder", {}, true, 1, 1, "card1.mcd"},
        {"card 1 disabled, card 2 with an empty path", {nullptr, 0, "", 1}, false, 0, 1, ""},
        {"explicit path", {other.c_str(), 1, nullptr, 0}, false, 1, 0, "elsewhere.mcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        memcard_load(dir.path().c_str(), c.null_paths ? nullptr : &c.paths);
        EXPECT_EQ(memcard_present(0), c.present0);
        EXPECT_EQ(memcard_present(1), c.present1);
        const char* path = nullptr;
        uint8_t first[2] = {};
        ASSERT_EQ(memcard_slot_info(0, &path, first, nullptr, nullptr), 0);
        // A disabled slot has to report an empty string and not a null pointer, since std::string
        // cannot be built from null.
        EXPECT_EQ(std::string(path), *c.path0 ? dir.path() + "/" + c.path0 : "");
        if (c.present1) {
            uint8_t byte = 0;
            EXPECT_EQ(memcard_peek(1, 0x100, 1, &byte), 1u);
            EXPECT_EQ(byte, 0xAB) << "the existing card2.mcd was loaded, not replaced";
        }
    }
    memcard_load(nullptr, nullptr);
    EXPECT_EQ(memcard_present(0) + memcard_present(1), 0u) << "no folder and no paths: no cards";
}

TEST(MemcardFile, SectorAccessBounds) {
    vt_test::TempDir dir;
    memcard_load(dir.path().c_str(), nullptr);
    uint8_t buffer[128];
    // Valid sectors are 0 to 1023 and valid slots 0 and 1; the calls below step just past both
    // ends.
    EXPECT_EQ(memcard_read_sector(0, 1023, buffer), 0);
    EXPECT_EQ(memcard_read_sector(0, 1024, buffer), -1);
    EXPECT_EQ(memcard_read_sector(2, 0, buffer), -1);
    EXPECT_EQ(memcard_write_sector(0, 1024, buffer), -1);
    EXPECT_EQ(memcard_write_sector(-1, 0, buffer), -1);
    EXPECT_EQ(memcard_write_result(2), -1);
    // A peek is cut at the end of the image and returns the count it copied: 16 bytes asked at
    // 0x1FFFE give 2, and at 0x20000 none are left.
    EXPECT_EQ(memcard_peek(0, 0x1FFFE, 16, buffer), 2u);
    EXPECT_EQ(memcard_peek(0, 0x20000, 1, buffer), 0u);
    EXPECT_EQ(memcard_slot_info(2, nullptr, nullptr, nullptr, nullptr), -1);
}

TEST(MemcardFile, WriteBackOnlyWhenDirtyAndLeavesNoTemporaries) {
    vt_test::TempDir dir;
    memcard_load(dir.path().c_str(), nullptr);
    const std::string path = dir.path() + "/card1.mcd";
    // With the file gone, any write-back would bring it back, so its absence shows that nothing
    // was written.
    fs::remove(path);
    memcard_write_back(0);
    EXPECT_FALSE(fs::exists(path)) << "a clean card is not written";

    // The first round creates the missing file and the second replaces an existing one. Byte 5 of
    // sector 2 sits at offset 261.
    for (uint8_t fill : {0x11, 0x22}) {
        write_sector(0, 2, fill);
        memcard_write_back(0);
        EXPECT_EQ(memcard_write_result(0), MEMCARD_WRITTEN);
        EXPECT_EQ(read_file(path)[2 * 128 + 5], fill);
    }
    // Starts at 1 so that the 0 expected below must come from the call.
    uint32_t dirty = 1;
    memcard_slot_info(0, nullptr, nullptr, nullptr, &dirty);
    EXPECT_EQ(dirty, 0u);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"card1.mcd", "card2.mcd"}));
}

// A load check answers 0 to accept the card and a negative value to reject it.
int reject_load(int, const uint8_t*, const uint8_t*, uint32_t) { return -1; }
int accept_load(int, const uint8_t*, const uint8_t*, uint32_t) { return 0; }
// A save provider returns the length of the trailer it put into out, here 2: "X0" for slot 0 and
// "X1" for slot 1. A negative value means failure.
int save_tag(int slot, const uint8_t*, uint8_t* out, uint32_t) {
    out[0] = 'X';
    out[1] = uint8_t('0' + slot);
    return 2;
}
int save_fail(int, const uint8_t*, uint8_t*, uint32_t) { return -1; }

TEST(MemcardFile, ExtendedCardProviders) {
    // With both functions registered before the load, the provider decides the trailer. If it
    // rejected the card, came too late or fails, the write-back is refused and the file keeps
    // "old". Half a pair counts as no provider, so the card is written with its own trailer kept.
    const struct {
        const char* name;
        memcard_load_check_fn check;
        memcard_save_trailer_fn save;
        bool register_after_load;
        int32_t result;
        const char* trailer;
    } cases[] = {
        {"accepted: the provider's trailer is stored", accept_load, save_tag, false, MEMCARD_WRITTEN, "X0"},
        {"rejected at load", reject_load, save_tag, false, MEMCARD_REFUSED, "old"},
        {"registered after the cards were loaded", accept_load, save_tag, true, MEMCARD_REFUSED, "old"},
        {"provider fails", accept_load, save_fail, false, MEMCARD_REFUSED, "old"},
        {"half a pair registers nothing", accept_load, nullptr, false, MEMCARD_WRITTEN, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vt_test::TempDir dir;
        Bytes file = sio_test::fresh_card();
        // Three bytes against the provider's two: a stored "X0" has to shorten the file to 0x20002
        // bytes, or the final "d" would remain.
        file.insert(file.end(), {'o', 'l', 'd'});
        write_file(dir.path() + "/card1.mcd", file);
        // The registration outlives a card load, so the previous case's provider is removed before
        // this case's load.
        memcard_set_extension(nullptr, nullptr);
        if (!c.register_after_load) memcard_set_extension(c.check, c.save);
        memcard_load(dir.path().c_str(), nullptr);
        if (c.register_after_load) memcard_set_extension(c.check, c.save);
        EXPECT_EQ(memcard_extension_active(), c.save ? 1u : 0u);

        testing::internal::CaptureStderr();
        write_sector(0, 3, 0x44);
        memcard_write_back(0);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(memcard_write_result(0), c.result);
        const Bytes written = read_file(dir.path() + "/card1.mcd");
        // Must stop the test on a short file, because the iterator arithmetic below would
        // otherwise run past the end.
        ASSERT_GE(written.size(), 0x20000u);
        EXPECT_EQ(std::string(written.begin() + 0x20000, written.end()), c.trailer);
    }
    memcard_set_extension(nullptr, nullptr);
}

TEST(MemcardFile, MakeDirsCreatesEveryFolderOfAPath) {
    vt_test::TempDir dir;
    // Both kinds of slash separate folders here, and the doubled slash at the end adds no further
    // folder.
    memcard_make_dirs((dir.path() + "/a\\b/c//").c_str());
    EXPECT_TRUE(fs::is_directory(dir.path() + "/a/b/c"));
    memcard_make_dirs(nullptr);
    memcard_make_dirs("");

    // A drive-letter path keeps its root separator and never makes "C:" itself.
    const auto child = vt_test::run_in_child([&] {
        // The path below is relative, so the child moves into the temporary folder first. Exit
        // code 2 tells a failed chdir apart from a failed call.
        if (::chdir(dir.path().c_str()) != 0) std::_Exit(2);
        memcard_make_dirs("C:\\games\\cards\\");
        std::_Exit(0);
    });
    ASSERT_EQ(child.exit_code, 0);
    // On this file system the backslash is an ordinary character, so the root and first folder
    // together form one name, "C:\games", with "cards" inside it.
    EXPECT_TRUE(fs::is_directory(dir.path() + "/C:\\games/cards"));
    EXPECT_FALSE(fs::exists(dir.path() + "/C:"));
}

// The fuzzer's seeds and every input it found.
TEST(MemcardFile, SeedCorpusHoldsTheFuzzEntrysProperties) {
    const auto seeds = vt_test::fuzz_corpus("memcard_image");
    EXPECT_FALSE(seeds.empty());
    for (const auto& [name, bytes] : seeds) EXPECT_TRUE(fuzz_memcard_image(bytes.data(), bytes.size())) << name;
}

}  // namespace
