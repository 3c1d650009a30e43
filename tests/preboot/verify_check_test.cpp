// The disc fingerprint, the supported-disc verification and the disc check before boot
// with its boxes.
#include <gtest/gtest.h>

#include "core/hash/checksum.h"
#include "devices/boot/disc_check.h"
#include "devices/boot/disc_fingerprint.h"
#include "devices/boot/preboot_survey.h"
#include "preboot_fixtures.h"
#include "temp_dir.h"

namespace {

using preboot_test::BoxRecorder;
using preboot_test::game_disc;
using preboot_test::write_cue_bin;

// Computes the expected digest straight from the bytes in memory, apart from the code that reads
// the image file.
std::string sha_hex(const std::string& bytes) {
    uint8_t d[32];
    sha256(bytes.data(), bytes.size(), d);
    return hex_digest(d);
}

// The supported lists are shared by the whole process. Emptying them on destruction keeps a test's
// lists from refusing discs in later tests, even if an assertion ends the test early.
struct SupportedLists {
    SupportedLists(std::vector<std::string> digests, std::vector<std::string> tocs) {
        disc_set_supported_lists(digests, tocs);
    }
    ~SupportedLists() { disc_set_supported_lists({}, {}); }
};

TEST(DiscFingerprint, HashesTheDataFileOfACueAndFailsForMissingFiles) {
    vt_test::TempDir dir;
    const auto disc = game_disc(dir);
    const std::string cue = write_cue_bin(dir, "game", disc.bin);
    std::string fp, error;
    ASSERT_TRUE(disc_fingerprint(cue, &fp, &error));
    // The digest covers the bytes of the BIN, not the text of the cue that names it.
    EXPECT_EQ(fp, sha_hex(disc.bin));
    // An empty path is a success with an empty fingerprint, and it must overwrite the value left
    // by the call before.
    EXPECT_TRUE(disc_fingerprint("", &fp, &error));
    EXPECT_EQ(fp, "");
    const std::string gone = dir.path() + "/gone.iso";
    EXPECT_FALSE(disc_fingerprint(gone, &fp, &error));
    EXPECT_EQ(error, "cannot fingerprint image: " + gone);
}

TEST(VerifyDiscLayout, ListsDecideAndEachRefusalHasItsMessage) {
    vt_test::TempDir dir;
    const auto disc = game_disc(dir);
    const std::string cue = write_cue_bin(dir, "game", disc.bin);
    const std::string toc = inspect_disc_image(cue, "", nullptr).toc_fingerprint;
    const std::string digest = sha_hex(disc.bin);
    // Fifty raw sectors of zeros: the file opens, but no descriptor is found in it.
    const std::string no_pvd = dir.write("blank.bin", std::string(50 * 2352, '\0'));
    const std::string gone = dir.path() + "/gone.bin";
    // With both lists empty nothing is checked, so even a missing file or an empty path passes. A
    // layout list alone is enough to refuse a disc, and so is a digest list alone. Digests are
    // compared whole: the right one without its first digit does not match. An empty path, which
    // disc_fingerprint accepts, is refused here as soon as a digest is required.
    struct Case {
        std::string path;
        std::vector<std::string> digests, tocs;
        bool ok;
        std::string message;
    } cases[] = {
        {"", {}, {}, true, "untouched"},
        {gone, {}, {}, true, "untouched"},
        {cue, {digest}, {toc}, true, "untouched"},
        {cue, {}, {toc}, true, "untouched"},
        {no_pvd, {}, {toc},  false,
         "Cannot verify the required original disc layout. Select the original supported disc image."},
        {cue, {}, {std::string(64, '0')}, false,
         "Unsupported disc layout. Use the original disc and track layout; apply changes through Mods."},
        {cue, {std::string(64, '0')}, {}, false,
         "Unsupported disc image. Use the verified original disc; apply changes through Mods. Disc SHA-256: " + digest},
        {cue, {digest.substr(1)}, {}, false,
         "Unsupported disc image. Use the verified original disc; apply changes through Mods. Disc SHA-256: " + digest},
        {gone, {digest}, {}, false, "Cannot verify the required original disc. cannot fingerprint image: " + gone},
        {"", {digest}, {}, false, "Cannot verify the required original disc. Select the original supported disc image."},
    };
    for (const Case& c : cases) {
        // Success must leave the caller's message alone, and this value shows whether it was
        // written.
        std::string message = "untouched";
        EXPECT_EQ(verify_disc_layout(c.path, c.digests, &message, c.tocs), c.ok) << c.message;
        EXPECT_EQ(message, c.message);
    }
}

TEST(DiscCheck, BoxesAndResultsForEachKindOfImage) {
    vt_test::TempDir dir;
    const auto disc = game_disc(dir);
    const std::string cue = write_cue_bin(dir, "game", disc.bin);
    const std::string no_pvd = dir.write("blank.bin", std::string(50 * 2352, '\0'));
    const std::string gone = dir.path() + "/gone.bin";
    const std::string tail = "\n\nThis may be the wrong game or a corrupt image. The runtime will try to run it anyway.";
    // Only an image that cannot be opened stops the boot. A missing descriptor or a different game
    // ID brings up a warning, and the check still returns true. The ID is shown in upper case, so
    // "sces-00001" appears as SCES-00001. No supported lists are set here, so verification lets
    // every image through to these checks.
    struct Case {
        std::string path, expected;
        bool ok;
        std::string title, text;  // empty title: no box
    } cases[] = {
        {cue, "", true, "", ""},
        {cue, "SLUS-09921", true, "", ""},
        {cue, "sces-00001", true, "Disc Image Warning",
         "The disc header is readable, but it does not contain the expected game ID SCES-00001 in the early disc "
         "metadata." + tail},
        {no_pvd, "", true, "Disc Image Warning",
         "No ISO9660 CD001 header was found at the standard PS1 disc locations." + tail},
        {gone, "", false, "Disc Image Not Found",
         "Could not open the disc image or its CUE-referenced BIN file.\n\nSelected path:\n" + gone},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case drops the boxes of the case before; its destructor also
        // runs on the continue below.
        BoxRecorder boxes;
        EXPECT_EQ(host_check_disc_image(c.path, c.expected), c.ok) << c.path;
        if (c.title.empty()) {
            EXPECT_TRUE(boxes.boxes().empty()) << c.path;
            continue;
        }
        // Must end the test on failure, because the lines after it index the first box.
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.path;
        EXPECT_EQ(boxes.boxes()[0].kind, "warning");
        EXPECT_EQ(boxes.boxes()[0].title, c.title);
        EXPECT_EQ(boxes.boxes()[0].text, c.text);
    }

    // The quick check shows no box and reports its findings separately: the image opens and has
    // its descriptor, and only the serial is wrong.
    const disc_check_result quick = quick_disc_check(cue, "SCES-00001");
    EXPECT_TRUE(quick.opened);
    EXPECT_TRUE(quick.iso_found);
    EXPECT_FALSE(quick.serial_ok);
}

TEST(DiscCheck, ARejectedImageShowsNoBoxOnlyTheErrorLine) {
    vt_test::TempDir dir;
    const std::string cue = write_cue_bin(dir, "game", game_disc(dir).bin);
    // Has to be in place before the check runs. The disc's digest is not the one listed, so the
    // image is refused although it is readable and complete.
    SupportedLists lists({std::string(64, '0')}, {});
    BoxRecorder boxes;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host_check_disc_image(cue, ""));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes.boxes().empty());
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves out the digest that follows.
    EXPECT_EQ(err.rfind("morvelant: Unsupported disc image. Use the verified original disc; apply changes through "
                        "Mods. Disc SHA-256: ", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
}

// No recorder is installed here, so the default hook answers: it writes the title, a colon and a
// space, the text and a newline to standard error.
TEST(DiscCheck, StandInBoxIsItsStandardErrorLine) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host_check_disc_image("/nonexistent/x.bin", ""));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Disc Image Not Found: Could not open the disc image or its CUE-referenced BIN file.\n\nSelected "
              "path:\n/nonexistent/x.bin\n");
}

}  // namespace
