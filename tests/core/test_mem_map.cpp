// The memory map: every mirror and region for reads and stores, open bus, KSEG2 and
// the cache control register, the isolated cache, RAM sizing and the peek.
#include <cstring>
#include <vector>

#include "bus_fixture.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/bus/mem_mod.h"

using namespace core_test;

namespace {

uint32_t bus_read(uint32_t addr, int width) {
    return width == 4 ? mem_read32(addr) : width == 2 ? mem_read16(addr) : mem_read8(addr);
}
void bus_write(uint32_t addr, uint32_t v, int width) {
    if (width == 4) mem_write32(addr, v);
    else if (width == 2) mem_write16(addr, v);
    else mem_write8(addr, v);
}

// Width 4 is handled apart because shifting a 32-bit value by 32 is undefined. For width 2 the
// mask is (1 << 16) - 1 = 0xFFFF.
uint32_t low_bytes(uint32_t v, int width) { return width == 4 ? v : v & ((1u << 8 * width) - 1); }

enum class Target { Ram, Scratch, ModA, ModB, Nothing };

struct StoreCase {
    const char* name;
    uint32_t addr;
    int width;
    Target target;
    uint32_t offset;                  // into the target's buffer
    std::vector<uint32_t> aliases;    // addresses that read the stored value back
};

// The pointer is fetched anew on each call, so a mod area has to be allocated before a row uses
// it.
uint8_t* buffer_of(Target t) {
    switch (t) {
    case Target::Ram: return mem_ram();
    case Target::Scratch: return mem_scratchpad();
    case Target::ModA: return mem_mod_memory(MEM_MOD_AREA_A);
    case Target::ModB: return mem_mod_memory(MEM_MOD_AREA_B);
    default: return nullptr;
    }
}

}  // namespace

TEST_F(BusTest, StoresLandInTheirRegionAndReadBackThroughEveryMirror) {
    // The mod area rows below use these base addresses, and their highest access, offset 0xF0 plus
    // 4 bytes, still fits in 0x100.
    ASSERT_EQ(mod_memory_alloc_a(0x100, 0), 0x80800000u);
    ASSERT_EQ(mod_memory_alloc_b(0x100, 0), 0x9F000000u);
    // RAM offsets are the address masked with 0x1FFFFF: 0xA07FFFF0 gives 0x1FFFF0. The aliases
    // cover both the segment prefixes and the 2 MiB repeats.
    const StoreCase cases[] = {
        {"ram kuseg", 0x00000010, 4, Target::Ram, 0x10,
         {0x80000010, 0xA0000010, 0x00200010, 0x00400010, 0x00600010, 0x80600010}},
        {"ram 2 MiB mirror byte", 0x00200005, 1, Target::Ram, 5, {0x00000005, 0x80000005}},
        {"ram kseg1 last mirror", 0xA07FFFF0, 4, Target::Ram, 0x1FFFF0, {0x801FFFF0}},
        {"ram halfword", 0x80123456, 2, Target::Ram, 0x123456, {0x00523456}},
        {"scratchpad", 0x1F800010, 2, Target::Scratch, 0x10, {0x9F800010, 0xBF800010}},
        {"scratchpad last word", 0x9F8003FC, 4, Target::Scratch, 0x3FC, {0x1F8003FC}},
        {"mod area A", 0x80800020, 4, Target::ModA, 0x20, {0x00800020, 0xA0800020}},
        {"mod area B", 0x1F0000F0, 4, Target::ModB, 0xF0, {0x9F0000F0, 0xBF0000F0}},
    };
    uint32_t value = 0x8BADF00D;
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row a different word, so a value left by an earlier row cannot pass for this
        // one. The product wraps modulo 2^32, which is defined for unsigned arithmetic.
        value = value * 2654435761u + 1;
        bus_write(c.addr, value, c.width);
        const uint32_t want = low_bytes(value, c.width);
        // Starting from 0 matters for narrow rows: memcpy fills only the low bytes on a
        // little-endian host, and the rest must compare as 0.
        uint32_t got = 0;
        std::memcpy(&got, buffer_of(c.target) + c.offset, c.width);
        EXPECT_EQ(got, want);
        EXPECT_EQ(bus_read(c.addr, c.width), want);
        for (uint32_t alias : c.aliases) EXPECT_EQ(bus_read(alias, c.width), want) << std::hex << alias;
    }
}

