// I/O routing: which width reaches which device with which address, value and lanes,
// the registers that belong to no device, I_STAT and I_MASK, and the counters.
#include <vector>

#include "bus_fixture.h"
#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/bus/mem_guards.h"
#include "core/bus/mem_mod.h"

using namespace core_test;

namespace {

// One recorded device callback. Equality compares all five fields, so a field that a kind doesn't
// use is stored as 0 on both the recorded and the expected side.
struct Call {
    int dev;
    char kind;  // r read, w write, m masked write, s packet source, u update, k mask change
    uint32_t addr;
    uint32_t value;
    uint32_t mask;
    bool operator==(const Call&) const = default;
};

// GoogleTest uses this to print mismatched calls. The closing std::dec keeps hex from leaking into
// later output.
std::ostream& operator<<(std::ostream& o, const Call& c) {
    return o << "{dev " << c.dev << " " << c.kind << std::hex << " 0x" << c.addr << " 0x"
             << c.value << " 0x" << c.mask << std::dec << "}";
}

std::vector<Call> calls;
// One word per device, whatever the register address: a plain write stores it and a read returns
// it. The address is checked through the recorded call instead.
uint32_t words[IO_DEV_COUNT];

// The four bytes differ from one another and each device adds 0x11 to every byte, so a wrong lane
// or device gives a wrong value: 0x8C4B2A19 for device 0, 0x9D5C3B2A for device 1.
uint32_t initial_word(int dev) { return 0x8C4B2A19u + uint32_t(dev) * 0x11111111u; }

// The callbacks aren't told which device they serve, so each device gets its own instantiation
// with D built in. The table is static and so outlives the registration.
template <int D>
const io_device_ops* recording_ops() {
    // The initializers are positional and must follow the field order of io_device_ops. Masked
    // writes are recorded but leave words[D] alone. For a mask change the old mask goes into value
    // and the new one into mask.
    static const io_device_ops ops = {
        [](uint32_t a) {
            calls.push_back({D, 'r', a, 0, 0});
            return words[D];
        },
        [](uint32_t a, uint32_t v) {
            calls.push_back({D, 'w', a, v, 0});
            words[D] = v;
        },
        [](uint32_t a, uint32_t v, uint32_t m) { calls.push_back({D, 'm', a, v, m}); },
        [](uint32_t source) { calls.push_back({D, 's', source, 0, 0}); },
        [](int32_t cycles) { calls.push_back({D, 'u', 0, uint32_t(cycles), 0}); },
        [](uint32_t o, uint32_t n) { calls.push_back({D, 'k', 0, o, n}); },
    };
    return &ops;
}

constexpr int SIO = IO_DEV_SIO, DMA = IO_DEV_DMA, TMR = IO_DEV_TIMERS, CD = IO_DEV_CDROM,
              GPU = IO_DEV_GPU, MDEC = IO_DEV_MDEC, SPU = IO_DEV_SPU;

Call R(int d, uint32_t a) { return {d, 'r', a, 0, 0}; }
Call W(int d, uint32_t a, uint32_t v) { return {d, 'w', a, v, 0}; }
Call M(int d, uint32_t a, uint32_t v, uint32_t m) { return {d, 'm', a, v, m}; }
Call S(uint32_t source) { return {GPU, 's', source, 0, 0}; }
// Reading I_STAT is expected to make this one call to the serial port, with 0 cycles.
const Call kSioUpdate = {SIO, 'u', 0, 0, 0};

// Enters the I/O layer directly, without the bus in front, so the tables below describe routing
// alone.
uint32_t io_read(int width, uint32_t a) {
    return width == 4 ? io_read32(a) : width == 2 ? io_read16(a) : io_read8(a);
}
// The value is passed uncut at the narrow widths too. The write table shows where it gets trimmed:
// a halfword to the serial port arrives as 0x5678, one to the timers as the whole 0x12345678.
void io_write(int width, uint32_t a, uint32_t v) {
    if (width == 4) io_write32(a, v);
    else if (width == 2) io_write16(a, v);
    else io_write8(a, v);
}

class IoTest : public BusTest {
protected:
    // The base SetUp unregisters the devices through reset_bus, so the recorders have to be
    // installed after it.
    void SetUp() override {
        BusTest::SetUp();
        io_register_device(IO_DEV_SIO, recording_ops<SIO>());
        io_register_device(IO_DEV_DMA, recording_ops<DMA>());
        io_register_device(IO_DEV_TIMERS, recording_ops<TMR>());
        io_register_device(IO_DEV_CDROM, recording_ops<CD>());
        io_register_device(IO_DEV_GPU, recording_ops<GPU>());
        io_register_device(IO_DEV_MDEC, recording_ops<MDEC>());
        io_register_device(IO_DEV_SPU, recording_ops<SPU>());
        fresh();
    }
    // Needed between cases as well as at the start, because a recorded write changes the word that
    // later reads return.
    static void fresh() {
        calls.clear();
        for (int d = 0; d < IO_DEV_COUNT; ++d) words[d] = initial_word(d);
    }
};

constexpr uint32_t kMemCtl0 = 0x1F000000u, kMemCtl15 = 0x0013243Fu, kRamSizeReg = 0x00000B88u;
// The two differ in both bytes, so reading the wrong register or the wrong lane shows.
constexpr uint32_t kStat = 0x485u, kMask = 0x70Cu;

}  // namespace

