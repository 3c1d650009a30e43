// The loads of generated code: when the fast RAM path applies and when the context
// callback is used instead, the RAM span, and the unaligned load and store merges.
#include <vector>

#include "bus_fixture.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/cpu/guest_access.h"

using namespace core_test;

namespace {

int callback_reads;
// The low half 0xBAC4 and low byte 0xC4 differ from the RAM pattern at those widths too, so a
// value tells which path answered.
constexpr uint32_t kFromCallback = 0xCA11BAC4;

class GuestAccessTest : public BusTest {
protected:
    // The base SetUp has to run first, since its load clears RAM and would wipe the pattern. The
    // replaced read callbacks count their calls and return a fixed value, so a load that leaves
    // the fast path is noticed.
    void SetUp() override {
        BusTest::SetUp();
        cpu_state_init(&cpu);
        cpu.read8 = [](uint32_t) { return ++callback_reads, kFromCallback & 0xFF; };
        cpu.read16 = [](uint32_t) { return ++callback_reads, kFromCallback & 0xFFFF; };
        cpu.read32 = [](uint32_t) { return ++callback_reads, kFromCallback; };
        callback_reads = 0;
        // Bytes 0 to 15 hold 0x10 to 0x1F, and the last four of the 2 MiB hold 0xF0 to 0xF3. Read
        // in little-endian order, the word at offset 4 is 0x17161514.
        for (uint32_t i = 0; i < 16; ++i) mem_ram()[i] = uint8_t(0x10 + i);
        for (uint32_t i = 0; i < 4; ++i) mem_ram()[0x1FFFFC + i] = uint8_t(0xF0 + i);
    }
    uint32_t load(int width, uint32_t addr) {
        return width == 4 ? guest_read32(&cpu, addr) : width == 2 ? guest_read16(&cpu, addr)
                                                                  : guest_read8(&cpu, addr);
    }
    cpu_state cpu;
};

}  // namespace

