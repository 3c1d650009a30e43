// The register file as the guest sees it: computed reads, the transfer FIFO and DMA
// channel 4 through the transfer address, the IRQ 9 address test and SPUSTAT.
#include <cstring>

#include "core/bus/io.h"
#include "core/bus/mem.h"
#include "devices/dma/dma.h"
#include "spu_bench.h"

namespace {

using namespace spu_test;

// Adds nothing to Spu. The tests write and read registers as the guest does, directly, over the
// bus or by DMA, and compare the answers with sound RAM, the transfer address and the interrupt
// line. IRQ 9 involves two separate states: the line in the interrupt controller, and the SPU's
// own flag in SPUSTAT bit 6, which holds back further interrupts until bit 6 of the control
// register is cleared.
class SpuRegisters : public Spu {};

bool irq9() { return irq_stat() & (1u << IRQ_SPU); }
// An acknowledge clears the lines whose bit is 0, so the inverted mask drops IRQ 9 and leaves the
// others. The SPU's own flag is not touched.
void ack_irq9() { irq_acknowledge(~(1u << IRQ_SPU)); }

TEST_F(SpuRegisters, TransferFifoFillsUpwardAndWraps) {
    reg(SPU_REG_TRANSFER_ADDR, 0);
    // 262,144 halfwords are 0x80000 bytes. The last index is 0x3FFFF, whose low 16 bits put 0xFF
    // in both final bytes.
    for (uint32_t i = 0; i < 262144; ++i) reg(SPU_REG_TRANSFER_FIFO, static_cast<uint16_t>(i));
    EXPECT_EQ(spu.transfer_addr, 0u) << "a whole sound RAM of halfwords brings the address back to 0";
    EXPECT_EQ(spu_ram()[0], 0x00);
    EXPECT_EQ(spu_ram()[2], 0x01);
    EXPECT_EQ(spu_ram()[0x7FFFE], 0xFF);
    EXPECT_EQ(spu_ram()[0x7FFFF], 0xFF);
    // 0x100 x 8 = byte 0x800; the halfword goes in low byte first.
    reg(SPU_REG_TRANSFER_ADDR, 0x100);   // 8-byte units
    reg(SPU_REG_TRANSFER_FIFO, 0xBEEF);
    EXPECT_EQ(spu_ram()[0x800], 0xEF);
    EXPECT_EQ(spu_ram()[0x801], 0xBE);
}

TEST_F(SpuRegisters, RamReadClipsAtTheEnd) {
    spu_ram()[0x7FFFE] = 0xAA;
    spu_ram()[0x7FFFF] = 0xBB;
    uint8_t buf[8] = {};
    // Only two of the eight bytes asked for lie below 0x80000. The read is cut short there and
    // does not wrap to 0 as the transfer address does.
    EXPECT_EQ(spu_ram_read(0x7FFFE, buf, 8), 2u);
    EXPECT_EQ(buf[0], 0xAA);
    EXPECT_EQ(buf[1], 0xBB);
    EXPECT_EQ(spu_ram_read(0x80000, buf, 8), 0u);
    EXPECT_EQ(spu_ram_read(0, nullptr, 8), 0u);
    EXPECT_EQ(spu_ram_size(), 0x80000u);
}

TEST_F(SpuRegisters, ComputedReads) {
    struct Case {
        const char* what;
        uint32_t address;
        uint16_t written;
        uint32_t read_address;
        uint16_t want;
    };
    // The volume window has 4 bytes a voice, left first: voice 2 left is at 2 x 4 = 8, voice 5
    // right at 5 x 4 + 2 = 22. For SPUSTAT, 0x3F keeps its six bits and bit 5 appears again as bit
    // 7: 0x3F + 0x80 = 0xBF.
    const Case cases[] = {
        {"fixed voice volume reads back as written", voice_reg(2, SPU_VOICE_VOL_L), 0x1234, voice_reg(2, SPU_VOICE_VOL_L), 0x1234},
        {"the volume window shows twice the fixed value", voice_reg(2, SPU_VOICE_VOL_L), 0x1234, SPU_VOLUME_WINDOW + 8, 0x2468},
        {"right volume in the window", voice_reg(5, SPU_VOICE_VOL_R), 0x0101, SPU_VOLUME_WINDOW + 22, 0x0202},
        {"sweep volume reads the sweep level", voice_reg(1, SPU_VOICE_VOL_L), 0x8000, voice_reg(1, SPU_VOICE_VOL_L), 0},
        {"envelope level register reads the level", voice_reg(0, SPU_VOICE_LEVEL), 0x5555, voice_reg(0, SPU_VOICE_LEVEL), 0},
        {"current main volume is twice the fixed value", SPU_REG_MAIN_VOL_L, 0x2000, SPU_REG_CUR_MAIN_VOL_L, 0x4000},
        {"plain register is a mirror", SPU_REG_PMON_LO, 0xABCD, SPU_REG_PMON_LO, 0xABCD},
        {"SPUSTAT takes the low control bits and bit 5 as bit 7", SPU_REG_CONTROL, 0x003F, SPU_REG_STATUS, 0x00BF},
        {"ENDX ignores writes", SPU_REG_ENDX_LO, 0xFFFF, SPU_REG_ENDX_LO, 0},
        {"outside the register file reads 0", SPU_REG_PMON_LO, 0x1111, 0x1F801E60u, 0},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a value written by one cannot answer the read of another.
        spu_reset();
        reg(c.address, c.written);
        EXPECT_EQ(rd(c.read_address), c.want) << c.what;
    }
}

TEST_F(SpuRegisters, RegistersThroughTheBus) {
    io_write16(SPU_REG_PMON_LO, 0x4321);
    EXPECT_EQ(io_read16(SPU_REG_PMON_LO), 0x4321u);
    EXPECT_EQ(io_read32(SPU_REG_PMON_LO), 0x4321u) << "a word read gets the one halfword";
    io_write32(SPU_REG_NON_LO, 0xFFFF0001u);
    EXPECT_EQ(rd(SPU_REG_NON_LO), 0x0001u) << "only the low 16 bits of a word write count";
}

TEST_F(SpuRegisters, IrqAddressTest) {
    irq_write_mask(0x7FF, 0xFFFFFFFFu, 32);
    reg(SPU_REG_IRQ_ADDR, 0x20);            // byte 0x100
    reg(SPU_REG_TRANSFER_ADDR, 0x20);
    // The IRQ enable bit is enough for the address test; bit 15 of the control register stays
    // clear throughout.
    reg(SPU_REG_CONTROL, SPU_CNT_IRQ_ENABLE);
    EXPECT_TRUE(irq9()) << "enabling with the transfer address in the IRQ unit raises at once";
    EXPECT_TRUE(rd(SPU_REG_STATUS) & 0x40);
    ack_irq9();
    // Both halfwords land in the IRQ unit, bytes 0x100-0x107. The controller's line was
    // acknowledged, but SPUSTAT bit 6 is still set, so neither raises it again.
    reg(SPU_REG_TRANSFER_FIFO, 1);
    reg(SPU_REG_TRANSFER_FIFO, 2);
    EXPECT_FALSE(irq9()) << "the flag holds further hits back";
    reg(SPU_REG_CONTROL, 0);
    EXPECT_FALSE(rd(SPU_REG_STATUS) & 0x40) << "bit 6 clear acknowledges";
    reg(SPU_REG_TRANSFER_ADDR, 0x20);       // with the IRQ disabled nothing is tested
    EXPECT_FALSE(irq9());
    reg(SPU_REG_CONTROL, SPU_CNT_IRQ_ENABLE);
    EXPECT_TRUE(irq9()) << "bit 6 set again with the address still in the unit";
    ack_irq9();

    // Writing the IRQ address onto the transfer address's unit raises at once.
    reg(SPU_REG_CONTROL, 0);
    // Byte 0x200 is outside the IRQ unit at 0x100, so enabling raises nothing and the interrupt
    // below can only come from the IRQ address write.
    reg(SPU_REG_TRANSFER_ADDR, 0x40);
    reg(SPU_REG_CONTROL, SPU_CNT_IRQ_ENABLE);
    EXPECT_FALSE(irq9());
    reg(SPU_REG_IRQ_ADDR, 0x40);
    EXPECT_TRUE(irq9());
    spu_event events[2];
    // The newest event is last. Voice 255 means that no voice caused it, and the value is the byte
    // address, 0x40 x 8 = 0x200.
    ASSERT_EQ(spu_event_ring_read(events, 2), 2u);
    EXPECT_EQ(events[1].kind, SPU_EVENT_IRQ);
    EXPECT_EQ(events[1].voice, 255);
    EXPECT_EQ(events[1].value, 0x200u);
}

TEST_F(SpuRegisters, FifoWriteHitsTheUnitItTouches) {
    irq_write_mask(0x7FF, 0xFFFFFFFFu, 32);
    reg(SPU_REG_IRQ_ADDR, 0x21);            // byte 0x108
    reg(SPU_REG_TRANSFER_ADDR, 0x20);
    reg(SPU_REG_CONTROL, SPU_CNT_IRQ_ENABLE);
    // Four halfwords fill 0x100-0x107 and leave the transfer address at 0x108, inside the IRQ
    // unit. That alone raises nothing; the fifth write, which touches 0x108, does.
    for (int i = 0; i < 4; ++i) reg(SPU_REG_TRANSFER_FIFO, 0);
    EXPECT_FALSE(irq9()) << "bytes 0x100-0x107 lie below the IRQ unit";
    reg(SPU_REG_TRANSFER_FIFO, 0);
    EXPECT_TRUE(irq9());
}

TEST_F(SpuRegisters, StatusBit11FollowsTheCapturePosition) {
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
    std::vector<int> flips;
    bool last = rd(SPU_REG_STATUS) & 0x800;
    for (int f = 1; f <= 1024; ++f) {
        frames(1);
        const bool now = rd(SPU_REG_STATUS) & 0x800;
        if (now != last) flips.push_back(f);
        last = now;
    }
    // 256 frames of 2 bytes are 0x200 bytes, half of a 0x400-byte capture buffer. The bit changes
    // at each half, so a full round takes 512 frames.
    EXPECT_EQ(flips, (std::vector<int>{256, 512, 768, 1024}));
}

TEST_F(SpuRegisters, DmaChannel4MovesWordsThroughTheTransferAddress) {
    std::memset(mem_ram(), 0, 0x10000);
    // Each word repeats its own number in all its digits, 0x11111111 to 0x88888888, so any one
    // byte in sound RAM tells which word it came from.
    for (uint32_t i = 0; i < 8; ++i) mem_write32(0x1000 + 4 * i, 0x11111111u * (i + 1));
    dma_reset();
    spu_reset();   // the channel 4 end again, after the controller's reset
    // 16 bytes before the end of sound RAM: the first block of four words fills them, and the
    // second wraps and ends at 0x10.
    reg(SPU_REG_TRANSFER_ADDR, 0x7FFF0 / 8);
    dma_write(DMA_REG_DPCR, 0x000F0000u);
    dma_write(0x1F8010C0u, 0x1000);         // MADR
    dma_write(0x1F8010C4u, 0x00020004u);    // two blocks of four words
    dma_write(0x1F8010C8u, 0x01000201u);    // from RAM, block mode, start
    EXPECT_EQ(spu_ram()[0x7FFF0], 0x11);
    EXPECT_EQ(spu_ram()[0x7FFFF], 0x44) << "the fourth word fills the last bytes";
    EXPECT_EQ(spu_ram()[0], 0x55) << "the transfer address wrapped to 0";
    EXPECT_EQ(spu.transfer_addr, 0x10u);

    // Reads back from 8 bytes before the end, where the first transfer left its third and fourth
    // words.
    reg(SPU_REG_TRANSFER_ADDR, 0x7FFF8 / 8);
    dma_write(0x1F8010C0u, 0x2000);
    dma_write(0x1F8010C4u, 0x00010002u);
    dma_write(0x1F8010C8u, 0x01000200u);    // to RAM
    EXPECT_EQ(mem_read32(0x2000), 0x33333333u);
    EXPECT_EQ(mem_read32(0x2004), 0x44444444u);
    audio_trace_entry last{};
    ASSERT_EQ(audio_trace_read(&last, 1), 1u);
    EXPECT_EQ(last.kind, AUDIO_TRACE_DMA_READ);
    // The DMA trace entry counts words: one block of two.
    EXPECT_EQ(last.value, 2u);
}

}  // namespace
