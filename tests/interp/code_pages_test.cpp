// Code-page tracking: dirty pages from bus and DMA stores, the reference image checks
// with their divergence, and the kernel check against the image's kernel copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/bus/mem_store_fast.h"
#include "core/dispatch/backend.h"
#include "machine.h"

using namespace interp_test;

namespace {

class CodePagesTest : public InterpTest {
protected:
    void TearDown() override {
        unsetenv("PSX_FORCE_INTERP");
        code_pages_reset();
    }
};

TEST_F(CodePagesTest, BusStoresMarkOnlyTheKernelAreaWhileRangeMarksReachAnyPage) {
    struct Case {
        const char* name;
        uint32_t offset;
        bool dma;
        bool dirty;
    } const cases[] = {
        {"bus byte in the kernel area", 0x0FFFF, false, true},
        {"bus byte just above it", 0x10000, false, false},
        {"DMA write just above it", 0x10000, true, true},
        {"DMA write high in RAM", 0x1FF000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        code_pages_reset();
        const uint32_t generation = mem_dirty_generation();
        if (c.dma) mem_mark_pages_dirty(c.offset, 1);
        else mem_write8(0x80000000 | c.offset, 0x5A);
        const uint32_t page = c.offset >> 12;
        EXPECT_EQ((mem_dirty_page_bits(page / 32) >> (page % 32)) & 1, c.dirty ? 1u : 0u);
        EXPECT_EQ(mem_dirty_generation() != generation, c.dirty);
    }
    EXPECT_EQ(mem_dirty_page_words(), (mem_ram_size() / 4096 + 31) / 32);
}

TEST_F(CodePagesTest, PagesNeedInterpretationByWindowAndDirtyBit) {
    const CompiledGameCode game;
    mem_mark_pages_dirty(0x20000, 1);
    struct Case {
        uint32_t pc;
        int32_t needs;
    } const cases[] = {
        {0x80001000, 0}, {0x80020000, 1}, {0x80021000, 0}, {0x80098000, 1},
        {0xA0020004, 1}, {0x1FC00000, 0}, {0x80620000, 1} /* a mirror in 2 MiB */, {0x80800000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(mem_page_needs_interp(c.pc), c.needs) << std::hex << c.pc;
    setenv("PSX_FORCE_INTERP", "1", 1);
    code_pages_reset();
    EXPECT_EQ(mem_page_needs_interp(0x80021000), 1);
    EXPECT_EQ(mem_page_needs_interp(0x80001000), 0) << "the kernel area still follows its dirty bits";
}

// Without compiled game code nothing native stands behind the clean pages of the window,
// not even once the game's entry point has cleared their dirty bits.
TEST_F(CodePagesTest, WithoutCompiledGameCodeTheWindowIsInterpreted) {
    EXPECT_EQ(mem_page_needs_interp(0x80021000), 1);
    mem_mark_pages_dirty(0x21000, 4);
    mem_game_entry_reached();
    EXPECT_EQ(mem_page_needs_interp(0x80021000), 1);
    EXPECT_EQ(mem_page_needs_interp(0x80001000), 0) << "the kernel area follows its dirty bits";
    const CompiledGameCode game;
    EXPECT_EQ(mem_page_needs_interp(0x80021000), 0) << "cleared at the entry point: native text";
}

TEST_F(CodePagesTest, ReferenceChecksCompareBytesAndRememberDivergence) {
    const CompiledGameCode game;
    static std::vector<uint8_t> image(0x3000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 13 + 1);
    std::memcpy(mem_ram() + 0x20000, image.data(), image.size());
    mem_set_reference_image(0x20000, image.data(), uint32_t(image.size()));
    ASSERT_EQ(mem_reference_present(), 1);

    EXPECT_EQ(mem_code_unchanged(0x80020100), 1);
    // Writing the same bytes keeps the code unchanged; a different byte does not.
    mem_write8(0x80020104, image[0x104]);
    EXPECT_EQ(mem_code_unchanged(0x80020100), 1);
    mem_write8(0x80020104, image[0x104] ^ 0xFF);
    EXPECT_EQ(mem_code_unchanged(0x80020100), 0);
    EXPECT_EQ(mem_diverged_page_count(), 1u);
    mem_write8(0x80020104, image[0x104]);
    EXPECT_EQ(mem_code_unchanged(0x80020100), 0) << "a diverged page stays diverged";
    mem_refresh_reference_image(0x20104, mem_ram() + 0x20104, 1);
    EXPECT_EQ(mem_diverged_page_count(), 1u) << "equal bytes refresh nothing";
    image[0x104] ^= 0x01;
    mem_ram()[0x20104] = image[0x104];
    std::vector<uint8_t> patch{image[0x104]};
    image[0x104] ^= 0x01;  // the reference still holds the old byte until the refresh
    mem_refresh_reference_image(0x20104, patch.data(), 1);
    EXPECT_EQ(mem_diverged_page_count(), 0u);
    EXPECT_EQ(mem_code_unchanged(0x80020100), 1);

    const game_code_range ok[] = {{0x80021000, 0x100}, {0x80022000, 0x10}};
    const game_code_range empty[] = {{0x80021000, 0}};
    const game_code_range outside[] = {{0x80022F00, 0x200}};
    EXPECT_EQ(mem_ranges_unchanged(ok, 2), 1);
    EXPECT_EQ(mem_ranges_unchanged(empty, 1), 0) << "a range of length 0 fails";
    EXPECT_EQ(mem_ranges_unchanged(outside, 1), 0);
    mem_ram()[0x22008] ^= 0xFF;
    EXPECT_EQ(mem_ranges_unchanged(ok, 2), 1) << "clean pages are trusted without comparing";
    mem_mark_pages_dirty(0x22000, 1);
    EXPECT_EQ(mem_ranges_unchanged(ok, 2), 0);
    const mem_mismatch_record m = mem_last_mismatch();
    EXPECT_EQ(m.range_start, 0x22000u);
    EXPECT_EQ(m.first_offset, 0x22008u);
    EXPECT_EQ(m.reference_byte, image[0x2008]);

    setenv("PSX_FORCE_INTERP", "1", 1);
    code_pages_reset();
    mem_set_reference_image(0x20000, image.data(), uint32_t(image.size()));
    EXPECT_EQ(mem_code_unchanged(0x80020100), 0);
    EXPECT_EQ(mem_code_unchanged(0x8000F000), 1) << "the kernel area is not forced";
}

// Stores elsewhere on a compiled range's page leave it unchanged without a compare (the
// untracked byte below is not seen); a store into its words is; a page a loaded state
// left different is compared whole.
TEST_F(CodePagesTest, OnlyStoresIntoARangesWordsMakeItCompare) {
    const CompiledGameCode game;
    static std::vector<uint8_t> image(0x2000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + 3);
    std::memcpy(mem_ram() + 0x20000, image.data(), image.size());
    mem_set_reference_image(0x20000, image.data(), uint32_t(image.size()));
    const game_code_range fn[] = {{0x80020100, 0x40}};
    mem_write8(0x80020800, image[0x800] ^ 0xFF);  // data on the function's page
    mem_ram()[0x20110] ^= 0xFF;
    EXPECT_EQ(mem_ranges_unchanged(fn, 1), 1);
    EXPECT_EQ(mem_code_unchanged(0x80020100), 1);
    mem_write8(0x80020130, image[0x130]);  // the same byte: compared, still unchanged
    EXPECT_EQ(mem_ranges_unchanged(fn, 1), 0) << "the compare sees the untracked byte too";
    mem_ram()[0x20110] ^= 0xFF;
    EXPECT_EQ(mem_ranges_unchanged(fn, 1), 1);
    EXPECT_EQ(mem_code_unchanged(0x80020300), 1);
    mem_write8(0x80020120, image[0x120] ^ 0x01);
    EXPECT_EQ(mem_ranges_unchanged(fn, 1), 0);
    EXPECT_EQ(mem_code_unchanged(0x80020100), 0);
    EXPECT_EQ(mem_code_unchanged(0x80020300), 0) << "its page diverged";

    code_pages_reset();
    std::memcpy(mem_ram() + 0x20000, image.data(), image.size());
    mem_set_reference_image(0x20000, image.data(), uint32_t(image.size()));
    mem_ram()[0x20110] ^= 0xFF;
    mem_after_state_load();
    EXPECT_EQ(mem_ranges_unchanged(fn, 1), 0);
}

// What a check answered stands while the code epoch does: every store into the
// reference's words after a check moves it, stores elsewhere do not.
TEST_F(CodePagesTest, TheCodeEpochMovesWithEveryStoreACheckWouldSee) {
    const CompiledGameCode game;
    static std::vector<uint8_t> image(0x1000, 0x11);
    std::memcpy(mem_ram() + 0x20000, image.data(), image.size());
    mem_set_reference_image(0x20000, image.data(), uint32_t(image.size()));
    const game_code_range fn[] = {{0x80020100, 0x40}};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(mem_ranges_unchanged(fn, 1), 1);
        uint64_t epoch = mem_code_epoch();
        mem_write32(0x80030000, 1);  // outside the reference
        EXPECT_EQ(mem_code_epoch(), epoch);
        mem_write8(0x80020120, 0x11);  // the same byte, into a word of the range
        EXPECT_NE(mem_code_epoch(), epoch);
        EXPECT_TRUE(mem_store_hooks_quiet(0x20121, 1)) << "its word is noted: the next store notes nothing";
        EXPECT_FALSE(mem_store_hooks_quiet(0x20123, 2)) << "one running into the next word does";
        epoch = mem_code_epoch();
        EXPECT_EQ(mem_ranges_unchanged(fn, 1), 1);
        EXPECT_FALSE(mem_store_hooks_quiet(0x20121, 1)) << "compared equal, the word is noted no more";
        mem_write16(0x80020122, 0x1111);
        EXPECT_EQ(mem_ranges_unchanged(fn, 1), 1) << "the stores since are compared";
    }
    const uint64_t epoch = mem_code_epoch();
    mem_write8(0x80020121, 0x12);
    EXPECT_NE(mem_code_epoch(), epoch);
    EXPECT_EQ(mem_ranges_unchanged(fn, 1), 0);
}

// A kernel of three entries in RAM 0x500-0x1000 with its copy at ROM offset 0x10000.
const kernel_entry_row kEntries[] = {{0x500, 0x500, 0x600}, {0x600, 0x600, 0x700}, {0x800, 0x800, 0x900}};
const kernel_patch_range kPatches[] = {{0x640, 0x660}};
bios_descriptor kernel_descriptor() {
    bios_descriptor d{};
    d.kbless_ram_lo = 0x500;
    d.kbless_ram_hi = 0x1000;
    d.kbless_rom_off = 0x10000;
    d.size = MEM_BIOS_SIZE;
    d.image_ready = 1;
    return d;
}

TEST_F(CodePagesTest, KernelEntriesAreIntactUntilTheirRangeChangesOutsideAPatch) {
    static const bios_descriptor desc = kernel_descriptor();
    static const bios_backend backend = {&desc, nullptr, nullptr, kEntries, 3, kPatches, 1, nullptr, 0};
    for (uint32_t i = 0; i < 0xB00; ++i) mem_bios()[0x10000 + i] = mem_ram()[0x500 + i] = uint8_t(i * 3);
    ASSERT_EQ(bios_backend_select(&backend), 1);
    kernel_check_reload();

    EXPECT_EQ(kernel_entry_intact(0x500), 1);
    EXPECT_EQ(kernel_entry_intact(0x504), 0) << "not an entry";
    mem_ram()[0x650] ^= 0xFF;  // inside the patch range: still intact
    EXPECT_EQ(kernel_entry_intact(0x600), 1);
    EXPECT_EQ(kernel_is_patch_range_end(0x80000660), 1);
    EXPECT_EQ(kernel_is_patch_range_end(0x640), 0);

    mem_write8(0x80000810, mem_ram()[0x810] ^ 0xFF);  // a bus store resets only its entry
    EXPECT_EQ(kernel_entry_intact(0x800), 0);
    EXPECT_EQ(kernel_entry_intact(0x500), 1);
    mem_write8(0x80000810, mem_ram()[0x810] ^ 0xFF);
    EXPECT_EQ(kernel_entry_intact(0x800), 1) << "the store reset the remembered verdict";
    mem_write_watch_record w{};
    mem_write_watch_stats(&w);
    EXPECT_EQ(w.entries, 3u);
    EXPECT_GE(w.skipped_ranges, 1u);
    EXPECT_EQ(w.last_address, 0x810u);
    bios_backend_reset();
}

}  // namespace
