// The code evidence the overlay capture reads: what the interpreter and the dispatcher
// mark, what a CPU store, a host store and a BIOS load leave, and the overlay-area counts.
#include <gtest/gtest.h>

#include <vector>

#include "core/bus/mem_hooks.h"
#include "core/interp/code_evidence.h"
#include "headless_machine.h"

namespace {

constexpr uint32_t kJrRa = 0x03E00008, kNop = 0;

bool bit(const uint32_t* map, uint32_t off) { return (map[off / 128] >> ((off / 4) % 32)) & 1; }

class CodeEvidence : public ::testing::Test {
protected:
    cpu_state cpu{};
    void SetUp() override {
        vt_test::reset_core_modules(cpu);
        vt_test::install_run_hooks();
        bios_backend_register(bios_interp_backend());
        bios_backend_select(bios_interp_backend());
    }
    void put(uint32_t addr, const std::vector<uint32_t>& words) {
        for (size_t i = 0; i < words.size(); ++i) mem_host_write32(addr + 4 * uint32_t(i), words[i]);
    }
    void run(uint32_t pc) {
        cpu.r[29] = 0x801FF000u;
        cpu.r[31] = 0;
        ASSERT_EQ(vt_test::interpret_blocks(cpu, pc, 100), 0u);
    }
};

TEST_F(CodeEvidence, EntriesMarkTheirSegmentAndExecutedWordsTheirPage) {
    put(0x80100000, {kNop, kJrRa, kNop});
    struct Case {
        uint32_t entry;
        int segment;  // -1: none of the three
    };
    for (const Case k : {Case{0x00100000, 0}, Case{0x80100000, 1}, Case{0xA0100000, 2}}) {
        SCOPED_TRACE(k.entry);
        code_evidence_clear();
        run(k.entry);
        const code_evidence_view v = code_evidence_maps();
        EXPECT_TRUE(bit(v.dispatch, 0x100000));
        for (int s = 0; s < 3; ++s) EXPECT_EQ(bit(v.segments[s], 0x100000), s == k.segment) << s;
        for (uint32_t off : {0x100000u, 0x100004u, 0x100008u}) EXPECT_TRUE(bit(v.executed, off)) << off;
        EXPECT_FALSE(bit(v.executed, 0x10000C));
        EXPECT_FALSE(bit(v.dispatch, 0x100004));
        EXPECT_EQ(v.pages[0x100 / 32], 1u << (0x100 % 32));
    }
}

// A call the interpreter runs itself enters its callee as the dispatcher would: code a
// game calls there (an overlay's entry, reached only by calls) is where a shard starts.
TEST_F(CodeEvidence, InterpretedCallsMarkTheirCallee) {
    struct Case {
        const char* call;
        uint32_t word;
    };
    for (const Case k : {Case{"jalr t9", 0x0320F809}, Case{"jal 0x80100040", 0x0C040010}}) {
        SCOPED_TRACE(k.call);
        // lui t9,0x8010; ori t9,t9,0x40; move s0,ra; <call>; nop; jr s0; nop
        put(0x80100000, {0x3C198010, 0x37390040, 0x03E08021, k.word, kNop, 0x02000008, kNop});
        put(0x80100040, {kJrRa, kNop});
        code_evidence_clear();
        const uint64_t dispatches = dirty_dispatch_count();
        run(0x80100000);
        const code_evidence_view v = code_evidence_maps();
        EXPECT_TRUE(bit(v.dispatch, 0x100040));
        EXPECT_TRUE(bit(v.segments[1], 0x100040));
        EXPECT_FALSE(bit(v.dispatch, 0x100014)) << "the return lands mid-block, no entry";
        EXPECT_GE(dirty_dispatch_count(), dispatches + 2);
    }
}

// Where the interpreter takes up code it left is inside a function, not an entry: the
// compile would cut its functions there and a shard's loop would run through the
// dispatcher a pass at a time (the block loop's own hand-backs: the overlay demo's run).
TEST_F(CodeEvidence, ResumesAreNoEntries) {
    const code_evidence_view v = code_evidence_maps();
    struct Case {
        const char* resume;
        int reg;  // the register holding the resume address: 31 ra, -1 EPC
    };
    put(0x80100100, {kNop, kJrRa, kNop});
    for (const Case k : {Case{"a callee's return to ra", 31}, Case{"an exception's return to EPC", -1}}) {
        SCOPED_TRACE(k.resume);
        code_evidence_clear();
        cpu.r[29] = 0x801FF000u;
        cpu.r[31] = k.reg == 31 ? 0x80100100u : 0;
        cpu.cop0[COP0_EPC] = k.reg == -1 ? 0x80100100u : 0;
        cpu.pc = 0;
        interpret_at(&cpu, 0x80100100u, 0);
        EXPECT_FALSE(bit(v.dispatch, 0x100100));
        EXPECT_TRUE(bit(v.executed, 0x100100));
    }
}

TEST_F(CodeEvidence, StoresAndTheBiosLoad) {
    // lui t0,0x8010; sw zero,0x800(t0): a store into the code's own page.
    put(0x80100000, {0x3C088010, 0xAD000800, kJrRa, kNop});
    run(0x80100000);
    code_evidence_view v = code_evidence_maps();
    EXPECT_FALSE(bit(v.dispatch, 0x100000)) << "the CPU's store cleared the page's entries";
    EXPECT_FALSE(bit(v.segments[1], 0x100000));
    EXPECT_TRUE(bit(v.executed, 0x100000)) << "executed words are the interpreter's coverage too";
    put(0x80100000, {kNop, kJrRa, kNop});
    run(0x80100000);
    mem_host_write32(0x80100800, 1);
    EXPECT_TRUE(bit(v.dispatch, 0x100000)) << "a host store keeps it";
    EXPECT_NE(v.pages[0x100 / 32], 0u);
    mem_hook_table.bios_load_reset();
    for (uint32_t w = 0; w < CODE_EVIDENCE_PAGE_WORDS; ++w) EXPECT_EQ(v.pages[w], 0u);
    EXPECT_FALSE(bit(v.executed, 0x100008));
    // A store into a page that lost its evidence goes on as before.
    put(0x80100000, {kNop, kJrRa, kNop});
    run(0x80100000);
    EXPECT_TRUE(bit(v.executed, 0x100000));
}

TEST_F(CodeEvidence, DispatchClearIsClippedToTheMap) {
    mem_set_8mb_request(1);
    mem_apply_ram_size();
    put(0x807FFFF0, {kNop, kJrRa, kNop});
    run(0x807FFFF0);
    code_evidence_view v = code_evidence_maps();
    ASSERT_TRUE(bit(v.dispatch, 0x7FFFF0));
    mem_clear_dispatch_evidence(CODE_EVIDENCE_MAP_WORDS, 4);
    EXPECT_TRUE(bit(v.dispatch, 0x7FFFF0));
    mem_clear_dispatch_evidence(CODE_EVIDENCE_MAP_WORDS - 1, 1000);
    EXPECT_FALSE(bit(v.dispatch, 0x7FFFF0));
    EXPECT_FALSE(bit(v.segments[1], 0x7FFFF0));
    EXPECT_TRUE(bit(v.executed, 0x7FFFF0)) << "executed words are not dispatch evidence";
    mem_set_8mb_request(0);
    mem_apply_ram_size();
}

TEST_F(CodeEvidence, OnlyOverlayAreaCodeCounts) {
    put(0x80100000, {kNop, kNop, kJrRa, kNop});
    put(0x80010000, {kNop, kJrRa, kNop});
    const uint64_t dispatches = dirty_dispatch_count(), insns = dirty_insn_count();
    run(0x80010000);  // below the overlay region floor
    EXPECT_EQ(dirty_dispatch_count(), dispatches);
    EXPECT_EQ(dirty_insn_count(), insns);
    const uint64_t ran = interp_get_counters().insns_run;
    run(0x80100000);
    EXPECT_EQ(dirty_dispatch_count(), dispatches + 1);
    // The block's own count, which leaves out the delay slots its steps take along.
    EXPECT_GT(dirty_insn_count(), insns);
    EXPECT_LE(dirty_insn_count() - insns, interp_get_counters().insns_run - ran);
}

}  // namespace