TEST_F(BusTest, UnmappedAndReadOnlyRegions) {
    struct Case {
        const char* name;
        uint32_t addr;
        int width;
        uint32_t reads;
    };
    // No mod memory is allocated here. Empty area A reads as 0, while empty area B reads as all
    // ones at the width of the access. In the last row offset 0x7FFFE is the upper half of the
    // word at 0x7FFFC, hence the shift by 16.
    const Case cases[] = {
        {"mod area A empty", 0x00800000, 4, 0},
        {"mod area A kseg0 empty", 0x80FFFFFC, 4, 0},
        {"mod area B empty byte", 0x1F000000, 1, 0xFF},
        {"mod area B empty half", 0x1F000000, 2, 0xFFFF},
        {"mod area B empty word", 0x1F000000, 4, 0xFFFFFFFF},
        {"mod area B beyond 1 MiB", 0x9F7FFFFC, 4, 0xFFFFFFFF},
        {"between mod areas", 0x01000000, 4, 0},
        {"after scratchpad", 0x1F800400, 4, 0},
        {"after I/O", 0x1F804000, 4, 0},
        {"after BIOS", 0x1FC80000, 4, 0},
        {"top of kseg1", 0xBFFFFFFC, 4, 0},
        {"BIOS word", 0xBFC00100, 4, bios_word(0x100)},
        {"BIOS byte kseg0", 0x9FC00101, 1, (bios_word(0x100) >> 8) & 0xFF},
        {"BIOS half kuseg", 0x1FC7FFFE, 2, bios_word(0x7FFFC) >> 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bus_read(c.addr, c.width), c.reads);
        bus_write(c.addr, 0x12345678, c.width);
        // The same read has to give the same result after the store, which would expose a store
        // that went into the region after all.
        EXPECT_EQ(bus_read(c.addr, c.width), c.reads) << "stores are ignored";
    }
    // Several ignored addresses would hit offset 0 if they were wrongly masked: 0x00800000 and
    // 0x01000000 in RAM, 0x1F800400 in the scratchpad.
    EXPECT_EQ(ram_word(0), 0u) << "no ignored store reached RAM";
    EXPECT_EQ(mem_scratchpad()[0], 0u);
}

TEST_F(BusTest, ModAreaAccessesMustFitInsideTheAllocatedLength) {
    // Seven bytes are filled exactly by the word at 0, the halfword at 4 and the byte at 6, so an
    // access ending at 8 is one byte too long.
    ASSERT_EQ(mod_memory_alloc_a(7, 1), 0x80800000u);
    ASSERT_EQ(mod_memory_alloc_b(7, 1), 0x9F000000u);
    mem_write32(0x80800000, 0x44332211);
    mem_write16(0x80800004, 0x6655);
    mem_write8(0x80800006, 0x77);
    EXPECT_EQ(mem_read8(0x80800006), 0x77u);
    EXPECT_EQ(mem_read16(0x80800006), 0u) << "last byte + 2 runs past the length: unmapped";
    EXPECT_EQ(mem_read32(0x80800004), 0u);
    mem_write32(0x80800004, 0xFFFFFFFF);  // does not fit: ignored
    // The refused word store may not write even the bytes that would have fitted: offsets 4 and 5
    // keep their values.
    EXPECT_EQ(mem_read16(0x80800004), 0x6655u);

    mem_write8(0x9F000006, 0x12);
    EXPECT_EQ(mem_read8(0x9F000006), 0x12u);
    EXPECT_EQ(mem_read16(0x9F000006), 0xFFFFu) << "past area B's length is open bus";
}

TEST_F(BusTest, AccessesRunningOverTheEndOfARegionWrap) {
    set_ram_word(0, 0x44332211);
    mem_ram()[0x1FFFFF] = 0xAA;
    // The read takes 0xAA from the last byte and then 0x11, 0x22 and 0x33 from offset 0 onward,
    // lowest byte first.
    EXPECT_EQ(mem_read32(0x001FFFFF), 0x332211AAu);
    // 0x803FFFFF masks to 0x1FFFFF, so the low byte 0xCC goes to the last byte of RAM and 0xBB to
    // the first.
    mem_write16(0x803FFFFF, 0xBBCC);
    EXPECT_EQ(mem_ram()[0x1FFFFF], 0xCC);
    EXPECT_EQ(mem_ram()[0], 0xBB);
    EXPECT_EQ(mem_ram()[0x200000], 0) << "the buffer past 2 MiB is never touched";

    // The bytes 0x44 and 0x33 fill offsets 0x3FE and 0x3FF, then 0x22 and 0x11 continue at 0 and
    // 1.
    mem_write32(0x1F8003FE, 0x11223344);
    EXPECT_EQ(mem_scratchpad()[0x3FF], 0x33);
    EXPECT_EQ(mem_scratchpad()[0], 0x22);
    // The upper half of the last BIOS word becomes the low half of the result, and the lower half
    // of the first word becomes the high half.
    EXPECT_EQ(mem_read32(0x1FC7FFFE), (bios_word(0x7FFFC) >> 16) | (bios_word(0) << 16));
}

