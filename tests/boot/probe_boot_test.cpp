// The boot probe started from synthetic discs: the forms of SYSTEM.CNF's BOOT and STACK
// lines, the stack fields and gp of the header, text of several sectors or of a part of
// one, the BSS the header names, and the kernel's calls as the probe sees them.
#include <gtest/gtest.h>

#include "../guest/bootprobe/bootprobe.h"
#include "../guest/bootrom/bootrom.h"
#include "boot_run.h"
#include "core/dispatch/run_loop.h"
#include "files.h"

using namespace boot_test;

namespace {

constexpr uint32_t kFillByte = 0xA5;

struct ProbeCase {
    const char* name;
    std::string cnf;   // SYSTEM.CNF
    std::string path;  // where the probe lies on the disc
    ExeEdit edit;
    uint32_t sp;       // the stack pointer the probe must get
};

const ProbeCase kCases[] = {
    {"stack_line", "BOOT = cdrom:\\PROBE.EXE;1\r\nTCB = 4\r\nSTACK = 801FF800\r\n", "PROBE.EXE",
     {.gp = 0x8001ABC0, .saddr = 0x801FF000, .ssize = 0x100}, 0x801FF800},
    {"header_stack_fields", "BOOT=cdrom:PROBE.EXE;1\n", "PROBE.EXE", {.saddr = 0x801FF000, .ssize = 0x100},
     0x801FF100},
    {"default_stack", "\tBOOT\t=\tCdRom:\\\\/probe.exe\n", "PROBE.EXE", {}, BOOT_DEFAULT_SP},
    {"file_in_a_folder", "BOOT = cdrom:\\BIN\\PROBE.EXE;1\nSTACK = 0x801FFC00\n", "BIN/PROBE.EXE", {}, 0x801FFC00},
    {"three_sectors_and_a_bss", "BOOT = cdrom:\\PROBE.EXE;1\n", "PROBE.EXE",
     {.baddr = 0x80030000, .bsize = 0x300, .extra_sectors = 2}, BOOT_DEFAULT_SP},
    {"part_of_a_sector", "BOOT = cdrom:\\PROBE.EXE;1\n", "PROBE.EXE", {.tsize = 0x7F0}, BOOT_DEFAULT_SP},
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class ProbeBoot : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeBoot, StartsTheProbeAsTheDiscAndHeaderSay) {
    const ProbeCase& c = GetParam();
    const std::string exe = edit_exe(vt_test::read_file(guest_file("bootprobe.exe")), c.edit);
    const uint32_t taddr = le32(exe, 0x18), tsize = le32(exe, 0x1C);
    const uint32_t baddr = le32(exe, 0x28), bsize = le32(exe, 0x2C);
    vt_test::TempDir dir;
    BootSetup setup{.disc = make_disc(dir, {{"SYSTEM.CNF", c.cnf}, {c.path, exe}})};
    // RAM the loader must write (text, BSS) and the bytes right after, which it must not.
    const uint32_t text_room = (tsize + 2047) / 2048 * 2048;
    setup.fills.push_back({taddr, text_room + 64, uint8_t(kFillByte)});
    if (bsize) setup.fills.push_back({baddr, bsize + 64, uint8_t(kFillByte)});
    const BootRun r = boot(setup);

    ASSERT_EQ(r.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(r.pc, 0u);
    ASSERT_EQ(r.boot(BOOT_FAIL_OFF), 0u);
    EXPECT_EQ(r.boot(BOOT_STAGE_OFF), uint32_t(BOOT_STAGE_STARTED));
    EXPECT_EQ(r.boot(BOOT_DONE_OFF), 0u);

    const auto probe = [&](uint32_t off) { return r.word(PROBE_RESULTS + off); };
    ASSERT_EQ(probe(PROBE_MAGIC_OFF), uint32_t(PROBE_MAGIC));
    EXPECT_EQ(probe(PROBE_SP_OFF), c.sp);
    EXPECT_EQ(probe(PROBE_FP_OFF), c.sp);
    EXPECT_EQ(probe(PROBE_GP_OFF), c.edit.gp);
    EXPECT_EQ(probe(PROBE_RA_OFF), 0u);
    EXPECT_EQ(r.boot(BOOT_SP_OFF), c.sp);
    EXPECT_EQ(r.boot(BOOT_GP_OFF), c.edit.gp);

    // The text as in the file, but for the 8 bytes the probe itself copied into.
    const uint32_t copy = probe(PROBE_COPY_ADDR_OFF) - taddr;
    ASSERT_LT(copy + 8, tsize);
    EXPECT_EQ(r.differs(taddr, exe.substr(2048, copy)), -1) << "the text";
    EXPECT_EQ(r.differs(taddr + copy + 8, exe.substr(2048 + copy + 8, tsize - copy - 8)), -1) << "the text";
    EXPECT_EQ(r.differs(taddr + tsize, std::string(text_room + 64 - tsize, char(kFillByte))), -1)
        << "nothing past the text";
    if (bsize) {
        EXPECT_EQ(r.differs(baddr, std::string(bsize, '\0')), -1) << "the BSS";
        EXPECT_EQ(r.differs(baddr + bsize, std::string(64, char(kFillByte))), -1) << "nothing past the BSS";
    }

    // The kernel's calls: the BSS, the cache flush, then the probe's memcpy, bzero and
    // flush; its three unknown numbers answer -1 and are counted.
    EXPECT_EQ(probe(PROBE_MEMCPY_OFF), probe(PROBE_COPY_ADDR_OFF));
    EXPECT_EQ(probe(PROBE_COPY0_OFF), uint32_t(PROBE_SOURCE0));
    EXPECT_EQ(probe(PROBE_COPY1_OFF), uint32_t(PROBE_SOURCE1));
    EXPECT_EQ(probe(PROBE_BZERO_OFF), probe(PROBE_COPY_ADDR_OFF) + 1);
    EXPECT_EQ(probe(PROBE_ZEROED_OFF), 0x11000044u) << "bytes 1 and 2 cleared";
    EXPECT_EQ(probe(PROBE_UNKNOWN_A_OFF), 0xFFFFFFFFu);
    EXPECT_EQ(probe(PROBE_UNKNOWN_B_OFF), 0xFFFFFFFFu);
    EXPECT_EQ(probe(PROBE_UNKNOWN_C_OFF), 0xFFFFFFFFu);
    EXPECT_EQ(r.boot(BOOT_KCALLS_OFF), (bsize ? 1u : 0u) + 1u + 3u);
    EXPECT_EQ(r.boot(BOOT_KUNKNOWN_OFF), 3u);
    EXPECT_EQ(r.boot(BOOT_KLAST_OFF), 0xC00u + PROBE_UNKNOWN_C);
    for (uint32_t off = 0; off < BOOT_RESULT_WORDS * 4; off += 4) EXPECT_EQ(r.boot_mirror(off), r.boot(off)) << off;
}

INSTANTIATE_TEST_SUITE_P(Discs, ProbeBoot, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
