// The commit's check of stock overlay ranges: range digests read from a BIN/CUE pair, the
// bare BIN, a cooked ISO and a CHD of the same disc agree with the bytes the disc holds;
// each refusal has its text; an overlay whose stock bytes differ stops the commit.
#include <gtest/gtest.h>

#include <string>

#include "chd_image.h"
#include "core/hash/checksum.h"
#include "devices/boot/disc_fingerprint.h"
#include "files.h"
#include "mods/mod_boot.h"
#include "mods/mod_overlay_verify.h"
#include "mods/mod_runtime.h"
#include "mods_fixture.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

using namespace MorvelantV4;
using Target = ModPatchTarget;

// The digest as 64 hex digits, the form in which an overlay states its expected bytes.
std::string digest_of(const std::string& bytes) {
    uint8_t d[32];
    sha256(bytes.data(), bytes.size(), d);
    return hex_digest(d);
}

// One disc in four forms: its 2048-byte sectors (the ISO) are the user data of the BIN's.
class StockRanges : public mods_test::ModsTest {
protected:
    // Shared by the whole suite. The tests read the disc images and leave them unchanged. A
    // pointer lets TearDownTestSuite remove the directory instead of leaving that to the program's
    // exit.
    static inline vt_test::TempDir* dir = nullptr;
    static inline std::string iso, bin, iso_path, bin_path, cue_path, chd_path;

    static void SetUpTestSuite() {
        dir = new vt_test::TempDir;
        // chdman's verify refuses very small images.
        iso.resize(300 * 2048);
        // 2048 * 13 is a multiple of 256, so without the second term every sector would hold the
        // same bytes and a read from the wrong sector would go unseen. With it, sector 0 starts
        // with 0 and sector 1 with 2048 / 509 = 4.
        for (size_t i = 0; i < iso.size(); ++i) iso[i] = char(i * 13 + i / 509);
        iso_path = dir->write("disc.iso", iso);
        bin_path = dir->path() + "/disc.bin";
        cue_path = dir->path() + "/disc.cue";
        ASSERT_EQ(vt_test::run_tool({VT_DISC_PACK, iso_path, bin_path, cue_path}), 0);
        // Read back because the packer adds the raw sectors' headers and trailing bytes. The raw
        // cases take their expected bytes from here.
        bin = vt_test::read_file(bin_path);
        chd_path = dir->path() + "/disc.chd";
        // Made from the CUE, so the BIN and CUE must exist by now.
        vt_test::make_chd(cue_path, chd_path);
    }
    static void TearDownTestSuite() { delete dir; }
};

TEST_F(StockRanges, DigestsAreOfTheBytesTheDiscHolds) {
    // 300 sectors: 614400 bytes of user data become 705600 raw bytes. The raw cases below cut
    // their slices out of `bin` on this assumption.
    ASSERT_EQ(bin.size(), iso.size() / 2048 * 2352);
    const uint64_t user_end = iso.size(), raw_end = bin.size();
    // Offsets count user bytes for disc_user and file bytes for disc_raw. The 7000 user bytes from
    // 1000 take 1048 of sector 0, all of sectors 1 and 2, and 1856 of sector 3. The 5000 raw bytes
    // from 2300 start 52 bytes before the end of sector 0. A range of length 0 succeeds with the
    // digest of no bytes.
    const struct {
        const char* what;
        std::string image;
        Target target;
        uint64_t offset, length;
        std::string bytes;  // what the digest is of
    } cases[] = {
        // 5 bytes at 24 + 2043 of sector 0, then 5 at 24 of sector 1.
        {"user data across a sector end, CUE", cue_path, Target::disc_user, 2043, 10, iso.substr(2043, 10)},
        {"user data across a sector end, bare BIN", bin_path, Target::disc_user, 2043, 10, iso.substr(2043, 10)},
        {"user data of a cooked ISO", iso_path, Target::disc_user, 2043, 10, iso.substr(2043, 10)},
        {"user data of a CHD", chd_path, Target::disc_user, 2043, 10, iso.substr(2043, 10)},
        {"several user sectors", cue_path, Target::disc_user, 1000, 7000, iso.substr(1000, 7000)},
        {"raw bytes over chunks", cue_path, Target::disc_raw, 100, 5000, bin.substr(100, 5000)},
        {"raw bytes of a CHD", chd_path, Target::disc_raw, 2300, 5000, bin.substr(2300, 5000)},
        {"user data up to the end", cue_path, Target::disc_user, user_end - 10, 10, iso.substr(user_end - 10)},
        {"raw bytes up to the end", bin_path, Target::disc_raw, raw_end - 7, 7, bin.substr(raw_end - 7)},
        {"nothing", cue_path, Target::disc_raw, 0, 0, ""},
    };
    for (const auto& c : cases) {
        std::string digest, error;
        // The expected digest comes from the slice in memory, so the four forms are checked
        // against the disc's content and not just against one another.
        EXPECT_TRUE(mod_stock_range_sha256(c.image, c.target, c.offset, c.length, &digest, &error)) << c.what << error;
        EXPECT_EQ(digest, digest_of(c.bytes)) << c.what;
    }
}

