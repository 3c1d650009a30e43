// The ISO 9660 reader: volume label, lookups in the root and one folder level, file reads,
// and directories damaged or sized beyond the image.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/disc/iso9660.h"
#include "disc_fixtures.h"
#include "temp_dir.h"

using namespace disc_test;

namespace {

// Checks lookups, listings and file reads on well-formed volumes, then on volumes damaged on
// purpose. The parameterized fixture opens the same volume once as a plain ISO and once as a raw
// MODE2/2352 BIN behind a cue sheet, so its tests expect equal answers from both sector layouts.
// The damage tests write their own descriptors and directory records with HandMadeVolume, where
// each record call returns the offset for the next. Listings are reduced to their names, in
// listing order, for comparison.
std::vector<std::string> names_of(const std::vector<iso_dir_entry>& entries) {
    std::vector<std::string> names;
    for (const iso_dir_entry& e : entries) names.push_back(e.name);
    return names;
}

class Iso9660 : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        iso = standard_iso(dir);
        std::string path;
        if (std::string(GetParam()) == "iso") {
            path = dir.write("game.iso", iso);
        } else {
            // The sheet names the BIN without a folder, so both files have to be in the same
            // directory.
            dir.write("game.bin", wrap_mode2_form1(iso));
            path = dir.write("game.cue", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
        }
        // A fatal failure here makes GoogleTest skip the test body, though TearDown still runs.
        ASSERT_TRUE(cd_image_open(&img, path.c_str()));
    }
    // One test closes the image itself, so destroying must also accept an image that is already
    // closed.
    void TearDown() override { cd_image_destroy(&img); }

    vt_test::TempDir dir;
    std::string iso;
    cd_image img;
};

TEST_P(Iso9660, FindsNamesInTheRootAndOneFolderDown) {
    EXPECT_EQ(img.volume_label, "MYDISC");
    // The rows fix the lookup rules: case is ignored, both slashes separate, and one leading
    // separator is allowed. A version suffix in the request, a trailing slash, an empty path or a
    // second folder level finds nothing.
    struct Case {
        const char* path;
        const char* name;  // null: not found
        bool directory;
        std::string contents;
    } cases[] = {
        {"SYSTEM.CNF", "SYSTEM.CNF", false, system_cnf()},
        {"system.cnf", "SYSTEM.CNF", false, system_cnf()},
        {"\\SYSTEM.CNF", "SYSTEM.CNF", false, system_cnf()},
        {"/System.Cnf", "SYSTEM.CNF", false, system_cnf()},
        {"SYSTEM.CNF;1", nullptr, false, ""},
        {"DATA/FILE.BIN", "FILE.BIN", false, kDataFileBin},
        {"data\\file.bin", "FILE.BIN", false, kDataFileBin},
        {"DATA/F79.DAT", "F79.DAT", false, "79"},
        {"DATA", "DATA", true, ""},
        {"DATA/SUB", "SUB", true, ""},
        {"DATA/SUB/FILE.BIN", nullptr, false, ""},
        {"SUB/FILE.BIN", nullptr, false, ""},
        {"DATA/", nullptr, false, ""},
        {"", nullptr, false, ""},
        {"MISSING.TXT", nullptr, false, ""},
    };
    for (const Case& c : cases) {
        iso_dir_entry e{};
        ASSERT_EQ(cd_image_find_file(&img, c.path, &e), c.name != nullptr) << c.path;
        if (!c.name) continue;
        EXPECT_STREQ(e.name, c.name) << c.path;
        EXPECT_EQ(e.directory, c.directory) << c.path;
        if (c.directory) continue;
        EXPECT_EQ(e.length, c.contents.size()) << c.path;
        // The 5000 spare bytes make a read past the end of the file visible. For "79" the buffer
        // has 5002 bytes and the read must still return 2.
        std::string buf(c.contents.size() + 5000, '\0');
        const size_t n = cd_image_read_file(&img, c.path, reinterpret_cast<uint8_t*>(buf.data()), buf.size());
        EXPECT_EQ(buf.substr(0, n), c.contents) << c.path;
    }
}

