// A reload's hand-over of a tree pack's tracking: each snapshot copied once in first-met
// order, the budget test after the copying, the shared dump history, no pending copies.
#include <gtest/gtest.h>

#include <string>

#include "tree_fixture.h"

namespace {

using namespace texpack_test;

// Each test tracks uploads on an old pack, builds a second pack over the same folder and lets it
// adopt the first one's tracking. The checks then compare uploads, snapshots, byte count and
// generation on both sides, for an adoption that succeeds and one that is refused. The last test
// also dumps through both packs and frees the old one in between. VRAM is painted by a function of
// position whose low bit is set, so no painted texel is zero.
uint16_t texel(uint32_t c, uint32_t r) { return uint16_t((r * 1031 + c) | 1); }

TEST(TreeAdopt, SnapshotsAreCopiedOnceInFirstMetOrder) {
    TreeFolder folder;
    TreePtr old = folder.pack("DumpC16Textures: true\nMaxVRAMWriteSplits: 4\n");
    Vram vram;
    vram.paint(0, 0, TEXPACK_VRAM_WIDTH, TEXPACK_VRAM_HEIGHT, texel);
    ASSERT_EQ(vram.track(*old, 512, 0, 64, 64), 1);
    ASSERT_EQ(vram.track(*old, 640, 0, 32, 32), 1);
    ASSERT_EQ(vram.track(*old, 768, 0, 32, 32), 1);
    texpack_tree_note_vram_write(old.get(), 520, 8, 4, 4);  // the first upload split in pieces
    // The write covers 520 to 523 by 8 to 11, inside the first upload, so what remains around it
    // is several pieces. They still share one snapshot, which is why sources stays at three.
    ASSERT_GT(old->uploads.size(), 3u);
    ASSERT_EQ(old->sources.size(), 3u);
    const size_t uploads = old->uploads.size();

    TreePtr fresh = folder.pack("DumpC16Textures: true\n");
    ASSERT_EQ(texpack_tree_adopt_tracking(fresh.get(), old.get()), 1);
    ASSERT_EQ(fresh->sources.size(), 3u);
    EXPECT_EQ(fresh->uploads.size(), uploads);
    const uint32_t xs[] = {512, 640, 768};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fresh->sources[i]->x, xs[i]);
        // The pointers must differ while the texels match, and the owner must be the new pack, so
        // that nothing in it refers back to the old one.
        EXPECT_NE(fresh->sources[i], old->sources[i]) << "a copy, not the old snapshot";
        EXPECT_EQ(fresh->sources[i]->owner, fresh.get());
        EXPECT_EQ(fresh->sources[i]->texels, old->sources[i]->texels);
    }
    EXPECT_EQ(fresh->uploads[0].source, fresh->uploads[1].source) << "pieces of one upload share its copy";
    // A snapshot is counted once however many pieces use it: 4096 + 2 * 1024 = 6144 texels of two
    // bytes, 12288 in all.
    EXPECT_EQ(fresh->source_bytes, uint64_t(64 * 64 + 2 * 32 * 32) * 2);
    // A successful adoption raises the generation by one; the refused one in the next test leaves
    // it at 1.
    EXPECT_EQ(fresh->generation, 2u);
    EXPECT_EQ(fresh->history, old->history);
    EXPECT_EQ(old->uploads.size(), uploads) << "the old pack is unchanged";
    EXPECT_EQ(old->sources[0]->owner, old.get());
    // Adopting from itself succeeds, and a null receiver is refused.
    EXPECT_EQ(texpack_tree_adopt_tracking(fresh.get(), fresh.get()), 1);
    EXPECT_EQ(texpack_tree_adopt_tracking(nullptr, old.get()), 0);
}

TEST(TreeAdopt, ABudgetBelowTheCopiesRefusesAndChangesNothing) {
    TreeFolder folder;
    TreePtr old = folder.pack("DumpC16Textures: true\n");
    Vram vram;
    ASSERT_EQ(vram.track(*old, 512, 0, 512, 256), 1);
    // The budget of 0 is written after the old pack has tracked its 512 * 256 * 2 = 262144 bytes,
    // so it binds only the pack scanned next.
    folder.file("config.yaml", "MaxHashCacheVRAMUsageMB: 0\n");
    TreePtr fresh = scan_tree(folder.root.string()).pack;
    ASSERT_TRUE(fresh);
    EXPECT_EQ(texpack_tree_adopt_tracking(fresh.get(), old.get()), 0);
    EXPECT_TRUE(fresh->uploads.empty());
    EXPECT_TRUE(fresh->sources.empty());
    EXPECT_EQ(fresh->generation, 1u);
    EXPECT_EQ(old->uploads.size(), 1u);
}

TEST(TreeAdopt, WhatWasDumpedBeforeIsNotDumpedAgainAndCopiesDoNotCarry) {
    TreeFolder folder;
    TreePtr old = folder.pack("DumpC16Textures: true\nConvertCopiesToWrites: true\n");
    Vram vram;
    vram.paint(512, 0, 256, 256, texel);
    ASSERT_EQ(vram.track(*old, 512, 0, 256, 256), 1);
    const auto draw = page_draw(vram, TEXPACK_MODE_C16, 512, 0, 0, 255, 0, 255);
    ASSERT_EQ(note_draw(*old, draw), 1);
    ASSERT_EQ(drain(*old), 1);
    ASSERT_EQ(folder.dumped().size(), 1u);
    // This leaves a copy begun but not finished in the old pack, which the new one must not take
    // over.
    ASSERT_EQ(texpack_tree_begin_copy(old.get(), 0, 0, 520, 8, 8, 8, vram.data(), vram.texels.size()), 1);

    TreePtr fresh = folder.pack("DumpC16Textures: true\nConvertCopiesToWrites: true\n");
    ASSERT_EQ(texpack_tree_adopt_tracking(fresh.get(), old.get()), 1);
    EXPECT_FALSE(fresh->copies_pending);
    EXPECT_TRUE(fresh->pending_copies.empty());
    // The old pack goes before the new one is used, so the adopted snapshots and the history have
    // to outlive it.
    old.reset();
    texpack_tree_track_upload(fresh.get(), 512, 0, 256, 256, vram.data(), vram.texels.size());
    ASSERT_EQ(note_draw(*fresh, page_draw(vram, TEXPACK_MODE_C16, 512, 0, 0, 255, 0, 255)), 1);
    ASSERT_EQ(drain(*fresh), 1);
    EXPECT_EQ(folder.dumped().size(), 1u) << "the same name is in the shared history";
}

}  // namespace
