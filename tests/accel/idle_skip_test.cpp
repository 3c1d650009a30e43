// The idle-loop skip driven slice by slice, as the scheduler slice calls it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/accel/idle_skip.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "core/time/timers.h"
#include "core/time/vblank.h"
#include "guest_clock.h"
#include "event_source.h"

namespace {

using namespace accel_test;

constexpr uint32_t kLoop = 0x80010100, kOther = 0x80010200, kWord = 0x80001000;

class IdleSkip : public ::testing::Test {
protected:
    cpu_state cpu{};
    void SetUp() override {
        vt_test::reset_guest_clock();
        slice_set_hooks(nullptr);
        irq_reset_registers();
        irq_init_delivery_state();
        timers_reset();
        vblank_reset();
        cpu_state_init(&cpu);
        cpu_state_attach(&cpu);
        std::memset(mem_ram(), 0, 0x200000);
        sched_register_device(SCHED_DEV_CDROM, &kEvent);
        event_at = 0;
        sched_set_idle_skip(1);
        idle_skip_set_store_counters(0);
        idle_skip_set_writer(nullptr);
        idle_skip_set_sites(nullptr, 0);
        idle_skip_set_store_words(nullptr, nullptr, nullptr);
        idle_skip_reset(1);
    }
    void TearDown() override {
        sched_set_idle_skip(0);
        mem_tracking.active = 0;
        vt_test::reset_guest_clock();
    }
    // The store-counter mode as start-up wires it, with `pc` audited.
    void store_mode(uint32_t pc) {
        idle_skip_set_store_counters(1);
        idle_skip_set_writer(mem_write32);
        idle_skip_set_store_words(&mem_tracking.active, &mem_tracking.addr, &mem_tracking.value);
        idle_skip_set_sites(&pc, 1);
    }
    // One iteration: the body, its cycles, then the slice at the loop's PC. `before`
    // runs just before that slice.
    void iterate(uint32_t quantum, const std::function<void()>& body, const std::function<void()>& before = {}) {
        if (body) body();
        sched_add_cycles(quantum);
        if (before) before();
        idle_skip_tick(&cpu, kLoop);
    }
    idle_skip_stats stats() {
        idle_skip_stats s;
        idle_skip_get_stats(&s);
        return s;
    }
    void horizon_in(uint32_t cycles) { event_at = sched_now() + cycles; }
};

TEST_F(IdleSkip, LoopsThatAreNeverSkipped) {
    struct Case {
        const char* name;
        uint32_t quantum;
        std::function<void(cpu_state&)> body;
        bool skipped;
    };
    const Case cases[] = {
        {"steady loop", 12, [](cpu_state&) {}, true},
        {"counts one register by 1", 12, [](cpu_state& c) { --c.r[8]; }, true},
        {"I/O poll", 12, [](cpu_state&) { (void)mem_read32(0xBF801814); }, false},
        {"counts by 2", 12, [](cpu_state& c) { c.r[8] -= 2; }, false},
        {"two registers", 12, [](cpu_state& c) { --c.r[8]; ++c.r[9]; }, false},
        {"hi changes", 12, [](cpu_state& c) { ++c.hi; }, false},
        {"stores to RAM", 12, [](cpu_state&) { mem_write32(kWord, 7); }, false},
        {"iteration of 0x8000", 0x8000, [](cpu_state&) {}, true},
        {"iteration over 0x8000", 0x8001, [](cpu_state&) {}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        cpu.r[8] = 1000;
        for (int i = 0; i < 12; ++i) iterate(k.quantum, [&] { k.body(cpu); });
        EXPECT_EQ(stats().skips > 0, k.skipped);
        if (!k.skipped) {
            EXPECT_EQ(stats().skipped_cycles, 0u);
        }
    }
}

// While any of these holds, the loop is not skipped; once it ends, six visits skip again.
TEST_F(IdleSkip, GuardsKeepTheSkipAway) {
    static int32_t raised;
    const auto up = [] { return raised; };
    struct Case {
        const char* name;
        std::function<void()> install;
    };
    const Case cases[] = {
        {"overlay unit call", [&] { slice_hooks h{}; h.overlay_unit_depth = up; slice_set_hooks(&h); }},
        {"shadow escape pending", [&] { slice_hooks h{}; h.shadow_escape_pending = up; slice_set_hooks(&h); }},
        {"precise slice runs", [&] { idle_skip_set_guards(up, nullptr); }},
        {"interpreter records", [&] { idle_skip_set_guards(nullptr, up); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        k.install();
        raised = 1;
        for (int i = 0; i < 12; ++i) iterate(12, {}, [&] { horizon_in(1000); });
        EXPECT_EQ(stats().skips, 0u);
        raised = 0;
        for (int i = 0; i < 6; ++i) iterate(12, {}, [&] { horizon_in(1000); });
        EXPECT_EQ(stats().skips, 1u);
        idle_skip_set_guards(nullptr, nullptr);
    }
}

TEST_F(IdleSkip, FirstSkipAfterSixVisitsAndFourMoreAfterEach) {
    for (int visit = 1; visit <= 5; ++visit) iterate(12, {}, [&] { horizon_in(1000); });
    EXPECT_EQ(stats().skips, 0u);
    const uint64_t before = sched_now();
    iterate(12, {}, [&] { horizon_in(1000); });
    EXPECT_EQ(stats().skips, 1u);
    EXPECT_EQ(stats().skipped_cycles, 84u * 12);  // ends at or just past the event
    EXPECT_EQ(sched_now(), before + 12 + 84 * 12);
    EXPECT_EQ(stats().last_pc, kLoop);
    EXPECT_EQ(stats().last_quantum, 12u);
    for (int visit = 1; visit <= 3; ++visit) iterate(12, {}, [&] { horizon_in(1000); });
    EXPECT_EQ(stats().skips, 1u);
    iterate(12, {}, [&] { horizon_in(1000); });
    EXPECT_EQ(stats().skips, 2u);
}

TEST_F(IdleSkip, CountingRegisterOfFiveSkipsFour) {
    cpu.r[8] = 11;  // 5 at the sixth visit
    for (int i = 0; i < 6; ++i) iterate(12, [&] { --cpu.r[8]; });
    EXPECT_EQ(stats().skips, 1u);
    EXPECT_EQ(cpu.r[8], 1u);
    EXPECT_EQ(stats().skipped_cycles, 4u * 12);
}

TEST_F(IdleSkip, ForeignVisitsEndTheSkipBeforeTheEvent) {
    store_mode(kLoop);
    cpu.r[8] = 500;
    for (int i = 0; i < 6; ++i)
        iterate(
            12, [&] { --cpu.r[8]; idle_skip_tick(&cpu, kOther); },
            [&] {
                horizon_in(1000);
                sched_state.last_catch_up = sched_state.counter;
            });
    EXPECT_EQ(stats().skips, 1u);
    EXPECT_EQ(stats().skipped_cycles, 83u * 12);
    EXPECT_EQ(cpu.r[8], 494u - 83);
}

TEST_F(IdleSkip, ForeignVisitsNeedAnAuditedCandidate) {
    store_mode(kOther + 4);
    cpu.r[8] = 500;
    for (int i = 0; i < 12; ++i) iterate(12, [&] { --cpu.r[8]; idle_skip_tick(&cpu, kOther); });
    EXPECT_EQ(stats().skips, 0u);
}

TEST_F(IdleSkip, StoreCounterWordIsCountedDown) {
    store_mode(kLoop);
    uint32_t v = 300;
    for (int i = 0; i < 6; ++i)
        iterate(12, [&] { mem_write32(kWord, --v); }, [&] { horizon_in(1000); sched_state.last_catch_up = sched_state.counter; });
    ASSERT_EQ(stats().skips, 1u);
    EXPECT_EQ(stats().skipped_cycles, 84u * 12);
    EXPECT_EQ(mem_read32(kWord), v - 84);
}

}  // namespace