TEST_F(BusTest, EightMegabyteRamHasNoMirrorsBelowEightMegabytes) {
    EXPECT_EQ(mem_ram_size(), 0x200000u);
    EXPECT_FALSE(mem_is_8mb());
    // The request is only stored here. The size and mask change when the image is loaded below.
    EXPECT_EQ(mem_set_8mb_request(1), 1);
    EXPECT_EQ(mem_ram_size(), 0x200000u) << "applied only when the BIOS image loads";
    load_bios_image(bios_path().c_str());
    EXPECT_EQ(mem_ram_size(), 0x800000u);
    EXPECT_EQ(mem_ram_mask(), 0x7FFFFFu);
    EXPECT_TRUE(mem_is_8mb());
    // With 2 MiB of RAM this address would be a mirror of offset 5. With 8 MiB it is a byte of its
    // own, so offset 5 stays 0.
    mem_write8(0x00200005, 0x5A);
    EXPECT_EQ(mem_read8(0x00000005), 0u);
    EXPECT_EQ(mem_read8(0x80200005), 0x5Au);
    mem_write32(0x807FFFFC, 0xCAFEF00D);
    EXPECT_EQ(ram_word(0x7FFFFC), 0xCAFEF00Du);

    mem_clear_8mb_request();
    // Applies the cleared request without loading the image again and brings back the 2 MiB size.
    mem_apply_ram_size();
    EXPECT_EQ(mem_ram_size(), 0x200000u);
}

TEST_F(BusTest, CacheControlIsTheOnlyRegisterInKseg2) {
    // The counters are compared with their values at the start, so earlier accesses do not matter.
    const uint64_t reads = mem_kseg2_ignored_reads(), stores = mem_kseg2_ignored_stores();
    mem_write32(0xFFFE0130, 0x0001E988);
    EXPECT_EQ(mem_cache_control(), 0x0001E988u);
    EXPECT_EQ(mem_read32(0xFFFE0130), 0x0001E988u);
    EXPECT_EQ(ram_word(0x130), 0u);
    EXPECT_EQ(mem_kseg2_ignored_reads(), reads);
    EXPECT_EQ(mem_kseg2_ignored_stores(), stores);

    mem_write8(0xFFFE0130, 0xFF);   // only word stores reach the register
    mem_write32(0xFFFE0134, 1);
    mem_write32(0xC0000000, 1);
    EXPECT_EQ(mem_cache_control(), 0x0001E988u);
    // The three are the byte store to the register, the word store beside it and the one to
    // 0xC0000000.
    EXPECT_EQ(mem_kseg2_ignored_stores(), stores + 3);
    EXPECT_EQ(mem_read16(0xFFFE0130), 0u);
    EXPECT_EQ(mem_read32(0xC0000000), 0u);
    // The halfword read of the register counts as ignored, as does the read of 0xC0000000. The
    // word read further up did not.
    EXPECT_EQ(mem_kseg2_ignored_reads(), reads + 2);
}

