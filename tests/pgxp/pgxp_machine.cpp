/*
 * Builds the machine on which the shadow tests run: it loads an image of labelled guest sequences,
 * runs one by name, and reaches into RAM, registers and their records. The CPU state and the
 * shadow tables are shared by the whole process, so reset_machine puts the options that tests
 * change back to known values. The symbol table and the image are read from disk once and kept.
 */
#include "pgxp_machine.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "core/bus/mem.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/interp/interp.h"
#include "devices/gte/gte.h"
#include "devices/gte/gte_services.h"
#include "devices/gte/pgxp/pgxp_options.h"
#include "devices/gte/pgxp/pgxp_sites.h"
#include "devices/gte/pgxp/pgxp_sites_lists.h"
#include "devices/gte/pgxp/pgxp_vertex.h"
#include "guest_symbols.h"
#include "headless_machine.h"

namespace pgxp_test {

cpu_state cpu;

namespace {

constexpr uint32_t kCasesBase = 0x80100000;

std::map<std::string, uint32_t>& symbols() {
    static std::map<std::string, uint32_t> table =
        vt_test::read_guest_symbols(std::string(VT_GUEST_DIR) + "/pgxp_cases.sym");
    return table;
}

// A file that can't be opened gives an empty vector; reset_machine turns that into a failure.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void reset_machine() {
    vt_test::reset_core_modules(cpu);
    gte_attach_cop2();
    std::memset(mem_bios(), 0, MEM_BIOS_SIZE);
    bios_interp_backend_describe(mem_bios(), MEM_BIOS_SIZE);
    bios_backend_register(bios_interp_backend());
    bios_backend_select(bios_interp_backend());
    vt_test::install_run_hooks();
    static const std::vector<uint8_t> image = read_file(std::string(VT_GUEST_DIR) + "/pgxp_cases.bin");
    ASSERT_FALSE(image.empty()) << "pgxp_cases.bin is missing";
    std::memcpy(mem_ram() + (kCasesBase & 0x1FFFFF), image.data(), image.size());
    cpu.cop0[COP0_SR] = 0x40400000;  // COP2 usable, vectors in ROM
    // This is jr $zero with a NOP in its delay slot. An exception in a sequence lands at ROM
    // offset 0x180 and jumps to 0, which ends run_case.
    const uint32_t vector[2] = {0x00000008, 0};
    std::memcpy(mem_bios() + 0x180, vector, sizeof vector);

    gte_set_services(nullptr);
    pgxp_clear_sites();
    pgxp_resume();
    pgxp_precise_enable(1);
    // Outdates the records of earlier runs in one step, so seeding has to come after it.
    pgxp_precise_new_generation();
    pgxp_set_cpu_mode(1);
    pgxp_set_culling(0);
    pgxp_set_extended_range(0);
    pgxp_set_perspective_floats(0);
    pgxp_set_match_tolerance(0.5f);
    gte_geometry_correction_enable(1);
    pgxp_mem_enable(0);
}

void PgxpTest::TearDown() {
    pgxp_clear_sites();
    pgxp_mem_enable(0);
    gte_geometry_correction_enable(0);
    pgxp_precise_enable(0);
    gte_set_services(nullptr);
}

// An unknown label fails the test and yields 0, which run_case treats as nothing to run.
uint32_t sym(const std::string& name) {
    auto it = symbols().find(name);
    EXPECT_NE(it, symbols().end()) << "no label " << name;
    return it == symbols().end() ? 0 : it->second;
}

// Follows the sequence from one interpret_at call to the next until the address is 0 or the call
// returns something other than 1. The limit of 100 rounds keeps a runaway sequence from hanging
// the test.
void run_case(const std::string& name) {
    uint32_t pc = sym(name);
    for (int i = 0; i < 100 && pc; ++i) {
        cpu.pc = 0;
        if (interpret_at(&cpu, pc, 0) != 1) break;
        pc = cpu.pc;
    }
}

uint32_t ram_word(uint32_t addr) {
    uint32_t v;
    std::memcpy(&v, mem_ram() + (addr & 0x1FFFFF), 4);
    return v;
}

// Writes host memory directly, past the bus and its hooks, so the word's record stays as it was.
// The mask folds addresses into 2 MiB: 0x80340000 reaches the same word as 0x80140000.
void put_ram_word(uint32_t addr, uint32_t value) { std::memcpy(mem_ram() + (addr & 0x1FFFFF), &value, 4); }
uint32_t insn_at(uint32_t addr) { return ram_word(addr); }

precise_reg record(uint32_t value, int32_t x, int32_t y, uint16_t flags, uint16_t z) {
    precise_reg r{};
    r.value = value;
    r.x = x;
    r.y = y;
    r.flags = flags;
    r.z = z;
    // A record built before a reset carries an old generation and is stale when planted
    // afterwards.
    r.generation = pgxp_precise_generation();
    return r;
}

void seed(uint32_t reg, const precise_reg& r) {
    cpu.r[reg] = r.value;
    pgxp_cs.cpu[reg] = r;
}

const precise_reg& reg_record(uint32_t reg) { return pgxp_cs.cpu[reg]; }

const precise_reg& word_record(uint32_t addr) {
    // Returned after a failed lookup, so the test fails without following a null pointer.
    static const precise_reg none{};
    const precise_reg* r = pgxp_cpu_detail::mem_record(addr);
    EXPECT_NE(r, nullptr);
    return r ? *r : none;
}

// 0x1000 is 1.0 in the matrix's format with 12 fraction bits. The translation isn't touched; a
// test that needs one writes it itself.
void identity_gte(uint32_t h, int32_t ofx, int32_t ofy) {
    gte_ctc2(&cpu, GTE_RT11RT12, 0x1000);
    gte_ctc2(&cpu, GTE_RT13RT21, 0);
    gte_ctc2(&cpu, GTE_RT22RT23, 0x1000);
    gte_ctc2(&cpu, GTE_RT31RT32, 0);
    gte_ctc2(&cpu, GTE_RT33, 0x1000);
    gte_ctc2(&cpu, GTE_H, h);
    gte_ctc2(&cpu, GTE_OFX, uint32_t(ofx));
    gte_ctc2(&cpu, GTE_OFY, uint32_t(ofy));
}

}  // namespace pgxp_test
