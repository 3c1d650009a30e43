// The HDT1 tracking snapshot: its exact bytes, the round trip through save, check and
// restore, the damaged snapshots it refuses without touching the pack, the overlap test
// against pairwise comparison, and its limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "seed_variants.h"
#include "snapshot_builder.h"
#include "texpacks/tracking_snapshot.h"
#include "vram_map.h"

// Declared at global scope, outside the unnamed namespace below. Inside it the same line would
// declare a different function with internal linkage, and the definition elsewhere would no longer
// match.
bool fuzz_tracking_snapshot(const uint8_t* data, size_t size);

namespace {

using namespace texpack_test;

// Saves a pack and hands back the bytes as a vector, so that tests can compare whole states with
// ==. The pack may be null, which saves like an empty one. The save call gives its buffer to the
// caller, who releases it with std::free.
std::vector<uint8_t> saved(const HashesPack* pack) {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failure
    // the test goes on; with bytes null and size 0 the result is an empty vector.
    EXPECT_EQ(texpack_save_tracking(pack, &bytes, &size), 1);
    std::vector<uint8_t> out(bytes, bytes + size);
    std::free(bytes);
    return out;
}

// Returns 1 for an accepted snapshot and 0 for a refused one. With a null pack there is nothing to
// fill, and the result is the verdict alone.
int restore(HashesPack* pack, const std::vector<uint8_t>& bytes) {
    return texpack_restore_tracking(pack, bytes.data(), bytes.size());
}

int check(const std::vector<uint8_t>& bytes) { return texpack_check_tracking(bytes.data(), bytes.size()); }

// Uploads and cuts of several kinds, one of them wrapping at the corner.
std::unique_ptr<HashesPack> busy_pack() {
    // The uploads take serials 1, 2 and 3, so the next serial is 4. Upload 2 wraps on both axes
    // into four pieces, and the second write, wrapping too, takes a corner off each and leaves two
    // bands apiece. That makes 4 + 8 + 1 = 13 rectangles. Several tests count on these numbers, so
    // a change here changes them as well.
    auto pack = empty_pack();
    upload(*pack, 100, 100, 64, 64);
    upload(*pack, 1000, 500, 100, 20);
    upload(*pack, 0, 300, 16, 1);
    texpack_track_vram_write(pack.get(), 116, 120, 16, 8);
    texpack_track_vram_write(pack.get(), 1020, 510, 8, 8);
    return pack;
}

TEST(HashesSnapshot, EmptyTrackingIsTheHeaderAlone) {
    // Twenty-four bytes: the magic, the version up to byte 8, the next serial as eight bytes from
    // offset 8, then the upload count as eight bytes. Numbers are stored low byte first.
    const std::vector<uint8_t> empty = {'H', 'D', 'T', '1', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    auto pack = empty_pack();
    EXPECT_EQ(saved(pack.get()), empty);
    EXPECT_EQ(saved(nullptr), empty);
    // A reset keeps the serials counting; the snapshot carries that on.
    auto busy = busy_pack();
    texpack_hashes_pack_reset_tracking(busy.get());
    const auto reset = saved(busy.get());
    ASSERT_EQ(reset.size(), TEXPACK_SNAPSHOT_HEADER);
    // Byte 8 is the low byte of the next serial. Serials 1 to 3 are spent, so it reads 4 although
    // no upload is left.
    EXPECT_EQ(reset[8], 4);
    auto other = busy_pack();
    // The target holds three uploads of its own. Restoring replaces them and does not merge, so a
    // snapshot without uploads leaves the list empty.
    ASSERT_EQ(restore(other.get(), reset), 1);
    EXPECT_TRUE(other->tracking.uploads.empty());
    EXPECT_TRUE(index_is_consistent(*other));
    upload(*other, 0, 0, 4, 4);
    EXPECT_EQ(nth_upload(other->tracking, 0).serial, 4u);
}

TEST(HashesSnapshot, SaveCheckAndRestoreGiveTheSameUploads) {
    const auto pack = busy_pack();
    const auto bytes = saved(pack.get());
    EXPECT_EQ(check(bytes), 1);
    // Header, then the first record: serial 1, its CRC, 64 x 64, four bands.
    EXPECT_EQ(bytes.size(), TEXPACK_SNAPSHOT_HEADER + 3 * 20 + 12 * (4 + 8 + 1));
    // The write covers x 116 to 131 and y 120 to 127, which leaves the band above, the band below,
    // then the left and right remains of the cut rows. The right one starts at x 132, 32 texels
    // into the texture. The order is part of the expected bytes.
    const SnapshotBytes first = SnapshotBytes(4, 3).upload(
        1, nth_upload(pack->tracking, 0).hash, 64, 64,
        {{100, 100, 64, 20, 0, 0}, {100, 128, 64, 36, 0, 28}, {100, 120, 16, 8, 0, 20}, {132, 120, 32, 8, 32, 20}});
    // Only a prefix is compared: the builder's header counts three uploads, but just the first
    // record is appended to it.
    EXPECT_TRUE(std::equal(first.bytes.begin(), first.bytes.end(), bytes.begin()));

    auto copy = empty_pack();
    upload(*copy, 500, 200, 32, 32);  // replaced by the snapshot's uploads
    ASSERT_EQ(restore(copy.get(), bytes), 1);
    const UploadTracking &a = pack->tracking, &b = copy->tracking;
    EXPECT_EQ(b.next_serial, a.next_serial);
    ASSERT_EQ(b.uploads.size(), a.uploads.size());
    for (size_t i = 0; i < a.uploads.size(); ++i) {
        const TrackedUpload &u = nth_upload(a, i), &v = nth_upload(b, i);
        EXPECT_EQ(v.serial, u.serial);
        EXPECT_EQ(v.hash, u.hash);
        EXPECT_EQ(v.width, u.width);
        EXPECT_EQ(v.height, u.height);
        // The box is not among the 20 bytes of a record, so restoring has to derive it from the
        // rectangles. It must equal the box that the cuts left in the original.
        EXPECT_EQ(std::memcmp(&v.bounds, &u.bounds, sizeof u.bounds), 0);
        // ASSERT, because the memcmp below reads as many rectangles from the copy as the original
        // has.
        ASSERT_EQ(v.rects.size(), u.rects.size());
        EXPECT_EQ(std::memcmp(v.rects.data(), u.rects.data(), u.rects.size() * sizeof(UploadRect)), 0);
    }
    EXPECT_TRUE(index_is_consistent(*copy));
    EXPECT_EQ(saved(copy.get()), bytes);
    Shown shown;
    EXPECT_EQ(shown_at(*copy, 500, 200, &shown), 0);
    // The restored uploads are indexed: writes find them, and serials go on.
    upload(*copy, 100, 100, 8, 8);
    EXPECT_EQ(copy->tracking.uploads.back().serial, 4u);
    texpack_track_vram_write(copy.get(), 0, 0, 1024, 512);
    EXPECT_TRUE(copy->tracking.uploads.empty());
    EXPECT_EQ(texpack_restore_tracking(nullptr, bytes.data(), bytes.size()), 1);
}

// Builds a snapshot of one upload without checking the values, so callers can pass sizes and
// serials that break the rules. The CRC is arbitrary: a snapshot holds no texels to compare it
// with.
std::vector<uint8_t> one_upload(uint64_t next, uint64_t serial, uint16_t w, uint16_t h,
                                const std::vector<SnapRect>& rects) {
    return SnapshotBytes(next, 1).upload(serial, 0x1234, w, h, rects).bytes;
}

const SnapRect kWhole = {0, 0, 8, 8, 0, 0};
// The base of the damaged cases, 24 + 20 + 12 = 56 bytes. Serial 3 lies below the next serial 10,
// and the rectangle fills its 8 x 8 texture exactly, so a step of one in several fields already
// breaks a rule.
const std::vector<uint8_t> kValid = one_upload(10, 3, 8, 8, {kWhole});

// Takes the bytes by value, so kValid stays as it is. Growing appends zero bytes.
std::vector<uint8_t> resized(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> with_byte(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

// Disjoint single texels, then one rectangle over a texel far back in the list.
std::vector<uint8_t> late_overlap() {
    std::vector<SnapRect> rects;
    for (uint16_t i = 0; i < 200; ++i) rects.push_back({uint16_t(2 * i), 0, 1, 1, 0, 0});
    rects.push_back({150, 0, 3, 1, 0, 0});
    return one_upload(10, 3, 8, 8, rects);
}

// Pairs of a name, printed when an expectation fails, and the bytes to refuse. Some values are
// chosen against a particular shortcut. The count 2^32 + 1 has 1 in its low half, matching the one
// record, so a reader cutting it to 32 bits would accept it. The crossing rectangles share x 4 to
// 5 and y 4 to 5 although neither has a corner inside the other. A rectangle at x 1020 of width 8
// ends at 1028, since stored rectangles must already be split at the edge.
std::vector<std::pair<const char*, std::vector<uint8_t>>> damaged() {
    return {
        {"shorter than a header", resized(kValid, 23)},
        {"another magic", with_byte(kValid, 3, '2')},
        {"version 2", SnapshotBytes(10, 0, 2).bytes},
        {"next serial 0", SnapshotBytes(0, 0).bytes},
        {"more than 8192 uploads", SnapshotBytes(10, 8193).bytes},
        {"the count's upper half set", SnapshotBytes(10, uint64_t(1) << 32 | 1).upload(3, 0, 8, 8, {kWhole}).bytes},
        {"fewer records than counted", SnapshotBytes(10, 2).upload(3, 0, 8, 8, {kWhole}).bytes},
        {"serial 0", one_upload(10, 0, 8, 8, {kWhole})},
        {"serial at the next serial", one_upload(10, 10, 8, 8, {kWhole})},
        {"uploads with next serial 1", one_upload(1, 1, 8, 8, {kWhole})},
        {"one serial twice",
         SnapshotBytes(10, 2).upload(3, 0, 8, 8, {kWhole}).upload(3, 0, 8, 8, {{50, 0, 8, 8, 0, 0}}).bytes},
        {"texture width 0", one_upload(10, 3, 0, 8, {kWhole})},
        {"texture width 1025", one_upload(10, 3, 1025, 8, {kWhole})},
        {"texture height 0", one_upload(10, 3, 8, 0, {kWhole})},
        {"texture height 513", one_upload(10, 3, 8, 513, {kWhole})},
        {"no rectangles", SnapshotBytes(10, 1).record(3, 0, 8, 8, 0, {}).bytes},
        {"a rectangle of width 0", one_upload(10, 3, 8, 8, {{0, 0, 0, 8, 0, 0}})},
        {"a rectangle of height 0", one_upload(10, 3, 8, 8, {{0, 0, 8, 0, 0, 0}})},
        {"x at 1024", one_upload(10, 3, 8, 8, {{1024, 0, 1, 1, 0, 0}})},
        {"y at 512", one_upload(10, 3, 8, 8, {{0, 512, 1, 1, 0, 0}})},
        {"past the right edge", one_upload(10, 3, 8, 8, {{1020, 0, 8, 8, 0, 0}})},
        {"past the bottom edge", one_upload(10, 3, 8, 8, {{0, 508, 8, 8, 0, 0}})},
        {"source x at the texture width", one_upload(10, 3, 8, 8, {{0, 0, 1, 1, 8, 0}})},
        {"source y at the texture height", one_upload(10, 3, 8, 8, {{0, 0, 1, 1, 0, 8}})},
        {"source x + width beyond the texture", one_upload(10, 3, 8, 8, {{0, 0, 8, 8, 1, 0}})},
        {"source y + height beyond the texture", one_upload(10, 3, 8, 8, {{0, 0, 8, 8, 0, 1}})},
        {"overlapping rectangles", one_upload(10, 3, 16, 16, {{0, 0, 8, 8, 0, 0}, {4, 4, 8, 8, 4, 4}})},
        {"a rectangle inside another", one_upload(10, 3, 16, 16, {{0, 0, 16, 16, 0, 0}, {4, 4, 2, 2, 4, 4}})},
        {"crossing rectangles", one_upload(10, 3, 16, 16, {{0, 4, 16, 2, 0, 4}, {4, 0, 2, 16, 4, 0}})},
        {"the same rectangle twice", one_upload(10, 3, 8, 8, {kWhole, kWhole})},
        {"an overlap behind many disjoint rectangles", late_overlap()},
        {"more rectangles claimed than given", SnapshotBytes(10, 1).record(3, 0, 8, 8, 2, {kWhole}).bytes},
        {"one byte more", resized(kValid, kValid.size() + 1)},
        {"cut inside a record", resized(kValid, kValid.size() - 1)},
        {"more than 262144 rectangles claimed", SnapshotBytes(10, 1).record(3, 0, 8, 8, 262145, {kWhole}).bytes},
        {"larger than 8 MiB", resized(kValid, TEXPACK_SNAPSHOT_MAX_BYTES + 1)},
    };
}

TEST(HashesSnapshot, DamagedSnapshotsAreRefusedAndChangeNothing) {
    // The base has to pass first, or the cases derived from it could be refused for a reason other
    // than their damage.
    ASSERT_EQ(check(kValid), 1);
    auto pack = busy_pack();
    const auto before = saved(pack.get());
    for (const auto& [name, bytes] : damaged()) {
        EXPECT_EQ(check(bytes), 0) << name;
        EXPECT_EQ(restore(pack.get(), bytes), 0) << name;
        // The verdict must not depend on the target: check, restoring into a pack and restoring
        // into null have to agree.
        EXPECT_EQ(restore(nullptr, bytes), 0) << name;
        EXPECT_EQ(saved(pack.get()), before) << name;
    }
    // The index is not part of the saved bytes, so the comparisons above could not show damage to
    // it.
    EXPECT_TRUE(index_is_consistent(*pack));
    // The size is that of a full header, so it is the null pointer that has to be refused.
    EXPECT_EQ(texpack_check_tracking(nullptr, 24), 0);
}

TEST(HashesSnapshot, EdgeCasesOfAValidSnapshotAreAccepted) {
    // Edges are half open: a rectangle at x 0 of width 8 ends where one at x 8 begins. Within one
    // upload only the places in VRAM must be disjoint; two pieces may show the same source texels.
    // Different uploads may even share a place, as serials 9 and 2 do at (0, 0).
    const std::pair<const char*, std::vector<uint8_t>> valid[] = {
        {"touching side by side", one_upload(10, 3, 16, 8, {{0, 0, 8, 8, 0, 0}, {8, 0, 8, 8, 8, 0}})},
        {"touching above and below", one_upload(10, 3, 8, 16, {{0, 0, 8, 8, 0, 0}, {0, 8, 8, 8, 0, 8}})},
        {"touching at a corner", one_upload(10, 3, 8, 8, {{0, 0, 4, 4, 0, 0}, {4, 4, 4, 4, 4, 4}})},
        {"two pieces of the same texels", one_upload(10, 3, 4, 4, {{0, 0, 4, 4, 0, 0}, {10, 0, 4, 4, 0, 0}})},
        {"the far corner", one_upload(10, 3, 1, 1, {{1023, 511, 1, 1, 0, 0}})},
        {"the whole VRAM", one_upload(10, 3, 1024, 512, {{0, 0, 1024, 512, 0, 0}})},
        {"serials in any order", SnapshotBytes(1000, 3)
                                     .upload(9, 1, 2, 2, {{0, 0, 2, 2, 0, 0}})
                                     .upload(2, 2, 2, 2, {{0, 0, 2, 2, 0, 0}})
                                     .upload(5, 3, 2, 2, {{8, 8, 2, 2, 0, 0}})
                                     .bytes},
        {"no uploads and the largest next serial", SnapshotBytes(UINT64_MAX, 0).bytes},
    };
    for (const auto& [name, bytes] : valid) {
        EXPECT_EQ(check(bytes), 1) << name;
        auto pack = busy_pack();
        ASSERT_EQ(restore(pack.get(), bytes), 1) << name;
        EXPECT_TRUE(index_is_consistent(*pack)) << name;
        // Equal bytes also mean that restoring keeps the order of the records: serials 9, 2, 5
        // come back in that order, unsorted.
        EXPECT_EQ(saved(pack.get()), bytes) << name;
    }
}

TEST(HashesSnapshot, UploadsAfterASerialAtItsEndAreNumberedAgainAndStaySavable) {
    auto pack = busy_pack();
    // The next serial is the largest 64-bit value, so three more uploads cannot simply count on
    // without overflowing.
    ASSERT_EQ(restore(pack.get(), SnapshotBytes(UINT64_MAX, 2)
                                      .upload(UINT64_MAX - 2, 1, 2, 2, {{0, 0, 2, 2, 0, 0}})
                                      .upload(7, 2, 2, 2, {{8, 8, 2, 2, 0, 0}})
                                      .bytes),
              1);
    const std::vector<uint16_t> texels(4, 0x1234);
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_EQ(texpack_track_upload(pack.get(), 100 + 4 * i, 100, 2, 2, texels.data(), texels.size(), nullptr), 1);
    EXPECT_TRUE(index_is_consistent(*pack));
    std::vector<uint64_t> serials;
    for (const TrackedUpload& u : pack->tracking.uploads) serials.push_back(u.serial);
    // Each upload gets its rank by serial while the list order stays. Serial 7 becomes 1 and
    // UINT64_MAX - 2 becomes 2, hence 2, 1 at the front, and the three new uploads follow as 3, 4,
    // 5.
    EXPECT_EQ(serials, (std::vector<uint64_t>{2, 1, 3, 4, 5})) << "the older upload keeps the smaller serial";
    EXPECT_EQ(pack->tracking.next_serial, 6u);
    EXPECT_FALSE(saved(pack.get()).empty());
}

TEST(HashesSnapshot, OverlapTestAgreesWithPairwiseComparison) {
    // A fixed seed gives the same rectangles in each run, so the round number in a failure is
    // enough to find the case again.
    std::mt19937 rng(0x123);
    int overlapping = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<SnapRect> rects(2 + rng() % 6);
        for (SnapRect& r : rects) {
            const uint16_t x = uint16_t(rng() % 16), y = uint16_t(rng() % 16);
            // Width and height are limited to what is left of a 16 x 16 square, and the source
            // equals the position. Each rectangle is therefore valid in the 16 x 16 texture, and
            // only an overlap can cause a refusal.
            r = {x, y, uint16_t(1 + rng() % (16 - x)), uint16_t(1 + rng() % (16 - y)), x, y};
        }
        bool overlap = false;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const SnapRect &a = rects[i], &b = rects[j];
                // Two rectangles meet when their half-open ranges meet on both axes. With a at x
                // 0, width 4 and b at x 4, the test 4 < 0 + 4 fails, so touching does not count.
                overlap |= a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
            }
        overlapping += overlap;
        ASSERT_EQ(check(one_upload(10, 3, 16, 16, rects)), overlap ? 0 : 1) << "round " << round;
    }
    // Guards the test itself: each of the two verdicts must come up in more than 300 of the 3000
    // rounds, or the agreement would say little.
    EXPECT_GT(overlapping, 300);
    EXPECT_LT(overlapping, 2700);
}

TEST(HashesSnapshot, LimitsHoldAtTheirEdges) {
    // The texels fill eight rows of 1024, and serials start at 1 because 0 is refused. The next
    // serial 10000 lies above the last one, 8192.
    SnapshotBytes uploads(10000, 8192);
    for (uint32_t i = 0; i < 8192; ++i)
        uploads.upload(i + 1, i, 1, 1, {{uint16_t(i % 1024), uint16_t(i / 1024), 1, 1, 0, 0}});
    EXPECT_EQ(check(uploads.bytes), 1);
    // A checkerboard of single texels: the most rectangles a snapshot may hold.
    std::vector<SnapRect> board;
    // Even rows start at x 0 and odd rows at x 1, giving 512 texels in each of 512 rows, 262144 in
    // all. No two share an edge.
    for (uint16_t y = 0; y < 512; ++y)
        for (uint16_t x = y % 2; x < 1024; x += 2) board.push_back({x, y, 1, 1, x, y});
    ASSERT_EQ(board.size(), TEXPACK_TRACK_MAX_RECTS);
    const auto full = one_upload(10, 3, 1024, 512, board);
    EXPECT_EQ(check(full), 1);
    auto pack = empty_pack();
    ASSERT_EQ(restore(pack.get(), full), 1);
    EXPECT_EQ(saved(pack.get()), full);
    // One rectangle more, in another record.
    const auto over =
        SnapshotBytes(10, 2).upload(3, 0, 1024, 512, board).upload(4, 0, 1, 1, {{0, 0, 1, 1, 0, 0}}).bytes;
    // The limit counts the rectangles of the whole snapshot, here 262144 + 1, while neither record
    // exceeds it alone. The second upload lies on a texel of the first, which is allowed between
    // uploads and so is not the reason.
    EXPECT_EQ(check(over), 0);
}

TEST(HashesSnapshot, TrackingItCannotRepresentIsNotSaved) {
    // Marker values that are never dereferenced. They show that a call with one output pointer
    // missing leaves the other output untouched.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(1);
    size_t size = 99;
    EXPECT_EQ(texpack_save_tracking(nullptr, nullptr, &size), 0);
    EXPECT_EQ(size, 99u);
    EXPECT_EQ(texpack_save_tracking(nullptr, &bytes, nullptr), 0);
    EXPECT_EQ(bytes, reinterpret_cast<uint8_t*>(1));
    // Each entry breaks a busy pack so that its snapshot would be refused on reading. For example,
    // rects[0] is 64 wide, so x 1020 takes it past the right edge, and source x 64 puts it beyond
    // the 64-wide texture.
    const std::function<void(UploadTracking&)> breaks[] = {
        [](UploadTracking& t) { t.next_serial = 0; },
        [](UploadTracking& t) { t.next_serial = t.uploads.back().serial; },
        [](UploadTracking& t) { nth_upload(t, 0).serial = 0; },
        [](UploadTracking& t) { nth_upload(t, 0).rects[0].src_x = 64; },
        [](UploadTracking& t) { nth_upload(t, 0).rects[0].x = 1020; },
        [](UploadTracking& t) { nth_upload(t, 0).rects.clear(); },
        [](UploadTracking& t) { nth_upload(t, 0).width = 0; },
        [](UploadTracking& t) {
            // Three uploads and 8192 copies make 8195, above the limit of 8192; the copies also
            // repeat one serial.
            for (int i = 0; i < 8192; ++i) t.uploads.push_back(nth_upload(t, 1));
        },
    };
    for (size_t i = 0; i < std::size(breaks); ++i) {
        auto pack = busy_pack();
        breaks[i](pack->tracking);
        // The markers are set again in each round. The round before left null and 0 here, and the
        // expectations below would then hold even if the call wrote nothing.
        bytes = reinterpret_cast<uint8_t*>(1);
        size = 99;
        EXPECT_EQ(texpack_save_tracking(pack.get(), &bytes, &size), 0) << i;
        EXPECT_EQ(bytes, nullptr) << i;
        EXPECT_EQ(size, 0u) << i;
    }
}

TEST(HashesSnapshot, FuzzEntryHoldsOverItsSeeds) {
    // Snapshot seeds are small and every byte is a field: each of them, to a few values.
    texpack_test::expect_holds_over_seeds("tracking_snapshot", fuzz_tracking_snapshot,
                                          {uint8_t(0), uint8_t(1), uint8_t(0x10), uint8_t(0xFF)}, 1 << 16);
}

}  // namespace