TEST_F(BusTest, IsolatedCacheStores) {
    uint32_t sr = MEM_SR_ISOLATE_CACHE;
    // The bus follows this pointer when a store is made, so changing the local variable later in
    // the test takes effect without another call.
    mem_set_sr_pointer(&sr);
    struct Case {
        const char* name;
        uint32_t cache_control;
        int dma;
        bool host;
        bool to_ram;
        bool to_scratch;
    };
    // Only 0x80 redirects the store to the scratchpad; 0x81 and 0x00 drop it. The last two rows
    // keep 0x80 to show that host and DMA stores skip the isolation and reach RAM.
    const Case cases[] = {
        {"scratchpad mode", 0x80, 0, false, false, true},
        {"cache mode", 0x81, 0, false, false, false},
        {"plain", 0x00, 0, false, false, false},
        {"host store bypasses", 0x80, 0, true, true, false},
        {"DMA store bypasses", 0x80, 1, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both possible destinations start at 0, so the byte found afterwards can only come from
        // this row's store.
        std::memset(mem_ram(), 0, 0x800);
        std::memset(mem_scratchpad(), 0, MEM_SCRATCHPAD_SIZE);
        mem_set_cache_control(c.cache_control);
        dma_nesting = c.dma;
        if (c.host) mem_host_write8(0x00000400, 0x5A);
        else mem_write8(0x00000400, 0x5A);
        // Must return to 0, or the stores after the loop would still count as DMA and bypass the
        // isolated cache.
        dma_nesting = 0;
        EXPECT_EQ(mem_ram()[0x400], c.to_ram ? 0x5A : 0);
        // Address 0x400 wraps to offset 0 of the 1 KiB scratchpad.
        EXPECT_EQ(mem_scratchpad()[0], c.to_scratch ? 0x5A : 0);
    }
    // An isolated word store to the cache control address does not change it.
    mem_set_cache_control(0x80);
    mem_write32(0xFFFE0130, 0x1234);
    EXPECT_EQ(mem_cache_control(), 0x80u);
    sr = 0;
    mem_write8(0x00000400, 0x77);
    EXPECT_EQ(mem_ram()[0x400], 0x77) << "without the isolate bit stores reach RAM";
}

TEST_F(BusTest, PeekReadsOnlyAlignedRamScratchpadAndBios) {
    set_ram_word(0x1FFFFC, 0x01020304);
    std::memcpy(mem_scratchpad() + 0x3FC, "\x11\x22\x33\x44", 4);
    struct Case {
        uint32_t addr;
        int ok;
        uint32_t value;
    };
    // The refused rows cover an unaligned address, the end of the scratchpad, I/O, KSEG2, the
    // cache control register and mod area A.
    const Case cases[] = {
        {0x801FFFFC, 1, 0x01020304},       {0x003FFFFC, 1, 0x01020304},
        {0x9F8003FC, 1, 0x44332211},       {0xBFC7FFFC, 1, bios_word(0x7FFFC)},
        {0x80000002, 0, 0},                {0x1F800400, 0, 0},
        {0x1F801070, 0, 0},                {0xC0000000, 0, 0},
        {0xFFFE0130, 0, 0},                {0x80800000, 0, 0},
    };
    for (const Case& c : cases) {
        // A refused peek must leave the output alone, which this marker value reveals.
        uint32_t v = 0xDEADDEAD;
        EXPECT_EQ(mem_peek32(c.addr, &v), c.ok) << std::hex << c.addr;
        if (c.ok) EXPECT_EQ(v, c.value) << std::hex << c.addr;
        else EXPECT_EQ(v, 0xDEADDEADu) << std::hex << c.addr;
    }
    // The output pointer may be null when only the question whether the address can be read
    // matters.
    EXPECT_EQ(mem_peek32(0x80000000, nullptr), 1);
}

TEST_F(BusTest, WordOffsetsForGpuAndDma) {
    // The 0x20 bytes set the border the rows test: a word at 0x1C ends exactly at the length, and
    // one at 0x20 lies outside.
    ASSERT_NE(mod_memory_alloc_a(0x20, 4), 0u);
    struct Case {
        uint32_t addr;
        uint32_t phys;
        uint32_t dma;
    };
    // Both results drop the low two bits, so 0xA080001F becomes 0x80001C before the length is
    // checked. For 0x9F800010 the RAM mask leaves 0x10, but keeping 24 bits leaves 0x800010, which
    // falls in area A.
    const Case cases[] = {
        {0x80012347, 0x012344, 0x012344},
        {0x80212344, 0x012344, 0x012344},   // 2 MiB mirror
        {0x8080001C, 0x80001C, 0x80001C},   // mod area A with 4 bytes to spare
        {0x80800020, 0x000020, 0x000020},   // past its length: RAM offset
        {0xA080001F, 0x80001C, 0x80001C},
        {0x9F800010, 0x000010, 0x800010},   // the DMA mask keeps 24 bits: mod area A
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mem_phys_word_offset(c.addr), c.phys) << std::hex << c.addr;
        EXPECT_EQ(mem_dma_word_offset(c.addr), c.dma) << std::hex << c.addr;
    }
}
