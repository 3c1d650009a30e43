// What each channel moves and when it completes: OTC, GPU blocks and lists, the SPU,
// PIO, the CD-ROM channel and host deliveries.
#include <cstring>

#include "bench.h"

namespace {

using namespace bench;

class DmaTransfers : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        // Sets the enable bit of all seven channels, and DICR then gets every channel enable plus
        // the master, so each completion shows as a flag.
        dma_write(DMA_REG_DPCR, 0x0FFFFFFF);
        dma_write(DMA_REG_DICR, 0x00FF0000 | 0x00800000);
    }
    // Completion flags begin at bit 24, so channel 6 reads bit 30.
    static bool flag(int n) { return dma_read(DMA_REG_DICR) & (1u << (24 + n)); }
};

TEST_F(DmaTransfers, OrderingTableClear) {
    program(DMA_CH_OTC, 0x80100010, 4);
    start(DMA_CH_OTC, 0x11000002);
    // The table is written downwards from MADR. Each entry holds the address of the word below it,
    // and the last one holds the end marker.
    const uint32_t want[][2] = {{0x100010, 0x10000C}, {0x10000C, 0x100008}, {0x100008, 0x100004},
                                {0x100004, 0x00FFFFFF}};
    for (const auto& w : want) EXPECT_EQ(read32(w[0]), w[1]) << std::hex << w[0];
    EXPECT_EQ(read32(0x100000), 0u) << "nothing below the table";
    // MADR keeps the value as written, segment bits included, unlike in the block transfers
    // further down.
    EXPECT_EQ(madr(DMA_CH_OTC), 0x80100010u);
    EXPECT_FALSE(busy(DMA_CH_OTC));
    EXPECT_TRUE(flag(DMA_CH_OTC));
}

TEST_F(DmaTransfers, OrderingTableWrapsAndBsZeroIsTheFullCount) {
    program(DMA_CH_OTC, 0x00000004, 0);   // 0x10000 entries from the bottom of RAM
    start(DMA_CH_OTC, 0x11000002);
    EXPECT_EQ(read32(0x4), 0x000000u);
    // The link is cut to 24 bits and not to the size of RAM: 0 - 4 gives 0xFFFFFC, although the
    // entry itself is stored at 0x1FFFFC.
    EXPECT_EQ(read32(0x0), 0xFFFFFCu);
    EXPECT_EQ(read32(0x1FFFFC), 0x1FFFF8u) << "the table goes on at the top of RAM";
    // 0xFFFF words below address 4, wrapped at 2 MB, gives 0x1C0008.
    const uint32_t last = (0x4 - 4 * 0xFFFFu) & 0x1FFFFC;
    EXPECT_EQ(read32(last), 0x00FFFFFFu);
    EXPECT_EQ(read32(last - 4), 0u);
}

TEST_F(DmaTransfers, GpuBlockWordCountsAndAddresses) {
    struct Case {
        const char* what;
        uint32_t bcr, chcr;
        uint32_t words;
    };
    const Case cases[] = {
        {"request mode, BS x BA", 0x00020010, 0x01000201, 0x20},
        {"request mode with BA 0 moves nothing", 0x00000010, 0x01000201, 0},
        {"manual mode with BS 0", 0x00000000, 0x01000001, 0x10000},
        {"to RAM only in request mode", 0x00010008, 0x01000200, 8},
        {"to RAM in manual mode moves nothing", 0x00000008, 0x01000000, 0},
    };
    for (const Case& c : cases) {
        // Each case needs empty recorder counts and fresh registers, so the fixture is rebuilt
        // inside the loop and torn down at its end.
        SetUp();
        // Every word carries its own index, so the last word received also proves the address it
        // came from.
        for (uint32_t i = 0; i < 0x10000; ++i) write32(0x10000 + 4 * i, 0xA0000000u + i);
        program(DMA_CH_GPU, 0x80010000, c.bcr);
        start(DMA_CH_GPU, c.chcr);
        const bool to_gpu = c.chcr & 1;
        EXPECT_EQ(to_gpu ? rec().gp0.size() : rec().gpuread, c.words) << c.what;
        if (to_gpu && c.words) {
            EXPECT_EQ(rec().gp0.back(), std::make_pair(0x10000u + 4 * (c.words - 1), 0xA0000000u + c.words - 1))
                << c.what;
        }
        if (!to_gpu && c.words) {
            EXPECT_EQ(read32(0x10000 + 4 * (c.words - 1)), c.words - 1) << c.what;
        }
        // A transfer that moves words leaves MADR just past the last one without segment bits, for
        // example 0x10080 after 0x20 words. With no words the written value stays.
        EXPECT_EQ(madr(DMA_CH_GPU), c.words ? 0x10000u + 4 * c.words : 0x80010000u) << c.what;
        EXPECT_EQ(busy(DMA_CH_GPU), c.words != 0) << c.what << ": an empty block completes at once";
        TearDown();
    }
}

