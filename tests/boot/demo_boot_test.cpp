// The demo disc booted by our boot ROM from the reset vector: the boot road reads the
// volume, SYSTEM.CNF and the PS-X EXE through the CD-ROM controller, the demo draws its
// frames, plays its voice, reads pad 1 and returns to PC 0.
#include <gtest/gtest.h>

#include "../guest/bootrom/bootrom.h"
#include "../guest/demo/demo.h"
#include "boot_run.h"
#include "chd_image.h"
#include "core/dispatch/run_loop.h"
#include "devices/sio/pad.h"
#include "files.h"

using namespace boot_test;

namespace {

constexpr uint16_t kPad1 = uint16_t(0xFFFF & ~(PAD_CROSS | PAD_START | PAD_LEFT));

const BootRun& demo_run() {
    static const BootRun run = boot({guest_file("demo.cue"), kPad1, {}});
    return run;
}

uint32_t demo(uint32_t off) { return demo_run().word(DEMO_RESULTS + off); }

uint16_t rgb15(unsigned r, unsigned g, unsigned b) { return uint16_t(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10); }

TEST(DemoBoot, TheBootRoadStartsTheProgramNamedBySystemCnf) {
    const BootRun& r = demo_run();
    ASSERT_EQ(r.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(r.pc, 0u);
    const std::string exe = vt_test::read_file(guest_file("demo.exe"));
    ASSERT_GT(exe.size(), 2048u);
    EXPECT_EQ(r.boot(BOOT_FAIL_OFF), 0u);
    EXPECT_EQ(r.boot(BOOT_STAGE_OFF), uint32_t(BOOT_STAGE_STARTED));
    EXPECT_EQ(r.boot(BOOT_DRIVE_OFF), 0x102u) << "motor on, shell closed";
    EXPECT_EQ(r.boot(BOOT_ENTRY_OFF), le32(exe, 0x10));
    EXPECT_EQ(r.boot(BOOT_TADDR_OFF), 0x80010000u);
    EXPECT_EQ(r.boot(BOOT_TSIZE_OFF), le32(exe, 0x1C));
    EXPECT_EQ(r.boot(BOOT_SP_OFF), 0x801FFF00u) << "STACK of SYSTEM.CNF";
    EXPECT_EQ(r.boot(BOOT_DONE_OFF), 0u) << "no fallback body";
    // The text in RAM is the file's text.
    const uint32_t tsize = le32(exe, 0x1C);
    EXPECT_EQ(r.differs(0x80010000, exe.substr(2048, tsize)), -1);
    // The loader flushed the cache; the demo cleared and copied its words.
    EXPECT_EQ(r.boot(BOOT_KCALLS_OFF), 1u + 2u);
    EXPECT_EQ(r.boot(BOOT_KUNKNOWN_OFF), 0u);
    // The run report sees the same words in the scratchpad.
    for (uint32_t off = 0; off < BOOT_RESULT_WORDS * 4; off += 4) EXPECT_EQ(r.boot_mirror(off), r.boot(off)) << off;
}

TEST(DemoBoot, TheDemoRanItsFramesAndMirroredItsWords) {
    const BootRun& r = demo_run();
    EXPECT_EQ(demo(DEMO_MAGIC_OFF), uint32_t(DEMO_MAGIC));
    EXPECT_EQ(demo(DEMO_DONE_OFF), 1u);
    EXPECT_EQ(demo(DEMO_FRAMES_OFF), uint32_t(DEMO_FRAMES));
    EXPECT_EQ(demo(DEMO_VBLANKS_OFF), uint32_t(DEMO_FRAMES));
    EXPECT_GE(r.vblanks, uint64_t(DEMO_FRAMES)) << "the boot road's frames come first";
    // (-80, -80, 512) through the GTE: half size about the centre (160, 120).
    EXPECT_EQ(demo(DEMO_SXY0_OFF), uint32_t(80 << 16 | 120));
    // A whole frame of the NTSC console, counted in scan lines by root counter 1.
    EXPECT_NEAR(double(demo(DEMO_LINES_OFF)), 263.0, 1.0);
    for (uint32_t off = 0; off < DEMO_RESULT_WORDS * 4; off += 4)
        EXPECT_EQ(r.word(DEMO_SCRATCH + off), demo(off)) << off;
}

TEST(DemoBoot, PadOneAnswersWithTheButtonsSetOnItsPort) {
    EXPECT_EQ(demo(DEMO_PAD_ID_OFF), 0x41u) << "a digital pad";
    EXPECT_EQ(demo(DEMO_PAD_OFF), uint32_t(kPad1));
}

TEST(DemoBoot, VoiceZeroIsKeyedOnAndHeard) {
    const BootRun& r = demo_run();
    EXPECT_TRUE(r.voice0.active);
    EXPECT_EQ(r.voice0.regs[3], 0x1000 >> 3) << "its start address";
    EXPECT_GT(r.voice0.envelope_level, 0);
    EXPECT_GT(r.non_silent_frames, 0u);
}

struct PixelCase {
    const char* what;
    int x, y;
    uint16_t expected;
};

// The colours worked out from the demo's commands: the cleared display, the flat
// triangle (120, 80), (200, 80), (120, 160), the raw textured quad at (200, 40)-(232, 72)
// whose 16x16 checker of 4x4 cells is stretched twice: the dark cells (0x0001) opaque,
// the white cells (0xFFFF, semi-transparent) averaged with the background, and VRAM the
// drawing area does not cover.
const uint16_t kBackground = rgb15(DEMO_BG_R, DEMO_BG_G, DEMO_BG_B);
const uint16_t kAveragedWhite = uint16_t(0x8000 | (31 + 0) / 2 | ((31 + 0) / 2) << 5 | ((31 + (DEMO_BG_B >> 3)) / 2) << 10);
const PixelCase kPixels[] = {
    {"background top left", 10, 10, kBackground},
    {"background bottom right", 300, 220, kBackground},
    {"background right of the triangle", 190, 140, kBackground},
    {"inside the triangle", 130, 100, rgb15(DEMO_TRI_R, DEMO_TRI_G, DEMO_TRI_B)},
    {"inside the triangle near its right corner", 190, 84, rgb15(DEMO_TRI_R, DEMO_TRI_G, DEMO_TRI_B)},
    {"dark texel cell (0, 0)", 203, 43, 0x0001},
    {"white texel cell (1, 0)", 212, 43, kAveragedWhite},
    {"white texel cell (0, 1)", 203, 52, kAveragedWhite},
    {"dark texel cell (1, 1)", 212, 52, 0x0001},
    {"outside the drawing area", 330, 10, 0x0000},
    {"texture page itself", 640, 0, 0x0001},
};

TEST(DemoBoot, TheFrameHasTheColoursWorkedOutByHand) {
    const BootRun& r = demo_run();
    for (const PixelCase& c : kPixels) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.pixel(c.x, c.y), c.expected) << std::hex << "at " << std::dec << c.x << "," << c.y;
    }
}