TEST_F(GuestAccessTest, FastPathOrCallback) {
    struct Case {
        const char* name;
        int width;
        uint32_t addr;
        int dma;
        int32_t log;
        int32_t replay;
        // Works because no expected RAM value is 0.
        uint32_t fast;  // 0: the callback must answer
    };
    // The mirror 0xA0600002 loses its segment bits to give 0x600002 and wraps at 2 MiB to offset
    // 2, which holds 0x12. At the end of RAM the whole access has to fit: a word at 0x1FFFFC does,
    // one at 0x1FFFFD would need a byte past 0x1FFFFF and goes to the callback.
    const Case cases[] = {
        {"word kseg0", 4, 0x80000004, 0, 0, 0, 0x17161514},
        {"unaligned word", 4, 0x80000001, 0, 0, 0, 0x14131211},
        {"odd halfword", 2, 0x00000003, 0, 0, 0, 0x1413},
        {"byte mirror", 1, 0xA0600002, 0, 0, 0, 0x12},
        {"last word", 4, 0x801FFFFC, 0, 0, 0, 0xF3F2F1F0},
        {"last halfword", 2, 0x801FFFFE, 0, 0, 0, 0xF3F2},
        {"last byte", 1, 0x801FFFFF, 0, 0, 0, 0xF3},
        {"word over the end", 4, 0x801FFFFD, 0, 0, 0, 0},
        {"halfword over the end", 2, 0x801FFFFF, 0, 0, 0, 0},
        {"kseg2", 4, 0xC0000000, 0, 0, 0, 0},
        {"kseg2 alias of RAM", 1, 0xE0000000, 0, 0, 0, 0},
        {"past RAM", 4, 0x80800000, 0, 0, 0, 0},
        {"scratchpad", 4, 0x1F800000, 0, 0, 0, 0},
        {"during DMA", 4, 0x80000004, 1, 0, 0, 0},
        {"while recording", 4, 0x80000004, 0, MEM_LOG_RECORDING, 0, 0},
        {"while replaying", 2, 0x80000004, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three switches are set for each case, so a DMA or recording case can't affect the
        // next.
        dma_nesting = c.dma;
        mem_fast_path.access_log = c.log;
        mem_fast_path.replay_active = c.replay;
        callback_reads = 0;
        const uint32_t v = load(c.width, c.addr);
        if (c.fast) {
            EXPECT_EQ(v, c.fast);
            EXPECT_EQ(callback_reads, 0);
        } else {
            EXPECT_EQ(v, c.width == 4 ? kFromCallback : c.width == 2 ? 0xBAC4u : 0xC4u);
            EXPECT_EQ(callback_reads, 1);
        }
        uint32_t off = 0;
        // Asked while the same switches are still in force, the offset query must make the same
        // choice as the load did.
        EXPECT_EQ(guest_fast_offset(c.addr, c.width, &off), c.fast != 0);
    }
}

// A span is given when it lies wholly in RAM. 0x1FFFF0 + 16 ends exactly at 2 MiB and is accepted,
// one byte further is refused, and 0x80200010 wraps to offset 0x10. A running DMA refuses a span
// that was granted before.
TEST_F(GuestAccessTest, RamSpan) {
    EXPECT_EQ(guest_ram_span(0x80000010, 16), mem_ram() + 0x10);
    EXPECT_EQ(guest_ram_span(0x80200010, 16), mem_ram() + 0x10);
    EXPECT_EQ(guest_ram_span(0x801FFFF0, 16), mem_ram() + 0x1FFFF0);
    EXPECT_EQ(guest_ram_span(0x801FFFF1, 16), nullptr) << "would run past RAM";
    EXPECT_EQ(guest_ram_span(0x80000000, 0x200001), nullptr);
    EXPECT_EQ(guest_ram_span(0x1F800000, 4), nullptr);
    dma_nesting = 1;
    EXPECT_EQ(guest_ram_span(0x80000010, 16), nullptr);
}

TEST_F(GuestAccessTest, UnalignedLoadMerges) {
    // Drops the counting callbacks from SetUp, because the merges have to see real RAM.
    cpu_state_init(&cpu);  // the bus callbacks
    set_ram_word(0x100, 0x44332211);
    const uint32_t old = 0xAABBCCDD;
    struct Case {
        uint32_t k;
        uint32_t lwl;
        uint32_t lwr;
    };
    // For k = 1, lwl shifts the word left by 16 and keeps the low half of old: 0x2211 and 0xCCDD.
    // lwr shifts it right by 8 and keeps the top byte: 0xAA and 0x443322. At k = 3 for lwl and k =
    // 0 for lwr nothing of old is left.
    const Case cases[] = {
        {0, 0x11BBCCDD, 0x44332211},
        {1, 0x2211CCDD, 0xAA443322},
        {2, 0x332211DD, 0xAABB4433},
        {3, 0x44332211, 0xAABBCC44},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(guest_lwl(&cpu, 0x80000100 + c.k, old, 2, 0), c.lwl) << c.k;
        EXPECT_EQ(guest_lwr(&cpu, 0x80000100 + c.k, old, 2, 0), c.lwr) << c.k;
    }
    // The load-delay-aware read, once installed, answers the merges' word reads.
    static std::vector<uint32_t> seen;
    // It replaces the context's callback until reset_bus clears it. The address arrives rounded
    // down to a word, with the register number and mask passed through unchanged.
    guest_set_aligned_read([](cpu_state*, uint32_t addr, uint32_t dest, uint32_t mask) {
        seen = {addr, dest, mask};
        return 0x01020304u;
    });
    // Byte 2 shifts 0x01020304 right by 16, and 0x0102 joins the upper half of old.
    EXPECT_EQ(guest_lwr(&cpu, 0x80000102, old, 9, 0x200), 0xAABB0102u);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x80000100, 9, 0x200}));
}

TEST_F(GuestAccessTest, UnalignedStoreMerges) {
    cpu_state_init(&cpu);
    const uint32_t v = 0x44332211, mem_word = 0xAABBCCDD;
    struct Case {
        uint32_t k;
        uint32_t swl;
        uint32_t swr;
    };
    // For k = 1, swl puts the register's upper half 0x4433 below the 0xAABB kept from memory,
    // while swr shifts the register left by 8 and keeps memory's low byte 0xDD.
    const Case cases[] = {
        {0, 0xAABBCC44, 0x44332211},
        {1, 0xAABB4433, 0x332211DD},
        {2, 0xAA443322, 0x2211CCDD},
        {3, 0x44332211, 0x11BBCCDD},
    };
    for (const Case& c : cases) {
        set_ram_word(0x200, mem_word);
        guest_swl(&cpu, 0x80000200 + c.k, v);
        EXPECT_EQ(ram_word(0x200), c.swl) << c.k;
        // The swl above changed the word, and swr merges with what is in memory, so the start
        // value is put back.
        set_ram_word(0x200, mem_word);
        guest_swr(&cpu, 0x80000200 + c.k, v);
        EXPECT_EQ(ram_word(0x200), c.swr) << c.k;
    }
    uint32_t where = 0;
    EXPECT_EQ(mem_last_word_store(&where), 0x0101u) << "merges store whole words";
    // The last store was made at 0x80000203. It is reported as a word-aligned offset without
    // segment bits.
    EXPECT_EQ(where, 0x200u);
}