TEST_F(DmaTransfers, GpuBlockCompletionFollowsTheCycleDivisor) {
    struct Case {
        uint32_t divisor, cycles;
    };
    for (const Case c : {Case{1, 100}, Case{4, 25}}) {
        SetUp();
        sched_set_cycle_divisor(c.divisor);
        program(DMA_CH_GPU, 0x1000, 100);
        start(DMA_CH_GPU, 0x01000001);
        EXPECT_EQ(rec().gp0.size(), 100u) << "all words within the start";
        // The delay is one cycle a word divided by the divisor: 100 words at divisor 4 take 25
        // cycles.
        EXPECT_EQ(dma_step_horizon(), c.cycles);
        // Stopping one cycle short and then adding one pins the completion to the exact cycle.
        pass(c.cycles - 1);
        EXPECT_TRUE(busy(DMA_CH_GPU)) << "divisor " << c.divisor;
        pass(1);
        EXPECT_FALSE(busy(DMA_CH_GPU)) << "divisor " << c.divisor;
        EXPECT_TRUE(flag(DMA_CH_GPU));
        TearDown();
    }
}

TEST_F(DmaTransfers, SpuTransferWordsAtStartCompletionAfter48CyclesAWord) {
    for (uint32_t i = 0; i < 0x100; ++i) write32(0x20000 + 4 * i, i * 3);
    program(DMA_CH_SPU, 0x80020000, 0x00010100);
    irq_reset_registers();
    start(DMA_CH_SPU, 0x01000201);
    ASSERT_EQ(rec().spu_in.size(), 0x100u);
    EXPECT_EQ(rec().spu_in[0xFF], 0xFFu * 3);
    EXPECT_EQ(madr(DMA_CH_SPU), 0x20400u);
    // 0x100 words x 48 cycles = 12288.
    EXPECT_EQ(dma_next_event(0xFFFFFFFF), 12288u);
    EXPECT_EQ(dma_next_event(0xFFFFFFF7), 0xFFFFFFFFu) << "I_MASK bit 3 clear: no event";
    pass(12287);
    EXPECT_TRUE(busy(DMA_CH_SPU));
    EXPECT_FALSE(irq3());
    pass(1);
    EXPECT_FALSE(busy(DMA_CH_SPU));
    EXPECT_TRUE(irq3());

    program(DMA_CH_SPU, 0x80030000, 0x00010004);
    start(DMA_CH_SPU, 0x01000200);   // from the SPU into RAM
    EXPECT_EQ(read32(0x3000C), 0x5A000003u);
}

TEST_F(DmaTransfers, PioReadsOrClearsAndCompletesAtOnce) {
    write32(0x5000, 0x11111111);
    write32(0x5004, 0x22222222);
    program(DMA_CH_PIO, 0x5000, 2);
    // With the direction bit clear the words in RAM are overwritten with 0, and the channel is
    // done before the store returns, so no pass() is needed.
    start(DMA_CH_PIO, 0x01000000);
    EXPECT_EQ(read32(0x5000), 0u);
    EXPECT_EQ(read32(0x5004), 0u);
    EXPECT_EQ(madr(DMA_CH_PIO), 0x5008u);
    EXPECT_FALSE(busy(DMA_CH_PIO));
}