TEST_F(IoTest, ReadsReachTheirDeviceWithTheRightAddressAndLane) {
    io_regs()->mem_control[0] = kMemCtl0;
    io_regs()->mem_control[15] = kMemCtl15;
    io_regs()->ram_size = kRamSizeReg;
    // Sets both registers at once. A guest write to I_STAT could not do it, since it clears lines
    // and doesn't set them.
    irq_restore_registers(kStat, kMask);
    const auto w = initial_word;
    struct Case {
        int width;
        uint32_t addr;
        uint32_t result;
        std::vector<Call> calls;
        bool unmapped;
    };
    // Narrow reads differ by device. DMA and MDEC see the word address and the lane is cut out
    // afterwards: a halfword at 0x1F801082 reads 0x1F801080 and takes the upper 16 bits. SPU
    // halfwords keep their own address and take the low bits. Width matters for mapping too:
    // 0x1F801100 reaches the timers as a word but is unmapped as a byte. Zero alone doesn't mean
    // unmapped: 0x1F802FFC reads 0 and isn't counted as such.
    const Case cases[] = {
        {4, 0x1F801000, kMemCtl0, {}, false},
        {4, 0x1F80103C, kMemCtl15, {}, false},
        {4, 0x1F801040, w(SIO), {R(SIO, 0x1F801040)}, false},
        {4, 0x1F80105C, w(SIO), {R(SIO, 0x1F80105C)}, false},
        {4, 0x1F801060, kRamSizeReg, {}, false},
        {4, 0x1F801064, 0, {}, true},
        {4, 0x1F801070, kStat, {kSioUpdate}, false},
        {4, 0x1F801074, kMask, {}, false},
        {4, 0x1F801080, w(DMA), {R(DMA, 0x1F801080)}, false},
        {4, 0x1F8010FC, w(DMA), {R(DMA, 0x1F8010FC)}, false},
        {4, 0x1F801100, w(TMR), {R(TMR, 0x1F801100)}, false},
        {4, 0x1F80112C, w(TMR), {R(TMR, 0x1F80112C)}, false},
        {4, 0x1F801130, 0, {}, true},
        {4, 0x1F801803, w(CD), {R(CD, 0x1F801803)}, false},
        {4, 0x1F801810, w(GPU), {R(GPU, 0x1F801810)}, false},
        {4, 0x1F801814, w(GPU), {R(GPU, 0x1F801814)}, false},
        {4, 0x1F801818, 0, {}, true},
        {4, 0x1F801824, w(MDEC), {R(MDEC, 0x1F801824)}, false},
        {4, 0x1F801828, 0, {}, true},
        {4, 0x1F801FFC, w(SPU), {R(SPU, 0x1F801FFC)}, false},
        {4, 0x1F802FFC, 0, {}, false},
        {4, 0x1F803000, 0, {}, true},

        {2, 0x1F801002, kMemCtl0 >> 16, {}, false},
        {2, 0x1F80103E, kMemCtl15 >> 16, {}, false},
        {2, 0x1F801062, 0, {}, false},
        {2, 0x1F801060, kRamSizeReg, {}, false},
        {2, 0x1F801044, w(SIO) & 0xFFFF, {R(SIO, 0x1F801044)}, false},
        {2, 0x1F801070, kStat, {kSioUpdate}, false},
        {2, 0x1F801072, 0, {kSioUpdate}, false},
        {2, 0x1F801074, kMask, {}, false},
        {2, 0x1F801104, w(TMR) & 0xFFFF, {R(TMR, 0x1F801104)}, false},
        {2, 0x1F801082, w(DMA) >> 16, {R(DMA, 0x1F801080)}, false},
        {2, 0x1F801080, w(DMA) & 0xFFFF, {R(DMA, 0x1F801080)}, false},
        {2, 0x1F801826, w(MDEC) >> 16, {R(MDEC, 0x1F801824)}, false},
        {2, 0x1F801C02, w(SPU) & 0xFFFF, {R(SPU, 0x1F801C02)}, false},
        {2, 0x1F801800, 0, {}, true},
        {2, 0x1F801814, 0, {}, true},
        {2, 0x1F802000, 0, {}, true},

        {1, 0x1F801001, (kMemCtl0 >> 8) & 0xFF, {}, false},
        {1, 0x1F801063, 0, {}, false},
        {1, 0x1F801061, 0x0B, {}, false},
        {1, 0x1F801070, kStat & 0xFF, {kSioUpdate}, false},
        {1, 0x1F801071, kStat >> 8, {kSioUpdate}, false},
        {1, 0x1F801075, kMask >> 8, {}, false},
        {1, 0x1F80104A, w(SIO) & 0xFF, {R(SIO, 0x1F801048)}, false},
        {1, 0x1F801050, 0, {}, true},
        {1, 0x1F801083, w(DMA) >> 24, {R(DMA, 0x1F801080)}, false},
        {1, 0x1F801821, (w(MDEC) >> 8) & 0xFF, {R(MDEC, 0x1F801820)}, false},
        {1, 0x1F801801, w(CD) & 0xFF, {R(CD, 0x1F801801)}, false},
        {1, 0x1F802041, 0, {}, false},
        {1, 0x1F801100, 0, {}, true},
        {1, 0x1F801C00, 0, {}, true},
        {1, 0x1F801810, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " bytes at 0x" << std::hex << c.addr);
        fresh();
        // The counters run on from case to case, so differences are compared. An access counts
        // once, mapped or not, and an unmapped one also raises its own counter.
        const io_counters before = io_get_counters();
        EXPECT_EQ(io_read(c.width, c.addr), c.result);
        EXPECT_EQ(calls, c.calls);
        const io_counters after = io_get_counters();
        EXPECT_EQ(after.accesses, before.accesses + 1);
        EXPECT_EQ(after.unmapped_reads, before.unmapped_reads + (c.unmapped ? 1 : 0));
    }
}

