// Bounded random mutation of cue sheets and ISO 9660 volumes: whatever the bytes, the readers
// stay inside their buffers and the image, and the layout they build stays consistent. The
// generator is seeded, so every run tries the same inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "devices/disc/cd_image.h"
#include "devices/disc/cue_sheet.h"
#include "devices/disc/disc_api.h"
#include "devices/disc/disc_mount.h"
#include "devices/disc/iso9660.h"
#include "disc_fixtures.h"
#include "fake_services.h"
#include "temp_dir.h"

using namespace disc_test;

namespace {

// Feeds damaged cue sheets and ISO volumes to the disc readers and checks bounds and consistency
// instead of exact results. Each round copies a valid seed, edits it through Mutator, writes it
// under a new name, opens it and runs the lookups and reads over it. The same Mutator also draws
// the sector numbers and read sizes used after opening, so adding or removing a single draw
// changes the inputs of the rest of that test. A floor on the successes at the end of each test
// keeps it from passing merely because the readers rejected nearly everything.
constexpr int kCueRounds = 3000;
constexpr int kIsoRounds = 1500;

class Mutator {
public:
    explicit Mutator(uint32_t seed) : rng_(seed) {}

    // Zero gives 0 instead of a division by zero. Plain modulo is slightly uneven but repeatable:
    // mt19937 output is fixed by the standard, while the results of std::uniform_int_distribution
    // differ between libraries.
    uint32_t below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(rng_() % n); }

    // One to four edits: a byte, a dictionary word inserted, a range removed or doubled.
    void mutate(std::string& s, const std::vector<std::string>& words, size_t hot_begin, size_t hot_end) {
        const int edits = 1 + static_cast<int>(below(4));
        for (int i = 0; i < edits && !s.empty(); ++i) {
            // An empty hot range, such as the 0, 0 passed for cue sheets, means the whole string.
            const size_t span = hot_end > hot_begin ? hot_end - hot_begin : s.size();
            // Earlier edits may have shortened the string below the hot range, so the position is
            // held to the last existing byte. The loop condition rules out an empty string, where
            // size() - 1 would wrap.
            const size_t at = std::min(s.size() - 1, (hot_end > hot_begin ? hot_begin : 0) + below(static_cast<uint32_t>(span)));
            // Without words only the two overwriting edits are drawn. The length then stays the
            // same, and case 2 never indexes an empty list.
            switch (below(words.empty() ? 2 : 5)) {
            case 0: s[at] = static_cast<char>(below(256)); break;
            // Flipping one bit always changes the byte, whereas the overwrite above may draw the
            // value already there.
            case 1: s[at] = static_cast<char>(s[at] ^ (1u << below(8))); break;
            case 2: {
                const std::string& w = words[below(static_cast<uint32_t>(words.size()))];
                s.insert(at, w);
                break;
            }
            // Removes 1 to 16 bytes; erase stops at the end of the string by itself, and may leave
            // it empty.
            case 3: s.erase(at, below(16) + 1); break;
            // substr makes a separate copy of up to 40 bytes first, so the insertion does not read
            // from the string it is moving.
            case 4: s.insert(at, s.substr(at, below(40) + 1)); break;
            }
        }
    }

private:
    std::mt19937 rng_;
};

// Extents must cover the disc from sector 0 without gap or overlap: counts of 10 and 20 need
// first_lba 0 and 10 and a sector_count of 30. The assertions are fatal only to this helper; the
// calling test goes on after a failure.
void expect_consistent_layout(const cd_image& img) {
    int64_t next = 0;
    for (const cd_image_extent& e : img.extents) {
        ASSERT_EQ(e.first_lba, next);
        next += e.count;
        // A negative index refers to no track file, so there is no file size to hold the extent
        // to.
        if (e.file >= 0) {
            ASSERT_LT(static_cast<size_t>(e.file), img.track_files.size());
            // The sum is made in 64 bits, so a huge offset cannot wrap round and pass the check.
            ASSERT_LE(static_cast<int64_t>(e.offset) + e.count, img.track_files[e.file].sector_count);
        }
    }
    ASSERT_EQ(next, img.sector_count);
    ASSERT_FALSE(img.tracks.empty());
}