struct ListFixture : DmaTransfers {
    // Three nodes: two payload words, an empty node, one payload word and the end.
    void build_list() {
        // A header has the payload count in its top byte and the next node in the low 24 bits: two
        // words here, then on to 0x2000.
        write32(0x1000, 0x02002000);
        write32(0x1004, 0xAAAA0001);
        write32(0x1008, 0xAAAA0002);
        write32(0x2000, 0x00003000);
        write32(0x3000, 0x01FFFFFF);
        write32(0x3004, 0xAAAA0003);
    }
};

TEST_F(ListFixture, ListRunsWithinTheStartAndEndsAtTheMarker) {
    build_list();
    dma_list_stats was;   // the statistics outlive a reset
    dma_gpu_list_stats(&was);
    dma_run_totals runs_before;
    dma_trace_counters(&runs_before, nullptr);
    program(DMA_CH_GPU, 0x80001000, 0);
    const uint64_t before = sched_now();
    start(DMA_CH_GPU, 0x01000401);
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {0x1004, 0xAAAA0001}, {0x1008, 0xAAAA0002}, {0x3004, 0xAAAA0003}};
    EXPECT_EQ(rec().gp0, want);
    // The clock moves inside the start itself: 3 cycles for the first node, 1 for the empty one
    // and 2 for the last.
    EXPECT_EQ(sched_now() - before, 6u) << "a node of k words costs k + 1, an empty node 1";
    EXPECT_FALSE(dma_gpu_list_busy());
    EXPECT_FALSE(busy(DMA_CH_GPU));
    EXPECT_EQ(madr(DMA_CH_GPU), 0x00FFFFFFu);
    EXPECT_TRUE(flag(DMA_CH_GPU));
    dma_list_stats s;
    dma_gpu_list_stats(&s);
    EXPECT_EQ(s.started - was.started, 1u);
    EXPECT_EQ(s.finished - was.finished, 1u);
    EXPECT_EQ(s.last_nodes, 3u);
    EXPECT_EQ(s.last_steps, 6u);
    dma_run_totals runs;
    const dma_run_record* ring;
    dma_trace_counters(&runs, &ring);
    ASSERT_EQ(runs.runs - runs_before.runs, 1u);
    // The count of runs before the start, taken modulo the ring size, is the slot this run was
    // written to.
    const dma_run_record& r = ring[runs_before.runs % DMA_RUN_RING];
    EXPECT_EQ(r.steps, 6u);
    EXPECT_EQ(r.cycles, 6u);
    EXPECT_EQ(r.loops, 6u);
    EXPECT_EQ(r.madr2, 0x00FFFFFFu);
    EXPECT_EQ(r.still_active, 0);
}

TEST_F(ListFixture, RestartKeepsTheWalkAndStopLeavesMadr) {
    build_list();
    dma_list_stats was;
    dma_gpu_list_stats(&was);
    program(DMA_CH_GPU, 0x80001000, 0);
    start_without_waiting(DMA_CH_GPU, 0x01000401);
    ASSERT_TRUE(dma_gpu_list_busy());
    EXPECT_TRUE(rec().gp0.empty()) << "a replay pass does not wait for the list";
    // The first cycle reads the header and the second sends the first payload word.
    pass(2);
    EXPECT_EQ(rec().gp0.size(), 1u);
    // Had this start gone back to the head, the next cycle would read the header again and send no
    // second word.
    start_without_waiting(DMA_CH_GPU, 0x01000401);
    EXPECT_EQ(rec().gp0.size(), 1u);
    pass(1);
    EXPECT_EQ(rec().gp0.size(), 2u) << "a second start goes on where the walk is";

    start(DMA_CH_GPU, 0x00000401);   // clear bit 24
    EXPECT_FALSE(dma_gpu_list_busy());
    EXPECT_EQ(madr(DMA_CH_GPU), 0x80001000u) << "the value the game wrote";
    EXPECT_FALSE(flag(DMA_CH_GPU)) << "a stop sets no flag";
    dma_list_stats s;
    dma_gpu_list_stats(&s);
    EXPECT_EQ(s.restarted - was.restarted, 1u);
    EXPECT_EQ(s.stopped - was.stopped, 1u);
    ASSERT_EQ(s.stop_count - was.stop_count, 1u);
    // Two steps before the restart and one after it: the stop records the whole walk.
    EXPECT_EQ(s.stops[was.stop_count % 8].steps, 3u);
    EXPECT_EQ(s.stops[was.stop_count % 8].chcr, 0x00000401u);
    pass(100);
    EXPECT_EQ(rec().gp0.size(), 2u);
}

