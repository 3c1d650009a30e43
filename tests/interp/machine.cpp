/*
 * Puts the emulator core into a known state for a test and runs labelled guest code on it. The
 * cases image and its symbols are read from disk once and shared, while reset_machine sets up the
 * one global machine anew: it clears the ROM, selects the interpreted backend and loads the image
 * into RAM. Copies of a case to ROM or kernel RAM therefore come after the reset. run then enters
 * interpret_at again from the PC that each block leaves. Two guard classes give the dispatcher
 * game tables and take them away when they go out of scope.
 */
#include "machine.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "core/bus/code_pages.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/run_loop.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp.h"
#include "core/report/fault.h"
#include "core/time/irq_delivery.h"
#include "core/time/slice.h"
#include "core/time/timers.h"
#include "core/time/vblank.h"
#include "devices/gte/gte.h"
#include "guest_symbols.h"
#include "headless_machine.h"

namespace interp_test {

Machine machine;

namespace {

constexpr uint32_t kCasesBase = 0x80100000;

std::map<std::string, uint32_t>& symbols() {
    static std::map<std::string, uint32_t> table =
        vt_test::read_guest_symbols(std::string(VT_GUEST_DIR) + "/interp_cases.sym");
    return table;
}

const std::vector<uint8_t>& cases_image() {
    static const std::vector<uint8_t> image = read_file(std::string(VT_GUEST_DIR) + "/interp_cases.bin");
    return image;
}

}  // namespace

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A missing label fails the test and yields 0, an address at which run enters nothing and returns
// 0.
uint32_t sym(const std::string& name) {
    auto it = symbols().find(name);
    EXPECT_NE(it, symbols().end()) << "no label " << name;
    return it == symbols().end() ? 0 : it->second;
}

namespace {

// Up to 256 bytes of a case's code, to `to`.
void copy_case(const std::string& name, uint8_t* to) {
    const uint32_t from = sym(name) - kCasesBase;
    const std::vector<uint8_t>& image = cases_image();
    // Cut at the end of the image: a case that starts 0x40 bytes before it copies 0x40 bytes, not
    // 0x100.
    const uint32_t n = std::min<uint32_t>(0x100, uint32_t(image.size()) - from);
    std::memcpy(to, image.data() + from, n);
}

}  // namespace

uint32_t copy_to_rom(const std::string& name) {
    copy_case(name, mem_bios() + (kRomCopy - 0xBFC00000));
    return kRomCopy;
}

uint32_t copy_to_kernel(const std::string& name) {
    copy_case(name, mem_ram() + (kKernelCopy & 0x1FFFFF));
    // The copy above bypasses the guest's stores, so the mark is set by hand; a clean kernel page
    // would be refused at entry.
    mem_mark_pages_dirty(kKernelCopy & 0x1FFFFF, 0x100);  // written by the guest, as a kernel copy is
    return kKernelCopy;
}

uint32_t ram_word(uint32_t addr) {
    uint32_t v;
    std::memcpy(&v, mem_ram() + (addr & 0x1FFFFF), 4);
    return v;
}

void put_ram_word(uint32_t addr, uint32_t value) { std::memcpy(mem_ram() + (addr & 0x1FFFFF), &value, 4); }

int32_t run(uint32_t pc, int max_entries) {
    int32_t result = 0;
    for (int i = 0; i < max_entries && pc; ++i) {
        cpu_state& cpu = machine.cpu;
        // Cleared before each entry, so a block that leaves the PC untouched ends the loop.
        cpu.pc = 0;
        result = interpret_at(&cpu, pc, 0);
        if (result != 1) return result;
        pc = cpu.pc;
    }
    return result;
}

void reset_machine() {
    cpu_state& cpu = machine.cpu;
    vt_test::reset_core_modules(cpu);
    gte_attach_cop2();
    // The ROM is emptied before the backend is given it, and before the exception vector is
    // written at the end of this function.
    std::memset(mem_bios(), 0, MEM_BIOS_SIZE);
    bios_interp_backend_describe(mem_bios(), MEM_BIOS_SIZE);
    bios_backend_register(bios_interp_backend());
    bios_backend_select(bios_interp_backend());
    vt_test::install_run_hooks();

    const std::vector<uint8_t>& image = cases_image();
    ASSERT_FALSE(image.empty()) << "interp_cases.bin is missing";
    std::memcpy(mem_ram() + (kCasesBase & 0x1FFFFF), image.data(), image.size());
    cpu.cop0[COP0_SR] = 0x00400000;  // exception vectors in ROM
    const uint32_t vector[2] = {0x00000008, 0};  // jr $zero; nop: an exception ends the run
    std::memcpy(mem_bios() + (kRomVector - 0xBFC00000), vector, sizeof vector);
}

CompiledGameCode::CompiledGameCode() {
    // The closing {0, 0} is a terminator and is not part of range_count.
    static const game_code_range ranges[] = {{0x80011000, 0x40}, {0, 0}};
    game_tables t{};
    t.ranges = ranges;
    t.range_count = 1;
    game_dispatch_use(&t);
}

CompiledGameCode::~CompiledGameCode() { game_dispatch_use(nullptr); }

GameFunctions::GameFunctions(const game_tables& tables) : saved_(*dispatch_get_hooks()) {
    game_dispatch_use(&tables);
    // Starts from the saved hooks, so the others stay in force and just the check for unchanged
    // code is replaced.
    dispatch_hooks h = saved_;
    h.ranges_unchanged_at = [](const game_code_range*, uint32_t, uint32_t) { return int32_t(1); };
    dispatch_set_hooks(&h);
}

GameFunctions::~GameFunctions() {
    game_dispatch_use(nullptr);
    dispatch_set_hooks(&saved_);
}

}  // namespace interp_test
