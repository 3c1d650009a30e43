// Routing of the I/O registers: which width reaches which device how. Every access
// first brings the devices up to the current cycle and is counted.
#include "core/bus/io.h"

#include "core/bus/io_quiet.h"

#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/bus/mem_guards.h"
#include "core/cpu/cpu_state.h"
#include "core/time/quiet_reads.h"
#include "core/time/sched.h"
#include "core/time/timers.h"

namespace {

// Routes each guest access to an I/O register to a device callback, to plain storage or to the
// interrupt registers, by address and width. Reads first try a quiet path that answers I_STAT,
// I_MASK and root counter counts without a catch-up; when it declines, nothing has changed and the
// full path takes over. Other accesses flush the scheduler, count themselves and walk a chain of
// address ranges, and writes end by notifying the scheduler, except GP0 words, which have a
// shorter path of their own. The access count and the serial port's update live in io_quiet_state,
// shared with the inline readers, while devices, plain registers and unmapped counts live here.
struct IoState {
    io_device_ops devices[IO_DEV_COUNT];
    io_registers regs;
    io_counters counters;
    cpu_state* cpu;
};
IoState io;

// GP0 words that the BIOS copies from memory name their source address.
constexpr uint32_t kGp0CopyPc = 0x80050B1Cu;
constexpr uint32_t kGp0CopyImage = 0xBFC38B1Cu;

constexpr uint32_t kGp0 = 0x1F801810u;
constexpr uint32_t kGp1 = 0x1F801814u;
constexpr uint32_t kIStat = 0x1F801070u;
constexpr uint32_t kIMask = 0x1F801074u;
constexpr uint32_t kRamSize = 0x1F801060u;

// The serial port's armed word while it has not named one of its own.
constexpr uint32_t kArmed = 1, kNotArmed = 0;

// One unsigned comparison checks both ends: an address below lo wraps to a huge difference and
// fails.
inline bool in(uint32_t a, uint32_t lo, uint32_t hi) { return a - lo <= hi - lo; }

inline bool mem_control(uint32_t a) { return in(a, 0x1F801000u, 0x1F80103Fu); }
inline bool sio(uint32_t a) { return in(a, 0x1F801040u, 0x1F80105Fu); }
inline bool dma(uint32_t a) { return in(a, 0x1F801080u, 0x1F8010FFu); }
inline bool timers(uint32_t a) { return in(a, 0x1F801100u, 0x1F80112Fu); }
inline bool cdrom(uint32_t a) { return in(a, 0x1F801800u, 0x1F801803u); }
inline bool mdec_lanes(uint32_t a) { return in(a, 0x1F801820u, 0x1F801827u); }
inline bool spu(uint32_t a) { return in(a, 0x1F801C00u, 0x1F801FFFu); }
inline bool expansion2(uint32_t a) { return in(a, 0x1F802000u, 0x1F802FFFu); }

// Valid only for addresses that passed the range check, as the index is not tested: 0x1F801010
// gives word 4 of 16.
uint32_t& mem_control_word(uint32_t a) { return io.regs.mem_control[(a - 0x1F801000u) >> 2]; }

uint32_t dev_read(io_device d, uint32_t addr) {
    return io.devices[d].read ? io.devices[d].read(addr) : 0;
}
void dev_write(io_device d, uint32_t addr, uint32_t value) {
    if (io.devices[d].write) io.devices[d].write(addr, value);
}
// Read-modify-write of the lanes in `m` of a device word.
void dev_write_lanes(io_device d, uint32_t addr, uint32_t e, uint32_t m) {
    const uint32_t word = addr & ~3u;
    // With e = 0xAB00 and m = 0xFF00, a device word of 0x11223344 is written back as 0x1122AB44.
    dev_write(d, word, e | (dev_read(d, word) & ~m));
}
// The DMA device receives the value and its lane mask and merges them itself, so no register read
// happens on the way.
void dma_write_masked(uint32_t addr, uint32_t e, uint32_t m) {
    if (io.devices[IO_DEV_DMA].write_masked) io.devices[IO_DEV_DMA].write_masked(addr & ~3u, e, m);
}
void sio_update() { io_sio_update_quiet(); }

// The flush comes first so that a device callback runs with the scheduler's pending time already
// accounted for.
void enter() {
    sched_flush_before_io();
    ++io_quiet_state.accesses;
}
// I_STAT, I_MASK and a root counter's count (`word` aligned) while nothing is due:
// answered without catching the devices up.
bool quiet_read(uint32_t word, uint32_t* value) {
    const bool istat = word == kIStat, imask = word == kIMask;
    // The count is peeked from the root counters only while they are the routed device.
    const bool count = !istat && !imask && timers(word) && (word & 0xF) == 0 &&
                       io.devices[IO_DEV_TIMERS].read == timer_read;
    // The scheduler is asked only after the address has qualified, and a refusal leaves the access
    // uncounted for the full path to count.
    if (!(istat || imask || count) || !sched_quiet_before_read_inline()) return false;
    // The peek can still decline, and it has to do so before the count below, or the access would
    // be counted twice.
    if (count && !timers_peek_count((word - TIMERS_BASE) >> 4, sched_cycles_since_catch_up(), value))
        return false;
    // The interrupt read counts its own access, so only the root counter branch adds one here.
    if (istat || imask) *value = io_read_irq_quiet(word);
    else ++io_quiet_state.accesses;
    return true;
}

uint32_t unmapped_read() {
    ++io.counters.unmapped_reads;
    return 0;
}
void unmapped_write() { ++io.counters.unmapped_writes; }

// Clears the I_STAT lines of `m` whose bits of `e` are 0.
void acknowledge_lanes(uint32_t e, uint32_t m) {
    const uint32_t lines = m & IRQ_LINES_MASK;
    irq_acknowledge((lines & e) | ~lines);
}

// For the recognised BIOS copy the word lies 4 below a0: with a0 at 0x80010004 it came from
// 0x80010000. Without a CPU context, or at any other instruction, GP0's own address stands in as
// the source.
uint32_t gp0_source() {
    if (io.cpu && mem_known_bios_instruction(kGp0CopyPc, kGp0CopyImage))
        return mem_phys_word_offset(io.cpu->r[4] - 4);
    return kGp0;
}

}  // namespace

