// The instruction-level services: register moves between the CPU and the GTE,
// LWC2/SWC2 through the context's bus callbacks, and the fatal stop on an unknown command.
#include <map>

#include "gte_fixture.h"
#include "child_process.h"
#include "core/report/report_paths.h"
#include "temp_dir.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace gte_test;

// The bus callbacks take no context argument, so the memory behind them lives at file scope and
// bus_cpu clears it for each test. Reading an address that was not set inserts it with the value
// 0.
std::map<uint32_t, uint32_t> g_memory;
uint32_t fake_read32(uint32_t addr) { return g_memory[addr]; }
void fake_write32(uint32_t addr, uint32_t value) { g_memory[addr] = value; }

cpu_state bus_cpu() {
    g_memory.clear();
    cpu_state cpu = fresh_cpu();
    cpu.read32 = fake_read32;
    cpu.write32 = fake_write32;
    return cpu;
}

TEST(GteInstructions, MovesBetweenCpuAndGteRegisters) {
    cpu_state cpu = bus_cpu();
    // IR1 keeps the low 16 bits and reads back sign-extended: 0x0001F000 loses its upper half, and
    // 0xF000 comes back as 0xFFFFF000.
    cpu.r[4] = 0x0001F000;
    gte_op_mtc2(&cpu, 4, GTE_IR1);
    gte_op_mfc2(&cpu, 5, GTE_IR1);
    EXPECT_EQ(cpu.r[5], 0xFFFFF000u);

    cpu.r[6] = 0x8000;
    gte_op_ctc2(&cpu, 6, GTE_H);
    gte_op_cfc2(&cpu, 7, GTE_H);
    EXPECT_EQ(cpu.r[7], 0xFFFF8000u);

    // r0 stays zero whatever is read into it.
    gte_op_mfc2(&cpu, 0, GTE_IR1);
    gte_op_cfc2(&cpu, 0, GTE_H);
    EXPECT_EQ(cpu.r[0], 0u);
}

TEST(GteInstructions, Lwc2WritesThroughTheRegisterRules) {
    cpu_state cpu = bus_cpu();
    g_memory[0x80001000] = 0x00010002;
    g_memory[0x80001004] = 0x00030004;
    // Each load into SXYP pushes the screen FIFO, so the second one moves the first word from SXY2
    // down to SXY1.
    gte_op_lwc2(&cpu, GTE_SXYP, 0x80001000);
    gte_op_lwc2(&cpu, GTE_SXYP, 0x80001004);
    EXPECT_EQ(gte_mfc2(&cpu, GTE_SXY1), 0x00010002u);
    EXPECT_EQ(gte_mfc2(&cpu, GTE_SXY2), 0x00030004u);

    g_memory[0x80001008] = 0xFFFF1234;
    gte_op_lwc2(&cpu, GTE_SZ1, 0x80001008);
    // Looks at the stored word itself, so the upper half has to be dropped on the write and not
    // just on a later read.
    EXPECT_EQ(cpu.gte_data[GTE_SZ1], 0x1234u);
}

TEST(GteInstructions, Swc2StoresTheReadValueAndNotesThePc) {
    cpu_state cpu = bus_cpu();
    // 0x1000 >> 7 is 32, one past the five-bit field, so it is held at 31.
    gte_mtc2(&cpu, GTE_IR1, 0x1000);  // IRGB reads 31 in the red field
    // This global outlives a test, so it is cleared to make sure the PC seen below comes from this
    // store.
    last_store_pc = 0;
    gte_op_swc2(&cpu, GTE_IRGB, 0x1F800010, 0x80012344);
    EXPECT_EQ(g_memory[0x1F800010], 31u);
    EXPECT_EQ(last_store_pc, 0x80012344u);

    gte_mtc2(&cpu, GTE_LZCS, 0xFFFFFFFF);
    gte_op_swc2(&cpu, GTE_LZCR, 0x1F800014, 0x80012348);
    EXPECT_EQ(g_memory[0x1F800014], 32u);
}

TEST(GteInstructions, CommandTakesTheLow25BitsOfTheInstruction) {
    cpu_state cpu = bus_cpu();
    // SXY0 is still (0, 0), so the cross product comes down to SX1 * SY2 = 10 * 10 = 100.
    gte_mtc2(&cpu, GTE_SXY1, pair(10, 0));
    gte_mtc2(&cpu, GTE_SXY2, pair(0, 10));
    gte_command(&cpu, 0x4A000006);  // COP2 opcode bits around NCLIP
    EXPECT_EQ(gte_mfc2(&cpu, GTE_MAC0), 100u);
}

// A file that cannot be opened gives an empty string, which makes the searches below fail.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(GteUnknownCommand, StopsThroughTheFatalStopWithCrashTextReportAndExitCode1) {
    for (uint32_t word : {0x00u, 0x1Au, 0x02u, 0x3Cu, 0x180000Bu}) {
        vt_test::TempDir dir;
        // A new directory for each word keeps the files of one stop from satisfying the checks of
        // the next.
        const vt_test::ChildResult r = vt_test::run_in_child([&] {
            // The stop ends the process, so both the directory setting and the command run in the
            // child, and the parent reads back its exit code, error text and files.
            report_set_data_dir(dir.path().c_str());
            cpu_state cpu = fresh_cpu();
            gte_command(&cpu, word);
        });
        EXPECT_EQ(r.exit_code, 1) << std::hex << word;
        EXPECT_NE(r.err.find("FATAL: unknown GTE command"), std::string::npos) << r.err;
        // rfind with position 0 matches at the very start or not at all, so the crash text must
        // begin with this message.
        EXPECT_EQ(slurp(dir.path() + "/psx_crash.txt").rfind("unknown GTE command 0x", 0), 0u) << std::hex << word;
        EXPECT_NE(slurp(dir.path() + "/psx_last_run_report.json").find("\"reason\": \"unknown GTE command"),
                  std::string::npos) << std::hex << word;
    }
}

}  // namespace
