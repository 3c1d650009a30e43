// The full-disc verification: digests of files and decoded sectors, the size and growth
// checks, cancelling, and the two memos that let a later check skip the work.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <stdexcept>

#include "chd_image.h"
#include "disc_fixture.h"
#include "launcher/disc/disc_images.h"
#include "launcher/disc/disc_verify.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;
using disc_test::Disc;
using disc_test::failure_of;

namespace {

const std::string kMismatch =
    "The full disc SHA-256 does not match a supported revision\nThe image may be modified, damaged, or from another "
    "region\nUse an unmodified USA SLUS-09921 raw dump\nNo game data was installed and the game was not started";
// The text quotes the size of the real dump, although the table of these tests holds a record of
// 705600 bytes; the message is fixed and not built from the table.
const std::string kSize =
    "Unsupported image size or format\nUse the USA SLUS-09921 raw MODE2/2352 dump of 636,350,064 bytes\nCooked ISOs "
    "lose audio and video the game needs\nPAL and Japanese discs are not supported yet";
const std::string kCancelled = "Cancelled\nYour original image has been kept";

// Both counters run on through the whole process, so each test takes a reading first and compares
// the difference.
uint64_t hashed() { return hash_counters().bytes_hashed.load(); }
uint64_t decoded() { return hash_counters().sectors_decoded.load(); }

TEST(Verification, TheWholeImageDecides) {
    Disc disc;
    CancelFlag cancel{false};
    const fs::path cue = disc.put("a.cue");
    const VerifiedDisc good = verify_disc_image(cue, cancel, {}, disc.table);
    EXPECT_EQ(good.disc, &disc.table[0]);
    EXPECT_EQ(good.image, disc.root() / "a.bin");
    // The source is the sheet the caller chose. A bare image has none, so its source is empty, as
    // checked below.
    EXPECT_EQ(good.source, cue);
    // The result holds both files open, the image and its sheet.
    ASSERT_TRUE(good.open_files && good.open_files->data && good.open_files->cue);
    EXPECT_TRUE(verify_disc_image(disc.root() / "a.bin", cancel, {}, disc.table).source.empty());

    std::string changed = disc.bytes;
    // One bit in sector 52, with the size unchanged, so the refusal can only come from the digest.
    changed[123457] ^= 1;
    disc_test::write_file(disc.root() / "changed.bin", changed);
    EXPECT_EQ(failure_of([&] { verify_disc_image(disc.root() / "changed.bin", cancel, {}, disc.table); }), kMismatch);

    // A size that no record has is refused before anything is read.
    disc_test::write_file(disc.root() / "short.bin", disc.bytes.substr(2352));
    disc_test::write_file(disc.root() / "empty.iso", "");
    // The short image is still 299 whole sectors, so it is the table and not the sector size that
    // rules it out. The unchanged counter shows that no byte was hashed.
    for (const char* name : {"short.bin", "empty.iso"}) {
        const uint64_t before = hashed();
        EXPECT_EQ(failure_of([&] { verify_disc_image(disc.root() / name, cancel, {}, disc.table); }), kSize) << name;
        EXPECT_EQ(hashed(), before) << name;
    }
}

TEST(Verification, ProgressEndsAtAHundredAndAGrownFileIsIncomplete) {
    Disc disc;
    CancelFlag cancel{false};
    const fs::path bin = disc.put("a.bin");
    std::vector<unsigned> seen;
    verify_disc_image(bin, cancel, [&](const std::string& text, unsigned percent) {
        EXPECT_EQ(text, "Verifying the complete disc image...");
        seen.push_back(percent);
    }, disc.table);
    // The image is 705600 bytes, less than one 1 MiB block, so there is a single report and it is
    // the final one.
    EXPECT_EQ(seen, std::vector<unsigned>{100});
    // The file grows after the first block was read.
    bool grown = false;
    const auto grow = [&](const std::string&, unsigned) {
        // The exchange makes this append once only. The stream is a temporary and closes at the
        // end of the statement, so the new bytes are in the file before the verification goes on.
        if (!std::exchange(grown, true)) std::ofstream(bin, std::ios::app) << "more";
    };
    EXPECT_EQ(failure_of([&] { verify_disc_image(bin, cancel, grow, disc.table); }), "The image is incomplete");
    // Puts the original bytes back; the grown file would be refused for its size before the
    // callback ran.
    disc.put("a.bin");
    // One that never stops growing is not followed to an end that never comes.
    const auto keep_growing = [&](const std::string&, unsigned) { std::ofstream(bin, std::ios::app) << "more"; };
    EXPECT_EQ(failure_of([&] { verify_disc_image(bin, cancel, keep_growing, disc.table); }), "The image is incomplete");
}

TEST(Verification, CancelStopsWithinABlockAndAtTheNextThousandSectors) {
    Disc disc;
    disc.bytes = disc_test::image_bytes(1100);  // three blocks
    // The record has to be made again from the new bytes, or the larger image would fail the size
    // check and no block would be read.
    disc.table = disc_test::table_of(disc.bytes);
    const fs::path bin = disc.put("a.bin");
    CancelFlag cancel{false};
    const auto cancel_now = [&](const std::string&, unsigned) { cancel = true; };
    uint64_t before = hashed();
    EXPECT_EQ(failure_of([&] { verify_disc_image(bin, cancel, cancel_now, disc.table); }), kCancelled);
    // Exactly one block: the report after it sets the flag, and the second block is not hashed.
    EXPECT_EQ(hashed() - before, 1u << 20);

    // Sectors: the flag set while sector 5 is read takes effect at sector 1024.
    struct Watched : vantorque::DiscImage {
        RawImage raw;
        CancelFlag* flag;
        Watched(const fs::path& path, CancelFlag* f) : raw(path), flag(f) {}
        bool read(uint32_t sector, uint8_t* buffer) override {
            // Set before the read, and the read still succeeds, so the stop comes from the flag
            // and not from a failed sector. The flag is looked at again at sector 1024, by which
            // time sectors 0 to 1023 have been counted.
            if (sector == 5) *flag = true;
            return raw.read(sector, buffer);
        }
        uint32_t sector_count() const override { return raw.sector_count(); }
    };
    // Still set from the block test above; left so, it would stop the sectors before sector 5
    // could set it.
    cancel = false;
    Watched image(bin, &cancel);
    before = decoded();
    EXPECT_EQ(failure_of([&] { hash_disc_sectors(image, cancel, {}, "x"); }), kCancelled);
    EXPECT_EQ(decoded() - before, 1024u);
    // A flag that is already set stops the verification too, with no callback needed.
    cancel = true;
    EXPECT_EQ(failure_of([&] { verify_disc_image(bin, cancel, {}, disc.table); }), kCancelled);
}

// 100 ns since 1601, from the file's own status.
std::string identity_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    // Worked out here from stat, independently of the launcher. A time of 1 s and 250 ns after
    // 1970 gives 10000000 + 2 ticks, plus the span from 1601 to 1970; the part below 100 ns is
    // dropped.
    const int64_t ticks = int64_t(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100 + 116444736000000000;
    return std::to_string(st.st_size) + " " + std::to_string(ticks);
}

TEST(KnownMemo, AGoodMemoSkipsTheWorkAndATouchedFileIsHashedAgain) {
    Disc disc;
    CancelFlag cancel{false};
    const fs::path cue = disc.put("a.cue");
    const fs::path bin = disc.root() / "a.bin";
    uint64_t before = hashed();
    const VerifiedDisc first = check_disc_image(cue, cancel, {}, disc.table);
    // Without a memo the whole image is hashed, once.
    EXPECT_EQ(hashed() - before, disc.bytes.size());
    // One line of four fields: size, time, serial and digest. The first two tie the memo to the
    // file, the others name the record it matched.
    const std::string memo = identity_of(bin) + " SLUS-09921 " + disc.table[0].sha256 + "\n";
    EXPECT_EQ(disc_test::read_file(bin.string() + ".known"), memo);

    before = hashed();
    const VerifiedDisc again = check_disc_image(cue, cancel, {}, disc.table);
    // No byte is hashed, yet the result below has the same record, image and source as a full
    // check.
    EXPECT_EQ(hashed(), before);
    EXPECT_EQ(again.disc, &disc.table[0]);
    EXPECT_EQ(again.image, bin);
    EXPECT_EQ(again.source, cue);

    // Only the time moves and the bytes stay as they were, which is enough to make the memo
    // worthless.
    fs::last_write_time(bin, fs::last_write_time(bin) + std::chrono::seconds(5));
    before = hashed();
    check_disc_image(cue, cancel, {}, disc.table);
    EXPECT_EQ(hashed() - before, disc.bytes.size());
    EXPECT_EQ(disc_test::read_file(bin.string() + ".known"), identity_of(bin) + " SLUS-09921 " + disc.table[0].sha256 + "\n");

    // A memo naming a revision the table does not hold counts for nothing and is rewritten.
    disc_test::write_file(bin.string() + ".known", identity_of(bin) + " SLUS-00000 " + disc.table[0].sha256 + "\n");
    before = hashed();
    // Checked through the image this time and not the sheet: the memo lies beside the image, so
    // both ways use the same one.
    check_disc_image(bin, cancel, {}, disc.table);
    EXPECT_EQ(hashed() - before, disc.bytes.size());
    EXPECT_NE(disc_test::read_file(bin.string() + ".known").find(" SLUS-09921 "), std::string::npos);
}

TEST(VerifiedMemo, AGoodMemoSparesTheDecodingAndAShortOneIsIgnored) {
    Disc disc;
    CancelFlag cancel{false};
    disc.put("a.cue");
    const fs::path chd = disc.root() / "a.chd";
    vt_test::make_chd((disc.root() / "a.cue").string(), chd.string());
    // Two different digests: this one is over the compressed file, the table's is over the decoded
    // sectors.
    const std::string file_digest = disc_test::sha256_hex(disc_test::read_file(chd));
    const std::string disc_digest = disc.table[0].sha256;

    uint64_t before = decoded();
    VerifiedDisc result = verify_disc_image(chd, cancel, {}, disc.table);
    EXPECT_EQ(decoded() - before, disc_test::kSectors);
    EXPECT_EQ(result.image, chd);
    // A CHD has no sheet and is its own source, unlike a bare BIN, whose source is empty.
    EXPECT_EQ(result.source, chd);

    write_verified_marker(chd, file_digest, disc_digest);
    EXPECT_EQ(disc_test::read_file(chd.string() + ".verified"), file_digest + "\n" + disc_digest + "\n");
    before = decoded();
    verify_disc_image(chd, cancel, {}, disc.table);
    // Not one sector is decoded, as the memo already gives the disc digest for this file.
    EXPECT_EQ(decoded(), before);

    // Digests one digit short, a missing second digest, and a first digest that is well formed but
    // belongs to other bytes than this CHD's.
    const std::pair<const char*, std::string> ignored[] = {
        {"63 digits", file_digest.substr(1) + "\n" + disc_digest.substr(1) + "\n"},
        {"one word", file_digest + "\n"},
        {"another file", disc_digest + "\n" + disc_digest + "\n"},
    };
    for (const auto& [what, memo] : ignored) {
        disc_test::write_file(chd.string() + ".verified", memo);
        before = decoded();
        verify_disc_image(chd, cancel, {}, disc.table);
        // A bad memo is no error: the check falls back to decoding all 300 sectors and succeeds.
        EXPECT_EQ(decoded() - before, disc_test::kSectors) << what;
    }
    // A memo that lies about the disc does not make a wrong disc right.
    write_verified_marker(chd, file_digest, std::string(64, 'a'));
    // The first digest fits the file, so the memo is used, but its disc digest still has to be in
    // the table. The CHD itself is good, so decoding it would have passed; the refusal shows that
    // the memo's word was taken and then checked.
    EXPECT_EQ(failure_of([&] { verify_disc_image(chd, cancel, {}, disc.table); }), kMismatch);
}

}  // namespace