TEST(DiscFuzz, CueSheetsOfAnyShape) {
    fake().reset();
    disc_set_hooks(nullptr);
    vt_test::TempDir dir;
    // The explicit length of 12 is needed because the literal starts with a zero byte, which would
    // otherwise end it at once. The bytes go in front of the pattern and overwrite none of it.
    dir.write("a.bin", std::string("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 12) + pattern_file(1, 30, 2352));
    dir.write("b.bin", pattern_file(2, 10, 2048));
    dir.write("c.iso", pattern_file(3, 5, 2048));
    // The seeds differ in quoting, letter case, line endings, pregaps, postgaps, path separators
    // and file types, so small edits start from quite different parser states.
    const std::vector<std::string> seeds = {
        "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n",
        "FILE a.bin BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n  POSTGAP 00:00:05\n TRACK 02 AUDIO\n"
        "  INDEX 00 00:00:10\n  INDEX 01 00:00:12\nFILE \"b.bin\" BINARY\n TRACK 03 MODE1/2048\n  PREGAP 00:00:30\n"
        "  INDEX 01 00:00:00\n",
        "REM GENRE x\nTITLE \"PROFILE\"\nFILE c.iso BINARY\nFILE A.BIN binary\r\n track 2 audio\r\n index 1 00:00:01\r\n",
        "FILE \"sub\\..\\a.bin\" BINARY\nFILE x.wav WAVE\n TRACK 01 AUDIO\n INDEX 01 00:00:00\n",
    };
    const std::vector<std::string> words = {
        "FILE ", "TRACK ", "INDEX ", "PREGAP ", "POSTGAP ", "\"", "BINARY", "AUDIO", "MODE1/2352", "MODE2/2048",
        "MODE2/2336", "99:59:74", "00:02:00", "-1", "4294967296", "\n", "\r\n", "a.bin", "b.bin", "\\", ":", "REM ",
        " 01 ", " 00 ", "/"};
    Mutator m(0x5EEDC0DE);
    // Holds the largest request below, a raw run of four 2352-byte sectors.
    std::vector<uint8_t> buf(4 * 2352);
    int opened = 0;
    for (int round = 0; round < kCueRounds; ++round) {
        std::string text = seeds[static_cast<size_t>(round) % seeds.size()];
        m.mutate(text, words, 0, 0);
        // A new file each round: rewriting one in place makes the file system flush it.
        const std::string cue_path = dir.write("f" + std::to_string(round) + ".cue", text);
        const cue_sheet sheet = parse_cue_sheet(cue_path);
        ASSERT_TRUE(sheet.read);
        for (const cue_track& t : sheet.tracks) {
            ASSERT_GT(t.number, 0) << text;
            ASSERT_LT(t.file_index, sheet.files.size()) << text;
            // 449999 is 99:59:74 in sectors, the largest time two digits a field can write: (99 *
            // 60 + 59) * 75 + 74.
            ASSERT_LE(t.index01, 449999) << text;
            ASSERT_LE(t.pregap, 449999) << text;
        }
        cd_image img;
        if (cd_image_open(&img, cue_path.c_str())) {
            ++opened;
            expect_consistent_layout(img);
            const uint32_t count = cd_image_sector_count(&img);
            // Tries both sides of the end of the disc. With a count of 0, count - 1 wraps to
            // 0xFFFFFFFF, which is just another sector outside the image.
            const uint32_t probe[] = {0, count - 1, count, m.below(count + 2), 0xFFFFFFFFu};
            for (uint32_t lba : probe) {
                cd_image_read_raw(&img, lba, buf.data());
                cd_image_read_user(&img, lba, buf.data());
                cd_image_read_raw_run(&img, lba, 4, buf.data());
                disc_read_user_run(&img, lba, 2, buf.data());
            }
            for (const cd_image_track& t : img.tracks) cd_image_track_start(&img, t.number);
        }
        // Runs after a failed open as well, so destroying must cope with an image that never
        // opened.
        cd_image_destroy(&img);
        bool raw = false;
        disc_image_probe_raw(cue_path.c_str(), &raw);
        const disc_mount_plan plan = validate_cue_for_play(cue_path);
        // Even a sheet that cannot be used must leave the plan with a path to mount.
        ASSERT_FALSE(plan.mount.empty());
        std::filesystem::remove(cue_path);
    }
    // The mutations must leave enough sheets usable to reach the layout and the reads.
    EXPECT_GT(opened, kCueRounds / 4);
}

TEST(DiscFuzz, IsoVolumesOfAnyShape) {
    vt_test::TempDir dir;
    const std::string seed = make_iso(dir,
                                      {{"SYSTEM.CNF", system_cnf()},
                                       {"MAIN.EXE", psx_exe()},
                                       {"DATA/FILE.BIN", kDataFileBin},
                                       {"DATA/SUB/X.BIN", "x"}},
                                      "FUZZ");
    // The descriptor and the directories are where damage matters.
    cd_image probe;
    const std::string seed_path = dir.write("seed.iso", seed);
    ASSERT_TRUE(cd_image_open(&probe, seed_path.c_str()));
    iso_dir_entry data{};
    // Shows that the undamaged seed can be searched one folder down, so later misses come from the
    // edits.
    ASSERT_TRUE(cd_image_find_file(&probe, "DATA/FILE.BIN", &data));
    // ISO 9660 volume descriptors start at sector 16, byte 32768.
    const size_t hot_begin = 16 * 2048;
    // Reaches three sectors from the root directory. With the root at sector 23, for example, the
    // range would end at byte 26 * 2048 = 53248.
    const size_t hot_end = std::min(seed.size(), static_cast<size_t>(probe.root_lba + 3) * 2048);
    cd_image_destroy(&probe);

    const std::vector<std::string> words = {std::string(1, '\0'), std::string(4, '\xFF'), std::string("\x22", 1),
                                            std::string("\xFF", 1), ";1", "CD001"};
    Mutator m(0xD15C0);
    std::vector<uint8_t> buf(64 * 1024);
    const char* const names[] = {"SYSTEM.CNF", "DATA/FILE.BIN", "DATA", "MAIN.EXE", "DATA/SUB"};
    int found = 0;
    for (int round = 0; round < kIsoRounds; ++round) {
        std::string iso = seed;
        // One round in four may insert or remove bytes, which shifts every later sector off its
        // boundary. The other three only overwrite, so the structures stay aligned and the damage
        // reaches deeper code.
        m.mutate(iso, round % 4 == 0 ? words : std::vector<std::string>{}, hot_begin, hot_end);
        const std::string path = dir.write("f" + std::to_string(round) + ".iso", iso);
        cd_image img;
        // Damage inside the volume must not stop the image from opening; it may only make lookups
        // fail.
        ASSERT_TRUE(cd_image_open(&img, path.c_str()));
        const uint32_t count = cd_image_sector_count(&img);
        // Bytes from the entry's first sector to the end of the image: with 30 sectors, an entry
        // at 28 can hold 4096. Starting at or past the end gives 0, which also avoids the unsigned
        // subtraction wrapping.
        auto held = [&](const iso_dir_entry& e) {
            return e.lba < count ? static_cast<uint64_t>(count - e.lba) * 2048 : 0;
        };
        for (const iso_dir_entry& e : cd_image_list_dir(&img, "")) {
            ASSERT_LE(e.length, held(e));
            if (!e.directory) continue;
            for (const iso_dir_entry& f : cd_image_list_dir(&img, e.name)) ASSERT_LE(f.length, held(f));
        }
        for (const char* name : names) {
            iso_dir_entry e{};
            if (!cd_image_find_file(&img, name, &e)) continue;
            ++found;
            ASSERT_LE(e.length, held(e));
            // Between 0 and 65535, so the limit stays below the buffer size and is often shorter
            // than the file.
            const size_t max = m.below(static_cast<uint32_t>(buf.size()));
            ASSERT_LE(cd_image_read_file(&img, name, buf.data(), max), max);
        }
        cd_image_destroy(&img);
        std::filesystem::remove(path);
    }
    // Counts successful lookups, up to five a round, so the floor is one in five of 7500.
    EXPECT_GT(found, kIsoRounds);  // most volumes stay readable enough to look into
}

}  // namespace
