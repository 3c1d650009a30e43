// Instruction semantics through interpret_at, over code assembled by the cross
// assembler (tests/guest/interp_cases/cases.S).
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <utility>

#include "child_process.h"
#include "core/interp/interp.h"
#include "core/report/fault.h"
#include "core/report/report_paths.h"
#include "devices/gte/gte.h"
#include "machine.h"
#include "temp_dir.h"

using namespace interp_test;

namespace {

enum Reg : uint32_t {
    v0 = 2, t0 = 8, t1, t2, t3, t4, t5, t6, t7, s0, s1, s2, s3, s4, s5, s6, s7, t8, t9, ra = 31
};

// Where a case runs: loads land late in ROM and kernel code, at once in RAM above it.
enum class Where { ram, rom, kernel };

// One run of a case and what it must leave behind. Registers missing from regs are not compared,
// so a change to one of them goes unnoticed unless the row lists it.
struct RegCase {
    const char* name;
    Where where;
    std::initializer_list<std::pair<Reg, uint32_t>> regs;
};

constexpr uint32_t kLoaded = 0x44332211;  // the word the load-delay cases load

// Registers a case leaves behind, with the labels' addresses resolved by the caller.
const RegCase kRegCases[] = {
    {"arith_add_wraps", Where::ram,
     {{t1, 0x80000000}, {t2, 0xFFFFFFFE}, {t3, 0xFFFFFFFE}, {t4, 0xFFFFFFFF}, {t5, 0x80000001},
      {t6, 0x80000000}}},
    {"arith_div_edges", Where::ram,
     {{t1, 1}, {t2, uint32_t(-5)}, {t3, 0xFFFFFFFF}, {t4, 7}, {t6, 0x80000000}, {t7, 0}, {s0, 0xFFFFFFFF},
      {s1, 0x80000000}, {s2, uint32_t(-3)}, {s3, uint32_t(-1)}}},
    {"arith_mult", Where::ram,
     {{t2, uint32_t(-15)}, {t3, 0xFFFFFFFF}, {t4, 0xFFFFFFFE}, {t5, 1}, {t6, 2}, {t7, 0xFFFFFFFF}}},
    {"arith_logic_compare", Where::ram,
     {{t2, 1}, {t3, 0}, {t4, 1}, {t5, 1}, {t6, 0xFFFE}, {t7, 0x8000}, {s0, 0xFFFF0001}, {s1, 0}, {s2, 2},
      {s3, 0xFFFFFFFF}, {s4, 0xFFFFFFFD}, {s5, 0x80010000}}},
    {"shifts", Where::ram,
     {{t1, 0x00000110}, {t2, 0x08000001}, {t3, 0xF8000001}, {t5, 0x00000022}, {t6, 0x40000008},
      {t7, 0xC0000008}}},
    {"loads_all_widths", Where::ram,
     {{t0, 0xFFFFFF80}, {t1, 0x80}, {t2, 0xFFFF8070}, {t3, 0x8070}, {t4, 0x44332211}, {t5, 0x2211CCDD},
      {t6, 0xAA443322}, {t7, 0x55443322}}},
    {"branches", Where::ram, {{t0, 31}}},
    {"jump_table", Where::ram, {{t1, 4}}},
    {"cop0_moves", Where::ram, {{t1, 0x00400028}, {t2, 0x0040002A}, {t3, 0x300}}},
    {"syscalls", Where::ram, {{t1, 0x400}, {t2, 1}, {t3, 0x401}}},
    {"unassigned_special", Where::ram, {{t0, 4}, {t2, 0}}},

    // A load followed by an instruction that only reads its register.
    {"load_delay_pair", Where::ram, {{t1, kLoaded}, {t2, kLoaded}}},
    {"load_delay_pair", Where::rom, {{t1, 5}, {t2, kLoaded}}},
    {"load_delay_pair", Where::kernel, {{t1, 5}, {t2, kLoaded}}},
    // A load whose delay slot writes its register, one row per kind of writer.
    {"slot_write_alu", Where::ram, {{t0, kLoaded + 4}, {t1, kLoaded + 4}}},
    {"slot_write_alu", Where::rom, {{t0, 9}, {t1, 9}}},
    {"slot_write_alu", Where::kernel, {{t0, 9}, {t1, 9}}},
    {"slot_write_lui", Where::ram, {{t1, 0x88776655}}},
    {"slot_write_lui", Where::rom, {{t1, 0x88776655}}},
    {"slot_write_lui", Where::kernel, {{t1, 0x88776655}}},
    {"slot_write_load", Where::ram, {{t0, 0x88776655}, {t1, 0x88776655}, {t2, 0x88776655}}},
    {"slot_write_load", Where::rom, {{t0, 0x88776655}, {t1, 5}, {t2, 0x88776655}}},
    {"slot_write_load", Where::kernel, {{t0, 0x88776655}, {t1, 5}, {t2, 0x88776655}}},
    {"slot_write_mfhi", Where::ram, {{t0, 0x77}, {t1, 0x77}}},
    {"slot_write_mfhi", Where::rom, {{t0, 0x77}, {t1, 0x77}}},
    {"slot_write_mfhi", Where::kernel, {{t0, 0x77}, {t1, 0x77}}},
    {"slot_write_mfc0", Where::ram, {{t0, 0x00400028}, {t1, 0x00400028}}},
    {"slot_write_mfc0", Where::rom, {{t0, 0x00400028}, {t1, 0x00400028}}},
    {"slot_write_mfc0", Where::kernel, {{t0, 0x00400028}, {t1, 0x00400028}}},
    {"slot_write_mfc2", Where::ram, {{t0, 0x00050007}, {t1, 0x00050007}}},
    {"slot_write_mfc2", Where::rom, {{t0, 0x00050007}, {t1, 0x00050007}}},
    {"slot_write_mfc2", Where::kernel, {{t0, 0x00050007}, {t1, 0x00050007}}},
};

const char* where_name(Where w) {
    return w == Where::rom ? " in ROM" : w == Where::kernel ? " in the kernel" : " in RAM";
}

// Makes the case ready at the chosen place and returns the address to enter. For RAM nothing is
// copied, since reset_machine has already put the whole image there. Call it after the reset,
// which clears the ROM and would wipe a copy.
uint32_t place(const char* name, Where w) {
    return w == Where::rom ? copy_to_rom(name) : w == Where::kernel ? copy_to_kernel(name) : sym(name);
}

TEST_F(InterpTest, InstructionCasesLeaveTheirRegisters) {
    for (const RegCase& c : kRegCases) {
        SCOPED_TRACE(std::string(c.name) + where_name(c.where));
        // Many rows reuse a case at another place, so each starts from a fresh machine and sees no
        // registers left by the row before.
        reset_machine();
        ASSERT_EQ(run(place(c.name, c.where)), 1);
        // run also returns 1 when it uses up its entries, so it is the PC of 0 that shows the case
        // came to its end.
        EXPECT_EQ(cpu.pc, 0u);
        EXPECT_EQ(cpu.r[0], 0u);
        for (const auto& [reg, value] : c.regs) {
            EXPECT_EQ(cpu.r[reg], value) << "register " << reg;
        }
    }
}

TEST_F(InterpTest, LwlAfterLwMergesWithTheLoadedValueAnywhere) {
    // lw t3, 4(a0) gives 0x44332211; lwl t3, 9(a0) puts the low half of the word at +8 over
    // the high half of what the LW loaded, also where the LW's result lands late.
    for (Where w : {Where::ram, Where::rom, Where::kernel}) {
        reset_machine();
        ASSERT_EQ(run(place("load_delay_pair", w)), 1);
        // The upper half 0x6655 comes from the word at +8, the lower half 0x2211 from the LW.
        // Merging with what t3 held before the LW would lose the 0x2211.
        EXPECT_EQ(cpu.r[t3], 0x66552211u) << where_name(w);
    }
}

// A link is the address of the jump plus 8, just past its delay slot. So base + 0x0C belongs to a
// BLTZAL at +0x04, base + 0x18 to a BGEZAL at +0x10, base + 0x28 to the JAL at +0x20 and base +
// 0x48 to the JALR at +0x40.
TEST_F(InterpTest, LinksWriteRaTakenOrNot) {
    const uint32_t base = sym("links");
    ASSERT_EQ(run(base), 1);
    EXPECT_EQ(cpu.r[t2], base + 0x0C) << "BLTZAL not taken still links";
    EXPECT_EQ(cpu.r[t4], base + 0x18) << "BGEZAL taken";
    EXPECT_EQ(cpu.r[t3], 0u) << "neither the skipped nor the unreached instruction ran";
    EXPECT_EQ(cpu.r[t5], 8u) << "JAL's delay slot runs before the callee";
    EXPECT_EQ(cpu.r[t7], base + 0x48) << "JALR links into its rd";
    // Still the JAL's value at the end, because the JALR links into t7 and leaves ra alone.
    EXPECT_EQ(cpu.r[ra], base + 0x28) << "JAL's return address";
}

TEST_F(InterpTest, StoresOfEveryWidthMergeIntoMemory) {
    const uint32_t d = sym("data_store");
    // Patterns written beforehand show which bytes a partial store leaves alone: the word at +8
    // keeps its upper 0x1111 and takes 0xA1B2 below it, the word at +12 keeps its lower 0x2222 and
    // takes 0xC3D4 above it.
    put_ram_word(d + 8, 0x11111111);
    put_ram_word(d + 12, 0x22222222);
    ASSERT_EQ(run(sym("stores_all_widths")), 1);
    EXPECT_EQ(ram_word(d), 0x11223344u);
    EXPECT_EQ(ram_word(d + 4), 0x44003344u);
    EXPECT_EQ(ram_word(d + 8), 0x1111A1B2u);
    EXPECT_EQ(ram_word(d + 12), 0xC3D42222u);
    // swr at +17 and swl at +20 store the word 0xA1B2C3D4 at the unaligned address +17.
    EXPECT_EQ(ram_word(d + 16), 0xB2C3D400u);
    // The unaligned store reaches one byte of this word, its top byte 0xA1; the mask keeps the
    // other three out of the comparison.
    EXPECT_EQ(ram_word(d + 20) & 0xFF, 0xA1u);
}

struct ErrorCase {
    const char* name;
    // For a fault in a delay slot this is the address of the branch, not of the slot.
    uint32_t epc_offset;   // from the case label
    // Kept in place rather than shifted down: 16 is exception 4, an address error on a load or
    // fetch, and 20 is exception 5, the same on a store.
    uint32_t code;          // CAUSE exception code field (bits 2-6)
    bool in_slot;
    const char* bad_label;  // the bad address: this label plus bad_offset
    uint32_t bad_offset;
};

TEST_F(InterpTest, AddressErrorsEnterTheVectorWithTheConsoleState) {
    const ErrorCase cases[] = {
        {"jr_misaligned", 0x0C, 16, false, "jr_misaligned", 0x16},
        {"load_misaligned", 0x08, 16, false, "data_words", 1},
        {"store_misaligned", 0x08, 20, false, "data_store", 1},
        {"error_in_delay_slot", 0x08, 16, true, "data_words", 1},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_machine();
        // Bit 22 sends the exception to the ROM vector, where reset_machine put a jr $zero that
        // ends the run. Bit 0 enables interrupts, which gives the push something to show: 0x01
        // moves up two bits and becomes 0x04.
        cpu.cop0[COP0_SR] = 0x00400001;
        cpu.r[t1] = 0;
        ASSERT_EQ(run(sym(c.name)), 1);
        EXPECT_EQ(cpu.cop0[COP0_EPC], sym(c.name) + c.epc_offset);
        EXPECT_EQ(cpu.cop0[COP0_BADVADDR], sym(c.bad_label) + c.bad_offset);
        EXPECT_EQ(cpu.cop0[COP0_CAUSE] & 0x7C, c.code);
        EXPECT_EQ((cpu.cop0[COP0_CAUSE] >> 31) != 0, c.in_slot) << "branch-delay bit";
        EXPECT_EQ(cpu.cop0[COP0_SR] & 0x3F, 0x04u) << "interrupt stack pushed";
        EXPECT_EQ(cpu.r[t1], 0u) << "nothing after the fault ran (slot, branch target)";
        if (std::string(c.name) != "jr_misaligned") {
            EXPECT_EQ(cpu.r[t0], 0u) << "the faulting load wrote nothing";
        }
    }
}

// What an abort returns depends on how far the entry got: 0 when nothing had run yet, 1 with a PC
// of 0 once an instruction has completed.
TEST_F(InterpTest, ControlTransferInADelaySlotAborts) {
    EXPECT_EQ(run(sym("slot_branch_at_entry")), 0) << "an abort at the first instruction is a refusal";
    const uint64_t aborts = interp_get_counters().aborts;
    EXPECT_EQ(aborts, 1u);

    cpu.pc = 0;
    EXPECT_EQ(interpret_at(&cpu, sym("slot_branch_later"), 0), 1);
    EXPECT_EQ(cpu.pc, 0u);
    const interp_abort_record a = interp_last_abort();
    EXPECT_STREQ(a.reason, "control-transfer in delay slot");
    EXPECT_EQ(a.entry, sym("slot_branch_later"));
    EXPECT_EQ(a.entry_insns, 1u);
    EXPECT_EQ(a.last_pc, sym("slot_branch_later") + 8);
    // Two entries have aborted by now, and just one of them counts as mid-block.
    EXPECT_EQ(interp_get_counters().midblock, 1u);
}

TEST_F(InterpTest, UnassignedWordsAreRefusedAtEntryButPassInsideABlock) {
    // Entry checks apply to code on pages that do not need interpretation, such as the ROM.
    EXPECT_EQ(interp_insn_valid(ram_word(sym("unassigned_special") + 4)), 0);
    // Entering one word in makes the unassigned word the first one, which the entry check refuses.
    // The next line enters at the label, so the same word is met inside the block and passes.
    EXPECT_EQ(run(copy_to_rom("unassigned_special") + 4), 0);
    EXPECT_EQ(run(copy_to_rom("unassigned_special")), 1);
    for (uint32_t w : {0xFFFFFFFFu, 0xFFFFFFFDu, 0x04020000u /* REGIMM rt 2 */, 0x4C000000u /* COP3 */})
        EXPECT_EQ(interp_insn_valid(w), 0) << std::hex << w;
    for (uint32_t w : {0u, 0x0000000Cu, 0x4A000428u, 0xE8010000u /* SWC2 */, 0x42000010u /* RFE */})
        EXPECT_EQ(interp_insn_valid(w), 1) << std::hex << w;
}

TEST_F(InterpTest, Cop2TransfersReachTheGte) {
    const uint32_t d = sym("data_store");
    ASSERT_EQ(run(sym("gte_moves")), 1);
    EXPECT_EQ(cpu.r[t1], 0x12345678u);
    EXPECT_EQ(cpu.r[t2], 0x12345678u);
    // Read from the GTE itself, so the test does not rest on the values that came back to the CPU
    // registers alone.
    EXPECT_EQ(gte_read_register(&cpu, GTE_TRX), 0x12345678u);
    // VZ0 holds 16 signed bits, so 0xFFF0 comes back as 0xFFFFFFF0; the word at d + 4 must hold
    // the same extended value.
    EXPECT_EQ(cpu.r[t4], 0xFFFFFFF0u) << "VZ0 reads back sign-extended";
    EXPECT_EQ(ram_word(d + 4), 0xFFFFFFF0u);
    EXPECT_EQ(cpu.r[t6], 9u) << "SQR ran on IR1 = 3";
}

TEST_F(InterpTest, BreakEndsTheProgramWithItsReport) {
    // The BREAK report ends the process with code 1, so the run happens in a child. The directory
    // belongs to the parent and stays until the file has been read.
    vt_test::TempDir dir;
    const vt_test::ChildResult r = vt_test::run_in_child([&] {
        // Set before the run, so that the report lands in the temporary directory.
        report_set_data_dir(dir.path().c_str());
        run(sym("breaks"));
    });
    EXPECT_EQ(r.exit_code, 1);
    const std::vector<uint8_t> crash = read_file(dir.path() + "/psx_crash.txt");
    std::ostringstream want;
    // "break 7" keeps its 7 in the upper ten bits of the 20-bit code field.
    want << "BREAK @ PC=0x" << std::hex << std::uppercase << sym("breaks") << ", code=0x01C00";
    // Compares just the start of the file, so text after the code may differ; a missing file reads
    // as empty and fails. The 7 shows up as 0x01C00 because 7 << 10 is 0x1C00.
    EXPECT_EQ(std::string(crash.begin(), crash.end()).substr(0, want.str().size()), want.str());
}

}  // namespace
