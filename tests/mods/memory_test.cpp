// The accessors' own-view rule and the two arenas.
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "mods/guest_memory.h"
#include "mods/hook_dispatch.h"
#include "mods/mod_runtime.h"
#include "mods_fixture.h"

namespace {

using namespace mods_test;
using MorvelantV4::mod_runtime_state;

// Counts the accesses that reach the bus while the mod accessors run inside and outside an
// own-view pass, and checks what the two arenas hand out. The fixture installs counting_bus, which
// tallies an access and then forwards it, so the count tells a peek or a dropped write from a real
// access. Setup stores one known word before the tests read it.
int bus_accesses = 0;
uint32_t counting_bus(uint32_t addr, uint32_t value, uint32_t width, int is_store) {
    ++bus_accesses;
    if (is_store) {
        mem_bus_store(addr, value, width);
        return 0;
    }
    return mem_bus_read(addr, width);
}

class GuestMemory : public ModsTest {
protected:
    void SetUp() override {
        ModsTest::SetUp();
        bus_accesses = 0;
        mem_hook_table.access_log = counting_bus;
        mem_fast_path.access_log = MEM_LOG_RECORDING;
        mem_host_write32(0x80001000, 0x44332211);
        // Zeroed again so that the write of the known word cannot show up in a test's count.
        bus_accesses = 0;
    }
    void TearDown() override {
        mem_fast_path.access_log = MEM_LOG_OFF;
        ModsTest::TearDown();
    }
    // Sets the flag and the depth together, as in a running pass; the host-output test sets the
    // flag alone.
    void own_view(bool on) {
        mod_runtime_state().own_view_active = on;
        MorvelantV4::mod_own_view_depth = on ? 1 : 0;
    }
};

TEST_F(GuestMemory, AnOwnViewPassPeeksAndDropsWrites) {
    own_view(true);
    EXPECT_EQ(mod_read8(0x1F801070), 0u) << "an I/O register is no peek";
    EXPECT_EQ(mod_read16(0x80001001), 0x2211u) << "the low halfword of the aligned word";
    EXPECT_EQ(mod_read16(0x80001002), 0x4433u);
    EXPECT_EQ(mod_read8(0x80001003), 0x44u);
    EXPECT_EQ(mod_read32(0x80001000), 0x44332211u);
    mod_write32(0x80001000, 0);
    EXPECT_EQ(bus_accesses, 0) << "no device read, no store";
    own_view(false);
    EXPECT_EQ(mod_read32(0x80001000), 0x44332211u);
    mod_read8(0x1F801070);
    EXPECT_EQ(bus_accesses, 2) << "outside a pass every access takes the bus";
}

TEST_F(GuestMemory, AHostOutputPluginCannotWriteWhileOwnViewIsActive) {
    MorvelantV4::ModPlanPlugin host_output{"hud", "pkg", "feat"};
    host_output.netplay_host_output = true;
    mod_runtime_state().own_view_active = true;  // no pass running
    mod_runtime_state().current_feature = &host_output;
    mod_write8(0x80001000, 0xFF);
    EXPECT_EQ(bus_accesses, 0);
    mod_runtime_state().own_view_active = false;
    mod_write8(0x80001000, 0xFF);
    EXPECT_EQ(bus_accesses, 1);
    // Memory is little-endian, so the byte at the lowest address replaces 0x11 and the word
    // 0x44332211 becomes 0x443322FF.
    EXPECT_EQ(mod_read32(0x80001000), 0x443322FFu);
    // The runtime holds a pointer to a local object, so it is cleared before that object goes out
    // of scope.
    mod_runtime_state().current_feature = nullptr;
}

TEST_F(GuestMemory, ArenasBumpAndRefuse) {
    const struct {
        // The rows share one arena and run in order. The first three are refused and take no
        // space; 16 bytes at 0x80800000 then put the next block at 0x80800010, already a multiple
        // of 16.
        uint32_t length, alignment, result;
    } ram[] = {{16, 3, 0}, {16, 8192, 0}, {0, 4, 0}, {16, 0, 0x80800000}, {4, 16, 0x80800010}};
    for (const auto& c : ram) EXPECT_EQ(mod_alloc_guest_ram(c.length, c.alignment), c.result) << c.length;
    EXPECT_EQ(mod_alloc_guest_aux(8, 0), 0x9F000000u);
    own_view(true);
    EXPECT_EQ(mod_alloc_guest_ram(4, 4), 0u);
    EXPECT_EQ(mod_alloc_guest_aux(4, 4), 0u);
}

}  // namespace