// Device words are known before each write, so the expected result of a read-modify-write can be
// computed from initial_word.
TEST_F(IoTest, WritesReachTheirDeviceWithTheRightAddressValueAndLanes) {
    const uint32_t v = 0x12345678;
    const auto w = initial_word;
    struct Case {
        int width;
        uint32_t addr;
        std::vector<Call> calls;
        bool unmapped;
    };
    // Narrow writes take three forms. DMA gets the word address, the value moved to its lane and a
    // mask: a halfword at 0x1F8010F6 becomes 0x56780000 with 0xFFFF0000. MDEC, and the timers for
    // bytes, are read first and written back whole with the lane replaced. SPU halfwords and
    // CD-ROM bytes go straight through. A word to 0x1F801810 is preceded by a call naming its
    // source; one to 0x1F801814 is not.
    const Case cases[] = {
        {4, 0x1F801048, {W(SIO, 0x1F801048, v)}, false},
        {4, 0x1F8010F0, {W(DMA, 0x1F8010F0, v)}, false},
        {4, 0x1F801104, {W(TMR, 0x1F801104, v)}, false},
        {4, 0x1F801801, {W(CD, 0x1F801801, v)}, false},
        {4, 0x1F801810, {S(0x1F801810), W(GPU, 0x1F801810, v)}, false},
        {4, 0x1F801814, {W(GPU, 0x1F801814, v)}, false},
        {4, 0x1F801820, {W(MDEC, 0x1F801820, v)}, false},
        {4, 0x1F801824, {W(MDEC, 0x1F801824, v)}, false},
        {4, 0x1F801D80, {W(SPU, 0x1F801D80, v)}, false},
        {4, 0x1F802041, {}, false},
        {4, 0x1F801064, {}, true},
        {4, 0x1F801818, {}, true},

        {2, 0x1F80104A, {W(SIO, 0x1F80104A, 0x5678)}, false},
        {2, 0x1F801104, {W(TMR, 0x1F801104, v)}, false},
        {2, 0x1F8010F6, {M(DMA, 0x1F8010F4, 0x56780000, 0xFFFF0000)}, false},
        {2, 0x1F8010F4, {M(DMA, 0x1F8010F4, 0x00005678, 0x0000FFFF)}, false},
        {2, 0x1F801826,
         {R(MDEC, 0x1F801824), W(MDEC, 0x1F801824, (w(MDEC) & 0xFFFF) | 0x56780000)}, false},
        {2, 0x1F801C02, {W(SPU, 0x1F801C02, v)}, false},
        {2, 0x1F801800, {}, true},
        {2, 0x1F801810, {}, true},
        {2, 0x1F802000, {}, true},

        {1, 0x1F80104A, {W(SIO, 0x1F801048, 0x78)}, false},
        {1, 0x1F8010F5, {M(DMA, 0x1F8010F4, 0x7800, 0xFF00)}, false},
        {1, 0x1F801106,
         {R(TMR, 0x1F801104), W(TMR, 0x1F801104, (w(TMR) & ~0xFF0000u) | 0x780000)}, false},
        {1, 0x1F801823,
         {R(MDEC, 0x1F801820), W(MDEC, 0x1F801820, (w(MDEC) & 0x00FFFFFF) | 0x78000000)}, false},
        {1, 0x1F801803, {W(CD, 0x1F801803, 0x78)}, false},
        {1, 0x1F802041, {}, false},
        {1, 0x1F801C00, {}, true},
        {1, 0x1F801810, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " bytes at 0x" << std::hex << c.addr);
        // Restores the device words, on which the read-modify-write cases depend.
        fresh();
        const io_counters before = io_get_counters();
        io_write(c.width, c.addr, v);
        EXPECT_EQ(calls, c.calls);
        const io_counters after = io_get_counters();
        EXPECT_EQ(after.accesses, before.accesses + 1);
        EXPECT_EQ(after.unmapped_writes, before.unmapped_writes + (c.unmapped ? 1 : 0));
    }
}

