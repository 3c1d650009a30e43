// The pre-boot inspection: game IDs from boot lines, regions, the two descriptor places,
// the expected-ID search, the table of contents and the netplay disc rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/hash/checksum.h"
#include "devices/boot/disc_fingerprint.h"
#include "devices/boot/preboot_survey.h"
#include "preboot_fixtures.h"
#include "temp_dir.h"

namespace {

using preboot_test::game_disc;
using preboot_test::write_cue_bin;

// Hands over the length without the terminating zero, so a text such as "cdrom:" ends right where
// a name would begin.
std::string id_of(const std::string& text) {
    return boot_game_id_from_text(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(GameId, BootLinesNamesAndRegions) {
    struct Case {
        const char* text;
        const char* id;
    } cases[] = {
        {"BOOT = cdrom:\\SLUS_099.21;1\r\n", "SLUS-09921"},
        {"boot=CDROM:/slus_099.21", "SLUS-09921"},
        {"BOOT = cdrom:\\\\/DIR\\SCES_123.45;1", "SCES-12345"},
        // A name that does not normalise lets the next "cdrom:" answer.
        {"BOOT = cdrom:\\PSX.EXE;1\nX = cdrom:SLPM_870.01", "SLPM-87001"},
        {"BOOT = cdrom:\\PSX.EXE;1", ""},
        {"cdrom:", ""},
        {"cdrom:A", ""},
        // More than 33 characters are not collected: the digits fall outside.
        {"cdrom:\\ABCD_______________________________12345", ""},
    };
    // Case, the kind of slash and the directories before the name make no difference. In
    // "SLUS_099.21" the underscore and the dot drop out, leaving SLUS and 09921, which are joined
    // with a dash.
    for (const Case& c : cases) EXPECT_EQ(id_of(c.text), c.id) << c.text;

    // Four letters and then five digits are needed, and whatever follows is ignored. "SLUS0992" is
    // one digit short, "SLU509921" has a digit in fourth place, and the A in "SLUS0A921" refuses
    // the name rather than being skipped as a separator would be.
    struct Norm {
        const char* text;
        const char* id;
    } norms[] = {{"slus_099.21", "SLUS-09921"}, {"SLUS09921EXTRA", "SLUS-09921"}, {"SLUS0992", ""},
                 {"SLU509921", ""},             {"SLUS0A921", ""},             {"", ""}};
    for (const Norm& n : norms) EXPECT_EQ(normalize_game_id(n.text), n.id) << n.text;

    // The region lookup is looser than normalize_game_id: it accepts LSP9, whose fourth character
    // is a digit. An unknown prefix or a text that is too short gives an empty region, not a
    // default one.
    struct Region {
        const char* id;
        const char* region;
    } regions[] = {{"SLUS-09921", "NTSC-U"}, {"scus-00001", "NTSC-U"}, {"LSP9-12345", "NTSC-U"},
                   {"SLED-00001", "PAL"},    {"SCES-00001", "PAL"},    {"ESPM-00001", "NTSC-J"},
                   {"SLPS-00001", "NTSC-J"}, {"ABCD-12345", ""},       {"SLU", ""}};
    for (const Region& r : regions) EXPECT_EQ(region_from_game_id(r.id), r.region) << r.id;

    // The file form splits the five digits three and two, as in 099.21, and turns letters to upper
    // case. An ID without its dash comes back as it was.
    EXPECT_EQ(game_id_file_form("slus-09921"), "SLUS_099.21");
    EXPECT_EQ(game_id_file_form("SLUS09921"), "SLUS09921");
    // Only the last extension counts, in any case, and it needs its dot: "a.chd.bin" and a bare
    // "chd" are both refused.
    for (const char* p : {"a.chd", "/x/B.CHD", "c.ChD"}) EXPECT_TRUE(is_chd_path(p)) << p;
    for (const char* p : {"a.chd.bin", "chd", "/x/..", ".", "a.cue"}) EXPECT_FALSE(is_chd_path(p)) << p;
}

// Follows one good disc through the whole inspection, then varies the folder and the expected ID
// to show which results depend on the disc alone.
TEST(Inspection, CueBinReportsSerialRegionVolumeAndToc) {
    vt_test::TempDir dir;
    const auto disc = game_disc(dir);
    const std::string cue = write_cue_bin(dir, "game", disc.bin);
    const disc_inspection r = inspect_disc_image(cue, "SLUS-09921", nullptr);
    EXPECT_TRUE(r.opened);
    EXPECT_TRUE(r.iso_found);
    EXPECT_EQ(r.volume_id, "VANTORQUE");
    EXPECT_EQ(r.serial, "SLUS-09921");
    EXPECT_EQ(r.region, "NTSC-U");
    EXPECT_TRUE(r.expected_given);
    EXPECT_TRUE(r.serial_matches);
    EXPECT_TRUE(r.toc_via_cue);
    EXPECT_TRUE(r.toc_mounted);
    EXPECT_EQ(r.track_count, 1);
    // The single track starts at sector 0, so the lead-out is the number of raw 2352-byte sectors
    // in the BIN.
    EXPECT_EQ(r.leadout, disc.bin.size() / 2352);
    // A SHA-256 digest has 32 bytes, hence 64 hex digits.
    EXPECT_EQ(r.toc_fingerprint.size(), 64u);
    EXPECT_TRUE(r.netplay_ok);
    EXPECT_EQ(r.error, "");

    // Same image elsewhere: same TOC fingerprint.
    vt_test::TempDir other;
    const disc_inspection again = inspect_disc_image(write_cue_bin(other, "copy", disc.bin), "", nullptr);
    EXPECT_EQ(again.toc_fingerprint, r.toc_fingerprint);
    // With no expected ID there is nothing to match, so the flag stays false although the disc has
    // a serial; the region still comes from that serial.
    EXPECT_FALSE(again.serial_matches);
    EXPECT_EQ(again.region, "NTSC-U");

    // Another game's ID: the disc does not carry it, the region is the disc's own.
    const disc_inspection wrong = inspect_disc_image(cue, "SCES-00001", nullptr);
    EXPECT_FALSE(wrong.serial_matches);
    EXPECT_EQ(wrong.region, "NTSC-U");
}

// With no boot line the serial stays empty, yet the expected ID can still be confirmed:
// "sles-12345" has to be tried as SLES_123.45, the form in which the directory holds it.
TEST(Inspection, ExpectedIdFoundInItsFileNameForm) {
    vt_test::TempDir dir;
    // No SYSTEM.CNF: the ID stands only as a file name on the disc.
    const auto disc = preboot_test::make_disc(dir, {{"SLES_123.45", "x"}});
    const std::string iso = dir.write("plain.iso", disc.iso);
    const disc_inspection r = inspect_disc_image(iso, "sles-12345", nullptr);
    EXPECT_TRUE(r.iso_found);
    EXPECT_EQ(r.serial, "");
    EXPECT_TRUE(r.serial_matches);
    EXPECT_EQ(r.region, "PAL");  // from the expected ID
}

TEST(Inspection, DescriptorPlacesAndSizeThresholds) {
    vt_test::TempDir dir;
    const auto disc = game_disc(dir);
    // The smallest images that hold a whole descriptor, which sits in sector 16. With 2048-byte
    // sectors it spans 16 * 2048 = 32768 up to 34816. In raw sectors 24 bytes precede the data, so
    // it starts at 16 * 2352 + 24 = 37656 and ends at 39704. All else is zero, so nothing but the
    // descriptor can make the image count as ISO9660; one byte less and it must not be found.
    std::string pvd_iso(34816, '\0');
    std::copy(disc.iso.begin() + 32768, disc.iso.begin() + 34816, pvd_iso.begin() + 32768);
    std::string pvd_raw(39704, '\0');
    std::copy(disc.bin.begin() + 37656, disc.bin.begin() + 39704, pvd_raw.begin() + 37656);
    struct Case {
        const char* name;
        std::string bytes;
        bool iso;
    } cases[] = {
        {"iso.iso", pvd_iso, true},
        {"short.iso", pvd_iso.substr(0, 34815), false},
        {"raw.bin", pvd_raw, true},
        {"rawshort.bin", pvd_raw.substr(0, 39703), false},
        {"empty.img", std::string(100, '\0'), false},
    };
    for (const Case& c : cases) {
        const disc_inspection r = inspect_disc_image(dir.write(c.name, c.bytes), "SLES-12345", nullptr);
        EXPECT_TRUE(r.opened) << c.name;
        EXPECT_EQ(bool(r.iso_found), c.iso) << c.name;
        // A file without a descriptor still counts as opened. It has no serial of its own, so the
        // region falls back to that of the expected ID.
        if (!c.iso) {
            EXPECT_EQ(r.error, "No ISO9660 CD001 header was found at the standard PS1 disc locations.") << c.name;
            EXPECT_EQ(r.region, "PAL") << c.name;
        }
    }
}

TEST(Inspection, MissingImagesAndTheNetplayRules) {
    vt_test::TempDir dir;
    const auto disc = game_disc(dir);
    const disc_inspection missing = inspect_disc_image(dir.path() + "/none.bin", "SLUS-09921", nullptr);
    EXPECT_FALSE(missing.opened);
    // The fallback to the expected ID's region does not apply when the image cannot be opened.
    EXPECT_EQ(missing.region, "");
    EXPECT_FALSE(missing.netplay_ok);
    EXPECT_FALSE(missing.error.empty());

    netplay_disc_requirements full;
    full.require_full_cue = 1;
    const std::string bin = dir.write("bare.bin", disc.bin);
    const disc_inspection bare = inspect_disc_image(bin, "", &full);
    EXPECT_FALSE(bare.netplay_ok);
    EXPECT_EQ(bare.netplay_message,
              "Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump.");

    const std::string cue = write_cue_bin(dir, "good", disc.bin);
    const disc_inspection good = inspect_disc_image(cue, "", nullptr);
    // The fields of req are, in order, the full-cue flag, the track count, the lead-out flag, the
    // lead-out and the fingerprint. Zero or an empty string switches a rule off. A null message
    // stands for the lead-out text, which the loop builds because it contains the measured value.
    struct Rule {
        netplay_disc_requirements req;
        const char* message;
    } rules[] = {
        {{1, 0, 0, 0, ""}, ""},
        {{0, 2, 0, 0, ""}, "Disc has 1 track(s); netplay requires 2 (use the supported multi-track .cue dump)."},
        {{0, 1, 1, 5, ""}, nullptr},
        {{0, 0, 0, 0, std::string(64, 'a')}, "Disc TOC fingerprint does not match this build's required dump."},
        {{0, 0, 0, 0, good.toc_fingerprint}, ""},
        {{0, 0, 0, 0, "unmounted"}, "Disc TOC could not be opened for netplay."},
    };
    for (const Rule& rule : rules) {
        // The rules write their verdict into the inspection, so each row starts from a fresh copy.
        disc_inspection copy = good;
        // "unmounted" is a marker for this loop. Being non-empty it also switches the fingerprint
        // rule on, and that rule must then report the unopened table of contents instead of a
        // mismatch.
        if (rule.req.toc_fingerprint == "unmounted") copy.toc_mounted = 0;
        apply_netplay_disc_rules(copy, rule.req);
        const std::string want = rule.message ? rule.message
                                              : "Disc lead-out LBA " + std::to_string(good.leadout) + " != required 5.";
        EXPECT_EQ(copy.netplay_message, want);
        EXPECT_EQ(bool(copy.netplay_ok), want.empty());
    }
}

TEST(TocFingerprint, TextOfAOneTrackDataImage) {
    vt_test::TempDir dir;
    const std::string path = dir.write("big.iso", "");
    // Extends the empty file to 330000 sectors of 2048 bytes without writing them out, which gives
    // a lead-out of six digits.
    std::filesystem::resize_file(path, uint64_t(330000) * 2048);
    cd_image image;
    ASSERT_TRUE(cd_image_open(&image, path.c_str()));
    const std::string text = disc_toc_text(&image);
    EXPECT_EQ(text, "morvelant-toc-v1\ntracks=1\nleadout=330000\nt=1,a=0,start=0,pregap=0\n");
    uint8_t digest[32];
    // The fingerprint is the hash of exactly this text, final newline included, so a change to its
    // wording or spacing changes the fingerprint of every disc.
    sha256(text.data(), text.size(), digest);
    EXPECT_EQ(disc_toc_fingerprint(&image), hex_digest(digest));
    cd_image_close(&image);
}

}  // namespace
