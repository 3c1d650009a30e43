// The wait-skip's native routine against the interpreter running the same words, and
// the decisions in front of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/accel/wait_skip.h"
#include "core/interp/interp_entry.h"
#include "headless_machine.h"
#include "event_source.h"

namespace {

constexpr uint32_t kFunc = 0x80020000, kReturn = 0x80021000, kStack = 0x801FFF00;
constexpr wait_skip_trigger kTrigger{kFunc, 0x80030000, 0x80030004, 0x80030008, 0x8003000C};

using namespace accel_test;
int32_t reading;
int32_t cd_reading() { return reading; }
int32_t precise;
int32_t precise_running() { return precise; }

struct Outcome {
    cpu_state cpu;
    uint32_t stack[8];
    uint64_t cycles;
};

class WaitSkip : public ::testing::Test {
protected:
    cpu_state cpu{};
    void SetUp() override {
        vt_test::reset_core_modules(cpu);
        std::memset(mem_bios(), 0, MEM_BIOS_SIZE);
        bios_interp_backend_describe(mem_bios(), MEM_BIOS_SIZE);
        bios_backend_register(bios_interp_backend());
        bios_backend_select(bios_interp_backend());
        vt_test::install_run_hooks();
        sched_register_device(SCHED_DEV_CDROM, &kEvent);
        event_at = 0;
        reading = 0;
        precise = 0;
        wait_skip_reset();
        wait_skip_set_trigger(&kTrigger, 0);
        wait_skip_set_probes(cd_reading, precise_running);
        uint32_t words[WAIT_SKIP_ROUTINE_WORDS];
        wait_skip_routine_words(&kTrigger, words);
        for (uint32_t i = 0; i < WAIT_SKIP_ROUTINE_WORDS; ++i) mem_host_write32(kFunc + 4 * i, words[i]);
        mem_host_write32(kReturn, 0x00000008);  // jr $zero
        mem_host_write32(kReturn + 4, 0);
        mem_host_write32(kTrigger.counter_addr, 0x1234);
        mem_host_write32(kTrigger.gpustat_ptr_addr, 0x1F801814);
        mem_host_write32(kTrigger.timer1_ptr_addr, 0x1F801110);
        mem_host_write32(kTrigger.timer1_cache_addr, 5);
        for (uint32_t i = 1; i < 32; ++i) cpu.r[i] = 0x100 + i;
        cpu.r[4] = 0xFFFFFFFFu;
        cpu.r[29] = kStack;
        cpu.r[31] = kReturn;
    }
    void TearDown() override { wait_skip_reset(); }
    void interpret_from(uint32_t pc) {
        for (int i = 0; i < 100 && pc; ++i) {
            cpu.pc = 0;
            ASSERT_EQ(interpret_at(&cpu, pc, 0), 1);
            pc = cpu.pc;
        }
    }
    Outcome finish(uint64_t start) {
        Outcome o{cpu, {}, sched_now() - start};
        for (uint32_t i = 0; i < 8; ++i) o.stack[i] = mem_read32(kStack - 32 + 4 * i);
        return o;
    }
    // The run with the wait-skip asked first, as the game dispatcher does.
    Outcome skipped_run() {
        const uint64_t start = sched_now();
        EXPECT_EQ(horizon_wait_skip(&cpu, kFunc), 1);
        interpret_from(kReturn);
        return finish(start);
    }
    Outcome interpreted_run() {
        const uint64_t start = sched_now();
        interpret_from(kFunc);
        return finish(start);
    }
    wait_skip_counters counters() {
        wait_skip_counters c;
        wait_skip_get_counters(&c);
        return c;
    }
};

void expect_same_guest(const Outcome& a, const Outcome& b) {
    for (int i = 1; i < 32; ++i) EXPECT_EQ(a.cpu.r[i], b.cpu.r[i]) << "r" << i;
    EXPECT_EQ(a.cpu.hi, b.cpu.hi);
    EXPECT_EQ(a.cpu.lo, b.cpu.lo);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.stack[i], b.stack[i]) << "stack word " << i;
}

TEST_F(WaitSkip, NativeRoutineLeavesWhatTheInterpreterLeaves) {
    const Outcome want = interpreted_run();
    EXPECT_EQ(want.cpu.r[2], 0x1234u);
    EXPECT_EQ(want.cpu.r[29], kStack);
    EXPECT_EQ(want.stack[7], kReturn);  // ra saved at 28(sp)
    EXPECT_GE(want.cycles, uint64_t(WAIT_SKIP_ROUTINE_WORDS));
    SetUp();
    const Outcome got = skipped_run();
    expect_same_guest(got, want);
    EXPECT_EQ(got.cycles, want.cycles);
    EXPECT_EQ(counters().handled, 1u);
    EXPECT_EQ(counters().horizon_hits, 0u);  // no CD-ROM reading
}

TEST_F(WaitSkip, WaitsToTheHorizonAtAListedSite) {
    const Outcome want = interpreted_run();
    SetUp();
    const uint32_t sites[] = {0, kReturn, kReturn};
    wait_skip_set_sites(0, sites, 3);
    reading = 1;
    event_at = sched_now() + 5000;
    const Outcome got = skipped_run();
    expect_same_guest(got, want);
    EXPECT_EQ(got.cycles, want.cycles + 5000);
    EXPECT_EQ(counters().horizon_hits, 1u);
    EXPECT_EQ(counters().horizon_cycles, 5000u);
    char text[512];
    wait_skip_status_text(text, sizeof text);
    EXPECT_NE(std::string(text).find("\"horizon_sites\":1,\"horizon_hits\":1,\"horizon_cycles\":5000,"),
              std::string::npos)
        << text;
}

