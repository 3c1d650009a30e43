// The demo disc the guest build packs: what the checks before boot make of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>
#include <vector>

#include "chd_image.h"
#include "core/hash/checksum.h"
#include "devices/boot/disc_check.h"
#include "devices/boot/disc_fingerprint.h"
#include "devices/boot/preboot_survey.h"
#include "devices/boot/text_guard.h"
#include "devices/disc/iso9660.h"
#include "files.h"
#include "preboot_fixtures.h"

namespace {

// Takes the demo disc through the inspection, the check before boot, the reading of a file and the
// text guard, first from its cue sheet and then as a CHD made from it in a temporary directory.
// The cue test sets out the expected values one by one. The CHD test inspects both forms and
// requires the same findings, so a difference between the two routes shows up there.
const std::string kCue = std::string(VT_GUEST_DIR) + "/demo.cue";

TEST(DemoDisc, InspectionCheckAndGuard) {
    const disc_inspection r = inspect_disc_image(kCue, "SLUS-99999", nullptr);
    EXPECT_TRUE(r.opened);
    EXPECT_TRUE(r.iso_found);
    EXPECT_EQ(r.volume_id, "VTDEMO");
    EXPECT_EQ(r.serial, "SLUS-99999");
    EXPECT_EQ(r.region, "NTSC-U");
    EXPECT_TRUE(r.serial_matches);
    EXPECT_TRUE(r.toc_via_cue);
    EXPECT_EQ(r.error, "");

    preboot_test::BoxRecorder boxes;
    EXPECT_TRUE(host_check_disc_image(kCue, "SLUS-99999"));
    EXPECT_TRUE(boxes.boxes().empty());

    // The boot executable on the disc is the packed program, byte for byte.
    const std::string exe = vt_test::read_file(std::string(VT_GUEST_DIR) + "/demo.exe");
    ASSERT_GT(exe.size(), 2048u);
    cd_image image;
    ASSERT_TRUE(cd_image_open(&image, kCue.c_str()));
    // The buffer is one byte larger than the program, so a longer file on the disc would return a
    // larger count and fail the comparison.
    std::vector<uint8_t> on_disc(exe.size() + 1);
    ASSERT_EQ(cd_image_read_file(&image, "SLUS_999.99", on_disc.data(), on_disc.size()), exe.size());
    EXPECT_EQ(std::string(on_disc.begin(), on_disc.begin() + exe.size()), exe);
    cd_image_close(&image);

    uint32_t text_size = 0;
    // The text size is stored low byte first in bytes 28 to 31. Bytes 00 08 00 00 give 0x800, and
    // the guard's range would then be printed as 0x80010000..0x80010800.
    for (int i = 0; i < 4; ++i) text_size |= uint32_t(uint8_t(exe[28 + i])) << (8 * i);
    char line[160];
    std::snprintf(line, sizeof line,
                  "morvelant: text image guard armed (0x80010000..0x%08X, disc SLUS_999.99 payload +0x0)\n",
                  0x80010000 + text_size);
    testing::internal::CaptureStdout();
    arm_text_image_guard("", 0x80010000, 0, kCue);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
}

// The demo disc as a CHD: the inspection's CHD route finds what the cue route finds, and
// the fingerprint over its raw sectors is the SHA-256 of demo.bin.
TEST(DemoDisc, AsACHD) {
    vt_test::TempDir dir;
    const std::string chd = dir.path() + "/demo.chd";
    vt_test::make_chd(kCue, chd);
    const disc_inspection a = inspect_disc_image(kCue, "SLUS-99999", nullptr);
    const disc_inspection b = inspect_disc_image(chd, "SLUS-99999", nullptr);
    // The tuple leaves out toc_via_cue, the one field that is expected to differ between the two
    // routes; it is checked on its own below.
    const auto same = [](const disc_inspection& r) {
        return std::make_tuple(r.opened, r.iso_found, r.volume_id, r.serial, r.region, r.serial_matches, r.toc_mounted,
                               r.track_count, r.leadout, r.toc_fingerprint, r.error);
    };
    EXPECT_EQ(same(b), same(a));
    EXPECT_EQ(b.serial, "SLUS-99999");
    EXPECT_FALSE(b.toc_via_cue);

    const std::string bin = vt_test::read_file(std::string(VT_GUEST_DIR) + "/demo.bin");
    uint8_t digest[32];
    sha256(bin.data(), bin.size(), digest);
    std::string fingerprint, error;
    // The fingerprint is taken from the CHD but must equal the hash of the plain image, so it has
    // to cover the decoded sectors, whole and in order, and not the bytes of the CHD file.
    ASSERT_TRUE(disc_fingerprint(chd, &fingerprint, &error)) << error;
    EXPECT_EQ(fingerprint, hex_digest(digest));

    preboot_test::BoxRecorder boxes;
    EXPECT_TRUE(host_check_disc_image(chd, "SLUS-99999"));
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
