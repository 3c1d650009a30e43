// The site lists: the road of one vertex through listed instructions in the
// interpreter, and the hooks' refusals and counts.
#include "core/cpu/cop2.h"
#include "core/cpu/cpu_state.h"
#include "devices/gte/gte.h"
#include "devices/gte/pgxp/pgxp_sites.h"
#include "devices/gte/pgxp/pgxp_sites_lists.h"
#include "devices/gte/pgxp/pgxp_vertex.h"
#include "pgxp_machine.h"

using namespace pgxp_test;

namespace {

// Follows a projected vertex from the GTE through a CPU register into RAM or the scratchpad, where
// pgxp_mem_find looks its precise position up by address and word. Instructions are first listed
// by PC and opcode. Then the interpreter runs them, or a test calls the hooks itself in the order
// of real code: capture, bus write, store tracking. Counters tell recorded stores from misses and
// mismatches.
constexpr uint32_t kRtps = 0x00080001;
constexpr uint32_t kPc = 0x80020000;  // listed PCs of the direct hook cases
// Puts rt at bit 16 and the GTE register at bit 11: mfc2_word(t0, 14) is 0x48087000. The direct
// cases pass the same word when listing a site and when calling its hook.
uint32_t mfc2_word(uint32_t rt, uint32_t rd) { return 0x48000000u | (rt << 16) | (rd << 11); }
uint32_t sw_word(uint32_t rt, uint32_t base, uint16_t off) { return (0x2Bu << 26) | (base << 21) | (rt << 16) | off; }
uint32_t lw_word(uint32_t rt, uint32_t base, uint16_t off) { return (0x23u << 26) | (base << 21) | (rt << 16) | off; }

// The projection pushes its result to the end of the screen queue, so callers find the vertex in
// SXY2.
void project(int32_t x, int32_t y, int32_t z) {
    identity_gte(200);
    gte_mtc2(&cpu, GTE_VXY0, (uint32_t(uint16_t(y)) << 16) | uint16_t(x));
    gte_mtc2(&cpu, GTE_VZ0, uint32_t(z));
    gte_execute(&cpu, kRtps);
}

pgxp_mem_counters counters() {
    pgxp_mem_counters c;
    pgxp_mem_counters_get(&c);
    return c;
}

class SitesTest : public PgxpTest {
protected:
    // The base set-up comes first because reset_machine turns memory tracking off and would undo
    // an earlier enable.
    void SetUp() override {
        PgxpTest::SetUp();
        pgxp_mem_enable(1);
        pgxp_mem_counters_reset();
    }
};

TEST_F(SitesTest, TheRoadOfOneVertexEndsInAPacketWord) {
    const uint32_t road = sym("rtps_then_store"), copy = sym("copy_route");
    // Offsets 16 and 24 are the MFC2 and the store of the first sequence; 4 and 12 are the load
    // and store of the copy. The opcodes are read from the loaded image because registration
    // checks them.
    ASSERT_EQ(pgxp_add_mfc2_capture(road + 16, insn_at(road + 16), 14), 1);
    ASSERT_EQ(pgxp_add_ram_store(road + 24, insn_at(road + 24), 14), 1);
    ASSERT_EQ(pgxp_add_copy_route(copy + 4, insn_at(copy + 4), copy + 12, insn_at(copy + 12), t2), 1);
    identity_gte(200);
    gte_mtc2(&cpu, GTE_VXY0, (52u << 16) | 102u);
    gte_mtc2(&cpu, GTE_VZ0, 1000);
    run_case("rtps_then_store");
    run_case("copy_route");
    // The first sequence stores at kTable + 16 and the copy ends at kTable + 32, so a hit here
    // proves both steps carried the vertex.
    const uint32_t word = ram_word(kTable + 32);
    ASSERT_EQ(word, cpu.gte_data[GTE_SXY2]);
    precise_vertex v;
    EXPECT_EQ(pgxp_mem_find(kTable + 32, word, &v), PGXP_FOUND);
    EXPECT_EQ(v.x >> 16, 180);
    // This write bypasses the tracking, so the entry still belongs to the old word. The lookup
    // reports that and doesn't hand out the old position.
    put_ram_word(kTable + 32, word + 1);
    EXPECT_EQ(pgxp_mem_find(kTable + 32, word + 1, &v), PGXP_OTHER_VALUE);
    const pgxp_mem_counters c = counters();
    EXPECT_EQ(c.proj_stores, 1u);
    EXPECT_EQ(c.route_load_copies, 1u);
    EXPECT_EQ(c.route_stores, 1u);
}

// The road as compiled game code takes it: the same GTE and bus calls, then the site
// hook after each listed instruction.
precise_vertex compiled_road(uint32_t road, uint32_t copy) {
    identity_gte(200);
    gte_mtc2(&cpu, GTE_VXY0, (52u << 16) | 102u);
    gte_mtc2(&cpu, GTE_VZ0, 1000);
    // The hook receives the CPU state, PC and opcode but no address, so the base register must
    // hold the table's address.
    cpu.r[s0] = kTable;
    gte_command(&cpu, 0x00080001);
    gte_op_mfc2(&cpu, t0, 14);
    pgxp_site_hook(&cpu, road + 16, insn_at(road + 16), 0);
    cpu.write32(kTable + 16, cpu.r[t0]);
    pgxp_site_hook(&cpu, road + 24, insn_at(road + 24), 0);
    cpu.r[t2] = cpu.read32(kTable + 16);
    pgxp_site_hook(&cpu, copy + 4, insn_at(copy + 4), 0);
    cpu.write32(kTable + 32, cpu.r[t2]);
    pgxp_site_hook(&cpu, copy + 12, insn_at(copy + 12), 0);
    precise_vertex v{};
    EXPECT_EQ(pgxp_mem_find(kTable + 32, ram_word(kTable + 32), &v), PGXP_FOUND);
    return v;
}

TEST_F(SitesTest, CompiledCodeAndTheInterpreterStoreTheSameRecords) {
    const uint32_t road = sym("rtps_then_store"), copy = sym("copy_route");
    const auto list = [&] {
        pgxp_clear_sites();
        pgxp_add_mfc2_capture(road + 16, insn_at(road + 16), 14);
        pgxp_add_ram_store(road + 24, insn_at(road + 24), 14);
        pgxp_add_copy_route(copy + 4, insn_at(copy + 4), copy + 12, insn_at(copy + 12), t2);
    };
    list();
    const precise_vertex compiled = compiled_road(road, copy);
    // Keeps what the first road left from answering for the second. It also clears the site lists
    // and turns tracking off, so both are set up again.
    reset_machine();
    pgxp_mem_enable(1);
    list();
    identity_gte(200);
    gte_mtc2(&cpu, GTE_VXY0, (52u << 16) | 102u);
    gte_mtc2(&cpu, GTE_VZ0, 1000);
    run_case("rtps_then_store");
    run_case("copy_route");
    precise_vertex interpreted{};
    ASSERT_EQ(pgxp_mem_find(kTable + 32, ram_word(kTable + 32), &interpreted), PGXP_FOUND);
    EXPECT_EQ(compiled.screen_word, interpreted.screen_word);
    EXPECT_EQ(compiled.x, interpreted.x);
    EXPECT_EQ(compiled.y, interpreted.y);
    EXPECT_EQ(compiled.depth, interpreted.depth);
}

TEST_F(SitesTest, ANoteForAnotherWordCountsAMiss) {
    ASSERT_EQ(pgxp_add_mfc2_capture(kPc, mfc2_word(t0, 14), 14), 1);
    ASSERT_EQ(pgxp_add_ram_store(kPc + 4, sw_word(t0, s0, 0), 14), 1);
    project(100, 50, 1000);
    const uint32_t sxy = cpu.gte_data[GTE_SXY2];
    pgxp_track_mfc2(kPc, mfc2_word(t0, 14), 14, sxy);
    cpu.write32(kTable + 0x40, sxy);  // arms the note for another word
    // A store is recorded only when the bus write before it went to the same word. Here 0x40 was
    // written and 0x44 is claimed, so it counts as a miss and leaves no record.
    pgxp_track_sxy_ram_store(kPc + 4, sw_word(t0, s0, 0), kTable + 0x44, sxy);
    precise_vertex v;
    EXPECT_NE(pgxp_mem_find(kTable + 0x44, sxy, &v), PGXP_FOUND);
    EXPECT_EQ(counters().proj_misses, 1u);
    EXPECT_EQ(counters().proj_stores, 0u);
}

TEST_F(SitesTest, AnSxypCaptureCarriesSxy2sRecord) {
    // Register 15 returns the same word as SXY2, register 14. The capture and its store are both
    // listed under 15.
    ASSERT_EQ(pgxp_add_mfc2_capture(kPc, mfc2_word(t0, 15), 15), 1);
    ASSERT_EQ(pgxp_add_ram_store(kPc + 4, sw_word(t0, s0, 0), 15), 1);
    project(100, 50, 1000);
    const uint32_t sxy = cpu.gte_data[GTE_SXY2];
    pgxp_track_mfc2(kPc, mfc2_word(t0, 15), 15, sxy);
    cpu.write32(kTable + 0x48, sxy);
    pgxp_track_sxy_ram_store(kPc + 4, sw_word(t0, s0, 0), kTable + 0x48, sxy);
    precise_vertex v;
    EXPECT_EQ(pgxp_mem_find(kTable + 0x48, sxy, &v), PGXP_FOUND);
}

TEST_F(SitesTest, ScratchpadRoutesTakeTheirEntriesAndBands) {
    constexpr uint32_t kBase = 0x1F800100;
    const uint32_t sw = sw_word(t0, s0, 0);
    ASSERT_EQ(pgxp_add_mfc2_capture(kPc, mfc2_word(t0, 14), 14), 1);
    // Four entries, 8 bytes apart, begin at 0x1F800100, so the last one is 0x1F800118 and
    // 0x1F800120 is already outside.
    ASSERT_EQ(pgxp_add_scratch_store_route(kPc + 4, sw, 14, kBase, 8, 4), 1);
    ASSERT_EQ(pgxp_set_store_guard_band(kPc + 4, sw, -256, 576, -240, 240), 1);
    // 2201 x 200 / 1000 is 440.2, and the offset of 160 makes it 600.2, to the right of the band's
    // X limit of 576.
    project(2201, 50, 1000);  // SX 600
    const uint32_t sxy = cpu.gte_data[GTE_SXY2];
    ASSERT_EQ(int16_t(sxy), 600);
    pgxp_track_mfc2(kPc, mfc2_word(t0, 14), 14, sxy);
    struct Store {
        uint32_t address, value;
        uint64_t stores;
    } stores[] = {
        {kBase + 8 * 3, sxy, 1},                                    // the last entry
        {kBase + 8 * 4, sxy, 1},                                    // one past it
        {kBase + 8, (sxy & 0xFFFF0000u) | 576u, 2},                 // clamped through the band
        {kBase + 16, (sxy & 0xFFFF0000u) | 577u, 2},                // outside it
    };
    // The expected count is a running total. The second store is refused for its address. The
    // third differs from the captured word, but 576 is what 600 becomes when clamped to the band,
    // so it is accepted. 577 fits neither and gives the one mismatch checked below.
    for (const Store& s : stores) {
        SCOPED_TRACE(s.address);
        cpu.write32(s.address, s.value);
        pgxp_track_sxy_scratch_store(kPc + 4, sw, s.address, s.value);
        EXPECT_EQ(counters().proj_stores, s.stores);
    }
    EXPECT_EQ(counters().proj_mismatches, 1u);
}

TEST_F(SitesTest, RegistrationRefusesMalformedEntries) {
    // The calls run in table order while the array is filled, and later rows depend on earlier
    // ones: the repeated route and the rival route both meet the good route already listed.
    struct Case {
        const char* name;
        int result;
    } cases[] = {
        {"register 0", pgxp_add_copy_route(kPc, lw_word(0, s0, 0), kPc + 8, sw_word(0, s0, 0), 0)},
        {"not an LW", pgxp_add_copy_route(kPc, sw_word(t1, s0, 0), kPc + 8, sw_word(t1, s0, 0), t1)},
        {"a good route", pgxp_add_copy_route(kPc, lw_word(t1, s0, 0), kPc + 8, sw_word(t1, s0, 0), t1)},
        {"the same route again", pgxp_add_copy_route(kPc, lw_word(t1, s0, 0), kPc + 8, sw_word(t1, s0, 0), t1)},
        {"another route to a listed store", pgxp_add_copy_route(kPc + 4, lw_word(t1, s0, 0), kPc + 8,
                                                                 sw_word(t1, s0, 0), t1)},
        {"MFC2 of a non-screen register", pgxp_add_mfc2_capture(kPc, mfc2_word(t0, 9), 9)},
        {"a scratchpad route past the end", pgxp_add_scratch_store_route(kPc, sw_word(t0, s0, 0), 14, 0x1F8003F8,
                                                                         8, 2)},
        {"a band with max below min", pgxp_set_store_guard_band(kPc, sw_word(t0, s0, 0), 10, 0, 0, 1)},
    };
    // Listing an identical route again counts as success. The scratchpad row fails because its
    // second entry would start at 0x1F800400, just past the 1 KiB scratchpad.
    const int expected[] = {0, 0, 1, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].result, expected[i]) << cases[i].name;
}

TEST_F(SitesTest, SuspendedTrackingChangesNothing) {
    ASSERT_EQ(pgxp_add_copy_route(kPc, lw_word(t1, s0, 0), kPc + 8, sw_word(t1, s0, 0), t1), 1);
    ASSERT_EQ(pgxp_suspend(), 1);
    // Suspension doesn't nest: a second call returns 0, and the single resume below is enough to
    // bring tracking back.
    EXPECT_EQ(pgxp_suspend(), 0);
    // The tracker hands the loaded value back unchanged. The same call after the resume counts a
    // hit, so the zero here comes from the suspension and not from a missing route.
    EXPECT_EQ(pgxp_track_load(kPc, lw_word(t1, s0, 0), t1, kTable, 0x1234), 0x1234u);
    EXPECT_EQ(counters().route_load_hits, 0u);
    pgxp_resume();
    pgxp_track_load(kPc, lw_word(t1, s0, 0), t1, kTable, 0x1234);
    EXPECT_EQ(counters().route_load_hits, 1u);
}

}  // namespace