TEST_F(StockRanges, EachRefusalHasItsText) {
    const std::string missing_bin = dir->path() + "/gone.bin", missing_chd = dir->path() + "/gone.chd";
    // The CUE names the real disc.bin, so the refusal comes from its 2336-byte sector form and not
    // from an absent file.
    const std::string odd_cue = dir->write("odd.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2336\n    INDEX 01 00:00:00\n");
    const std::string empty_cue = dir->write("empty.cue", "REM no file\n");
    // The first two ranges start inside the disc and end one byte too far: 10 bytes are left and
    // 11 are asked for, then 7 and 8. The third starts beyond the end, where the unsigned size
    // minus offset would wrap to a huge number. Sector 4000 is far past the 300 of this disc.
    const struct {
        const char* what;
        std::string image;
        Target target;
        uint64_t offset, length;
        std::string error;
    } cases[] = {
        {"one byte past the user data", cue_path, Target::disc_user, iso.size() - 10, 11,
         "overlay expected range exceeds stock image"},
        {"one byte past the raw file", bin_path, Target::disc_raw, bin.size() - 7, 8,
         "overlay expected range exceeds stock image"},
        {"a start past the file", bin_path, Target::disc_raw, bin.size() + 1, 1, "overlay expected range exceeds stock image"},
        {"past the CHD's sectors", chd_path, Target::disc_user, uint64_t(4000) * 2048, 1,
         "overlay expected range exceeds stock CHD"},
        {"no BIN", missing_bin, Target::disc_raw, 0, 1, "cannot open stock image range: " + missing_bin},
        {"no CHD", missing_chd, Target::disc_raw, 0, 1, "cannot open stock CHD range: " + missing_chd},
        {"sectors of unknown form", odd_cue, Target::disc_user, 0, 1,
         "cannot determine stock image sector geometry: " + odd_cue},
        {"a CUE without a file", empty_cue, Target::disc_raw, 0, 1, "disc CUE has no source file: " + empty_cue},
    };
    for (const auto& c : cases) {
        // Starts as "x" so that the check below proves a refusal empties the digest.
        std::string digest = "x", error;
        EXPECT_FALSE(mod_stock_range_sha256(c.image, c.target, c.offset, c.length, &digest, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(digest, "") << c.what;
    }
}

// The payload's length is also the length of the stock range to check. Its 0xEE bytes play no part
// in the check, since the expected digest is of the bytes being replaced.
ModPlanOverlay overlay(uint64_t offset, size_t length, std::string expected, const char* feature = "f") {
    ModPlanOverlay o;
    o.target = Target::disc_user;
    o.offset = offset;
    o.payload.assign(length, 0xEE);
    o.expected_sha256 = std::move(expected);
    o.package = "pkg";
    o.feature = feature;
    return o;
}

TEST_F(StockRanges, OverlaysAreCheckedInPlanOrderUntilTheFirstFailure) {
    // Byte 4096 is the start of user sector 2. `wrong` has the form of a digest but matches
    // nothing here.
    const std::string right = digest_of(iso.substr(4096, 16)), wrong = std::string(64, '0');
    // 2^40 bytes lies far past the disc, so an attempt to read there gives the range error. That
    // tells apart an overlay that was checked from one that was skipped.
    const uint64_t far = uint64_t(1) << 40;
    // The two cases that pair `far` with a wrong digest have opposite orders and expect different
    // texts: the first entry decides, and the second is not reached. The overlay without a digest
    // passes at `far`, which shows that its range is never read.
    const struct {
        const char* what;
        std::vector<ModPlanOverlay> overlays;
        std::string error;  // empty: the check passes
    } cases[] = {
        {"no expected digest: not read at all", {overlay(far, 4, "")}, ""},
        {"the stock bytes match", {overlay(4096, 16, right)}, ""},
        {"they differ", {overlay(4096, 16, right), overlay(4096, 16, wrong, "g")},
         "pkg/g: stock overlay range checksum failed"},
        {"the first failure ends the check", {overlay(4096, 16, wrong), overlay(far, 4, right)},
         "pkg/f: stock overlay range checksum failed"},
        {"a range that cannot be read", {overlay(far, 4, right), overlay(4096, 16, wrong)},
         "overlay expected range exceeds stock image"},
    };
    // A local state with just the disc path set, so the global runtime stays out of this test.
    ModRuntimeState state;
    state.disc_path = cue_path;
    for (const auto& c : cases) {
        ModResolution plan;
        plan.overlays = c.overlays;
        std::string error;
        EXPECT_EQ(mod_verify_overlay_ranges(state, plan, &error), c.error.empty()) << c.what;
        // Passing cases expect an empty text, so success must leave `error` untouched or empty.
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST_F(StockRanges, AnOverlayForAnotherDiscStopsTheCommitAndKeepsTheEarlierPlan) {
    vt_test::TempDir mods;
    std::string error;
    ASSERT_TRUE(mod_runtime_boot(mods.path(), "SLUS-00001", 0, {}, &error)) << error;
    // The commit checks overlays against this disc, so the path must be set before the first
    // commit.
    mod_runtime_state().disc_path = cue_path;
    ModResolution first;
    first.ok = true;
    first.fingerprint = "first";
    first.overlays.push_back(overlay(4096, 16, digest_of(iso.substr(4096, 16))));
    ASSERT_TRUE(mod_commit_resolution(first, false, false, &error)) << error;
    // Differs from the first plan in its fingerprint and expected digest alone, so the refusal can
    // come from nothing else.
    ModResolution other = first;
    other.fingerprint = "other";
    // The digest of sector 0's first bytes, while the overlay still covers byte 4096. The fill
    // pattern starts with 0 there and with 8 at 4096, so the two can't match.
    other.overlays[0].expected_sha256 = digest_of(iso.substr(0, 16));
    EXPECT_FALSE(mod_commit_resolution(other, false, false, &error));
    EXPECT_EQ(error, "pkg/f: stock overlay range checksum failed");
    // The check comes before the plan is replaced, so a failed commit leaves the earlier one in
    // force.
    EXPECT_EQ(mod_runtime_state().committed_plan.fingerprint, "first");
}

}  // namespace
