// Discs the boot road cannot start a program from: each stops the road with its reason
// and stage and loads nothing. Without a drive or a disc the boot ROM counts five vblanks
// and ends at PC 0; a disc it cannot boot ends the run at once through the failed-boot
// BREAK, with the reason as its result code.
#include <gtest/gtest.h>

#include <map>

#include "../guest/bootrom/bootrom.h"
#include "boot_run.h"
#include "core/dispatch/run_loop.h"
#include "core/report/fault.h"
#include "files.h"

using namespace boot_test;

static_assert(BOOT_FAIL_BREAK == FAULT_BREAK_BOOT_FAILED, "the ROM's failed-boot BREAK is the runtime's");

namespace {

const char kBootProbe[] = "BOOT = cdrom:\\PROBE.EXE;1\n";
// Stands for the boot probe's bytes (with the case's header edit) in a file table.
const char kProbe[] = "<probe>";

std::string probe() { return vt_test::read_file(guest_file("bootprobe.exe")); }

enum class Drive { none, empty, blank, files };

struct FallbackCase {
    const char* name;
    Drive drive;
    std::map<std::string, std::string> files;  // the volume, for Drive::files
    ExeEdit edit;
    uint32_t fail, stage;
};

BootSetup setup_for(const FallbackCase& c, const vt_test::TempDir& dir) {
    BootSetup s;
    switch (c.drive) {
    case Drive::none: s.no_drive = true; break;
    case Drive::empty: break;
    case Drive::blank: s.disc = dir.write("blank.bin", std::string(2352 * 32, '\0')); break;
    case Drive::files: {
        std::map<std::string, std::string> files = c.files;
        for (auto& [name, bytes] : files)
            if (bytes == kProbe) bytes = edit_exe(probe(), c.edit);
        s.disc = make_disc(dir, files);
        break;
    }
    }
    return s;
}

const FallbackCase kCases[] = {
    {"no_drive", Drive::none, {}, {}, BOOT_FAIL_NO_DRIVE, 0},
    {"no_disc", Drive::empty, {}, {}, BOOT_FAIL_NO_DISC, 0},
    {"no_volume", Drive::blank, {}, {}, BOOT_FAIL_NO_VOLUME, BOOT_STAGE_DRIVE},
    {"no_system_cnf", Drive::files, {{"README.TXT", "hello\n"}}, {}, BOOT_FAIL_NO_CONFIG, BOOT_STAGE_VOLUME},
    {"no_boot_line", Drive::files, {{"SYSTEM.CNF", "TCB = 4\nSTACK = 801FFF00\n"}, {"PROBE.EXE", kProbe}}, {},
     BOOT_FAIL_NO_BOOT, BOOT_STAGE_CONFIG},
    {"boot_from_another_device", Drive::files, {{"SYSTEM.CNF", "BOOT = host:\\PROBE.EXE;1\n"}, {"PROBE.EXE", kProbe}},
     {}, BOOT_FAIL_NO_BOOT, BOOT_STAGE_CONFIG},
    {"boot_names_a_missing_file", Drive::files, {{"SYSTEM.CNF", "BOOT = cdrom:\\GONE.EXE;1\n"}, {"PROBE.EXE", kProbe}},
     {}, BOOT_FAIL_NO_FILE, BOOT_STAGE_CONFIG},
    {"boot_names_a_folder", Drive::files, {{"SYSTEM.CNF", "BOOT = cdrom:\\BIN;1\n"}, {"BIN/PROBE.EXE", kProbe}}, {},
     BOOT_FAIL_NO_FILE, BOOT_STAGE_CONFIG},
    {"boot_file_is_text", Drive::files, {{"SYSTEM.CNF", kBootProbe}, {"PROBE.EXE", std::string(4096, 'x')}}, {},
     BOOT_FAIL_NOT_EXE, BOOT_STAGE_FILE},
    {"boot_file_shorter_than_a_header", Drive::files, {{"SYSTEM.CNF", kBootProbe}, {"PROBE.EXE", "PS-X EXE"}}, {},
     BOOT_FAIL_NOT_EXE, BOOT_STAGE_FILE},
    // Headers whose text or BSS would not fit where a program may go.
    {"text_larger_than_the_file", Drive::files, {{"SYSTEM.CNF", kBootProbe}, {"PROBE.EXE", kProbe}},
     {.tsize = 0x1000}, BOOT_FAIL_BAD_SIZE, BOOT_STAGE_FILE},
    {"text_over_the_kernel_area", Drive::files, {{"SYSTEM.CNF", kBootProbe}, {"PROBE.EXE", kProbe}},
     {.taddr = 0x80000800}, BOOT_FAIL_BAD_SIZE, BOOT_STAGE_FILE},
    {"text_not_word_aligned", Drive::files, {{"SYSTEM.CNF", kBootProbe}, {"PROBE.EXE", kProbe}},
     {.taddr = 0x80010002}, BOOT_FAIL_BAD_SIZE, BOOT_STAGE_FILE},
    {"text_over_the_boot_stack", Drive::files, {{"SYSTEM.CNF", kBootProbe}, {"PROBE.EXE", kProbe}},
     {.taddr = 0x801EFC00}, BOOT_FAIL_BAD_SIZE, BOOT_STAGE_FILE},
    {"text_outside_ram", Drive::files, {{"SYSTEM.CNF", kBootProbe}, {"PROBE.EXE", kProbe}}, {.taddr = 0xC0010000},
     BOOT_FAIL_BAD_SIZE, BOOT_STAGE_FILE},
    {"bss_past_the_end_of_ram", Drive::files, {{"SYSTEM.CNF", kBootProbe}, {"PROBE.EXE", kProbe}},
     {.baddr = 0x80100000, .bsize = 0xFFFFFFF0}, BOOT_FAIL_BAD_SIZE, BOOT_STAGE_FILE},
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class Fallback : public ::testing::TestWithParam<FallbackCase> {};

bool all_zero(const BootRun& r, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i)
        if (r.ram[i]) return false;
    return true;
}

TEST_P(Fallback, StopsWithItsReasonAndEndsAsItsDiscCalls) {
    const FallbackCase& c = GetParam();
    vt_test::TempDir dir;
    const BootRun r = boot(setup_for(c, dir));
    ASSERT_EQ(r.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(r.pc, 0u);
    EXPECT_EQ(r.boot(BOOT_FAIL_OFF), c.fail);
    EXPECT_EQ(r.boot(BOOT_STAGE_OFF), c.stage);
    EXPECT_EQ(r.boot(BOOT_MAGIC_OFF), uint32_t(BOOT_MAGIC));
    const bool disc_present = c.fail >= BOOT_FAIL_DRIVE;
    EXPECT_EQ(r.boot_failed, disc_present);
    EXPECT_EQ(r.boot_result, disc_present ? c.fail : 0u);
    EXPECT_EQ(r.boot(BOOT_VBLANKS_OFF), disc_present ? 0u : uint32_t(BOOT_FRAMES));
    EXPECT_EQ(r.boot(BOOT_DONE_OFF), disc_present ? 0u : 1u);
    EXPECT_EQ(r.boot(BOOT_KUNKNOWN_OFF), 0u);
    for (uint32_t off = 0; off < BOOT_RESULT_WORDS * 4; off += 4) EXPECT_EQ(r.boot_mirror(off), r.boot(off)) << off;
    // Nothing was loaded: the kernel area above the kernel and the program area are clear.
    EXPECT_TRUE(all_zero(r, 0x800, 0xE00));
    EXPECT_TRUE(all_zero(r, BOOT_LOAD_LOW, BOOT_LOAD_HIGH));
    if (c.fail == BOOT_FAIL_BAD_SIZE) {
        EXPECT_EQ(r.boot(BOOT_ENTRY_OFF), le32(probe(), 0x10)) << "the header was read";
    }
}

INSTANTIATE_TEST_SUITE_P(Discs, Fallback, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmptyDrive, TheDriveStatusShowsTheEmptyDrive) {
    const BootRun r = boot({});
    EXPECT_EQ(r.boot(BOOT_DRIVE_OFF), 0x110u) << "shell open: no disc";
    EXPECT_EQ(r.vblanks, uint64_t(BOOT_FRAMES)) << "the drive's answer took less than a frame";
}

}  // namespace
