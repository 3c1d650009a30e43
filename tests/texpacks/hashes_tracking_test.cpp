// Upload tracking of a Hashes.ini pack: uploads split at the VRAM edges, writes cutting
// bands out of them, the query's text and its buffer, the texel CRC, and the limits that
// keep every state savable.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "snapshot_builder.h"
#include "texpacks/tracking_snapshot.h"
#include "vram_map.h"

namespace {

using namespace texpack_test;
using Rect = std::array<uint32_t, 6>;

// Keeps the order of the list, so comparing the result checks the order of the bands as well as
// their values. The values are x, y, width, height, then the source x and y.
std::vector<Rect> rects_of(const TrackedUpload& u) {
    std::vector<Rect> out;
    for (const UploadRect& r : u.rects) out.push_back({r.x, r.y, r.width, r.height, r.src_x, r.src_y});
    return out;
}

// Used to compare whole tracking states. The bytes hold the next serial as well as the uploads, so
// a call that only used up a serial would show too.
std::vector<uint8_t> saved(const HashesPack& pack) {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    EXPECT_EQ(texpack_save_tracking(&pack, &bytes, &size), 1);
    std::vector<uint8_t> out(bytes, bytes + size);
    std::free(bytes);
    return out;
}

TEST(HashesTracking, UploadsSplitAtTheVramEdges) {
    struct Split {
        const char* name;
        uint32_t x, y, w, h;
        std::vector<Rect> rects;
    };
    // The pieces run left to right, upper row first. At the corner 1000 + 100 passes 1024 by 76
    // and 500 + 20 passes 512 by 8, so the sources continue at x 24 and y 12. Positions wrap
    // before the split: 2053 becomes 5 and 1030 becomes 6.
    const Split splits[] = {
        {"inside", 10, 20, 30, 40, {{10, 20, 30, 40, 0, 0}}},
        {"across the right edge", 1000, 7, 100, 5, {{1000, 7, 24, 5, 0, 0}, {0, 7, 76, 5, 24, 0}}},
        {"across the bottom edge", 3, 500, 8, 20, {{3, 500, 8, 12, 0, 0}, {3, 0, 8, 8, 0, 12}}},
        {"across the corner",
         1000,
         500,
         100,
         20,
         {{1000, 500, 24, 12, 0, 0}, {0, 500, 76, 12, 24, 0}, {1000, 0, 24, 8, 0, 12}, {0, 0, 76, 8, 24, 12}}},
        {"the whole width from x 1", 1, 0, 1024, 1, {{1, 0, 1023, 1, 0, 0}, {0, 0, 1, 1, 1023, 0}}},
        {"coordinates past the wrap", 2053, 1030, 4, 4, {{5, 6, 4, 4, 0, 0}}},
        {"the whole VRAM", 0, 0, 1024, 512, {{0, 0, 1024, 512, 0, 0}}},
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(s.name);
        auto pack = empty_pack();
        ASSERT_NE(upload(*pack, s.x, s.y, s.w, s.h), 0u);
        ASSERT_EQ(pack->tracking.uploads.size(), 1u);
        EXPECT_EQ(rects_of(nth_upload(pack->tracking, 0)), s.rects);
        EXPECT_TRUE(index_is_consistent(*pack));
        // Each piece's first texel is the texture's texel at the piece's source.
        for (const Rect& r : s.rects) {
            Shown shown;
            // ASSERT, so that the fields below are read only after a hit. The size reported is
            // that of the whole texture, not of the piece.
            ASSERT_EQ(shown_at(*pack, r[0], r[1], &shown), 1);
            EXPECT_EQ(shown.src[0], r[4]);
            EXPECT_EQ(shown.src[1], r[5]);
            EXPECT_EQ(shown.w, s.w);
            EXPECT_EQ(shown.h, s.h);
        }
    }
    // The box of a piece pair that wraps spans the width: its serial sits in the whole row.
    auto pack = empty_pack();
    upload(*pack, 1000, 7, 100, 5);
    // The index goes by the bounding box, not by the pieces. With 32 cells across 1024 texels, a
    // cell is 32 wide. The pieces at x 1000 to 1023 and 0 to 75 touch only four of them, but their
    // common box touches the whole row.
    EXPECT_EQ(nth_upload(pack->tracking, 0).cells.size(), 32u);
}

TEST(HashesTracking, WritesCutBandsInTheirOrder) {
    struct Cut {
        const char* name;
        uint32_t x, y, w, h;
        std::vector<Rect> rest;  // of a 64 x 64 upload at (100, 100)
    };
    // The remains come in a fixed order: above, below, left, right, with empty bands left out. The
    // corner write reaches 10 texels into the upload on both axes, so the band below starts at y
    // 110 with source y 10, and the right one at x 110 with source x 10. Row 164 is the first one
    // outside, as 100 + 64 = 164, so a write there cuts nothing.
    const Cut cuts[] = {
        {"the middle",
         116,
         120,
         16,
         8,
         {{100, 100, 64, 20, 0, 0}, {100, 128, 64, 36, 0, 28}, {100, 120, 16, 8, 0, 20}, {132, 120, 32, 8, 32, 20}}},
        {"the top-left corner", 90, 90, 20, 20, {{100, 110, 64, 54, 0, 10}, {110, 100, 54, 10, 10, 0}}},
        {"a full-height strip", 120, 0, 8, 512, {{100, 100, 20, 64, 0, 0}, {128, 100, 36, 64, 28, 0}}},
        {"a touching row below", 100, 164, 64, 1, {{100, 100, 64, 64, 0, 0}}},
        {"a touching column beside", 164, 0, 1, 512, {{100, 100, 64, 64, 0, 0}}},
        {"far away", 600, 400, 10, 10, {{100, 100, 64, 64, 0, 0}}},
        {"the whole upload", 100, 100, 64, 64, {}},
        {"more than all of it", 0, 0, 1024, 512, {}},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        auto pack = empty_pack();
        upload(*pack, 100, 100, 64, 64);
        texpack_track_vram_write(pack.get(), c.x, c.y, c.w, c.h);
        // An upload without remains must leave the list. A record with no rectangles is not valid
        // in a snapshot, so keeping it would make the state impossible to save.
        if (c.rest.empty()) {
            EXPECT_TRUE(pack->tracking.uploads.empty());
        } else {
            ASSERT_EQ(pack->tracking.uploads.size(), 1u);
            EXPECT_EQ(rects_of(nth_upload(pack->tracking, 0)), c.rest);
        }
        EXPECT_TRUE(index_is_consistent(*pack));
        // Every texel still shown points at its own texel of the texture.
        VramMap expected, tracked;
        // The plain map is painted in the order of the calls: the upload as serial 1, then the
        // write as 0, which stands for nothing shown.
        expected.put(100, 100, 64, 64, 1);
        expected.put(c.x, c.y, c.w, c.h, 0);
        ASSERT_TRUE(paint(*pack, &tracked));
        // The texel count, one past the last index, is the answer when the two maps agree.
        EXPECT_EQ(first_difference(expected, tracked), kVramTexels);
    }
}

TEST(HashesTracking, WriteAcrossTheEdgeCutsBothSides) {
    auto pack = empty_pack();
    upload(*pack, 0, 0, 16, 16);
    upload(*pack, 1016, 0, 8, 16);
    // Covers x 1020 to 1023 and, wrapped, x 0 to 3, in rows 0 to 3. The first upload loses its
    // top-left 4 x 4 texels and keeps the bands below and to the right; the second loses its
    // top-right 4 x 4 and keeps those below and to the left.
    texpack_track_vram_write(pack.get(), 1020, 0, 8, 4);
    ASSERT_EQ(pack->tracking.uploads.size(), 2u);
    EXPECT_EQ(rects_of(nth_upload(pack->tracking, 0)), (std::vector<Rect>{{0, 4, 16, 12, 0, 4}, {4, 0, 12, 4, 4, 0}}));
    EXPECT_EQ(rects_of(nth_upload(pack->tracking, 1)), (std::vector<Rect>{{1016, 4, 8, 12, 0, 4}, {1016, 0, 4, 4, 0, 0}}));
    EXPECT_TRUE(index_is_consistent(*pack));
}

TEST(HashesTracking, NewerUploadsReplaceOlderOnesWhereTheyLie) {
    auto pack = empty_pack();
    upload(*pack, 0, 0, 64, 64);
    upload(*pack, 32, 32, 64, 64);
    Shown shown;
    // (40, 40) lies where the two uploads met. The second cut that corner out of the first, so a
    // lookup finds only serial 2 there.
    ASSERT_EQ(shown_at(*pack, 40, 40, &shown), 1);
    EXPECT_EQ(shown.serial, 2u);
    ASSERT_EQ(shown_at(*pack, 10, 10, &shown), 1);
    EXPECT_EQ(shown.serial, 1u);
    // Covering the newer one drops it; the older one was cut there, so nothing shows.
    texpack_track_vram_write(pack.get(), 32, 32, 64, 64);
    ASSERT_EQ(pack->tracking.uploads.size(), 1u);
    EXPECT_EQ(shown_at(*pack, 40, 40, &shown), 0);
    // The last column of the older upload, in the rows above the cut. It shows that only the
    // shared corner was lost.
    ASSERT_EQ(shown_at(*pack, 63, 10, &shown), 1);
    EXPECT_EQ(shown.serial, 1u);
    EXPECT_TRUE(index_is_consistent(*pack));
    // The same upload twice: only the newer serial remains.
    upload(*pack, 200, 200, 16, 16);
    upload(*pack, 200, 200, 16, 16);
    // Serial 3 was covered completely by serial 4 and dropped, which leaves serials 1 and 4.
    ASSERT_EQ(pack->tracking.uploads.size(), 2u);
    EXPECT_EQ(pack->tracking.uploads.back().serial, 4u);
    ASSERT_EQ(shown_at(*pack, 207, 207, &shown), 1);
    EXPECT_EQ(shown.serial, 4u);
    EXPECT_TRUE(index_is_consistent(*pack));
}

TEST(HashesTracking, RefusedUploadsAndIgnoredWritesChangeNothing) {
    auto pack = empty_pack();
    upload(*pack, 0, 0, 32, 32);
    const auto before = saved(*pack);
    const std::vector<uint16_t> texels(1024 * 512, 7);
    struct Refused {
        HashesPack* pack;
        const uint16_t* texels;
        uint32_t w, h;
        size_t count;
    };
    // Sizes run from 1 to 1024 across and 1 to 512 down. The cases that are too large come with
    // enough texels, 1025 and 513, so only the size can be the reason. The last one has a valid
    // size but 15 texels where 4 x 4 needs 16.
    const Refused refused[] = {
        {nullptr, texels.data(), 4, 4, 16},         {pack.get(), nullptr, 4, 4, 16},
        {pack.get(), texels.data(), 0, 4, 16},      {pack.get(), texels.data(), 4, 0, 16},
        {pack.get(), texels.data(), 1025, 1, 1025}, {pack.get(), texels.data(), 1, 513, 513},
        {pack.get(), texels.data(), 4, 4, 15},
    };
    for (const Refused& r : refused) {
        // A marker: a refused call still has to set the hash to 0, so the caller is not left with
        // an old value.
        uint32_t hash = 0xDEAD;
        EXPECT_EQ(texpack_track_upload(r.pack, 0, 0, r.w, r.h, r.texels, r.count, &hash), 0);
        EXPECT_EQ(hash, 0u);
    }
    EXPECT_EQ(texpack_track_upload(pack.get(), 0, 0, 4, 0, texels.data(), 16, nullptr), 0);
    // Writes of no area or larger than VRAM are ignored as a whole, not shortened to fit.
    // Shortened to 1024 x 1, the one of width 2000 would cut the first row of the upload, and the
    // comparison below would show it.
    const std::array<uint32_t, 4> ignored[] = {
        {0, 0, 0, 32}, {0, 0, 32, 0}, {0, 0, 2000, 1}, {0, 0, 1, 600}, {0, 0, 1025, 512}};
    for (const auto& w : ignored) texpack_track_vram_write(pack.get(), w[0], w[1], w[2], w[3]);
    texpack_track_vram_write(nullptr, 0, 0, 32, 32);
    // Equal bytes include the next serial, so the refused uploads have not used one up either.
    EXPECT_EQ(saved(*pack), before);
}

TEST(HashesTracking, QueryWritesOneObjectPerUploadNewestFirst) {
    auto pack = empty_pack();
    const std::vector<uint16_t> texels = {0x1234, 0xABCD};
    uint32_t hash = 0;
    ASSERT_EQ(texpack_track_upload(pack.get(), 10, 20, 2, 1, texels.data(), 2, &hash), 1);
    ASSERT_EQ(hash, reference_crc(texels));
    char object[160];
    // The expected text is built from the measured hash. The query reports the rectangle that was
    // hit with its own origin and source, so asking at x 11 gives the same text as asking at x 10.
    std::snprintf(object, sizeof object,
                  "{\"serial\":1,\"hash\":\"%08x\",\"w\":2,\"h\":1,\"rect\":[10,20,2,1],\"src\":[0,0],\"in_pack\":%d}",
                  hash, 0);
    char text[512];
    EXPECT_EQ(texpack_hashes_pack_uploads_at(pack.get(), 11, 20, text, sizeof text), 1);
    EXPECT_STREQ(text, object);
    // The hash is added after the upload. in_pack must therefore be looked up when the query runs,
    // not remembered from the time of the upload.
    pack->pack_hashes.insert(hash);
    EXPECT_EQ(texpack_hashes_pack_uploads_at(pack.get(), 10, 20, text, sizeof text), 1);
    // The searched text has 12 characters, so it must end the object, and the object is as long as
    // before.
    EXPECT_EQ(std::string(text).find("\"in_pack\":1}"), std::strlen(object) - 12);
    // x 12 is the first texel to the right of the 2 x 1 upload. Without a hit the buffer still
    // becomes an empty string.
    EXPECT_EQ(texpack_hashes_pack_uploads_at(pack.get(), 12, 20, text, sizeof text), 0);
    EXPECT_STREQ(text, "");

    // Room for the object and its end fits; one byte less writes nothing at all.
    const size_t length = std::strlen(object);
    EXPECT_EQ(texpack_hashes_pack_uploads_at(pack.get(), 10, 20, text, length + 1), 1);
    EXPECT_EQ(std::strlen(text), length);
    // With a size of length the final zero has no room. An object is written completely or not at
    // all, so what remains is an empty string and not half an object.
    for (const size_t size : {length, size_t(40), size_t(1)}) {
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(texpack_hashes_pack_uploads_at(pack.get(), 10, 20, text, size), 0) << size;
        EXPECT_STREQ(text, "") << size;
    }
    text[0] = 'x';
    // With size 0 there is no room even for the final zero, so the buffer must stay untouched.
    EXPECT_EQ(texpack_hashes_pack_uploads_at(pack.get(), 10, 20, text, 0), 0);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(texpack_hashes_pack_uploads_at(pack.get(), 10, 20, nullptr, 64), 0);
    EXPECT_EQ(texpack_hashes_pack_uploads_at(nullptr, 10, 20, text, sizeof text), 0);
    // The text still began with x before the call, so a null pack also has to clear the buffer.
    EXPECT_STREQ(text, "");
}

TEST(HashesTracking, UploadsOverlapOnlyFromASnapshotAndThenAllAreListed) {
    // The tracking never lets two uploads share a texel; a restored snapshot may.
    SnapshotBytes snap(10, 3);
    // Records 3 and 7 both cover (1, 1), while 5 lies elsewhere. Serial 3 comes first in the
    // snapshot but last in the result, so the query has to order by serial and cannot rely on the
    // order of the list.
    snap.upload(3, 0xAAAA, 8, 8, {{0, 0, 8, 8, 0, 0}});
    snap.upload(7, 0xBBBB, 16, 4, {{0, 0, 4, 4, 12, 0}});
    snap.upload(5, 0xCCCC, 2, 2, {{100, 100, 2, 2, 0, 0}});
    auto pack = empty_pack();
    ASSERT_EQ(texpack_restore_tracking(pack.get(), snap.bytes.data(), snap.bytes.size()), 1);
    const std::string newest =
        "{\"serial\":7,\"hash\":\"0000bbbb\",\"w\":16,\"h\":4,\"rect\":[0,0,4,4],\"src\":[12,0],"
        "\"in_pack\":0}";
    const std::string oldest =
        ",{\"serial\":3,\"hash\":\"0000aaaa\",\"w\":8,\"h\":8,\"rect\":[0,0,8,8],\"src\":[0,0],"
        "\"in_pack\":0}";
    char text[512];
    EXPECT_EQ(texpack_hashes_pack_uploads_at(pack.get(), 1, 1, text, sizeof text), 2);
    EXPECT_EQ(text, newest + oldest);
    // The second object does not fit: the first stays, without a comma after it.
    EXPECT_EQ(texpack_hashes_pack_uploads_at(pack.get(), 1, 1, text, newest.size() + oldest.size()), 1);
    EXPECT_EQ(text, newest);
}

TEST(HashesTracking, ResetDropsUploadsButSerialsGoOn) {
    auto pack = empty_pack();
    for (uint32_t i = 0; i < 3; ++i) upload(*pack, 40 * i, 0, 40, 40);
    texpack_hashes_pack_reset_tracking(pack.get());
    EXPECT_TRUE(pack->tracking.uploads.empty());
    EXPECT_TRUE(index_is_consistent(*pack));
    // Three uploads used serials 1 to 3. Starting again at 1 would let a new upload carry the
    // serial of an earlier one.
    EXPECT_EQ(pack->tracking.next_serial, 4u);
    upload(*pack, 0, 0, 8, 8);
    EXPECT_EQ(nth_upload(pack->tracking, 0).serial, 4u);
    texpack_hashes_pack_reset_tracking(nullptr);
}

TEST(HashesTracking, TexelCrcIsZlibsOverTheLowByteFirst) {
    // Around the 64-byte folds and the 16-byte rest, from an even and an odd halfword.
    for (const size_t count : {0, 1, 3, 31, 32, 33, 39, 40, 41, 63, 64, 1024, 4103, 0x80000})
        for (const size_t skip : {0, 1}) {
            // Skipping one texel moves the start by two bytes, so the sum also runs from a less
            // aligned address. The largest count, 0x80000, is 1024 x 512, a whole VRAM.
            std::vector<uint16_t> texels(count + skip);
            for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint16_t(i * 40503u + 0x8001);
            // A copy without the skipped texel, so the reference sums the same values from the
            // start of a buffer of its own.
            const std::vector<uint16_t> run(texels.begin() + std::ptrdiff_t(skip), texels.end());
            EXPECT_EQ(texpack_texel_crc32(texels.data() + skip, count), reference_crc(run)) << count << " " << skip;
        }
    const uint16_t texel = 0x1234;
    // 0x1234 is summed as the bytes 34 12. The length 2 keeps the final zero of the literal out.
    EXPECT_EQ(texpack_texel_crc32(&texel, 1), uint32_t(crc32(0, reinterpret_cast<const Bytef*>("\x34\x12"), 2)));
    EXPECT_EQ(texpack_texel_crc32(nullptr, 0), 0u);
    // A null pointer gives 0 even with a count, and must not be read.
    EXPECT_EQ(texpack_texel_crc32(nullptr, 4), 0u);
    // An upload sums its width x height texels, not the rest of a longer buffer.
    auto pack = empty_pack();
    const std::vector<uint16_t> texels = {1, 2, 3, 4, 5, 6, 7};
    uint32_t hash = 0;
    ASSERT_EQ(texpack_track_upload(pack.get(), 0, 0, 3, 2, texels.data(), texels.size(), &hash), 1);
    EXPECT_EQ(hash, reference_crc({1, 2, 3, 4, 5, 6}));
}

TEST(HashesTracking, ManySmallUploadsKeepTheNewest8192) {
    auto pack = empty_pack();
    // Palette rows, 16 x 1, each at a place of its own.
    for (uint32_t i = 0; i < 9000; ++i) upload(*pack, 16 * (i % 64), i / 64, 16, 1, uint16_t(i));
    const UploadTracking& t = pack->tracking;
    ASSERT_EQ(t.uploads.size(), 8192u);
    // 9000 - 8192 = 808 uploads go, serials 1 to 808, so the list starts at 809. Serial 808
    // belongs to i = 807 and 809 to i = 808, the two places looked up below.
    EXPECT_EQ(t.uploads.front().serial, 809u);
    EXPECT_EQ(t.uploads.back().serial, 9000u);
    EXPECT_EQ(t.limit_drops, 808u);
    EXPECT_TRUE(index_is_consistent(*pack));
    Shown shown;
    EXPECT_EQ(shown_at(*pack, 16 * (807 % 64), 807 / 64, &shown), 0);
    ASSERT_EQ(shown_at(*pack, 16 * (808 % 64), 808 / 64, &shown), 1);
    EXPECT_EQ(shown.serial, 809u);
    const auto bytes = saved(*pack);
    // One record with one rectangle takes 20 + 12 = 32 bytes.
    EXPECT_EQ(bytes.size(), TEXPACK_SNAPSHOT_HEADER + 8192 * 32);
    EXPECT_EQ(texpack_check_tracking(bytes.data(), bytes.size()), 1);
}

TEST(HashesTracking, FragmentingWritesStayWithinTheRectangleLimit) {
    // 1024 one-column uploads cut into single texels by 256 whole-row uploads on the odd
    // rows (262400 rectangles), then 1 x 1 writes that split those rows, one more each:
    // 300000 rectangles without the limit.
    auto pack = empty_pack();
    VramMap map;
    uint64_t serial = 0;
    for (uint32_t x = 0; x < 1024; ++x) {
        upload(*pack, x, 0, 1, 512, uint16_t(x));
        // The map follows the same calls with serials counted in step, but it knows no limit. That
        // makes it the measure for what the tracking should still show.
        map.put(x, 0, 1, 512, ++serial);
    }
    for (uint32_t row = 1; row < 512; row += 2) {
        upload(*pack, 0, row, 1024, 1, uint16_t(row));
        map.put(0, row, 1024, 1, ++serial);
    }
    // The whole rows alone lead past the limit: 1024 x 256 single texels and 256 rows are 262400
    // rectangles against 262144. With only 1280 uploads made, the limit of 8192 uploads plays no
    // part.
    EXPECT_GT(pack->tracking.limit_drops, 0u);
    for (uint32_t k = 0; k < 37600; ++k) {
        // Both coordinates are odd, so the writes hit the whole-row uploads and never what is left
        // of the columns. 512 writes fill one row, then y moves on by two.
        const uint32_t x = 2 * (k % 512) + 1, y = 2 * (k / 512) + 1;
        texpack_track_vram_write(pack.get(), x, y, 1, 1);
        map.put(x, y, 1, 1, 0);
    }
    const UploadTracking& t = pack->tracking;
    EXPECT_LE(t.rect_count, TEXPACK_TRACK_MAX_RECTS);
    // An upload is dropped as a whole, and a cut column holds 256 single texels, so the count may
    // end somewhat below the limit. Ending further below would mean that more was dropped than
    // needed.
    EXPECT_GT(t.rect_count, TEXPACK_TRACK_MAX_RECTS - 512);
    EXPECT_TRUE(index_is_consistent(*pack));
    // Only the oldest went: what is kept is exactly what the newest uploads still show.
    const uint64_t oldest_kept = t.uploads.front().serial;
    // The dropped serials run from 1 without a gap. None of the uploads vanished by being covered,
    // since the columns keep their even rows and each row keeps its even texels.
    EXPECT_EQ(oldest_kept, t.limit_drops + 1);
    // Clears from the map what the limit dropped, 0 meaning nothing shown. Older uploads must not
    // reappear anywhere, and the newer ones must be complete.
    for (uint64_t& s : map.serial)
        if (s < oldest_kept) s = 0;
    VramMap tracked;
    ASSERT_TRUE(paint(*pack, &tracked));
    EXPECT_EQ(first_difference(map, tracked), kVramTexels);
    const auto bytes = saved(*pack);
    EXPECT_EQ(texpack_check_tracking(bytes.data(), bytes.size()), 1);
}

}  // namespace
