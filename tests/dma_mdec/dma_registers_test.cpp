// The DMA register file: reset values, the DICR write rule, IRQ 3 on the master flag's
// rising edge, CHCR lanes and DPCR enables, the word count and its length guard.
#include "child_process.h"

#include <string>

#include "bench.h"

namespace {

using namespace bench;

class DmaRegisters : public Machine {};

TEST_F(DmaRegisters, ResetValuesAndUnusedWords) {
    EXPECT_EQ(dma_read(DMA_REG_DPCR), 0x07654321u);
    EXPECT_EQ(dma_read(DMA_REG_DICR), 0u);
    for (int n = 0; n < DMA_CHANNELS; ++n) {
        // The fourth word of each channel's 16-byte block holds no register: all ones go in and 0
        // comes back.
        dma_write(chan_reg(n, 3), 0xFFFFFFFFu);
        EXPECT_EQ(dma_read(chan_reg(n, 3)), 0u) << "channel " << n;
    }
    dma_write(0x1F8010F8u, 0x12345678u);
    EXPECT_EQ(dma_read(0x1F8010F8u), 0u);
    EXPECT_EQ(dma_read(0x1F8010FCu), 0u);
}

TEST_F(DmaRegisters, DicrWriteRule) {
    struct Case {
        const char* what;
        uint32_t before;   // written first with the full mask (flags set by completions below)
        uint32_t flags;    // completion flags to set afterwards, by channel bit
        uint32_t value, mask;
        uint32_t want;     // DICR read back, bit 31 included
    };
    // The third case traced: the completion turns 0x00C00000 into 0xC0C00000, then the write's bit
    // 30 clears the flag and bit 31 falls with it. In the fifth, bit 15 of the value lies outside
    // the written lane, so neither it nor bit 31 shows up.
    const Case cases[] = {
        {"stored bits take the value; bit 31 from bit 15", 0, 0, 0x00FF807F, 0xFFFFFFFF, 0x80FF807F},
        {"bits 7-14 and 31 are never stored", 0, 0, 0x80007F80, 0xFFFFFFFF, 0x00000000},
        {"writing 1 clears a flag", 0x00C00000, 0x40, 0x40C00000, 0xFFFFFFFF, 0x00C00000},
        {"writing 0 leaves a flag", 0x00C00000, 0x40, 0x00C00000, 0xFFFFFFFF, 0xC0C00000},
        {"a byte write touches its lane only", 0x00FF0000, 0, 0x0000807F, 0x000000FF, 0x00FF007F},
        {"a lane mask guards the flags", 0x00C00000, 0x40, 0x7FC00000, 0x00FF0000, 0xC0C00000},
    };
    for (const Case& c : cases) {
        dma_reset();
        dma_write(DMA_REG_DICR, c.before);
        // Only tested for nonzero. The flag gets set because these rows' first write has both the
        // master enable (bit 23) and channel 6's enable (bit 22).
        if (c.flags) {   // channel 6 completes: OTC of one entry
            program(DMA_CH_OTC, 0x100, 1);
            // A channel's enable is bit 4n + 3 of DPCR, so channel 6 needs bit 27.
            dma_write(DMA_REG_DPCR, 0x0F000000);
            start(DMA_CH_OTC, 0x11000002);
        }
        dma_write_masked(DMA_REG_DICR, c.value, c.mask);
        EXPECT_EQ(dma_read(DMA_REG_DICR), c.want) << c.what;
    }
}

TEST_F(DmaRegisters, IrqOnlyOnTheMasterFlagsRisingEdge) {
    dma_write(DMA_REG_DPCR, 0x0FF00000);              // channels 5 and 6 on
    dma_write(DMA_REG_DICR, 0x00E00000);              // master enable, channels 5 and 6
    program(DMA_CH_OTC, 0x1000, 4);
    program(DMA_CH_PIO, 0x2000, 1);

    start(DMA_CH_OTC, 0x11000002);
    EXPECT_TRUE(irq3()) << "first completion raises IRQ 3";
    EXPECT_EQ(dma_read(DMA_REG_DICR), 0xC0E00000u);

    // Drops the interrupt already latched, so the next check sees only what the second completion
    // does.
    irq_reset_registers();
    start(DMA_CH_PIO, 0x01000000);
    EXPECT_FALSE(irq3()) << "a second completion while the flag is set raises nothing";
    // Bit 29 for channel 5 joins bit 30 for channel 6; bit 31 was already up, so there is no new
    // edge.
    EXPECT_EQ(dma_read(DMA_REG_DICR), 0xE0E00000u);

    // Ones in bits 29 and 30 clear both flags, which takes bit 31 down and makes another rising
    // edge possible.
    dma_write(DMA_REG_DICR, 0x60E00000);               // acknowledge both
    EXPECT_EQ(dma_read(DMA_REG_DICR), 0x00E00000u);
    start(DMA_CH_OTC, 0x11000002);
    EXPECT_TRUE(irq3()) << "after acknowledging, the next completion raises again";
}

TEST_F(DmaRegisters, DicrWriteCanRaiseTheEdge) {
    struct Case {
        const char* what;
        uint32_t first, second;
        bool first_irq, second_irq;
    };
    const Case cases[] = {
        {"force bit raises once", 0x00008000, 0x00008000, true, false},
        {"master enable over a set flag raises", 0x00400000, 0x00C00000, false, true},
        {"writes that keep the flag up raise nothing", 0x00C08000, 0x00C08000, true, false},
    };
    for (const Case& c : cases) {
        dma_reset();
        irq_reset_registers();
        // This row is picked by its first value. The flag is earned with the master enable on; the
        // first write then drops bit 23 but leaves the flag, because its bit 30 is 0. Setting bit
        // 23 again in the second write lifts bit 31.
        if (c.first == 0x00400000) {   // leave channel 6's flag set with the master enable off
            dma_write(DMA_REG_DICR, 0x00C00000);
            dma_write(DMA_REG_DPCR, 0x0F000000);
            program(DMA_CH_OTC, 0x100, 1);
            start(DMA_CH_OTC, 0x11000002);
            // The completion just run raised IRQ 3 itself, so it has to be cleared before the two
            // writes are judged.
            irq_reset_registers();
        }
        dma_write(DMA_REG_DICR, c.first);
        EXPECT_EQ(irq3(), c.first_irq) << c.what;
        irq_reset_registers();
        dma_write(DMA_REG_DICR, c.second);
        EXPECT_EQ(irq3(), c.second_irq) << c.what;
    }
}

TEST_F(DmaRegisters, RegisterTraceRecordsDicrWritesStartsAndCompletions) {
    dma_write(DMA_REG_DPCR, 0x08000000);
    dma_write(DMA_REG_DICR, 0x00C00000);
    program(DMA_CH_OTC, 0x100, 4);
    start(DMA_CH_OTC, 0x11000002);
    const dma_trace_entry* ring;
    // Three entries stand for the DICR write, the start and the completion. The DPCR, MADR and BCR
    // writes made here add none.
    ASSERT_EQ(dma_trace_ring(&ring), 3u) << "a reset empties the trace";
    EXPECT_EQ(ring[0].kind, uint32_t('W'));
    EXPECT_EQ(ring[0].channel, -1);
    EXPECT_EQ(ring[0].reg, DMA_REG_DICR);
    EXPECT_EQ(ring[0].written, 0x00C00000u);
    EXPECT_EQ(ring[0].dicr_after, 0x00C00000u);
    EXPECT_EQ(ring[1].kind, uint32_t('S'));
    EXPECT_EQ(ring[1].channel, DMA_CH_OTC);
    EXPECT_EQ(ring[1].value, 4u);
    EXPECT_EQ(ring[1].chcr, 0x01000002u) << "trigger already cleared";
    EXPECT_EQ(ring[2].kind, uint32_t('C'));
    // Completion has cleared bit 24 as well, leaving only the step bit of 0x11000002.
    EXPECT_EQ(ring[2].chcr, 0x00000002u);
    EXPECT_EQ(ring[2].dicr_before, 0x00C00000u);
    EXPECT_EQ(ring[2].dicr_after, 0xC0C00000u);
    EXPECT_EQ(ring[2].istat_before & 8u, 0u);
    EXPECT_EQ(ring[2].istat_after & 8u, 8u);
    dma_trace_clear();
    // A null pointer is accepted when only the count is wanted.
    EXPECT_EQ(dma_trace_ring(nullptr), 0u);
}

// The channel's own enable (bit 22) is missing, so the transfer finishes but sets neither its flag
// nor bit 31, and no interrupt follows.
TEST_F(DmaRegisters, CompletionWithoutEnableTouchesNoFlag) {
    dma_write(DMA_REG_DPCR, 0x0F000000);
    dma_write(DMA_REG_DICR, 0x00800000);   // master on, channel 6 off
    program(DMA_CH_OTC, 0x100, 1);
    start(DMA_CH_OTC, 0x11000002);
    EXPECT_FALSE(busy(DMA_CH_OTC));
    EXPECT_EQ(chcr(DMA_CH_OTC) & DMA_CHCR_TRIGGER, 0u);
    EXPECT_EQ(dma_read(DMA_REG_DICR), 0x00800000u);
    EXPECT_FALSE(irq3());
}

TEST_F(DmaRegisters, StartNeedsTheEnableAndALaneOverBit24) {
    program(DMA_CH_OTC, 0x100010, 4);
    dma_write(DMA_REG_DPCR, 0);
    start(DMA_CH_OTC, 0x11000002);
    EXPECT_TRUE(busy(DMA_CH_OTC)) << "no DPCR enable: bit 24 stays, nothing moves";
    dma_write(DMA_REG_DPCR, 0x08000000);
    EXPECT_TRUE(busy(DMA_CH_OTC)) << "setting the enable later starts nothing";
    EXPECT_EQ(read32(0x100010), 0u);

    dma_write_masked(chan_reg(DMA_CH_OTC, 2), 0x00000002, 0x00FFFFFF);   // lanes 0-2
    EXPECT_TRUE(busy(DMA_CH_OTC));
    EXPECT_EQ(read32(0x100010), 0u) << "a write not covering bit 24 never starts";

    // Bit 24 alone is enough to start, without the trigger bit. The step bit written through the
    // lower lanes stays in CHCR, so the table still runs downwards.
    dma_write_masked(chan_reg(DMA_CH_OTC, 2), 0x01000000, 0xFF000000);   // the top lane
    EXPECT_FALSE(busy(DMA_CH_OTC));
    // The first entry links to the word below it: 0x100010 - 4 = 0x10000C.
    EXPECT_EQ(read32(0x100010), 0x10000Cu);
}

TEST_F(DmaRegisters, WordCountsAndTheLengthGuard) {
    // SPU channel: its word count shows up in the completion delay (48 cycles a word).
    struct Case {
        uint32_t bcr, chcr;
        uint32_t words;
    };
    // BCR holds BS in its low half and BA in its high half. 0x00030010 gives 3 x 0x10 = 0x30 words
    // in request mode but 0x10 in manual mode; a BS of 0 counts as 0x10000.
    const Case cases[] = {
        {0x00000000, 0x01000001, 0x10000},   // manual, BS 0
        {0x00010000, 0x01000201, 0x10000},   // request, BS 0, BA 1
        {0x00000010, 0x01000201, 0x10},      // request, BA 0 counts as 1
        {0x00030010, 0x01000201, 0x30},
        {0x00030010, 0x01000001, 0x10},      // manual ignores BA
    };
    dma_write(DMA_REG_DPCR, 0x00080000);
    for (const Case& c : cases) {
        dma_reset();
        // The reset puts DPCR back to 0x07654321, where channel 4's enable (bit 19) is clear, so
        // it is set again for each case.
        dma_write(DMA_REG_DPCR, 0x00080000);
        program(DMA_CH_SPU, 0, c.bcr);
        start(DMA_CH_SPU, c.chcr);
        dma_debug_state s;
        dma_debug_snapshot(&s);
        EXPECT_EQ(s.ch[DMA_CH_SPU].words, c.words) << std::hex << c.bcr;
    }
}

TEST_F(DmaRegisters, InsaneLengthStopsTheEmulation) {
    // The real fatal stop ends the process, so it runs in a child whose exit code and error text
    // can be checked.
    const auto r = vt_test::run_in_child([] {
        dma_install_host_port(nullptr);   // the real fatal stop
        dma_write(DMA_REG_DPCR, 0x00080000);
        // 0x11 blocks of 0x8000 words make 0x88000, which is over the 0x80000 limit.
        program(DMA_CH_SPU, 0x80001000, 0x00118000);
        start(DMA_CH_SPU, 0x01000201);
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("FATAL: DMA ch4 insane transfer length 0x88000 words "
                         "(MADR=0x80001000 BCR=0x00118000 CHCR=0x01000201)"),
              std::string::npos)
        << r.err;
}

TEST_F(DmaRegisters, GuardSparesTheGpuListAndAcceptsTheLimit) {
    dma_write(DMA_REG_DPCR, 0x00080800);
    write32(0x1000, 0x00FFFFFF);
    // The same BCR that stops the SPU channel above; in list mode the lengths come from the node
    // headers, so it plays no part. The list is a single empty node that holds the end marker.
    program(DMA_CH_GPU, 0x1000, 0x00118000);
    start(DMA_CH_GPU, 0x01000401);
    EXPECT_EQ(rec().fatal_calls, 0);
    EXPECT_FALSE(busy(DMA_CH_GPU));

    program(DMA_CH_SPU, 0, 0x00108000);   // exactly 0x80000 words
    start(DMA_CH_SPU, 0x01000201);
    EXPECT_EQ(rec().fatal_calls, 0);
    EXPECT_EQ(rec().spu_in.size(), 0x80000u);
}

}  // namespace

namespace {

using namespace bench;

class BusRouting : public Machine {};

// Both devices sit behind the bus once reset: word and lane accesses reach them.
TEST_F(BusRouting, RegistersAnswerThroughTheBus) {
    EXPECT_EQ(mem_read32(0x1F8010F0), 0x07654321u);
    // The upper half of the reset value 0x07654321.
    EXPECT_EQ(mem_read16(0x1F8010F2), 0x0765u);
    EXPECT_EQ(mem_read32(0x1F801824), 0x8604FFFFu);

    mem_write32(0x1F8010F0, 0x08000000);
    // Channel 6's block starts at 0x1F8010E0, with MADR, BCR and CHCR at offsets 0, 4 and 8.
    mem_write32(0x1F8010E0, 0x80100010);
    mem_write32(0x1F8010E4, 4);
    mem_write16(0x1F8010E8, 0x0002);
    EXPECT_EQ(read32(0x100010), 0u) << "the low half does not cover bit 24";
    // This byte is the top lane of CHCR: 0x11 sets bits 28 and 24 and starts the channel with the
    // step bit stored by the halfword write.
    mem_write8(0x1F8010EB, 0x11);
    EXPECT_EQ(read32(0x100010), 0x10000Cu);
    // Both start bits are gone after completion, and the low half keeps its value.
    EXPECT_EQ(mem_read32(0x1F8010E8), 0x00000002u);
}

}  // namespace
