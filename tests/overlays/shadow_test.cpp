// Diff mode (PSX_OVERLAY_DIFF): the code runs interpreted for real and the shard on a
// copy of the machine; clean comparisons let a candidate run natively after 32, a
// divergence keeps it in the interpreter, and code that reads a device is not compared.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/dispatch/run_loop.h"
#include "devices/gte/gte_services.h"
#include "overlay_machine.h"
#include "overlays/overlay_state.h"
#include "shard_build.h"

static std::pair<int32_t, int32_t> escape_pending_seen{-1, -1};

// The switch shard calls it.
extern "C" __attribute__((visibility("default"), used)) void shard_note_escape_pending(int32_t before, int32_t after) {
    escape_pending_seen = {before, after};
}

namespace {

using namespace overlay_test;
using json = nlohmann::json;

json shadow() {
    std::vector<char> text(256 * 1024);
    overlay_shadow_json(text.data(), text.size());
    return json::parse(text.data());
}

class ShadowDiff : public OverlayMachine {
protected:
    explicit ShadowDiff(std::vector<uint32_t> code = kOverlayCode) : OverlayMachine(std::move(code)) {}
    void start_diff() {
        setenv("PSX_OVERLAY_DIFF", "1", 1);
        start();
        unsetenv("PSX_OVERLAY_DIFF");
    }
    vt_test::TempDir work_;
};

TEST_F(ShadowDiff, ThirtyTwoCleanComparisonsThenNative) {
    run_main();
    const cpu_state interpreted = cpu_;
    fresh();
    ASSERT_NE(build_shard(cache_, work_.path(), "gcc", "gcc", kOverlayCode, {"0x80101000", "0x8010100C"}), "");
    start_diff();
    for (int i = 0; i < 33; ++i) {
        run_main();
        for (int r = 1; r < 32; ++r) ASSERT_EQ(cpu_.r[r], interpreted.r[r]) << "run " << i << " r" << r;
    }
    const json s = shadow();
    EXPECT_EQ(s["shadow_calls"], 32) << s.dump();
    EXPECT_EQ(s["divergences"], 0) << s.dump();
    EXPECT_EQ(counts().native_dispatches, 1u) << "the 33rd call runs natively";
}

TEST_F(ShadowDiff, AShardThatChangesT0DivergesAndStaysInterpreted) {
    cache_.put("gcc", "t0", "80100000_00000001.so", records_ab());
    start_diff();
    run_main();
    EXPECT_EQ(cpu_.r[8], 0u) << "the interpreted result stands";
    const json s = shadow();
    ASSERT_EQ(s["records"].size(), 1u) << s.dump();
    EXPECT_EQ(s["records"][0]["kind"], 2);
    EXPECT_EQ(s["records"][0]["index"], 8);
    EXPECT_EQ(s["records"][0]["reg_native"], "0x00000BAD");
    std::vector<char> text(8192);
    overlay_shadow_detail_json(text.data(), text.size());
    const json detail = json::parse(text.data());
    EXPECT_EQ(detail["captured"], 1);
    EXPECT_EQ(detail["regs"][0]["name"], "t0");
    run_main();
    EXPECT_EQ(shadow()["shadow_calls"], 1) << "compared once";
    EXPECT_EQ(counts().native_dispatches, 0u) << "never native";
}

// A shard that hands its code back to the guest: the rest runs as guest code on the
// copy until it returns, and the two halves agree.
TEST_F(ShadowDiff, GuestCodeAShardHandsBackRunsOnTheCopy) {
    cache_.put("gcc", "handback", "80100000_00000001.so", records_ab());
    start_diff();
    run_main();
    EXPECT_EQ(cpu_.r[2], 12u);
    const json s = shadow();
    EXPECT_EQ(s["shadow_calls"], 1) << s.dump();
    EXPECT_EQ(s["divergences"], 0) << s.dump();
    EXPECT_EQ(s["escapes"], 0) << s.dump();
}

// The scheduler asks for an escape during the native half: the run ends there, the
// interpreted result stands, and the candidate never runs natively.
TEST_F(ShadowDiff, AnEscapeDuringTheNativeHalfEndsTheRun) {
    cache_.put("gcc", "switch", "80100000_00000001.so", records_ab());
    start_diff();
    run_main();
    EXPECT_EQ(cpu_.r[2], 12u) << "the interpreted result stands";
    // Between the request and the shard's hand-back the escape is pending (the idle skip
    // keeps away meanwhile); after the run nothing is.
    EXPECT_EQ(escape_pending_seen, (std::pair<int32_t, int32_t>{0, 1}));
    EXPECT_EQ(overlay_shadow_escape_pending(), 0);
    json s = shadow();
    EXPECT_EQ(s["escapes"], 1) << s.dump();
    EXPECT_EQ(s["escapes_native"], 1) << s.dump();
    EXPECT_EQ(s["in_shadow"], 0);
    EXPECT_EQ(s["records"], json::array()) << "nothing was compared";
    EXPECT_EQ(s["native_exec"], 1) << "native execution is back on";
    run_main();
    s = shadow();
    EXPECT_EQ(s["shadow_calls"], 1) << "device-touched: not compared again";
    EXPECT_EQ(counts().native_dispatches, 0u);
}

// A: ChangeThread(B) through its system call, then returns. Thread B stores 0x77 at
// 0x801FFFFC and returns to PC 0, which brings the run loop back to A.
constexpr uint32_t kPcb = 0x80010000u, kTcbA = 0x80010100u, kTcbB = kTcbA + TCB_SIZE, kThreadB = 0x80102000u;
class SwitchShadow : public ShadowDiff {
protected:
    SwitchShadow()
        : ShadowDiff({0x24040003u, 0x3C050000u | (kTcbB >> 16), 0x34A50000u | (kTcbB & 0xFFFFu), 0x0000000Cu,
                      0x03E00008u, 0u}) {}
    void seed_threads() {
        put_code(kThreadB, {0x3C088020u, 0x24090077u, 0xAD09FFFCu, 0x03E00008u, 0u});
        mem_write32(0x108, kPcb);
        mem_write32(kPcb, kTcbA);
        mem_write32(0x110, kTcbA);
        mem_write32(0x114, 2 * TCB_SIZE);
        for (const uint32_t tcb : {kTcbA, kTcbB}) mem_write32(tcb, TCB_IN_USE);
        // The run loop starts A (main) from its TCB; both return to PC 0.
        mem_write32(kTcbA + 136, 0x80100000u);
        mem_write32(kTcbA + 8 + 4 * 29, 0x801FF000u);
        mem_write32(kTcbB + 136, kThreadB);
        mem_write32(kTcbB + 8 + 4 * 29, 0x801FE000u);
    }
};

// The switch is asked for while the interpreted half runs: the comparison is dropped, the
// system call runs again outside it and the switch happens, nothing compared. A system
// call that keeps asking must not hang the suite: the run goes in a child an alarm ends.
TEST_F(SwitchShadow, AThreadSwitchInTheInterpretedHalfEscapesAndSwitches) {
    char records[96];
    std::snprintf(records, sizeof records, "F %08X %08X\nR %08X %X\n", kFuncA, crc_of(code_), kFuncA,
                  unsigned(code_.size() * 4));
    cache_.put("gcc", "good", "80100000_00000001.so", records);
    EXPECT_EXIT(
        {
            alarm(20);
            start_diff();
            seed_threads();
            sched_run(&cpu_);
            const json s = shadow();
            std::fprintf(stderr,
                         "B stored 0x%X, sp 0x%08X, escapes %d, shadow_calls %d, records %zu, in_shadow %d, "
                         "native_exec %d, current 0x%08X\n",
                         mem_read32(0x801FFFFCu), cpu_.r[29], s["escapes"].get<int>(), s["shadow_calls"].get<int>(),
                         s["records"].size(), s["in_shadow"].get<int>(), s["native_exec"].get<int>(),
                         hle_current_tcb(&cpu_));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "B stored 0x77, sp 0x801FF000, escapes 1, shadow_calls 0, records 0, in_shadow 0, native_exec 1, "
        "current 0x80010100");
}

// A loop longer than a frame: the vblank interrupt comes while its interpreted half
// runs, and the handler (j 0x80000048, the exception sentinel) leaves with a status.
//   lui t0,5; loop: addiu t0,t0,-1; bne t0,zero,loop; addiu v0,v0,1; jr ra; nop
class HandlerShadow : public ShadowDiff {
protected:
    HandlerShadow() : ShadowDiff({0x3C080005u, 0x2508FFFFu, 0x1500FFFEu, 0x24420001u, 0x03E00008u, 0u}) {}
    void interrupts_on() {
        put_code(0x80000080u, {0x08000012u, 0u});
        irq_write_mask(1u << IRQ_VBLANK, 0xFFFF, 16);
        cpu_.cop0[COP0_SR] = 0x401;
    }
};

// The handler's delivery took the run past the event bound it started under: leaving the
// handler ends the run there, the interpreted result stands and nothing is compared.
TEST_F(HandlerShadow, LeavingAHandlerPastTheEventBoundEndsTheRun) {
    ASSERT_NE(build_shard(cache_, work_.path(), "gcc", "gcc", code_, {"0x80101000"}), "");
    start_diff();
    interrupts_on();
    const uint64_t entries = irq_handler_entries();
    run_main();
    ASSERT_GT(irq_handler_entries(), entries) << "the vblank handler ran";
    EXPECT_EQ(cpu_.r[2], 0x50000u) << "the interpreted result stands";
    json s = shadow();
    EXPECT_EQ(s["escapes"], 1) << s.dump();
    EXPECT_EQ(s["escapes_native"], 0) << s.dump();
    EXPECT_EQ(s["shadow_calls"], 0) << s.dump();
    EXPECT_EQ(s["records"], json::array()) << s.dump();
    EXPECT_EQ(s["in_shadow"], 0);
    EXPECT_EQ(s["native_exec"], 1);
    run_main();
    s = shadow();
    EXPECT_EQ(s["shadow_calls"], 0) << "device-touched: not compared again";
    EXPECT_EQ(counts().native_dispatches, 0u);
}

// lui t0,0x1F80; lw v0,0x1070(t0); nop; jr ra; nop: reads I_STAT.
class DeviceShadow : public ShadowDiff {
protected:
    DeviceShadow() : ShadowDiff({0x3C081F80u, 0x8D021070u, 0u, 0x03E00008u, 0u}) {}
};

TEST_F(DeviceShadow, CodeThatReadsADeviceIsSkippedAndInterpreted) {
    ASSERT_NE(build_shard(cache_, work_.path(), "gcc", "gcc", code_, {"0x80101000"}), "");
    start_diff();
    run_main();
    run_main();
    const json s = shadow();
    EXPECT_EQ(s["skipped_device"], 2) << s.dump();
    EXPECT_EQ(s["divergences"], 0);
    EXPECT_EQ(s["records"], json::array());
    EXPECT_EQ(counts().native_dispatches, 0u);
}

}  // namespace

namespace {

// The GTE asks the loader whether a comparison run is active: while one is, the winding
// memo and the precision shadow are left alone.
TEST_F(ShadowDiff, TheGteHearsOfAnActiveRun) {
    start_diff();
    EXPECT_EQ(gte_overlay_in_shadow(), 0);
    overlay_detail::S.in_shadow = true;
    EXPECT_EQ(gte_overlay_in_shadow(), 1);
    overlay_detail::S.in_shadow = false;
    EXPECT_EQ(gte_overlay_in_shadow(), 0);
}

}  // namespace