TEST_F(IoTest, MemoryControlAndRamSizeRegistersMergeLanes) {
    struct Case {
        int width;
        uint32_t addr;
        uint32_t value;
        uint32_t mem_control1;
        uint32_t ram_size;
    };
    const uint32_t old = 0xAABBCCDD;
    // The low bits of the value go to the addressed lane and the other lanes stay. A byte write of
    // 0x12345678 to 0x1F801005 takes 0x78 to bits 8-15: 0xAABBCCDD becomes 0xAABB78DD.
    const Case cases[] = {
        {4, 0x1F801004, 0x12345678, 0x12345678, old},
        {2, 0x1F801004, 0x12345678, 0xAABB5678, old},
        {2, 0x1F801006, 0x12345678, 0x5678CCDD, old},
        {1, 0x1F801005, 0x12345678, 0xAABB78DD, old},
        {1, 0x1F801007, 0xFF, 0xFFBBCCDD, old},
        {4, 0x1F801060, 0x12345678, old, 0x12345678},
        {2, 0x1F801062, 0x9999, old, 0x9999CCDD},
        {1, 0x1F801061, 0x01, old, 0xAABB01DD},
        {1, 0x1F801063, 0x01, old, 0x01BBCCDD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " bytes at 0x" << std::hex << c.addr);
        // Both registers start from the same value, so a write that spills into the other one
        // shows.
        io_regs()->mem_control[1] = old;
        io_regs()->ram_size = old;
        io_write(c.width, c.addr, c.value);
        EXPECT_EQ(io_regs()->mem_control[1], c.mem_control1);
        EXPECT_EQ(io_regs()->ram_size, c.ram_size);
        EXPECT_EQ(mem_read32(0x1F801004), c.mem_control1) << "the bus reaches them too";
    }
    EXPECT_TRUE(calls.empty()) << "no device is involved";
}

