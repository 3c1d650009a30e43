// The entry table: one entry per canonical name, the first offer winning; the indexes by
// mode and texel hash (uploads) and by mode, rectangle and texel hash (pages); the
// 262144-entry bound.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "key_fixtures.h"
#include "texpacks/tree_pack.h"

namespace {

using texpack_test::page_key;
using texpack_test::upload_key;

// True is returned for each offer, the two repeats included, so the return value says that the key
// has a name, not that an entry was added. The repeats change only the flag and the count.
TEST(TexEntries, OneNameOfferedThriceLeavesOneFlaggedEntry) {
    ReplacementTreePack pack;
    const TextureKey key = upload_key(TEXPACK_MODE_P8, 0x55, 32, 32, 64, 32);
    for (const char* path : {"/r/a.png", "/r/b.webp", "/r/c.png"}) EXPECT_TRUE(texpack_add_entry(pack, key, path));
    ASSERT_EQ(pack.table.entries.size(), 1u);
    EXPECT_EQ(pack.table.entries[0].path, "/r/a.png");
    EXPECT_EQ(pack.table.entries[0].ambiguous, 1);
    // The count is of names, not of offers: three paths for one name make 1, not 2.
    EXPECT_EQ(pack.table.ambiguous_count, 1u);
    EXPECT_EQ(texpack_find_entry(pack, texpack_dump_name(key)), 0u);
    const TexpackIndexList* list = texpack_find_upload_entries(pack, TEXPACK_MODE_P8, 0x55);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(*list, TexpackIndexList{0});
}

// Entry numbers follow the order of the loop below: first 0, second 1, other_mode 2, page_a 3,
// page_b 4, page_c 5. The index lists hold these numbers.
TEST(TexEntries, IndexesKeepModesKindsAndInsertionOrder) {
    ReplacementTreePack pack;
    TextureKey first = upload_key(TEXPACK_MODE_P4, 0x77, 16, 16, 64, 16);
    TextureKey second = first;
    second.palette_hash = 0x1234;  // another name under the same texel hash
    // The hash is that of the first two keys, so only the mode can keep this one out of their
    // list.
    const TextureKey other_mode = upload_key(TEXPACK_MODE_P8, 0x77, 32, 16, 64, 16);
    TextureKey page_a = page_key(TEXPACK_MODE_C16, 0x10);
    page_a.x = 8, page_a.y = 16, page_a.width = 32, page_a.height = 24;
    TextureKey page_b = page_a;
    page_b.texel_hash = 0x20;
    TextureKey page_c = page_a;
    page_c.texel_hash = 0x10, page_c.semi_transparent = 1;  // same rectangle and hash, another name
    for (const TextureKey& k : {first, second, other_mode, page_a, page_b, page_c})
        ASSERT_TRUE(texpack_add_entry(pack, k, "/r/" + std::to_string(pack.table.entries.size()) + ".png"));
    ASSERT_EQ(pack.table.entries.size(), 6u);
    EXPECT_EQ(pack.table.ambiguous_count, 0u);

    EXPECT_EQ(*texpack_find_upload_entries(pack, TEXPACK_MODE_P4, 0x77), (TexpackIndexList{0, 1}));
    EXPECT_EQ(*texpack_find_upload_entries(pack, TEXPACK_MODE_P8, 0x77), TexpackIndexList{2});
    EXPECT_EQ(texpack_find_upload_entries(pack, TEXPACK_MODE_C16, 0x10), nullptr);  // pages are apart
    EXPECT_EQ(texpack_find_upload_entries(pack, 7, 0x77), nullptr);

    // Three pages were added, but they share one rectangle, and their hashes are told apart inside
    // its record.
    ASSERT_EQ(pack.table.pages[TEXPACK_MODE_C16].size(), 1u);  // one record for the shared rectangle
    const TexpackPageRect& rect = pack.table.pages[TEXPACK_MODE_C16].begin()->second;
    // The map key packs the rectangle into 16-bit fields, x topmost: 8, 16, 32 and 24 are 0x0008,
    // 0x0010, 0x0020 and 0x0018.
    EXPECT_EQ(pack.table.pages[TEXPACK_MODE_C16].begin()->first, 0x0008001000200018ull);
    EXPECT_EQ(rect.x + rect.y + rect.width + rect.height, 8u + 16 + 32 + 24);
    EXPECT_EQ(*texpack_find_page_entries(pack, TEXPACK_MODE_C16, 8, 16, 32, 24, 0x10), (TexpackIndexList{3, 5}));
    EXPECT_EQ(*texpack_find_page_entries(pack, TEXPACK_MODE_C16, 8, 16, 32, 24, 0x20), TexpackIndexList{4});
    // A height of 25 instead of 24 finds nothing: the rectangle must match exactly, not merely
    // overlap.
    EXPECT_EQ(texpack_find_page_entries(pack, TEXPACK_MODE_C16, 8, 16, 32, 25, 0x10), nullptr);
    EXPECT_EQ(texpack_find_page_entries(pack, TEXPACK_MODE_P4, 8, 16, 32, 24, 0x10), nullptr);
    EXPECT_EQ(texpack_find_entry(pack, "texpage-C16-0000000000000020-256x256-8-16-32x24"), 4u);
    EXPECT_FALSE(texpack_find_entry(pack, "texpage-C16-0000000000000030-256x256-8-16-32x24"));
}

TEST(TexEntries, KeysWithoutANameAddNothing) {
    ReplacementTreePack pack;
    TextureKey bad = upload_key(TEXPACK_MODE_C16, 1, 16, 16, 16, 16);
    // The palette hash alone makes this C16 key unusable; the next test adds the same key without
    // it.
    bad.palette_hash = 3;
    EXPECT_FALSE(texpack_add_entry(pack, bad, "/r/x.png"));
    EXPECT_TRUE(pack.table.entries.empty());
    EXPECT_TRUE(pack.table.by_name.empty());
}

TEST(TexEntries, TheTableHoldsAtMost262144Names) {
    ReplacementTreePack pack;
    // The hash i makes each name new, while the path is the same for all of them: paths play no
    // part in telling entries apart.
    for (uint64_t i = 0; i < TEXPACK_MAX_ENTRIES; ++i)
        texpack_add_entry(pack, upload_key(TEXPACK_MODE_C16, i, 16, 16, 16, 16), "/r/e.png");
    ASSERT_EQ(pack.table.entries.size(), 262144u);
    try {
        // Hashes 0 to 262143 are taken, so this one is the first new name past the bound.
        texpack_add_entry(pack, upload_key(TEXPACK_MODE_C16, TEXPACK_MAX_ENTRIES, 16, 16, 16, 16), "/r/new.png");
        ADD_FAILURE() << "a 262145th name was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "texture replacement entry limit (262144) exceeded");
    }
    // The throw must come before anything is stored. Otherwise the name map or the upload index
    // would point at an entry that does not exist.
    EXPECT_EQ(pack.table.entries.size(), 262144u);
    EXPECT_EQ(pack.table.by_name.size(), 262144u);
    EXPECT_EQ(pack.table.uploads[TEXPACK_MODE_C16].size(), 262144u);
    // A known name is still marked and counted, once.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(texpack_add_entry(pack, upload_key(TEXPACK_MODE_C16, 9, 16, 16, 16, 16), "/r/again.png"));
    // Hash 9 was added tenth and so sits at index 9. A full table still accepts offers of names it
    // knows.
    EXPECT_EQ(pack.table.entries[9].ambiguous, 1);
    EXPECT_EQ(pack.table.ambiguous_count, 1u);
}

}  // namespace