TEST_P(Iso9660, ReadsFilesAndListsFolders) {
    const std::string exe = psx_exe();
    std::string buf(exe.size() + 4096, '\0');
    ASSERT_EQ(cd_image_read_file(&img, "MAIN.EXE", reinterpret_cast<uint8_t*>(buf.data()), buf.size()), exe.size());
    EXPECT_EQ(buf.substr(0, 8), "PS-X EXE");
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing the whole executable.
    EXPECT_TRUE(buf.substr(0, exe.size()) == exe);
    // 3000 is no multiple of 2048, so the read has to stop 952 bytes into the second sector.
    EXPECT_EQ(cd_image_read_file(&img, "MAIN.EXE", reinterpret_cast<uint8_t*>(buf.data()), 3000), 3000u);
    EXPECT_EQ(cd_image_read_file(&img, "MAIN.EXE", nullptr, 10), 0u);
    EXPECT_EQ(cd_image_read_file(&img, "NONE", reinterpret_cast<uint8_t*>(buf.data()), 10), 0u);

    const auto root = names_of(cd_image_list_dir(&img, ""));
    // The directory's own entry and its parent entry are left out of listings.
    EXPECT_EQ(root, (std::vector<std::string>{"DATA", "MAIN.EXE", "SYSTEM.CNF"}));
    // DATA's records fill more than one sector; the listing goes on in the next.
    iso_dir_entry data{};
    ASSERT_TRUE(cd_image_find_file(&img, "DATA", &data));
    EXPECT_GT(data.length, 2048u);
    const auto listed = names_of(cd_image_list_dir(&img, "data"));
    // An exact count exposes a record lost or listed twice where the directory crosses into its
    // next sector.
    EXPECT_EQ(listed.size(), 82u);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "SUB"), 1);
    EXPECT_TRUE(cd_image_list_dir(&img, "NOPE").empty());
    // After closing, the directory location found at open must no longer be used: listings are
    // empty and lookups fail.
    cd_image_close(&img);
    EXPECT_TRUE(cd_image_list_dir(&img, "").empty());
    iso_dir_entry e{};
    EXPECT_FALSE(cd_image_find_file(&img, "SYSTEM.CNF", &e));
}

INSTANTIATE_TEST_SUITE_P(Images, Iso9660, ::testing::Values("iso", "mode2_bin"));

// A volume written byte by byte, for what genisoimage never writes.
class HandMadeVolume {
public:
    // Writes only the descriptor fields the tests use and leaves the rest zero. The label is 11
    // characters plus 21 spaces, filling its 32-byte field; its inner spaces are there to be
    // dropped when read. At least 17 sectors are needed, since the descriptor is in sector 16.
    explicit HandMadeVolume(uint32_t sectors) : bytes_(sectors * 2048, '\0') {
        uint8_t* pvd = at(16);
        pvd[0] = 1;
        std::memcpy(pvd + 1, "CD001", 5);
        std::memcpy(pvd + 40, " HAND  MADE", 11);
        std::memset(pvd + 51, ' ', 21);
    }
    // The root's directory record starts at byte 156 of the descriptor, with its extent at +2 and
    // its length at +10. Only the little-endian copies are filled; the big-endian ones stay zero.
    void root(uint32_t lba, uint32_t length) {
        put32(at(16) + 158, lba);
        put32(at(16) + 166, length);
    }
    // A directory record at byte offset within sector lba; returns the offset after it.
    size_t record(uint32_t lba, size_t offset, const std::string& id, uint32_t extent, uint32_t length, bool dir,
                  int record_length = 0, int id_length = -1) {
        // By default 33 header bytes plus the identifier, rounded up to even: 10 characters give
        // 44, and a single one gives 34. A nonzero record_length replaces this to build malformed
        // records.
        const size_t n = record_length ? static_cast<size_t>(record_length) : (33 + id.size() + 1) & ~size_t{1};
        uint8_t* r = at(lba) + offset;
        r[0] = static_cast<uint8_t>(n);
        put32(r + 2, extent);
        put32(r + 10, length);
        r[25] = dir ? 0x02 : 0x00;
        // A separate id_length lets a record claim a longer identifier than it holds.
        r[32] = static_cast<uint8_t>(id_length >= 0 ? id_length : static_cast<int>(id.size()));
        // The copy is cut at the end of the volume, so a record may run past it. The 33 header
        // bytes must still fit, or the subtraction would wrap.
        std::memcpy(r + 33, id.data(), std::min(id.size(), bytes_.size() - (lba * 2048 + offset + 33)));
        return offset + n;
    }
    // Does no bounds check: lba must be below the sector count given to the constructor.
    uint8_t* at(uint32_t lba) { return reinterpret_cast<uint8_t*>(bytes_.data()) + lba * 2048; }
    const std::string& bytes() const { return bytes_; }

private:
    // Low byte first, as in ISO 9660's little-endian fields: 6144 is stored as 00 18 00 00.
    static void put32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    std::string bytes_;
};

