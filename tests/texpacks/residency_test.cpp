// The residency blob: what a save makes ("PHDR", version 2, the VRAM's CRC, the pack's
// fingerprint, its tracking) and the blobs a load refuses, the current tracking kept.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <vector>

#include "seed_variants.h"
#include "session_fixture.h"

// Saves the upload tracking to a blob, disturbs the tracking or the blob, and loads it back.
// save() copies a blob into a vector, and upload_count() at a point inside the 16 x 8 upload tells
// whether that upload is tracked there. A load needs a live session, the same pack and the same
// VRAM contents, so the tests break these one at a time. The fuzz test uses the session its entry
// leaves behind and has to clean up by itself.
bool fuzz_residency(const uint8_t* data, size_t size);

namespace {

using namespace texpack_test;

using Residency = SessionTest;

// Over a 16 x 8 upload this gives 1 to 113, so no texel is 0. Values do repeat: column 0 row 7 and
// column 1 row 0 are both 8.
uint16_t texel(uint32_t c, uint32_t r) { return uint16_t(c * 7 + r + 1); }

std::vector<uint8_t> save() {
    // Both outputs start with junk, so a failed save has to reset them itself to pass the checks
    // below. An empty result then means that no blob was made.
    uint8_t* blob = reinterpret_cast<uint8_t*>(1);
    size_t size = 99;
    if (!texpack_save_residency(&blob, &size)) {
        EXPECT_EQ(blob, nullptr);
        EXPECT_EQ(size, 0u);
        return {};
    }
    std::vector<uint8_t> out(blob, blob + size);
    // The blob belongs to the caller and is released with free(), after its bytes have been
    // copied.
    std::free(blob);
    return out;
}

uint32_t word_at(const std::vector<uint8_t>& b, size_t at) {
    // Low byte first: 02 00 00 00 reads as 2. The top byte is widened before its shift, since 0x80
    // or more would reach the sign bit of an int. The caller makes sure that 4 bytes are there.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

TEST_F(Residency, ASaveHoldsTheVramCrcThePackAndItsTracking) {
    TreeFolder tree;
    ASSERT_EQ(reload(tree.root.string()).ok, 1);
    EXPECT_TRUE(save().empty()) << "no Hashes.ini pack, no blob";

    HashesFolder hashes;
    make_hashes_pack(hashes);
    ASSERT_EQ(reload(hashes.root.string()).ok, 1);
    upload(64, 32, 16, 8, texel);
    const std::vector<uint8_t> blob = save();
    ASSERT_GT(blob.size(), 16u);
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "PHDR");
    EXPECT_EQ(word_at(blob, 4), 2u);
    const std::vector<uint8_t> bytes = texel_bytes(vram.texels);
    EXPECT_EQ(word_at(blob, 8), uint32_t(crc32(0, bytes.data(), uInt(bytes.size()))));
    EXPECT_EQ(std::string(blob.begin() + 16, blob.begin() + 20), "HDT1");

    // Only the note is sent and the VRAM array keeps its texels. The tracking is lost but the CRC
    // still matches, which is why the restore can succeed.
    texpack_note_vram_write(64, 32, 16, 8);
    ASSERT_EQ(upload_count(70, 35), 0);
    EXPECT_EQ(texpack_restore_residency(blob.data(), blob.size()), 1) << "the older name serves too";
    EXPECT_EQ(upload_count(70, 35), 1) << "the upload is tracked again";
    uint8_t* again = nullptr;
    size_t again_size = 0;
    ASSERT_EQ(texpack_capture_residency(&again, &again_size), 1);
    // Saving again after the restore gives the same bytes, so nothing was lost or reordered on the
    // way.
    EXPECT_EQ(std::vector<uint8_t>(again, again + again_size), blob);
    std::free(again);
}

TEST_F(Residency, BlobsThatDoNotMatchAreRefusedAndTheTrackingStays) {
    HashesFolder hashes, other;
    make_hashes_pack(hashes);
    make_hashes_pack(other, 0x0BADF00D);
    ASSERT_EQ(reload(other.root.string()).ok, 1);
    upload(64, 32, 16, 8, texel);
    // Made from the same texels at the same place, so this blob differs from the good one by its
    // pack.
    const std::vector<uint8_t> foreign = save();
    ASSERT_EQ(reload(hashes.root.string()).ok, 1);
    upload(64, 32, 16, 8, texel);
    const std::vector<uint8_t> blob = save();
    ASSERT_FALSE(blob.empty());
    // Works on a copy, so each case starts from the good blob and has one wrong byte.
    auto edited = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = blob;
        b[at] = value;
        return b;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } refused[] = {
        {"15 bytes", std::vector<uint8_t>(blob.begin(), blob.begin() + 15)},
        {"another pack", foreign},
        {"another magic", edited(0, 'Q')},
        {"version 1", edited(4, 1)},
        {"a damaged snapshot", edited(16, 'X')},
        {"a short snapshot", std::vector<uint8_t>(blob.begin(), blob.end() - 1)},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // Cuts the upload's top left corner, so the tracking now differs from the blob's. A
        // refused load that had still applied something would bring (64, 32) back.
        texpack_note_vram_write(64, 32, 4, 4);
        EXPECT_EQ(texpack_load_residency(r.bytes.data(), r.bytes.size()), 0);
        EXPECT_EQ(upload_count(64, 32), 0) << "the current tracking stays";
        EXPECT_EQ(upload_count(70, 36), 1);
        // Paints the same texels again, which restores both the tracking and the VRAM for the next
        // case.
        upload(64, 32, 16, 8, texel);
    }
    // VRAM that differs by a single texel.
    vram.at(1000, 500) ^= 1;
    EXPECT_EQ(texpack_load_residency(blob.data(), blob.size()), 0);
    // Flipping the bit back makes the same blob load, so the texel was the only reason for the
    // refusal. It lies outside the upload, which shows that the CRC covers more than the tracked
    // area.
    vram.at(1000, 500) ^= 1;
    EXPECT_EQ(texpack_load_residency(blob.data(), blob.size()), 1);
    EXPECT_EQ(texpack_load_residency(nullptr, 20), 0);
    texpack_session_destroy();
    EXPECT_EQ(texpack_load_residency(blob.data(), blob.size()), 0) << "no session";
    EXPECT_TRUE(save().empty());
}

TEST(ResidencyFuzz, FuzzEntryHoldsOverItsSeeds) {
    texpack_test::expect_holds_over_seeds("residency", fuzz_residency, {uint8_t(0), uint8_t(1), uint8_t(0xFF)},
                                          1 << 12);
    // The seeds made for the entry's pack and VRAM are taken, not just survived.
    auto seeds = vt_test::fuzz_corpus("residency");
    // Relies on the run above having left the entry's session and VRAM in place, so it cannot come
    // first.
    EXPECT_EQ(texpack_load_residency(seeds["bands.phdr"].data(), seeds["bands.phdr"].size()), 1);
    EXPECT_EQ(texpack_load_residency(seeds["other_vram.phdr"].data(), seeds["other_vram.phdr"].size()), 0);
    texpack_session_destroy();
    texpack_set_vram(nullptr);
}

}  // namespace
