/*
 * Drives the emulated CD-ROM controller as a guest program would, through its registers and the
 * interrupt controller, on a disc image made here. A command is written, guest time passes until
 * the interrupt shows, and the answer is read and acknowledged so that the next can be told from
 * it. Time is charged in pieces that end at the controller's own next step. The counter of those
 * steps is reached through a pointer shared by the whole file, which mount() aims at the current
 * fixture.
 */
#include "cdrom_driver.h"

#include <cstring>
#include <fstream>

#include "cd_sector.h"
#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/time/sched.h"
#include "core/time/timers.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_accel.h"
#include "devices/disc/disc_api.h"
#include "devices/dma/dma.h"
#include "guest_clock.h"

namespace cdrom_test {

// Sector in the high half, word in the low: sector 5, word 3 gives 0x00050003. Data read back thus
// tells where it came from.
uint32_t stamp(uint32_t lba, uint32_t word) { return lba << 16 | word; }

namespace {

// Null until mount() sets it, which has to happen before counted_advance is registered.
uint64_t* step_counter;

// The controller's own step, counted.
void counted_advance(uint32_t n) {
    ++*step_counter;
    cdrom_advance(n);
}

// Guest time passes as the CPU charges it; the next I/O access (here the interrupt
// controller poll a guest would make) brings the devices up to the cycle.
void charge(uint32_t n) {
    sched_add_cycles(n);
    sched_flush_before_io();
}

}  // namespace

std::string make_disc(const vt_test::TempDir& dir) {
    std::string bin;
    for (uint32_t lba = 0; lba < kDataSectors; ++lba) {
        std::string user(2048, '\0');
        for (uint32_t i = 0; i < 512; ++i) vt_test::put_le32(reinterpret_cast<uint8_t*>(user.data()) + 4 * i, stamp(lba, i));
        vt_test::Subheader sub{1, 0, 0x08, 0};
        if (lba == kXaEndSector) sub.submode = 0xE4;  // end of file, real time, audio
        bin += vt_test::mode2_form1_sector(user, lba, sub);
    }
    bin.append(size_t(kAudioSectors) * 2352, '\x11');
    const std::string bin_path = dir.path() + "/disc.bin";
    std::ofstream(bin_path, std::ios::binary) << bin;
    const uint32_t t = kDataSectors;
    char msf[16];
    // 75 sectors a second and 4500 a minute: 4675 would give 01:02:25. Cue times count from the
    // start of the file, so the 150 sectors that seek_to adds are not added here.
    std::snprintf(msf, sizeof msf, "%02u:%02u:%02u", t / 4500, t / 75 % 60, t % 75);
    const std::string cue = dir.path() + "/disc.cue";
    std::ofstream(cue) << "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n    INDEX 01 " << msf << "\n";
    return cue;
}

void CdromTest::SetUp() {
    // Load acceleration as at program start: the reset keeps the pending divisor, the
    // budget and the boost.
    cdrom_set_speed_divisor(1);
    cdrom_set_delay_cap(32);
    cdrom_set_boost_suppressed(1);
    cdrom_set_boost_suppressed(0);
    disc = make_disc(dir);
    mount(disc);
}

void CdromTest::TearDown() { unmount(); }

void CdromTest::mount(const std::string& path) {
    unmount();
    vt_test::reset_guest_clock();
    timers_reset();
    irq_reset_registers();
    dma_reset();
    std::memset(mem_ram(), 0, 0x200000);
    cdrom_reset(path.empty() ? nullptr : path.c_str());
    step_counter = &steps;
    // Starting from the registered table keeps its other operations. On a second mount the copy
    // already holds counted_advance, which calls cdrom_advance directly, so steps are not counted
    // twice.
    sched_device_ops ops = *sched_device_table(SCHED_DEV_CDROM);
    ops.advance = counted_advance;
    sched_register_device(SCHED_DEV_CDROM, &ops);
    if (!path.empty()) {
        ASSERT_TRUE(cdrom_disc_present()) << path;
    }
}

void CdromTest::unmount() {
    if (cd_image* d = disc_current()) disc_close(d);
}

void CdromTest::write(uint32_t reg, uint8_t value) { io_write8(CDROM_REG_BASE + reg, value); }
uint8_t CdromTest::read(uint32_t reg) { return uint8_t(io_read8(CDROM_REG_BASE + reg)); }

void CdromTest::command(uint8_t cmd, std::vector<uint8_t> params) {
    // Index 0 makes register 2 the parameter queue and register 1 the command. Parameters go
    // first, because the command takes what is queued when it is written.
    write(0, 0);
    for (uint8_t p : params) write(2, p);
    write(1, cmd);
}

uint8_t CdromTest::flag() {
    write(0, 1);
    return read(3) & 7;
}

// Bit 5 of the status register says that response bytes are waiting, so the length need not be
// known.
std::vector<uint8_t> CdromTest::response() {
    std::vector<uint8_t> out;
    while (read(0) & 0x20) out.push_back(read(1));
    return out;
}

void CdromTest::ack(uint8_t bits) {
    write(0, 1);
    write(3, bits);
    // The interrupt controller clears the bits written as zero, so only the CD-ROM's is cleared.
    // Left set, it would make wait_irq return at once for an old answer.
    irq_acknowledge(~(1u << IRQ_CDROM));
}

void CdromTest::request(uint8_t value) {
    write(0, 0);
    write(3, value);
}

uint64_t CdromTest::now() const { return sched_now(); }


void CdromTest::pass(uint64_t cycles) {
    while (cycles) {
        const uint32_t bound = cdrom_next_step();
        // A bound of 0 becomes 1 so that the loop always moves on. With 1000 cycles to pass and a
        // step due in 300, it charges 300 and asks again.
        uint64_t n = bound == CDROM_NO_EVENT ? cycles : bound ? bound : 1;
        if (n > cycles) n = cycles;
        if (n > 0x40000000u) n = 0x40000000u;
        charge(uint32_t(n));
        cycles -= n;
    }
}

// Returns at once if the interrupt is already up. The limit is tested between steps, so the wait
// can run past it by up to one step.
bool CdromTest::wait_irq(uint64_t limit) {
    const uint64_t start = now();
    while (!(irq_stat() & (1u << IRQ_CDROM))) {
        const uint32_t bound = cdrom_next_step();
        if (bound == CDROM_NO_EVENT || now() - start >= limit) return false;
        pass(bound ? bound : 1);
    }
    return true;
}

Answer CdromTest::next(uint64_t limit) {
    Answer a;
    // On a timeout the default Answer is returned and nothing is acknowledged.
    if (!wait_irq(limit)) return a;
    a.at = now();
    a.code = flag();
    a.bytes = response();
    ack();
    return a;
}

Answer CdromTest::run(uint8_t cmd, std::vector<uint8_t> params) {
    command(cmd, std::move(params));
    return next();
}

void CdromTest::seek_to(uint32_t lba) {
    // Disc addresses start two seconds in, at 150 sectors: sector 16 becomes 166, which is
    // 00:02:16, sent as BCD.
    const uint32_t t = lba + 150;
    auto bcd = [](uint32_t v) { return uint8_t((v / 10) << 4 | (v % 10)); };
    const Answer a = run(0x02, {bcd(t / 4500), bcd(t / 75 % 60), bcd(t % 75)});
    ASSERT_EQ(a.code, 3);
}

uint64_t CdromTest::start_read(uint8_t mode, uint32_t lba) {
    EXPECT_EQ(run(0x0E, {mode}).code, 3);
    seek_to(lba);
    // Taken after the seek's answer and before the read command, so callers time the read alone.
    const uint64_t t0 = now();
    read_answer = run(0x06);
    EXPECT_EQ(read_answer.code, 3);
    return t0;
}

// This command answers twice, with code 3 and then 2. Both are collected here, or the second would
// pass for the answer to the next command.
void CdromTest::halt() {
    EXPECT_EQ(run(0x0A).code, 3);
    EXPECT_EQ(next().code, 2);
}

std::vector<uint8_t> CdromTest::drain(size_t count) {
    request(0x80);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(read(2));
    return out;
}

}  // namespace cdrom_test
