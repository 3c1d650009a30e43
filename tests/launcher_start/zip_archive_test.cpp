// The report archive: read back field by field and tested with unzip.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/hash/checksum.h"
#include "launcher/report/zip_archive.h"
#include "start_fixture.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;
using start_test::read_file;
using start_test::write_file;

namespace {

// Takes the written archive apart by byte offsets, so that the writer is checked against the ZIP
// layout and not against its own code. Numbers are read low byte first; entries() goes from the
// end record to the central directory and from there to each local header and its data. The tests
// compare those entries with the source files and let unzip judge the same archive. Folders that
// are empty or cannot be listed, and the packed date and time, are covered separately.
uint32_t u16_at(const std::string& b, size_t at) { return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8; }
// Joins two 16-bit halves, the low one first: the bytes 50 4B 05 06 give 0x4B50 and 0x0605,
// together 0x06054B50.
uint32_t u32_at(const std::string& b, size_t at) { return u16_at(b, at) | u16_at(b, at + 2) << 16; }

// Both offsets are kept so that a test can compare the two headers of one file with each other.
struct Entry {
    size_t local = 0;    // offset of the local header
    size_t central = 0;  // offset of the central header
    std::string name;
    std::string data;
};

// The entries as the end record and the central directory give them.
std::vector<Entry> entries(const std::string& zip) {
    // The end record is 22 bytes when the archive has no comment, so it is found by its distance
    // from the end. The archive must be at least that long, or the unsigned subtraction wraps.
    const size_t end = zip.size() - 22;
    EXPECT_EQ(u32_at(zip, end), 0x06054B50u);
    std::vector<Entry> found;
    size_t at = u32_at(zip, end + 16);
    for (uint32_t i = 0; i < u16_at(zip, end + 10); ++i) {
        EXPECT_EQ(u32_at(zip, at), 0x02014B50u);
        Entry e;
        e.central = at;
        e.local = u32_at(zip, at + 42);
        const uint32_t name_length = u16_at(zip, at + 28);
        e.name = zip.substr(at + 46, name_length);
        EXPECT_EQ(u32_at(zip, e.local), 0x04034B50u);
        EXPECT_EQ(zip.substr(e.local + 30, name_length), e.name);
        // The data follows the 30 fixed bytes and the name directly, which holds only while the
        // local header has no extra field.
        e.data = zip.substr(e.local + 30 + name_length, u32_at(zip, e.local + 18));
        found.push_back(e);
        at += 46 + name_length;
    }
    // Each step was 46 bytes plus the name, so ending exactly at the end record shows that no
    // central header carries an extra field or comment.
    EXPECT_EQ(at, end);
    return found;
}

TEST(ZipArchive, RegularFilesInNameOrderUnderTheFoldersNameThatUnzipAccepts) {
    vt_test::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "vantorque-report-20240102-030405";
    write_file(folder / "system.txt", "System: test\r\n");
    write_file(folder / "startup.log", std::string(70000, 's'));
    write_file(folder / "empty.ini", "");
    write_file(folder / "caf\xC3\xA9.log", "named\n");
    // Files in subfolders are left out, whereas the link made next is followed and stored with its
    // target's content.
    write_file(folder / "sub/inner.txt", "not taken");
    fs::create_symlink(folder / "system.txt", folder / "z-link.txt");
    const fs::path archive = fs::path(dir.path()) / "report.zip";
    ASSERT_TRUE(write_zip_archive(folder, archive));
    const std::string zip = read_file(archive);

    const std::vector<Entry> found = entries(zip);
    std::vector<std::string> names;
    for (const Entry& e : found) names.push_back(e.name);
    const std::string n = "vantorque-report-20240102-030405/";
    EXPECT_EQ(names, (std::vector<std::string>{n + "caf\xC3\xA9.log", n + "empty.ini", n + "startup.log",
                                               n + "system.txt", n + "z-link.txt"}));
    for (const Entry& e : found) {
        // The central header repeats the local one's fields whole, and the data is stored.
        EXPECT_EQ(zip.substr(e.central + 6, 26), zip.substr(e.local + 4, 26)) << e.name;
        EXPECT_EQ(u16_at(zip, e.local + 4), 20u);
        // This flag marks the name as UTF-8, which the entry with the accented letter depends on.
        // The method of 0 below means stored without compression.
        EXPECT_EQ(u16_at(zip, e.local + 6), 0x0800u);
        EXPECT_EQ(u16_at(zip, e.local + 8), 0u);
        EXPECT_EQ(u32_at(zip, e.local + 14), crc32(e.data.data(), e.data.size())) << e.name;
        EXPECT_EQ(u32_at(zip, e.local + 22), e.data.size());
        EXPECT_EQ(e.data, read_file(folder / e.name.substr(n.size())));
    }
    // Entry 1 is empty.ini, second in name order after the accented name.
    EXPECT_EQ(u32_at(zip, found[1].local + 14), 0u);  // the empty file's CRC
    EXPECT_EQ(u32_at(zip, found[1].local + 18), 0u);

    const std::string command = "unzip -tq '" + archive.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "unzip -t failed";
}

TEST(ZipArchive, AFolderWithoutFilesIsTheEndRecordAlone) {
    vt_test::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "empty";
    fs::create_directories(folder / "only-a-folder");
    const fs::path archive = fs::path(dir.path()) / "empty.zip";
    ASSERT_TRUE(write_zip_archive(folder, archive));
    // The 4 signature bytes and 18 zeros make up the 22 bytes of an end record with no entries and
    // no comment.
    EXPECT_EQ(read_file(archive), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(ZipArchive, NothingIsWrittenForAFolderThatCannotBeListed) {
    vt_test::TempDir dir;
    const fs::path archive = fs::path(dir.path()) / "none.zip";
    EXPECT_FALSE(write_zip_archive(fs::path(dir.path()) / "missing", archive));
    EXPECT_FALSE(fs::exists(archive));
    write_file(fs::path(dir.path()) / "f/a.txt", "a");
    // Here the folder can be listed but the archive's own parent is missing; that too is reported
    // as false.
    EXPECT_FALSE(write_zip_archive(fs::path(dir.path()) / "f", fs::path(dir.path()) / "no-folder/a.zip"));
}

TEST(ZipArchive, TheStampHasTwoSecondStepsAndNoYearBefore1980) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    // Months in std::tm count from 0, so 4 is May and appears as 5 in the packed date.
    t.tm_mon = 4;
    t.tm_mday = 17;
    t.tm_hour = 13;
    t.tm_min = 58;
    t.tm_sec = 7;
    const DosStamp stamp = dos_stamp(t);
    // Seconds are stored halved: 7 becomes 3, and so does 6, which is why both give the same
    // stamp.
    EXPECT_EQ(stamp.time, 13 * 2048 + 58 * 32 + 3);
    t.tm_sec = 6;
    EXPECT_EQ(dos_stamp(t).time, stamp.time);
    EXPECT_EQ(stamp.date, (2024 - 1980) * 512 + 5 * 32 + 17);
    t.tm_year = 1975 - 1900;
    // 1975 is raised to year 0 of the format, 1980, while month and day stay: 5 * 32 + 17 = 177.
    EXPECT_EQ(dos_stamp(t).date, 0 * 512 + 5 * 32 + 17);

    vt_test::TempDir dir;
    write_file(fs::path(dir.path()) / "f/a.txt", "a");
    ASSERT_TRUE(write_zip_archive(fs::path(dir.path()) / "f", fs::path(dir.path()) / "a.zip", stamp));
    const std::string zip = read_file(fs::path(dir.path()) / "a.zip");
    // The first local header begins at byte 0, so its time lies at 10 and its date at 12.
    EXPECT_EQ(u16_at(zip, 10), stamp.time);
    EXPECT_EQ(u16_at(zip, 12), stamp.date);
    std::string bytes;
    put_u16_le(bytes, 0x1234);
    EXPECT_EQ(bytes, "\x34\x12");
}

}  // namespace