TEST_F(ListFixture, ListOverTheNodeLimitIsAbandonedAtItsNode) {
    // Its header has no payload and never reaches the end marker, so only the node limit can end
    // the walk.
    write32(0x4000, 0x00004000);   // a node that points at itself
    program(DMA_CH_GPU, 0x4000, 0);
    start(DMA_CH_GPU, 0x01000401);
    EXPECT_FALSE(dma_gpu_list_busy());
    // An aborted walk leaves MADR at the node it gave up on, where a finished list leaves the end
    // marker.
    EXPECT_EQ(madr(DMA_CH_GPU), 0x4000u);
    EXPECT_TRUE(flag(DMA_CH_GPU)) << "the channel still completes";
}

class CdromChannel : public DmaTransfers {
protected:
    void fill(uint32_t words) {
        for (uint32_t i = 0; i < words; ++i) rec().cd_fifo.push_back(0xCD000000u + i);
    }
};

TEST_F(CdromChannel, WordsMoveACycleEachWhileTheDriveHasData) {
    program(DMA_CH_CDROM, 0x80040000, 0x00010008);
    start(DMA_CH_CDROM, 0x11000000);
    EXPECT_TRUE(dma_cdrom_active());
    EXPECT_EQ(dma_step_horizon(), 0xFFFFFFFFu) << "no data: no step bound";
    pass(50);
    EXPECT_EQ(madr(DMA_CH_CDROM), 0x80040000u) << "no data: nothing moves, no credit";
    fill(8);
    EXPECT_EQ(dma_step_horizon(), 1u);
    // Exactly three words move although 50 cycles went by earlier: time spent without data is not
    // saved up.
    pass(3);
    EXPECT_EQ(madr(DMA_CH_CDROM), 0x4000Cu);
    EXPECT_EQ(read32(0x40008), 0xCD000002u);
    pass(10);
    EXPECT_FALSE(busy(DMA_CH_CDROM));
    EXPECT_EQ(read32(0x4001C), 0xCD000007u);
    EXPECT_TRUE(flag(DMA_CH_CDROM));
}