TEST_F(IoTest, InterruptStatusAndMaskRules) {
    struct Case {
        const char* name;
        uint32_t stat, mask;
        int width;
        uint32_t addr, value;
        uint32_t want_stat, want_mask;
        uint64_t acks;
    };
    const Case cases[] = {
        {"word 0 clears all lines", 0x7FF, 0, 4, 0x1F801070, 0, 0, 0, 1},
        {"word clears line 0 only", 0x7FF, 0, 4, 0x1F801070, 0xFFFFFFFE, 0x7FE, 0, 1},
        {"no ack when line 0 was clear", 0x7FE, 0, 4, 0x1F801070, 0xFFFFFFFE, 0x7FE, 0, 0},
        {"half low lane", 0x7FF, 0, 2, 0x1F801070, 0xFFFE, 0x7FE, 0, 1},
        {"half high lane holds no lines", 0x7FF, 0, 2, 0x1F801072, 0, 0x7FF, 0, 0},
        {"byte 0", 0x7FF, 0, 1, 0x1F801070, 0x00, 0x700, 0, 1},
        {"byte 1", 0x7FF, 0, 1, 0x1F801071, 0x00, 0x0FF, 0, 0},
        {"byte 1 partial", 0x7FF, 0, 1, 0x1F801071, 0xFE, 0x6FF, 0, 0},
        {"byte 2", 0x7FF, 0, 1, 0x1F801072, 0x00, 0x7FF, 0, 0},
        {"mask word keeps 11 bits", 0, 0, 4, 0x1F801074, 0xFFFFFFFF, 0, 0x7FF, 0},
        {"mask byte 1 sets bits 8-10", 0, 0, 1, 0x1F801075, 0xFF, 0, 0x700, 0},
        {"mask byte 0 keeps byte 1", 0, 0x700, 1, 0x1F801074, 0x01, 0, 0x701, 0},
        {"mask byte 3", 0, 0x123, 1, 0x1F801077, 0xFF, 0, 0x123, 0},
        {"mask half low", 0, 0x7FF, 2, 0x1F801074, 0x0080, 0, 0x080, 0},
        {"mask half high", 0, 0x001, 2, 0x1F801076, 0xFFFF, 0, 0x001, 0},
    };
    uint32_t cause = 0;
    irq_set_cause_pointer(&cause);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        irq_restore_registers(c.stat, c.mask);
        const uint64_t acks = irq_vblank_acks();
        io_write(c.width, c.addr, c.value);
        EXPECT_EQ(irq_stat(), c.want_stat);
        EXPECT_EQ(irq_mask(), c.want_mask);
        EXPECT_EQ(irq_vblank_acks() - acks, c.acks);
        // Bit 10 of Cause has to be set exactly when some line is both pending and enabled.
        EXPECT_EQ(cause & 0x400u, (c.want_stat & c.want_mask) ? 0x400u : 0u);
    }
}