extern "C" {

// sio_armed starts at a constant 0 because the inline update dereferences it without a null check
// and must not call the null update.
io_quiet_record io_quiet_state = {0, nullptr, &kNotArmed};

void io_register_device(io_device dev, const io_device_ops* ops) {
    io.devices[dev] = ops ? *ops : io_device_ops{};
    if (dev != IO_DEV_SIO) return;
    io_quiet_state.sio_update = io.devices[dev].update;
    // The word and the callback change together: an armed word left over from an earlier
    // registration could otherwise lead to a call through null. An update with no word of its own
    // runs at every I_STAT read.
    io_quiet_state.sio_armed = io_quiet_state.sio_update ? &kArmed : &kNotArmed;
}

void io_set_sio_update_armed(const uint32_t* armed) {
    // Ignored while the serial port has no update, which keeps the constant 0 in place.
    if (io_quiet_state.sio_update && armed) io_quiet_state.sio_armed = armed;
}

const io_device_ops* io_device_table(io_device dev) { return &io.devices[dev]; }

io_registers* io_regs(void) { return &io.regs; }
void io_reset_registers(void) { io.regs = io_registers{}; }
io_counters io_get_counters(void) {
    io_counters c = io.counters;
    // The inline quiet reads count in io_quiet_state, so the accesses field of io.counters is not
    // maintained and is filled in here.
    c.accesses = io_quiet_state.accesses;
    return c;
}
uint64_t io_access_count(void) { return io_quiet_state.accesses; }
void io_set_cpu_context(cpu_state* cpu) { io.cpu = cpu; }

int32_t io_read_quiet(uint32_t a, uint32_t width, uint32_t* value) {
    if (width == 4) {
        // The poll of a wait loop, first: I_STAT while nothing is due.
        if (a == kIStat && sched_quiet_before_read_inline()) {
            *value = io_read_irq_quiet(a);
            return 1;
        }
        return quiet_read(a, value);
    }
    uint32_t quiet, shift;
    if (width == 2) {
        // Aligning the address further down would make the upper half, such as 0x1F801102, look
        // like the count register, so every timer halfword except the count's low half is declined
        // here.
        if (timers(a) && (a & 0xF)) return 0;
        shift = a & 2 ? 16 : 0;
    } else {
        // Byte reads of the root counters are excluded, since io_read8 has no timer case and a
        // quiet answer would differ from the full path.
        if (!in(a, kIStat, kIMask + 3)) return 0;
        shift = 8 * (a & 3);
    }
    // A byte read at 0x1F801075 fetches the word at 0x1F801074 and shifts it by 8.
    if (!quiet_read(a & ~3u, &quiet)) return 0;
    *value = (quiet >> shift) & (width == 2 ? 0xFFFFu : 0xFFu);
    return 1;
}

uint32_t io_read_irq_quiet(uint32_t word) { return io_irq_word_quiet(word); }

int32_t io_read_count_ahead(uint32_t word, uint32_t ahead, uint32_t* value) {
    // A replacement timer device must see its own reads, so the shortcut applies only while
    // timer_read is the routed callback.
    if (io.devices[IO_DEV_TIMERS].read != timer_read) return 0;
    const sched_state_t& s = sched_state;
    // With counter 1000, deferred 20, ahead 5 and the last catch-up at 900, the peek is asked
    // about 125 cycles.
    const uint64_t since = s.counter + s.deferred + ahead - s.last_catch_up;
    // The span is capped, not cut to 32 bits: 0x100000005 would otherwise pass as 5 cycles and
    // give a plausible but wrong count.
    if (!timers_peek_count((word - TIMERS_BASE) >> 4, since > UINT32_MAX ? UINT32_MAX : uint32_t(since), value))
        return 0;
    ++io_quiet_state.accesses;
    return 1;
}

uint32_t io_read32(uint32_t a) {
    uint32_t quiet;
    // A refused quiet read has counted nothing, so enter() below counts the access exactly once.
    if (io_read_quiet(a, 4, &quiet)) return quiet;
    enter();
    if (in(a, 0x1F801000u, 0x1F80103Cu)) return mem_control_word(a);
    if (sio(a)) return dev_read(IO_DEV_SIO, a);
    if (a == kRamSize) return io.regs.ram_size;
    if (a == kIStat) {
        // The update must precede the read, as it may raise the serial port's line in I_STAT.
        sio_update();
        return irq_stat();
    }
    if (a == kIMask) return irq_mask();
    if (dma(a)) return dev_read(IO_DEV_DMA, a);
    if (timers(a)) return dev_read(IO_DEV_TIMERS, a);
    if (cdrom(a)) return dev_read(IO_DEV_CDROM, a);
    // The GPU ports match by exact address, so a word read in between falls through to the
    // unmapped count.
    if (a == kGp0 || a == kGp1) return dev_read(IO_DEV_GPU, a);
    if (a == 0x1F801820u || a == 0x1F801824u) return dev_read(IO_DEV_MDEC, a);
    if (spu(a)) return dev_read(IO_DEV_SPU, a);
    // Expansion 2 reads as 0 without being counted as unmapped.
    if (expansion2(a)) return 0;
    return unmapped_read();
}

uint32_t io_read16(uint32_t a) {
    const uint32_t shift = a & 2 ? 16 : 0;
    uint32_t quiet;
    if (io_read_quiet(a, 2, &quiet)) return quiet;
    enter();
    if (mem_control(a)) return (mem_control_word(a) >> shift) & 0xFFFFu;
    if (in(a, kRamSize, kRamSize + 3)) return (io.regs.ram_size >> shift) & 0xFFFFu;
    // The serial port, root counters and SPU get the halfword address itself and return the value
    // in their low 16 bits, so no shift is applied.
    if (sio(a)) return dev_read(IO_DEV_SIO, a) & 0xFFFFu;
    if (in(a, kIStat, kIStat + 2)) {
        sio_update();
        return (irq_stat() >> shift) & 0xFFFFu;
    }
    if (in(a, kIMask, kIMask + 2)) return (irq_mask() >> shift) & 0xFFFFu;
    if (timers(a)) return dev_read(IO_DEV_TIMERS, a) & 0xFFFFu;
    // DMA and MDEC are read as whole words and the lane is cut out here: 0x1F8010F6 reads
    // 0x1F8010F4 and shifts by 16.
    if (dma(a)) return (dev_read(IO_DEV_DMA, a & ~3u) >> shift) & 0xFFFFu;
    if (mdec_lanes(a)) return (dev_read(IO_DEV_MDEC, a & ~3u) >> shift) & 0xFFFFu;
    if (spu(a)) return dev_read(IO_DEV_SPU, a) & 0xFFFFu;
    return unmapped_read();
}

uint32_t io_read8(uint32_t a) {
    const uint32_t shift = 8 * (a & 3);
    uint32_t quiet;
    if (io_read_quiet(a, 1, &quiet)) return quiet;
    enter();
    if (mem_control(a)) return (mem_control_word(a) >> shift) & 0xFFu;
    if (in(a, kRamSize, kRamSize + 3)) return (io.regs.ram_size >> shift) & 0xFFu;
    if (in(a, kIStat, kIMask + 3)) {
        // Only the four I_STAT bytes need the serial port up to date; I_MASK does not depend on
        // it.
        if (a < kIMask) sio_update();
        return ((a < kIMask ? irq_stat() : irq_mask()) >> shift) & 0xFFu;
    }
    if (in(a, 0x1F801040u, 0x1F80104Fu)) return dev_read(IO_DEV_SIO, a & ~3u) & 0xFFu;
    if (dma(a)) return (dev_read(IO_DEV_DMA, a & ~3u) >> shift) & 0xFFu;
    if (mdec_lanes(a)) return (dev_read(IO_DEV_MDEC, a & ~3u) >> shift) & 0xFFu;
    if (cdrom(a)) return dev_read(IO_DEV_CDROM, a) & 0xFFu;
    if (expansion2(a)) return 0;
    return unmapped_read();
}

void io_write32(uint32_t a, uint32_t v) {
    if (a == kGp0) {
        // A GP0 word arms no event of the catch-up (the GPU is not one of its devices).
        sched_flush_before_gp0();
        ++io_quiet_state.accesses;
        // The source is set before the write so that the GPU already has it when the word arrives.
        if (io.devices[IO_DEV_GPU].set_packet_source)
            io.devices[IO_DEV_GPU].set_packet_source(gp0_source());
        dev_write(IO_DEV_GPU, a, v);
        // Returning here skips both enter() and the scheduler's note of an I/O write.
        return;
    }
    // For I_STAT below, a 1 bit keeps its line and a 0 clears it; bits outside the lines are
    // forced to 1 and left alone.
    enter();
    if (in(a, 0x1F801000u, 0x1F80103Cu)) mem_control_word(a) = v;
    else if (sio(a)) dev_write(IO_DEV_SIO, a, v);
    else if (a == kRamSize) io.regs.ram_size = v;
    else if (a == kIStat) irq_acknowledge(v | ~IRQ_LINES_MASK);
    else if (a == kIMask) irq_write_mask(v, 0xFFFFFFFFu, 32);
    else if (dma(a)) dev_write(IO_DEV_DMA, a, v);
    else if (timers(a)) dev_write(IO_DEV_TIMERS, a, v);
    else if (cdrom(a)) dev_write(IO_DEV_CDROM, a, v);
    else if (a == kGp1) dev_write(IO_DEV_GPU, a, v);
    else if (a == 0x1F801820u || a == 0x1F801824u) dev_write(IO_DEV_MDEC, a, v);
    else if (spu(a)) dev_write(IO_DEV_SPU, a, v);
    else if (!expansion2(a)) unmapped_write();
    // Reached by every branch above, unmapped writes included, once the routing is done.
    sched_note_io_write();
}

void io_write16(uint32_t a, uint32_t v) {
    enter();
    const uint32_t shift = a & 2 ? 16 : 0;
    // e holds the value moved into its lane and m marks that lane: 0x5678 written at offset 2
    // gives e = 0x56780000 and m = 0xFFFF0000.
    const uint32_t e = (v & 0xFFFFu) << shift;
    const uint32_t m = 0xFFFFu << shift;
    if (mem_control(a)) mem_control_word(a) = e | (mem_control_word(a) & ~m);
    else if (in(a, kRamSize, kRamSize + 3)) io.regs.ram_size = e | (io.regs.ram_size & ~m);
    else if (sio(a)) dev_write(IO_DEV_SIO, a, v & 0xFFFFu);
    else if (in(a, kIStat, kIStat + 2)) acknowledge_lanes(e, m);
    else if (in(a, kIMask, kIMask + 2)) irq_write_mask(e, m, 16);
    else if (timers(a)) dev_write(IO_DEV_TIMERS, a, v);
    else if (dma(a)) dma_write_masked(a, e, m);
    else if (mdec_lanes(a)) dev_write_lanes(IO_DEV_MDEC, a, e, m);
    else if (spu(a)) dev_write(IO_DEV_SPU, a, v);
    else unmapped_write();
    sched_note_io_write();
}

void io_write8(uint32_t a, uint32_t v) {
    enter();
    // Same lane scheme as the halfword write: 0xAB at offset 3 gives e = 0xAB000000 and m =
    // 0xFF000000.
    const uint32_t shift = 8 * (a & 3);
    const uint32_t e = (v & 0xFFu) << shift;
    const uint32_t m = 0xFFu << shift;
    if (mem_control(a)) mem_control_word(a) = e | (mem_control_word(a) & ~m);
    else if (in(a, kRamSize, kRamSize + 3)) io.regs.ram_size = e | (io.regs.ram_size & ~m);
    else if (in(a, kIStat, kIStat + 3)) acknowledge_lanes(e, m);
    else if (in(a, kIMask, kIMask + 3)) irq_write_mask(e, m, 8);
    else if (sio(a)) dev_write(IO_DEV_SIO, a & ~3u, v & 0xFFu);
    else if (dma(a)) dma_write_masked(a, e, m);
    // A root counter word is read first (with its read side effects), then written back.
    else if (timers(a)) dev_write_lanes(IO_DEV_TIMERS, a, e, m);
    else if (mdec_lanes(a)) dev_write_lanes(IO_DEV_MDEC, a, e, m);
    else if (cdrom(a)) dev_write(IO_DEV_CDROM, a, v & 0xFFu);
    else if (!expansion2(a)) unmapped_write();
    sched_note_io_write();
}

}  // extern "C"