TEST_F(CdromChannel, CaptureAndDeliveryRecordOutsideTheStackArea) {
    struct Case {
        uint32_t madr;
        bool recorded;
    };
    // The second address lies in the area left out of the records; its transfer still completes,
    // but nothing is captured.
    for (const Case c : {Case{0x80050000, true}, Case{0x801C0000, false}}) {
        SetUp();
        const uint32_t deliveries = dma_delivery_count();   // the ring outlives a reset
        rec().setloc = 1234;
        fill(4);
        program(DMA_CH_CDROM, c.madr, 0);   // BS 0: the words waiting in the FIFO
        start(DMA_CH_CDROM, 0x11000000);
        // One cycle for each of the four waiting words.
        pass(4);
        EXPECT_FALSE(busy(DMA_CH_CDROM));
        // Records hold the plain RAM offset, so 0x80050000 shows up as 0x50000.
        const uint32_t off = c.madr & 0x1FFFFC;
        EXPECT_EQ(rec().captures.size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(dma_delivery_count() - deliveries, c.recorded ? 1u : 0u);
        if (c.recorded) {
            EXPECT_EQ(rec().captures[0], std::make_pair(off, 16u));
            EXPECT_EQ(rec().records[0], std::make_pair(off, 16u));
            int32_t sector;
            uint32_t addr, len;
            // Entries are numbered by the running total, so the count taken before the transfer is
            // the index of the new one.
            dma_delivery_entry(deliveries, &sector, &addr, &len);
            EXPECT_EQ(sector, 1234);
            EXPECT_EQ(addr, off);
            EXPECT_EQ(len, 16u);
        }
        TearDown();
    }
}

TEST_F(CdromChannel, EmptyFifoOrWrongDirectionEndsAtTheStart) {
    program(DMA_CH_CDROM, 0x40000, 0);
    start(DMA_CH_CDROM, 0x11000000);
    EXPECT_FALSE(busy(DMA_CH_CDROM));
    EXPECT_TRUE(flag(DMA_CH_CDROM)) << "BS 0 and an empty FIFO: 0 words, completes";

    // The ones in bits 24-30 clear the flag left by the first half; otherwise the last flag check
    // would see that old completion. The enables are written back unchanged.
    dma_write(DMA_REG_DICR, 0x7F000000 | 0x00FF0000 | 0x00800000);
    fill(4);
    program(DMA_CH_CDROM, 0x40000, 4);
    start(DMA_CH_CDROM, 0x11000001);   // from RAM: the drive takes nothing
    EXPECT_FALSE(busy(DMA_CH_CDROM));
    EXPECT_FALSE(flag(DMA_CH_CDROM)) << "and no completion flag";
    EXPECT_EQ(rec().cd_fifo.size(), 4u);
}

TEST_F(CdromChannel, DeliverToRam) {
    uint8_t data[16];
    for (int i = 0; i < 16; ++i) data[i] = uint8_t(0x10 + i);
    const uint32_t deliveries = dma_delivery_count();
    struct Case {
        const char* what;
        uint32_t addr;
        const void* buf;
        uint32_t len;
        int ok;
    };
    // 0x801FFFF8 plus 16 bytes ends 8 bytes past the 2 MB of RAM. Length 0 succeeds even without a
    // buffer, unlike a missing buffer with a real length.
    const Case cases[] = {
        {"misaligned address", 0x60002, data, 16, 0},
        {"misaligned length", 0x60000, data, 14, 0},
        {"missing buffer", 0x60000, nullptr, 16, 0},
        {"past the end of RAM", 0x801FFFF8, data, 16, 0},
        {"length 0", 0x60000, nullptr, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dma_deliver_to_ram(c.addr, c.buf, c.len, 7), c.ok) << c.what;
        EXPECT_EQ(read32(0x60000), 0u) << c.what;
        // A refused delivery writes nothing, not even the first 8 bytes that would still fit in
        // RAM.
        EXPECT_EQ(read32(0x1FFFF8), 0u) << c.what;
    }
    EXPECT_EQ(dma_deliver_to_ram(0x80060000, data, 16, 7), 1);
    // Bytes 0x10 to 0x13 read back as a little-endian word, so the first byte ends up lowest.
    EXPECT_EQ(read32(0x60000), 0x13121110u);
    EXPECT_EQ(read32(0x6000C), 0x1F1E1D1Cu);
    // Only the real delivery is counted; the refused calls and the one of length 0 add no entry.
    EXPECT_EQ(dma_delivery_count() - deliveries, 1u);
    int32_t sector;
    dma_delivery_entry(deliveries, &sector, nullptr, nullptr);
    EXPECT_EQ(sector, 7);
    dma_delivery_entry(deliveries + 1, &sector, nullptr, nullptr);
    EXPECT_EQ(sector, -1) << "not written yet";
    EXPECT_EQ(dma_read(DMA_REG_DICR) & 0x7F000000u, 0u) << "no register or flag changes";
}

}  // namespace