// Only an acknowledgement outside a handler is a guest polling for vblank.
TEST_F(IoTest, PolledVblankAcksLeaveTheHandlersOut) {
    for (const int32_t in_handler : {1, 0}) {
        SCOPED_TRACE(in_handler);
        irq_restore_registers(1, 0);
        const uint64_t acks = irq_vblank_acks(), polled = irq_vblank_polled_acks();
        irq_handler_active = in_handler;
        mem_write32(0x1F801070, ~1u);
        irq_handler_active = 0;
        EXPECT_EQ(irq_vblank_acks() - acks, 1u);
        EXPECT_EQ(irq_vblank_polled_acks() - polled, in_handler ? 0u : 1u);
    }
}

TEST_F(IoTest, CausePendingBitFollowsStatusAndMask) {
    // The other bits of Cause must survive. Only bit 10 may come and go: 0x3C | 0x400 is 0x43C.
    uint32_t cause = 0x3C;
    irq_set_cause_pointer(&cause);
    irq_raise(IRQ_CDROM, 0);
    EXPECT_EQ(cause, 0x3Cu) << "masked";
    // The line was raised while masked, so enabling it must set the bit at once, without a new
    // raise.
    mem_write16(0x1F801074, 1u << IRQ_CDROM);
    EXPECT_EQ(cause, 0x43Cu);
    mem_write32(0x1F801070, ~(1u << IRQ_CDROM));
    EXPECT_EQ(cause, 0x3Cu) << "acknowledged";
    EXPECT_EQ(mem_read16(0x1F801070), 0u);
}

TEST_F(IoTest, MaskWritesAreTracedAndToldToTheSerialPort) {
    // The trace copies these globals at the moment of the write, so they are set beforehand. The
    // handler flag covers just the first write.
    current_func = 0xBFC01234;
    last_store_pc = 0x80040000;
    irq_handler_active = 1;
    mem_write32(0x1F801074, 0x80);             // serial line enabled
    irq_handler_active = 0;
    mem_write8(0x1F801074, 0x01);              // disabled
    // Storing the same mask still adds an entry and calls the serial port with equal old and new
    // values, but it counts as neither an enable nor a disable.
    mem_write16(0x1F801074, 0x01);             // unchanged, still traced
    const std::vector<Call> want = {{SIO, 'k', 0, 0, 0x80}, {SIO, 'k', 0, 0x80, 0x01},
                                    {SIO, 'k', 0, 0x01, 0x01}};
    EXPECT_EQ(calls, want);
    const irq_mask_trace_counts n = irq_mask_trace_counters();
    EXPECT_EQ(n.writes, 3u);
    EXPECT_EQ(n.enables, 1u);
    EXPECT_EQ(n.disables, 1u);
    EXPECT_EQ(n.index, 3u);
    // Points into the ring itself, so the entries read through t after the loop below are the
    // overwritten ones.
    const irq_mask_trace_entry* t = irq_mask_trace();
    EXPECT_EQ(t[0].old_mask, 0u);
    EXPECT_EQ(t[0].new_mask, 0x80u);
    EXPECT_EQ(t[0].func, 0xBFC01234u);
    EXPECT_EQ(t[0].store_pc, 0x80040000u);
    EXPECT_EQ(t[0].width_bits, 32);
    EXPECT_EQ(t[0].sio_enabled, 1);
    EXPECT_EQ(t[0].in_handler, 1);
    EXPECT_EQ(t[1].width_bits, 8);
    EXPECT_EQ(t[1].sio_disabled, 1);
    EXPECT_EQ(t[1].in_handler, 0);
    EXPECT_EQ(t[2].width_bits, 16);
    EXPECT_EQ(t[2].sio_enabled + t[2].sio_disabled, 0);

    // Three entries exist already and i runs from 3 to 4097, so 4098 writes leave the index at
    // 4098 - 4096 = 2. The last one, i = 4097, lands in slot 1, where 11 bits of it leave 1.
    for (uint32_t i = 3; i < IRQ_MASK_TRACE_SIZE + 2; ++i) irq_write_mask(i, 0xFFFFFFFF, 32);
    EXPECT_EQ(irq_mask_trace_counters().index, 2u) << "the ring wraps at 4096";
    EXPECT_EQ(t[1].new_mask, (IRQ_MASK_TRACE_SIZE + 1) & 0x7FFu);
}

