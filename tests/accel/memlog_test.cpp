// The access log through the bus: a recorded stretch replayed, the mismatch kinds,
// exhaustion, overflow, refusals; the lockstep counters and both report texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/bus/mem_hooks.h"
#include "core/bus/memlog.h"
#include "headless_machine.h"

namespace {

constexpr uint32_t kA = 0x80050000, kB = 0x80050004;

class Memlog : public ::testing::Test {
protected:
    cpu_state cpu{};
    void SetUp() override {
        vt_test::reset_core_modules(cpu);
        lockstep_reset();
        memlog_install();
        mem_write32(kA, 7);
    }
    void TearDown() override {
        lockstep_reset();
        mem_hook_table.access_log = nullptr;
        mem_hook_table.access_log_device_touch = nullptr;
    }
    // Records: read kA, write kB.
    void record() {
        ASSERT_EQ(memlog_record_begin(), 1);
        EXPECT_EQ(mem_read32(kA), 7u);
        mem_write32(kB, 9);
        uint32_t length = 0;
        int32_t irq = 1;
        ASSERT_EQ(memlog_record_end(&length, &irq), 1);
        EXPECT_EQ(length, 2u);
        EXPECT_EQ(irq, 0);
    }
    struct End {
        int32_t ok, kind;
        uint32_t pos, addr, value, logged;
    };
    End replay_end() {
        End e{};
        uint32_t pc = 1;
        e.ok = memlog_replay_end(&e.pos, &e.kind, &pc, &e.addr, &e.value, &e.logged);
        EXPECT_EQ(pc, 0u);
        return e;
    }
};

TEST_F(Memlog, ReplayServesTheLogAndNotesTheFirstMismatch) {
    record();
    EXPECT_EQ(mem_read32(kB), 9u) << "recording wrote through";
    struct Case {
        const char* name;
        void (*run)();
        int32_t ok, kind;
        uint32_t pos;
    };
    const Case cases[] = {
        {"same accesses", [] { mem_write32(kA, 100); (void)mem_read32(kA); mem_write32(kB, 9); }, 0, 2, 2},
        {"identical", [] { EXPECT_EQ(mem_read32(kA), 7u); mem_write32(kB, 9); }, 1, 0, 2},
        {"write value differs", [] { (void)mem_read32(kA); mem_write32(kB, 10); }, 0, 3, 2},
        {"read elsewhere", [] { EXPECT_EQ(mem_read32(kB), 0u); }, 0, 1, 0},
        {"left over", [] { (void)mem_read32(kA); }, 0, 0, 1},
        {"past the end", [] { (void)mem_read32(kA); mem_write32(kB, 9); EXPECT_EQ(mem_read32(kA), 0u); }, 0, 0, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        mem_host_write32(kB, 1);
        ASSERT_EQ(memlog_replay_begin(), 1);
        k.run();
        const End e = replay_end();
        EXPECT_EQ(e.ok, k.ok);
        EXPECT_EQ(e.kind, k.kind);
        EXPECT_EQ(e.pos, k.pos);
        EXPECT_EQ(mem_read32(kB), 1u) << "a replay writes nothing";
    }
}

TEST_F(Memlog, RefusalsOverflowAndDeviceTouch) {
    ASSERT_EQ(memlog_record_begin(), 1);
    EXPECT_EQ(memlog_record_begin(), 0);
    EXPECT_EQ(memlog_replay_begin(), 0);
    for (uint32_t i = 0; i <= MEMLOG_CAPACITY; ++i) (void)mem_read32(kA);
    EXPECT_EQ(memlog_record_end(nullptr, nullptr), 0) << "overflowed";
    EXPECT_EQ(memlog_replay_begin(), 0);
    EXPECT_EQ(memlog_replay_end(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(memlog_record_begin(), 1);
    memlog_device_touch();
    memlog_slice_tick();
    int32_t irq = 0;
    EXPECT_EQ(memlog_record_end(nullptr, &irq), 0);
    EXPECT_EQ(irq, 1);
    EXPECT_EQ(memlog_replay_begin(), 0);
}

TEST_F(Memlog, LockstepCountsAndBothTextsAreJson) {
    lockstep_begin(0x80020000, &cpu);  // window off: nothing
    lockstep_arm(0, 10);
    lockstep_begin(0x00001000, &cpu);  // below 64 KiB: ignored
    lockstep_end(0x00001000, &cpu, 0);
    lockstep_begin(0x80020000, &cpu);
    lockstep_begin(0x80030000, &cpu);  // a check is open
    lockstep_end(0x80020000, &cpu, 0);
    lockstep_begin(0x80020000, &cpu);
    lockstep_end(0x80030000, &cpu, 0);
    lockstep_arm(5, 10);
    lockstep_begin(0x80020000, &cpu);  // frame 0 outside the window
    const lockstep_counters n = lockstep_get_counters();
    EXPECT_EQ(n.skipped_unhandled, 1u);
    EXPECT_EQ(n.skipped_conflict, 2u);
    EXPECT_EQ(n.skipped_disabled, 1u);
    char buf[2048];
    lockstep_func_json(buf, sizeof buf);
    const nlohmann::json f = nlohmann::json::parse(buf);
    EXPECT_EQ(f["kind"], "none");
    EXPECT_EQ(f["skipped_conflict"], 2);
    EXPECT_EQ(f["window"], nlohmann::json::array({5, 10}));
    lockstep_block_arm(1, 2);
    lockstep_block_json(buf, sizeof buf);
    const nlohmann::json b = nlohmann::json::parse(buf);
    EXPECT_EQ(b["block"], "0x00000000");
    EXPECT_EQ(b["window"], nlohmann::json::array({1, 2}));
    EXPECT_TRUE(b["trace"].empty());
}

}  // namespace