// A ROM whose exception vector is a stub the delivery cannot decode ("addiu k0, zero,
// handler; jr k0", the handler below 0x8000), with the CD-ROM interrupt on for the boot
// road and a handler whose load has its register written in the delay slot: the stub
// runs as guest code, the handler takes every CD-ROM interrupt, and the boot ends as the
// main ROM's does.
TEST(DemoBoot, TheStubVectorRomBootsTheDemoToTheSameEnd) {
    BootSetup setup{guest_file("demo.cue"), kPad1, {}};
    setup.rom = "bootrom_stub.rom";
    const BootRun stub = boot(setup);
    const BootRun& r = demo_run();
    ASSERT_EQ(stub.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(stub.pc, 0u);
    EXPECT_GE(stub.word(BOOT_CD_IRQS), 10u) << "the kernel's handler counted the drive's answers";
    for (uint32_t off = 0; off < BOOT_RESULT_WORDS * 4; off += 4) {
        EXPECT_EQ(stub.boot(off), r.boot(off)) << "boot word " << off;
        EXPECT_EQ(stub.boot_mirror(off), r.boot_mirror(off)) << "boot mirror word " << off;
    }
    for (uint32_t off = 0; off < DEMO_RESULT_WORDS * 4; off += 4) {
        EXPECT_EQ(stub.word(DEMO_RESULTS + off), demo(off)) << "demo word " << off;
        EXPECT_EQ(stub.word(DEMO_SCRATCH + off), r.word(DEMO_SCRATCH + off)) << "demo mirror word " << off;
    }
    EXPECT_TRUE(stub.vram == r.vram) << "the same picture";
}

TEST(DemoBoot, TwoBootsLeaveTheSameMachine) {
    const BootRun& a = demo_run();
    const BootRun b = boot({guest_file("demo.cue"), kPad1, {}});
    EXPECT_EQ(a.cycles, b.cycles);
    EXPECT_TRUE(a.ram == b.ram) << "identical RAM";
    EXPECT_TRUE(a.scratchpad == b.scratchpad);
    EXPECT_TRUE(a.vram == b.vram);
}

// The same disc made into a CHD boots to the same machine, cycle for cycle.
TEST(DemoBoot, TheDiscAsACHDLeavesTheSameMachine) {
    vt_test::TempDir dir;
    const std::string chd = dir.path() + "/demo.chd";
    vt_test::make_chd(guest_file("demo.cue"), chd);
    const BootRun& a = demo_run();
    const BootRun b = boot({chd, kPad1, {}});
    ASSERT_EQ(b.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(b.boot(BOOT_FAIL_OFF), 0u);
    EXPECT_EQ(a.cycles, b.cycles);
    EXPECT_TRUE(a.ram == b.ram) << "identical RAM";
    EXPECT_TRUE(a.scratchpad == b.scratchpad);
    EXPECT_TRUE(a.vram == b.vram);
}

}  // namespace
