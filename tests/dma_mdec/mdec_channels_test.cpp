// DMA channels 0 and 1 against the MDEC: batches of 32 words, 1 and 14 cycles a word,
// and the direction each channel does not serve.
#include "bench.h"

namespace {

using namespace bench;

class MdecChannels : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        // The low two nibbles of DPCR enable channels 0 and 1. In DICR, 0x00830000 sets the master
        // enable and the same two channels' interrupt enables, which irq3() depends on.
        dma_write(DMA_REG_DPCR, 0x000000FF);
        dma_write(DMA_REG_DICR, 0x00830000);
    }
    // Counts parameter halfwords, so each word adds 2 and the command word adds nothing.
    static uint32_t received() {
        uint32_t s[21];
        mdec_debug_snapshot(s);
        return s[2];
    }
};

TEST_F(MdecChannels, InputMovesInBatchesOf32) {
    mdec_data_write(0x3000FFFF);   // a long decode: the MDEC takes words for a while
    for (uint32_t i = 0; i < 40; ++i) write32(0x8000 + 4 * i, 0x00010001u * i);
    program(DMA_CH_MDEC_IN, 0x80008000, 0x00010028);
    start(DMA_CH_MDEC_IN, 0x01000201);
    EXPECT_EQ(dma_step_horizon(), 32u);
    pass(31);
    EXPECT_EQ(received(), 0u);
    pass(1);
    EXPECT_EQ(received(), 64u);
    // MADR moves with the whole batch: 0x8000 + 32 x 4 = 0x8080, with the upper address bits
    // dropped.
    EXPECT_EQ(madr(DMA_CH_MDEC_IN), 0x8080u);
    EXPECT_EQ(dma_step_horizon(), 8u);
    pass(7);
    EXPECT_EQ(received(), 64u);
    pass(1);
    EXPECT_EQ(received(), 80u);
    EXPECT_FALSE(busy(DMA_CH_MDEC_IN));
    EXPECT_TRUE(irq3());
}

TEST_F(MdecChannels, InputStepsBackWordByWord) {
    mdec_data_write(0x3000FFFF);
    write32(0x9000, 0x22221111);
    write32(0x8FFC, 0x44443333);
    program(DMA_CH_MDEC_IN, 0x9000, 2);
    // Bit 1 of CHCR makes the address fall: 2 words from 0x9000 leave MADR at 0x9000 - 8.
    start(DMA_CH_MDEC_IN, 0x01000003);
    pass(2);
    EXPECT_EQ(received(), 4u);
    EXPECT_EQ(madr(DMA_CH_MDEC_IN), 0x8FF8u);
}

TEST_F(MdecChannels, OutputNeeds14CyclesAWord) {
    // One macroblock of DC-only blocks in 15-bit output: 128 words waiting.
    mdec_data_write(0x38000006);
    for (int b = 0; b < 6; ++b) mdec_data_write(0xFE000000u);
    ASSERT_TRUE(mdec_out_pending());
    program(DMA_CH_MDEC_OUT, 0x80070000, 0x00010010);
    start(DMA_CH_MDEC_OUT, 0x01000200);
    // 16 words x 14 cycles = 224. A block below 32 words is a single batch, so RAM stays untouched
    // through step 223.
    EXPECT_EQ(dma_step_horizon(), 224u);
    pass(223);
    EXPECT_TRUE(busy(DMA_CH_MDEC_OUT));
    EXPECT_EQ(read32(0x70000), 0u);
    pass(1);
    EXPECT_FALSE(busy(DMA_CH_MDEC_OUT));
    EXPECT_EQ(read32(0x7003C), 0x42104210u) << "grey pixels";
    EXPECT_EQ(madr(DMA_CH_MDEC_OUT), 0x70040u);
}

TEST_F(MdecChannels, WrongDirectionCompletesAtTheNextStep) {
    struct Case {
        int channel;
        uint32_t chcr;
    };
    for (const Case c : {Case{DMA_CH_MDEC_IN, 0x01000200}, Case{DMA_CH_MDEC_OUT, 0x01000201}}) {
        // Called by hand so that the second channel starts on a fresh machine; the framework's own
        // SetUp and TearDown still run around the loop.
        SetUp();
        program(c.channel, 0x1000, 0x00010010);
        start(c.channel, c.chcr);
        EXPECT_EQ(dma_step_horizon(), 1u);
        pass(1);
        EXPECT_FALSE(busy(c.channel)) << "channel " << c.channel;
        EXPECT_EQ(madr(c.channel), 0x1000u);
        TearDown();
    }
}

TEST_F(MdecChannels, NothingMovesWhileTheMdecIsNotReady) {
    program(DMA_CH_MDEC_OUT, 0x1000, 0x00010010);
    start(DMA_CH_MDEC_OUT, 0x01000200);
    EXPECT_EQ(dma_step_horizon(), 0xFFFFFFFFu);
    // At 14 cycles a word, 1000 steps would pay for 71 words, so any credit kept would pull the
    // later horizon below 224.
    pass(1000);
    EXPECT_TRUE(busy(DMA_CH_MDEC_OUT));
    mdec_data_write(0x38000006);
    for (int b = 0; b < 6; ++b) mdec_data_write(0xFE000000u);
    EXPECT_EQ(dma_step_horizon(), 224u) << "no credit was gathered while waiting";
}

}  // namespace
