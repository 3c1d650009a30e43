// What kind of image a path is, the one CUE layout that is taken, and the raw and CHD
// readers over images of ours.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "chd_image.h"
#include "disc_fixture.h"
#include "launcher/disc/disc_images.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;
using disc_test::Disc;
using disc_test::failure_of;

namespace {

// The tests compare these messages in full, so a change of wording in the launcher has to be made
// here too.
const std::string kSelect = "Select a CUE, BIN, CHD, IMG, or raw ISO disc image";
const std::string kUnsupportedCue =
    "Unsupported CUE layout\nThe supported USA dump has one BINARY file, one MODE2/2352 track, and INDEX 01 at "
    "00:00:00\nMulti-track or offset images cannot be imported by this build";
const std::string kIncomplete = "The CUE is incomplete\nIt needs FILE, TRACK 01 MODE2/2352, and INDEX 01 00:00:00";
const std::string kUnsupportedChd =
    "Unsupported CHD layout\nThe supported USA dump has one MODE2/2352 track with no pregap\nMulti-track or offset "
    "images cannot be imported by this build";

// None of these files exists, so the name alone decides and the path comes back as given. Case
// does not matter, and a file called just ".bin" passes although std::filesystem reports no
// extension for it.
TEST(DiscKinds, ImageNamesPassUntouchedAndOthersAreRefused) {
    for (const char* name : {"/nowhere/a.bin", "/nowhere/a.Iso", "/nowhere/a.img", "/nowhere/a.ChD", "/nowhere/.bin"})
        EXPECT_EQ(open_disc_candidate(name), fs::path(name)) << name;
    // Only the end of the last name counts: ".bin" before ".gz" does not help, nor does a folder
    // called "nowhere.cue".
    for (const char* name : {"/nowhere/a.bin.gz", "/nowhere/disc", "/nowhere.cue/disc"})
        EXPECT_EQ(failure_of([&] { open_disc_candidate(name); }), kSelect) << name;
    EXPECT_TRUE(is_chd_path("x.cHd"));
    EXPECT_FALSE(is_chd_path("x.chdx"));
    EXPECT_FALSE(is_chd_path("x.ch"));
}

// Each sheet beside a.bin: the message it ends with, empty when it validates.
struct SheetCase {
    const char* what;
    std::string text;
    std::string failure;
};

// Two refusals are told apart: a sheet with something other than the one layout is unsupported,
// while a sheet that ends before all three parts were seen is incomplete.
TEST(CueSheets, OnlyTheOneLayoutIsTaken) {
    const std::string track = "  TRACK 01 MODE2/2352\n";
    const std::string index = "    INDEX 01 00:00:00\n";
    const std::string file = "FILE \"a.bin\" BINARY\n";
    // The BOM is a literal of its own because a hex escape takes every hex digit that follows, and
    // the F of FILE would become part of it. The two long lines differ in kind: 1500 blanks
    // between words are accepted, a name of 3000 letters is refused as an unsupported layout.
    const SheetCase cases[] = {
        {"plain", file + track + index, ""},
        {"BOM and CRLF", "\xEF\xBB\xBF" "FILE \"a.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n", ""},
        {"lower case", "file a.bin binary\ntrack 01 mode2/2352\nindex 01 00:00:00\n", ""},
        {"blank lines and tabs", "\n \t\r\n" + file + "\t\n" + track + index + "   \n", ""},
        {"REM and CATALOG first", "REM made by us\nCATALOG 0000000000000\n" + file + track + "REM x\n" + index, ""},
        {"INDEX 00", file + track + "    INDEX 00 00:00:00\n" + index, kUnsupportedCue},
        {"PREGAP", file + track + "    PREGAP 00:02:00\n" + index, kUnsupportedCue},
        {"POSTGAP", file + track + index + "    POSTGAP 00:02:00\n", kUnsupportedCue},
        {"FLAGS", file + track + "    FLAGS DCP\n" + index, kUnsupportedCue},
        {"TRACK 02", file + "  TRACK 02 MODE2/2352\n" + index, kUnsupportedCue},
        {"second TRACK", file + track + index + "  TRACK 02 MODE2/2352\n    INDEX 01 00:00:00\n", kUnsupportedCue},
        {"AUDIO", file + "  TRACK 01 AUDIO\n" + index, kUnsupportedCue},
        {"WAVE", "FILE \"a.bin\" WAVE\n" + track + index, kUnsupportedCue},
        {"MP3", "FILE \"a.bin\" MP3\n" + track + index, kUnsupportedCue},
        {"second FILE", file + track + index + file, kUnsupportedCue},
        {"TRACK first", track + file + index, kUnsupportedCue},
        {"unquoted name with a blank", "FILE a b.bin BINARY\n" + track + index, kUnsupportedCue},
        {"blanks between the words", "FILE" + std::string(1500, ' ') + "a.bin\tBINARY\n" + track + index, ""},
        {"a line too long to match", "FILE \"" + std::string(3000, 'x') + ".bin\" BINARY\n" + track + index,
         kUnsupportedCue},
        {"FILE and TRACK only", file + track, kIncomplete},
        {"empty", "", kIncomplete},
    };
    // The image has to be there, or the accepted sheets would fail with the message for a missing
    // BIN. Each case then overwrites the same a.cue.
    Disc disc;
    disc.put("a.bin");
    for (const SheetCase& c : cases) {
        disc_test::write_file(disc.root() / "a.cue", c.text);
        std::string failure;
        fs::path data;
        // Caught by hand instead of with failure_of, because an accepted sheet must also yield the
        // path of its image.
        try {
            data = open_disc_candidate(disc.root() / "a.cue");
        } catch (const std::exception& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, c.failure) << c.what;
        if (c.failure.empty()) {
            EXPECT_EQ(data, disc.root() / "a.bin") << c.what;
        }
    }
}

TEST(CueSheets, NamesAreTakenFromTheSheetsFolderOrAsTheyStand) {
    Disc disc;
    disc_test::write_file(disc.root() / "my disc.bin", disc.bytes);
    disc_test::write_file(disc.root() / "sheets" / "quoted.cue", disc_test::cue_for("../my disc.bin"));
    // The path is joined but not normalised: "sheets/../my disc.bin" keeps its "..", and path
    // equality compares the parts as written.
    EXPECT_EQ(open_disc_candidate(disc.root() / "sheets" / "quoted.cue"), disc.root() / "sheets" / "../my disc.bin");
    const std::string absolute = (disc.root() / "my disc.bin").string();
    disc_test::write_file(disc.root() / "sheets" / "absolute.cue", disc_test::cue_for(absolute));
    // An absolute name stands alone, with nothing of the sheet's folder in front of it.
    EXPECT_EQ(open_disc_candidate(disc.root() / "sheets" / "absolute.cue"), fs::path(absolute));
    // Relative to the sheet, never to the working folder: a same-named file there is not it.
    disc_test::write_file(disc.root() / "sheets" / "alone.cue", disc_test::cue_for("my disc.bin"));
    // The image does exist one folder up, which is where quoted.cue found it with "../", but this
    // sheet names it without that step.
    EXPECT_EQ(failure_of([&] { open_disc_candidate(disc.root() / "sheets" / "alone.cue"); }),
              "The image named by the CUE is missing\nKeep the CUE and its referenced BIN together");
    // A folder that bears the image's name counts as a missing image, so existence alone is not
    // enough.
    fs::create_directories(disc.root() / "folder.bin");
    disc_test::write_file(disc.root() / "folder.cue", disc_test::cue_for("folder.bin"));
    EXPECT_NE(failure_of([&] { open_disc_candidate(disc.root() / "folder.cue"); }).find("is missing"),
              std::string::npos);
    // A missing sheet has its own message, different from that for a sheet whose image is missing.
    EXPECT_EQ(failure_of([&] { open_disc_candidate(disc.root() / "none.cue"); }),
              "Cannot read the disc image\nCheck that it exists and is not being changed by another program");
}

// The limit is inclusive: 65536 bytes are read, 65537 are refused before the layout matters.
TEST(CueSheets, SixtyFourKiBIsTheLargestSheet) {
    Disc disc;
    disc.put("a.bin");
    std::string text = disc_test::cue_for("a.bin");
    const std::string head = "REM ";
    // The sheet takes 64 bytes, "REM " 4 and the newline 1, which leaves 65467 letters to reach
    // 65536. The filler is a remark, so it changes nothing in the layout, and its length alone
    // does not get the sheet refused.
    text += head + std::string(65536 - text.size() - head.size() - 1, 'x') + "\n";
    ASSERT_EQ(text.size(), 65536u);
    disc_test::write_file(disc.root() / "a.cue", text);
    EXPECT_EQ(open_disc_candidate(disc.root() / "a.cue"), disc.root() / "a.bin");
    // The extra byte is a blank line, harmless in a smaller sheet, so only the size can be the
    // reason for the refusal.
    disc_test::write_file(disc.root() / "a.cue", text + "\n");
    EXPECT_EQ(failure_of([&] { open_disc_candidate(disc.root() / "a.cue"); }), "The CUE is too large or invalid");
}

// The image is 300 * 2352 = 705600 bytes, and sector 299 at offset 703248 is the last that can be
// read.
TEST(RawImages, WholeSectorsOnlyAndReadsStopAtTheEnd) {
    Disc disc;
    const fs::path bin = disc.put("a.bin");
    auto image = open_installed_image(bin);
    ASSERT_EQ(image->sector_count(), disc_test::kSectors);
    uint8_t sector[2352];
    ASSERT_TRUE(image->read(disc_test::kSectors - 1, sector));
    EXPECT_EQ(std::memcmp(sector, disc.bytes.data() + (disc_test::kSectors - 1) * 2352, 2352), 0);
    EXPECT_FALSE(image->read(disc_test::kSectors, sector));
    // The largest number guards the range check against wrapping: in 32 bits, this sector plus one
    // is 0.
    EXPECT_FALSE(image->read(UINT32_MAX, sector));
    ASSERT_TRUE(image->read(3, sector));  // a failed read spoils nothing
    EXPECT_EQ(std::memcmp(sector, disc.bytes.data() + 3 * 2352, 2352), 0);

    const std::string raw = "The image is not a raw disc image of 2352-byte sectors";
    // One byte over gives 705601, not a multiple of 2352. Zero bytes would divide evenly, so the
    // empty image needs a refusal of its own, and a missing file gets the same message.
    disc_test::write_file(disc.root() / "odd.img", disc.bytes + "x");
    disc_test::write_file(disc.root() / "empty.iso", "");
    for (const char* name : {"odd.img", "empty.iso", "missing.bin"})
        EXPECT_EQ(failure_of([&] { open_installed_image(disc.root() / name); }), raw) << name;
}

// A CHD made by chdman from a sheet beside the 300-sector image.
fs::path make_chd(const Disc& disc, const std::string& name, const std::string& sheet) {
    // Each CHD gets a sheet under its own name, so several layouts can be made over the one a.bin
    // without overwriting each other.
    disc_test::write_file(disc.root() / (name + ".cue"), sheet);
    const fs::path chd = disc.root() / (name + ".chd");
    vt_test::make_chd((disc.root() / (name + ".cue")).string(), chd.string());
    return chd;
}

TEST(ChdImages, OneDataTrackReadsAndOtherLayoutsAreRefused) {
    Disc disc;
    disc.put("a.bin");
    const fs::path good = make_chd(disc, "good", disc_test::cue_for("a.bin"));
    auto image = open_installed_image(good);
    ASSERT_EQ(image->sector_count(), disc_test::kSectors);
    uint8_t sector[2352];
    // The first sector, one from the middle and the last, each compared over all 2352 bytes with
    // the image the CHD was made from.
    for (const uint32_t s : {0u, 151u, disc_test::kSectors - 1}) {
        ASSERT_TRUE(image->read(s, sector)) << s;
        EXPECT_EQ(std::memcmp(sector, disc.bytes.data() + size_t{s} * 2352, 2352), 0) << s;
    }
    EXPECT_FALSE(image->read(disc_test::kSectors, sector));

    const std::string file = "FILE \"a.bin\" BINARY\n";
    // Each sheet departs from the accepted one in a single way and names the same a.bin, so the
    // layout is what gets it refused.
    const std::pair<const char*, std::string> refused[] = {
        {"two tracks", file + "  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n  TRACK 02 MODE2/2352\n    INDEX 01 00:02:00\n"},
        {"pregap", file + "  TRACK 01 MODE2/2352\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n"},
        {"audio", file + "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"},
    };
    int n = 0;
    for (const auto& [what, sheet] : refused) {
        const fs::path chd = make_chd(disc, "bad" + std::to_string(n++), sheet);
        // The constructor does not throw for a bad layout: it leaves zero sectors and keeps the
        // reason in error(). open_installed_image turns that same text into an exception, so code
        // that builds a ChdImage directly has to look at the count or the error itself.
        ChdImage bad(chd);
        EXPECT_EQ(bad.sector_count(), 0u) << what;
        EXPECT_EQ(bad.error(), kUnsupportedChd) << what;
        EXPECT_EQ(failure_of([&] { open_installed_image(chd); }), kUnsupportedChd) << what;
    }
    // A file that is no CHD at all gets the message for unreadable files, not the one for
    // unsupported layouts.
    disc_test::write_file(disc.root() / "junk.chd", "not a chd");
    EXPECT_EQ(failure_of([&] { open_installed_image(disc.root() / "junk.chd"); }),
              "Cannot read the CHD\nIt may be damaged, or need the parent CHD it was made against");
}

}  // namespace