TEST_F(IoTest, Gp0WordsCopiedByTheBiosNameTheirSource) {
    cpu_state cpu;
    cpu_state_init(&cpu);
    // The source address is worked out from register 4 of this context, so it has to be attached
    // before the stores.
    io_set_cpu_context(&cpu);
    // Makes RAM at 0x50B1C match the image word at 0x38B1C, as after a copy of the routine. The
    // first four cases store from that address.
    set_ram_word(0x50B1C, bios_word(0x38B1C));
    mem_set_bios_identity(7);
    mem_set_guard_identity(7);
    ASSERT_EQ(mod_memory_alloc_a(0x10, 0), 0x80800000u);
    struct Case {
        uint32_t pc;
        uint32_t a0;
        uint32_t source;
    };
    // The source is register 4 minus 4, word aligned and reduced to an offset. 0x80300006 gives
    // 0x300002, which wraps at 2 MiB to 0x100002 and aligns to 0x100000. Area A is 0x10 bytes at
    // 0x80800000: 0x80800008 lies inside and keeps its offset 0x800008, while 0x80800010 is
    // already at its end and wraps like RAM to 0x10. A store from the next instruction names the
    // port instead.
    const Case cases[] = {
        {0x80050B1C, 0x80100004, 0x100000},
        {0x80050B1C, 0x80300006, 0x100000},  // mirror, word aligned
        {0x80050B1C, 0x8080000C, 0x800008},  // mod area A
        {0x80050B1C, 0x80800014, 0x000010},  // mod area A without 4 bytes to spare
        {0x80050B20, 0x80100004, 0x1F801810},
    };
    for (const Case& c : cases) {
        calls.clear();
        // Stands in for generated code, which would have left the store's address here and the
        // pointer in register 4.
        last_store_pc = c.pc;
        cpu.r[4] = c.a0;
        mem_write32(0x1F801810, 0xE1000000);
        const std::vector<Call> want = {S(c.source), W(GPU, 0x1F801810, 0xE1000000)};
        EXPECT_EQ(calls, want) << std::hex << c.a0;
    }
}

TEST_F(IoTest, BusPassesTheWidthOfTheAccess) {
    // The bus cuts the value to the access width before routing, so the SPU sees 0x5678 here
    // although io_write16 by itself would hand on the upper bits.
    mem_write16(0x1F801C00, 0x12345678);
    mem_write8(0x1F801800, 0x1FF);
    // With the top bit of the halfword set, sign extension would return 0xFFFFFFFF instead of
    // 0xFFFF.
    words[SPU] = 0xFFFFFFFF;
    const uint32_t half = mem_read16(0x1F801C04);
    const std::vector<Call> want = {W(SPU, 0x1F801C00, 0x5678), W(CD, 0x1F801800, 0xFF),
                                    R(SPU, 0x1F801C04)};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(half, 0xFFFFu) << "halfword reads are zero-extended";
}

TEST_F(IoTest, UnregisteredDevicesReadZeroAndIgnoreWrites) {
    // Null takes the recorder off again. From here the SPU range must answer without calling it,
    // so the list of calls stays empty.
    io_register_device(IO_DEV_SPU, nullptr);
    io_write32(0x1F801C00, 5);
    EXPECT_EQ(io_read32(0x1F801C00), 0u);
    EXPECT_TRUE(calls.empty());
    // The lookup still returns a table for such a device, with its read entry null.
    EXPECT_EQ(io_device_table(IO_DEV_SPU)->read, nullptr);
}