TEST(Iso9660Damage, DirectoriesAndSizesStayInsideTheImage) {
    vt_test::TempDir dir;
    HandMadeVolume v(24);
    // The root covers sectors 18 to 20 of a volume that ends after sector 23.
    v.root(18, 3 * 2048);
    // Identifiers of a single byte 0 or 1 stand for the directory itself and its parent.
    size_t o = v.record(18, 0, std::string(1, '\0'), 18, 3 * 2048, true);
    o = v.record(18, o, std::string(1, '\1'), 18, 3 * 2048, true);
    o = v.record(18, o, "HUGE.BIN;1", 20, 0xFFFFFFF0u, false);
    o = v.record(18, o, "AWAY.BIN;1", 0x7FFFFFFF, 100, false);
    // 32 is less than the fixed 33 bytes of a record. The reader must drop this one but still step
    // over it, since LONGID behind it is expected.
    o = v.record(18, o, "SHORT", 21, 10, false, 32);                 // too short to be a record
    // A 40-byte record leaves 7 bytes for the identifier, whatever its length byte says: "LONGID"
    // and one zero byte, which must not show in the name.
    o = v.record(18, o, "LONGID", 21, 10, false, 40, 200);           // identifier clipped to its record
    v.record(19, 0, "NEXT.BIN", 22, 4096, false);                    // the listing goes on here
    // Sector 20 starts with a zero length: the listing ends, whatever follows.
    v.record(20, 40, "HIDDEN.BIN", 22, 10, false);
    // Different fills for the two sectors of NEXT.BIN show that the second is read from the right
    // place.
    std::memset(v.at(22), 'N', 2048);
    std::memset(v.at(23), 'M', 2048);

    cd_image img;
    ASSERT_TRUE(cd_image_open(&img, dir.write("hand.iso", v.bytes()).c_str()));
    EXPECT_EQ(img.volume_label, "HANDMADE");
    const auto entries = cd_image_list_dir(&img, "");
    EXPECT_EQ(names_of(entries), (std::vector<std::string>{"HUGE.BIN", "AWAY.BIN", "LONGID", "NEXT.BIN"}));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].length, 4u * 2048);  // what the image holds from LBA 20
    // An entry that starts beyond the image is still listed, but with length 0.
    EXPECT_EQ(entries[1].length, 0u);
    // Sectors 22 and 23 end exactly with the image, so this length must not be cut.
    EXPECT_EQ(entries[3].length, 4096u);

    std::vector<uint8_t> buf(8 * 2048);
    EXPECT_EQ(cd_image_read_file(&img, "HUGE.BIN", buf.data(), buf.size()), 4u * 2048);
    EXPECT_EQ(cd_image_read_file(&img, "AWAY.BIN", buf.data(), buf.size()), 0u);
    ASSERT_EQ(cd_image_read_file(&img, "NEXT.BIN", buf.data(), buf.size()), 4096u);
    EXPECT_EQ(buf[0], 'N');
    EXPECT_EQ(buf[2048], 'M');
    cd_image_destroy(&img);

    // A root far longer than the disc, and a record that runs past the end of the image.
    HandMadeVolume w(20);
    w.root(19, 0xFFFFFFFFu);
    std::vector<std::string> want;
    size_t p = 0;
    // Eight records of 250 bytes fill the first 2000 bytes of the last sector.
    for (int i = 0; i < 8; ++i) {
        want.push_back("A" + std::to_string(i));
        p = w.record(19, p, want.back(), 19, 10, false, 250);
    }
    // Starts at byte 2000 and claims 255 bytes, which passes both the sector and the image at
    // 2048. It must not be listed, although its name lies inside.
    w.record(19, p, "B.BIN", 19, 10, false, 255);
    ASSERT_TRUE(cd_image_open(&img, dir.write("long.iso", w.bytes()).c_str()));
    EXPECT_EQ(names_of(cd_image_list_dir(&img, "")), want);
    cd_image_destroy(&img);
}

TEST(Iso9660Damage, DiscWithoutVolumeFindsNothing) {
    vt_test::TempDir dir;
    HandMadeVolume v(20);
    v.at(16)[0] = 2;  // not a primary volume descriptor
    v.root(18, 2048);
    v.record(18, 0, "A.BIN", 19, 10, false);
    cd_image img;
    ASSERT_TRUE(cd_image_open(&img, dir.write("none.iso", v.bytes()).c_str()));
    EXPECT_EQ(img.volume_label, "");
    // Without a descriptor the root stays 0, even though the sector holds a valid root record.
    EXPECT_EQ(img.root_lba, 0u);
    iso_dir_entry e{};
    EXPECT_FALSE(cd_image_find_file(&img, "A.BIN", &e));
    uint8_t b[16];
    EXPECT_EQ(cd_image_read_file(&img, "A.BIN", b, sizeof b), 0u);
    EXPECT_TRUE(cd_image_list_dir(&img, "").empty());
    EXPECT_TRUE(cd_image_read_dir(&img, 18, 0).empty());
    // Reading a directory by sector and length needs no volume descriptor, so the record planted
    // at 18 is found here.
    EXPECT_EQ(cd_image_read_dir(&img, 18, 2048).size(), 1u);
    // Sector 25 lies past the 20-sector image.
    EXPECT_TRUE(cd_image_read_dir(&img, 25, 2048).empty());
    cd_image_destroy(&img);
}

}  // namespace
