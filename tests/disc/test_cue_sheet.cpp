// The cue sheet reader and the layout of track files, tracks and gaps as one run of LBAs.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "devices/disc/cd_image.h"
#include "devices/disc/cue_sheet.h"
#include "disc_fixtures.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace disc_test;

namespace {

// Renders the files in sheet order as one string, so a missing, extra or reordered record shows up
// in a single comparison. "bin" marks a BINARY type and "here" a file found on disk.
std::string files_of(const cue_sheet& s) {
    std::string out;
    for (const cue_file& f : s.files)
        out += "[" + f.name + (f.binary ? " bin" : "") + (f.exists ? " here" : "") + "]";
    return out;
}

// number audio file index01 index00(has) pregap postgap size mode1
std::string tracks_of(const cue_sheet& s) {
    std::ostringstream o;
    // A track without INDEX 00 prints "-", which keeps it apart from one whose INDEX 00 is at
    // frame 0.
    for (const cue_track& t : s.tracks)
        o << "[" << t.number << (t.audio ? " A" : " D") << " f" << t.file_index << " " << t.index01 << " "
          << (t.has_index00 ? std::to_string(t.index00) : "-") << " pre" << t.pregap << " post" << t.postgap << " s"
          << t.sector_size << (t.mode1 ? " m1" : "") << "]";
    return o.str();
}

// The text is parsed without a sheet on disk; files and tracks are the strings that files_of and
// tracks_of must give. Whether "here" is expected depends on the small files the test creates
// first.
struct ParseCase {
    const char* what;
    const char* text;
    const char* files;
    const char* tracks;
};

// Times are minutes, seconds and frames at 75 frames a second: 01:02:03 is 62 * 75 + 3 = 4653, and
// the highest time accepted, 99:59:74, is 5999 * 75 + 74 = 449999. A track is recorded when its
// INDEX 01 is read, so a track that has none when a FILE line arrives is dropped, and an invalid
// time leaves it waiting for a valid one. A sector size of 0 means that the sheet declared none
// that is recognised.
const ParseCase kParseCases[] = {
    {"two files, quoted names keep their case",
     "FILE \"Game (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
     "FILE \"Game (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n",
     "[Game (Track 1).bin bin here][Game (Track 2).bin bin here]",
     "[1 D f0 0 - pre0 post0 s2352][2 A f1 150 0 pre0 post0 s2352]"},
    {"lower case commands, CRLF lines, bare name",
     "file game.bin binary\r\n track 1 mode1/2048\r\n index 1 01:02:03\r\n", "[game.bin bin here]",
     "[1 D f0 4653 - pre0 post0 s2048 m1]"},
    {"a title or remark holding the word FILE is no FILE command",
     "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nTITLE \"PROFILE\"\nREM FILE \"b.bin\" BINARY\nINDEX 01 00:00:00\n",
     "[a.bin bin here]", "[1 D f0 0 - pre0 post0 s2352]"},
    {"missing type and missing closing quote",
     "FILE \"a.bin\"\nFILE \"broken.bin BINARY\nFILE \"\" BINARY\nFILE\n", "[a.bin here]", ""},
    {"out of range and overflowing times are ignored",
     "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:60:00\nINDEX 01 00:00:75\nINDEX 01 100:00:00\n"
     "INDEX 01 99999999999:00:00\nINDEX 01 -1:00:00\nINDEX 01 99:59:74\n",
     "[a.bin bin here]", "[1 D f0 449999 - pre0 post0 s2352]"},
    {"an INDEX before any FILE and a TRACK 0 are never recorded",
     "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\nFILE a.bin BINARY\nTRACK 00 MODE2/2352\nINDEX 01 00:00:00\n",
     "[a.bin bin here]", ""},
    {"PREGAP before INDEX 01 counts, after it is ignored; POSTGAP only after INDEX 01",
     "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nPOSTGAP 00:01:00\nPREGAP 00:02:00\nINDEX 01 00:00:00\n"
     "PREGAP 00:05:00\nPOSTGAP 00:00:10\n",
     "[a.bin bin here]", "[1 D f0 0 - pre150 post10 s2352]"},
    {"later INDEX lines of a recorded track are ignored; odd sizes are undeclared",
     "FILE a.bin BINARY\nTRACK 01 MODE2/2340\nINDEX 01 00:00:00\nINDEX 01 00:00:05\nINDEX 02 00:00:09\n"
     "TRACK 02 MODE2\nINDEX 01 00:01:00\nTRACK 03 MODE2/2336\nINDEX 01 00:02:00\n",
     "[a.bin bin here]", "[1 D f0 0 - pre0 post0 s0][2 D f0 75 - pre0 post0 s0][3 D f0 150 - pre0 post0 s2336]"},
    {"a FILE line ends the current track", "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nFILE b.wav WAVE\nINDEX 01 00:00:00\n",
     "[a.bin bin here][b.wav]", ""},
};

TEST(CueSheet, ParsesTheRecordsOfEachSheet) {
    vt_test::TempDir dir;
    // One byte is enough, as parsing looks at whether a file exists and not at its contents. b.wav
    // is not created, so its record comes out without "here".
    dir.write("a.bin", "x");
    dir.write("game.bin", "x");
    dir.write("Game (Track 1).bin", "x");
    dir.write("Game (Track 2).bin", "x");
    for (const ParseCase& c : kParseCases) {
        // The folder is passed separately because a stream has no location against which the FILE
        // names could be resolved.
        std::istringstream text(c.text);
        const cue_sheet s = parse_cue_text(text, dir.path());
        EXPECT_EQ(files_of(s), c.files) << c.what;
        EXPECT_EQ(tracks_of(s), c.tracks) << c.what;
    }
}

TEST(CueSheet, UnreadableSheetAndNameResolution) {
    vt_test::TempDir dir;
    // A sheet that cannot be read comes back as a record with read unset, not as an exception, and
    // such a record does not count as playable.
    const cue_sheet none = parse_cue_sheet(fs::path(dir.path()) / "missing.cue");
    EXPECT_FALSE(none.read);
    EXPECT_FALSE(cue_is_playable(none));

    // A sheet written where case does not matter finds the file through the folder scan.
    dir.write("disc/game.bin", "x");
    // The first name reaches the sheet as sub\..\GAME.BIN. It is not found although game.bin lies
    // in the folder, because the scan matches a plain name and does not follow the backslash path.
    const std::string cue = dir.write("disc/game.cue", "FILE \"sub\\..\\GAME.BIN\" BINARY\nFILE GAME.BIN BINARY\n");
    const cue_sheet s = parse_cue_sheet(cue);
    ASSERT_EQ(s.files.size(), 2u);
    EXPECT_FALSE(s.files[0].exists);
    EXPECT_TRUE(s.files[1].exists);
    // The path takes the spelling found on disk, while the name keeps the spelling of the sheet.
    // Opening needs the first on a file system where case matters.
    EXPECT_EQ(s.files[1].path, fs::path(dir.path()) / "disc" / "game.bin");
    EXPECT_EQ(s.files[1].name, "GAME.BIN");
    EXPECT_TRUE(path_has_extension("x/Y.CuE", ".cue"));
    // A file name of ".." counts as having no extension, and "cue" without a dot is a name and not
    // an extension.
    EXPECT_FALSE(path_has_extension("x/..", "."));
    EXPECT_FALSE(path_has_extension("x/cue", ".cue"));
}

// Prints first LBA, sector count, file index and offset within the file. The offset is in sectors,
// and a file index of -1 marks generated gap sectors that no file holds.
std::string extents_of(const cd_image& img) {
    std::ostringstream o;
    for (const cd_image_extent& e : img.extents)
        o << "{" << e.first_lba << "," << e.count << "," << e.file << "," << e.offset << "}";
    return o.str();
}

// Prints the LBA where the track begins, gap included, and then that of its INDEX 01. A 150-sector
// PREGAP at LBA 100 gives "100 250".
std::string layout_tracks_of(const cd_image& img) {
    std::ostringstream o;
    for (const cd_image_track& t : img.tracks)
        o << "[" << t.number << (t.audio ? "A" : "D") << " " << t.first_lba << " " << t.index01_lba << "]";
    return o.str();
}

// An empty extents string doubles as the sign that the open must fail. Such cases also expect no
// tracks and 0 sectors, so a refused open may leave nothing of a half-built layout in the image.
struct LayoutCase {
    const char* what;
    const char* cue;
    // The first entry must be the sheet's first FILE, since its path is compared with the image's
    // path. A file that should be missing is named in the cue but left out here.
    std::vector<std::pair<const char*, uint64_t>> files;  // name, size in bytes
    const char* extents;                                  // empty: the open fails
    const char* tracks;
    uint32_t sectors;
};

constexpr uint64_t R = 2352, C = 2048;

// In the first case 50:00:00 is LBA 225000, so the second track gets the last 5000 of 230000
// sectors. In the POSTGAP case the first track ends at sector 75, ten generated sectors follow,
// and the file goes on from offset 75 at LBA 85. A partial last sector is not counted: 5 * R + 100
// bytes give 5. For a time past the end, the track's first LBA stops at 20, the end of the file,
// while its INDEX 01 keeps 45000.
const LayoutCase kLayoutCases[] = {
    {"one file, a data track and an audio track with INDEX 00",
     "FILE \"g.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 00 50:00:00\n"
     "  INDEX 01 50:02:00\n",
     {{"g.bin", 230000 * R}}, "{0,225000,0,0}{225000,5000,0,225000}", "[1D 0 0][2A 225000 225150]", 230000},
    {"a file per track",
     "FILE t1.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nFILE t2.bin BINARY\nTRACK 02 AUDIO\n"
     "INDEX 00 00:00:00\nINDEX 01 00:02:00\nFILE t3.bin BINARY\nTRACK 03 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:01:00\n",
     {{"t1.bin", 1000 * R}, {"t2.bin", 400 * R}, {"t3.bin", 300 * R}},
     "{0,1000,0,0}{1000,400,1,0}{1400,300,2,0}", "[1D 0 0][2A 1000 1150][3A 1400 1475]", 1700},
    {"PREGAP sectors are generated and move every later LBA",
     "FILE t1.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nFILE t2.bin BINARY\nTRACK 02 AUDIO\n"
     "PREGAP 00:02:00\nINDEX 01 00:00:00\n",
     {{"t1.bin", 100 * R}, {"t2.bin", 50 * R}}, "{0,100,0,0}{100,150,-1,0}{250,50,1,0}",
     "[1D 0 0][2A 100 250]", 300},
    {"POSTGAP follows the track's own sectors",
     "FILE g.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nPOSTGAP 00:00:10\nTRACK 02 AUDIO\n"
     "INDEX 01 00:01:00\n",
     {{"g.bin", 200 * R}}, "{0,75,0,0}{75,10,-1,0}{85,125,0,75}", "[1D 0 0][2A 85 85]", 210},
    {"a sheet without tracks gives one data track over all its files",
     "FILE a.iso BINARY\nFILE b.bin BINARY\n", {{"a.iso", 10 * C}, {"b.bin", 5 * R + 100}},
     "{0,10,0,0}{10,5,1,0}", "[1D 0 0]", 15},
    {"times past the end of the file stay inside it",
     "FILE g.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 10:00:00\n",
     {{"g.bin", 20 * R}}, "{0,20,0,0}", "[1D 0 0][2A 20 45000]", 20},
    {"MODE2/2336 cannot be used", "FILE g.bin BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n",
     {{"g.bin", 10 * R}}, "", "", 0},
    {"two sizes in one file cannot be used",
     "FILE g.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nTRACK 02 MODE2/2352\nINDEX 01 00:01:00\n",
     {{"g.bin", 10 * R}}, "", "", 0},
    {"a missing track file", "FILE g.bin BINARY\nFILE gone.bin BINARY\n", {{"g.bin", 10 * R}}, "", "", 0},
    {"an empty track file", "FILE g.bin BINARY\n", {{"g.bin", 0}}, "", "", 0},
    {"a WAVE track file", "FILE g.bin BINARY\nFILE t.wav WAVE\n", {{"g.bin", 10 * R}, {"t.wav", 10 * R}}, "", "",
     0},
    {"a sheet without FILE", "REM nothing\n", {}, "", "", 0},
};

TEST(CueLayout, LaysOutFilesTracksAndGaps) {
    for (const LayoutCase& c : kLayoutCases) {
        // A new folder for each case, so a file left by an earlier one cannot stand in for a file
        // that should be missing.
        vt_test::TempDir dir;
        for (const auto& [name, size] : c.files) sparse_file(dir, name, size);
        const std::string cue = dir.write("disc.cue", c.cue);
        cd_image img;
        const bool ok = cd_image_open(&img, cue.c_str());
        // Stops the test on a mismatch, because the layout comparisons below mean nothing if the
        // open went the wrong way.
        ASSERT_EQ(ok, c.extents[0] != '\0') << c.what;
        EXPECT_EQ(extents_of(img), c.extents) << c.what;
        EXPECT_EQ(layout_tracks_of(img), c.tracks) << c.what;
        EXPECT_EQ(cd_image_sector_count(&img), c.sectors) << c.what;
        if (ok) {
            // The image reports the path of the first track file, not that of the cue sheet.
            EXPECT_EQ(img.path, (fs::path(dir.path()) / c.files[0].first).string()) << c.what;
        }
        cd_image_destroy(&img);
    }
}

TEST(CueLayout, RawOrCookedTrackFiles) {
    vt_test::TempDir dir;
    // The length is given because the pattern begins with a zero byte; without it the string would
    // end up empty.
    const std::string sync("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 12);
    // A declared size wins over the contents, so MODE1/2048 stays cooked even when the file starts
    // with the sync pattern. The pattern decides when the sheet gives no size or the file is
    // opened alone. Five bytes still open, as a cooked file with 5 / 2048 = 0 whole sectors.
    struct Case {
        const char* what;
        std::string bytes;
        const char* cue_track;  // null: the file opened alone
        bool opens, raw;
    } cases[] = {
        {"sync pattern", sync + std::string(2352 * 2 - 12, 'x'), nullptr, true, true},
        {"no sync pattern", std::string(2048 * 3, 'x'), nullptr, true, false},
        {"shorter than the pattern, not a raw size", "short", nullptr, true, false},
        {"declared 2048 over a raw-looking file", sync + std::string(4096, 'x'), "MODE1/2048", true, false},
        {"MODE2 without a size probes the sync", sync + std::string(2352 - 12, 'x'), "MODE2", true, true},
        {"declared 2336", std::string(2336, 'x'), "MODE2/2336", false, false},
    };
    for (const Case& c : cases) {
        const std::string bin = dir.write("t.bin", c.bytes);
        std::string path = bin;
        if (c.cue_track)
            path = dir.write("t.cue", std::string("FILE t.bin BINARY\nTRACK 01 ") + c.cue_track + "\nINDEX 01 00:00:00\n");
        cd_image img;
        ASSERT_EQ(cd_image_open(&img, path.c_str()), c.opens) << c.what;
        if (c.opens) {
            ASSERT_EQ(img.track_files.size(), 1u);
            EXPECT_EQ(img.track_files[0].raw, c.raw) << c.what;
            EXPECT_EQ(static_cast<uint64_t>(img.track_files[0].sector_count), c.bytes.size() / (c.raw ? 2352 : 2048))
                << c.what;
        }
        // Starts as the opposite of the expected answer, so a probe that reports success without
        // setting it is caught.
        bool raw = !c.raw;
        EXPECT_EQ(disc_image_probe_raw(path.c_str(), &raw), c.opens) << c.what;
        if (c.opens) {
            EXPECT_EQ(raw, c.raw) << c.what;
        }
        cd_image_destroy(&img);
    }
    bool raw = false;
    EXPECT_FALSE(disc_image_probe_raw((dir.path() + "/none.cue").c_str(), &raw));
    // An empty file is refused, unlike the five-byte file above, which opens with no whole sector.
    EXPECT_FALSE(disc_image_probe_raw(dir.write("empty.bin", "").c_str(), &raw));
}

}  // namespace