TEST_F(WaitSkip, DecisionsAndCounters) {
    struct Case {
        const char* name;
        void (*arrange)(cpu_state&);
        int32_t handled;
        uint64_t wait_skip_counters::*counter;
        uint64_t horizon_hits, extra_hits;
    };
    const Case cases[] = {
        {"a0 not -1", [](cpu_state& c) { c.r[4] = 0; }, 0, &wait_skip_counters::fallback_mode, 0, 0},
        {"switch off", [](cpu_state&) { wait_skip_set_switches(0, 1, 1); }, 0, &wait_skip_counters::fallback_mode, 0, 0},
        {"precise slice", [](cpu_state&) { precise = 1; }, 0, &wait_skip_counters::fallback_diagnostic, 0, 0},
        {"pointer layout", [](cpu_state&) { mem_host_write32(kTrigger.timer1_ptr_addr, 0); }, 0,
         &wait_skip_counters::fallback_layout, 0, 0},
        {"extra site", [](cpu_state&) {}, 1, &wait_skip_counters::handled, 0, 1},
        {"extra switch off", [](cpu_state&) { wait_skip_set_switches(1, 1, 0); }, 1, &wait_skip_counters::handled, 0, 0},
        {"horizon switch off", [](cpu_state&) { wait_skip_set_switches(1, 0, 1); }, 1, &wait_skip_counters::handled, 0, 0},
        {"any site", [](cpu_state&) { wait_skip_set_trigger(&kTrigger, 1); }, 1, &wait_skip_counters::handled, 1, 0},
        {"horizon too near", [](cpu_state&) { event_at = sched_now() + 64; }, 1, &wait_skip_counters::handled, 0, 0},
        {"horizon too far", [](cpu_state&) { event_at = sched_now() + 1200001; }, 1, &wait_skip_counters::handled, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        wait_skip_set_sites(1, &kReturn, 1);
        reading = 1;
        event_at = sched_now() + 1000;
        k.arrange(cpu);
        EXPECT_EQ(horizon_wait_skip(&cpu, kFunc), k.handled);
        EXPECT_EQ(counters().calls, 1u);
        EXPECT_EQ(counters().*k.counter, 1u);
        EXPECT_EQ(counters().horizon_hits, k.horizon_hits);
        EXPECT_EQ(counters().extra_horizon_hits, k.extra_hits);
    }
    EXPECT_EQ(horizon_wait_skip(&cpu, kFunc + 4), 0);  // not the routine: not even a call
    EXPECT_EQ(counters().calls, 1u);
}

TEST_F(WaitSkip, SiteListsKeepTheFirst48DistinctAddresses) {
    auto counts = [] {
        char text[512];
        wait_skip_status_text(text, sizeof text);
        const std::string t(text);
        auto number = [&t](const char* key) {
            const size_t at = t.find(key);
            return at == std::string::npos ? -1 : std::stoi(t.substr(at + std::strlen(key)));
        };
        return std::pair<int, int>{number("\"horizon_sites\":"), number("\"extra_horizon_sites\":")};
    };
    EXPECT_EQ(counts(), (std::pair<int, int>{0, 0}));
    sched_horizon_add_site(0);
    sched_horizon_add_site2(0);
    EXPECT_EQ(counts(), (std::pair<int, int>{0, 0}));
    for (uint32_t i = 0; i < 49; ++i) sched_horizon_add_site(0x80040000 + 8 * i);
    sched_horizon_add_site(0x80040000);  // already there, list full
    EXPECT_EQ(counts(), (std::pair<int, int>{48, 0}));
    sched_horizon_add_site2(0x80040000);
    sched_horizon_add_site2(0x80040000);
    EXPECT_EQ(counts(), (std::pair<int, int>{48, 1}));
    // The 48th address is a site, the 49th is not.
    reading = 1;
    struct Case {
        uint32_t ra;
        uint64_t horizon_hits;
    };
    for (const Case k : {Case{0x80040000 + 8 * 47, 1}, Case{0x80040000 + 8 * 48, 0}}) {
        SetUp();
        for (uint32_t i = 0; i < 49; ++i) sched_horizon_add_site(0x80040000 + 8 * i);
        reading = 1;
        event_at = sched_now() + 1000;
        cpu.r[31] = k.ra;
        mem_host_write32(k.ra, 0x00000008);
        EXPECT_EQ(horizon_wait_skip(&cpu, kFunc), 1);
        EXPECT_EQ(counters().horizon_hits, k.horizon_hits) << std::hex << k.ra;
    }
}

TEST_F(WaitSkip, ClassOfAnAddressByItsLists) {
    struct Case {
        const char* name;
        bool list1, list2, extra_switch;
        uint64_t horizon_hits, extra_hits;
    };
    const Case cases[] = {
        {"both lists, extra off", true, true, false, 1, 0},
        {"both lists, extra on", true, true, true, 1, 0},
        {"list 2 only, extra off", false, true, false, 0, 0},
        {"list 2 only, extra on", false, true, true, 0, 1},
        {"no list", false, false, true, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        if (k.list1) sched_horizon_add_site(kReturn);
        if (k.list2) sched_horizon_add_site2(kReturn);
        wait_skip_set_switches(1, 1, k.extra_switch);
        reading = 1;
        event_at = sched_now() + 1000;
        EXPECT_EQ(horizon_wait_skip(&cpu, kFunc), 1);
        EXPECT_EQ(counters().horizon_hits, k.horizon_hits);
        EXPECT_EQ(counters().extra_horizon_hits, k.extra_hits);
    }
}

}  // namespace
