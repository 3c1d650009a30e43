// The data-shard recorder: inert as the program runs it, and with a recording armed the
// bus's reads and writes, the address classes and the poison reasons.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "core/bus/datashard.h"
#include "core/bus/mem_store_fast.h"
#include "core/cpu/guest_access.h"
#include "headless_machine.h"
#include "temp_dir.h"

namespace {

// Returns the recorder's counters as parsed JSON. datashard_stats writes bare members without the
// enclosing braces, so they are added here before parsing. Its return value must equal the text's
// length, terminator not counted.
nlohmann::json stats() {
    char text[1024];
    const int n = datashard_stats(text, sizeof text);
    EXPECT_EQ(n, int(std::strlen(text)));
    return nlohmann::json::parse("{" + std::string(text) + "}");
}

class DataShards : public ::testing::Test {
protected:
    cpu_state cpu{};
    void SetUp() override {
        vt_test::reset_core_modules(cpu);
        datashard_reset();
    }
    // The recorder's state is global, so a recording left armed by one test would go on into the
    // next.
    void TearDown() override { datashard_reset(); }
};

TEST_F(DataShards, OffByDefaultNothingCounts) {
    // These accesses and poisons come while no recording is armed. The same port read, made under
    // an armed recording, counts as poison_mmio in the next test.
    mem_write32(0x80001000, 5);
    (void)mem_read32(0x80001000);
    (void)mem_read16(0x1F801810);
    datashard_poison_dma();
    datashard_poison_thread();
    datashard_set_enabled(1);
    const nlohmann::json s = stats();
    EXPECT_EQ(s["enabled"], 1);
    for (const auto& [key, value] : s.items()) {
        // String members are passed over here, and the poison key is checked on its own below.
        if (key != "enabled" && value.is_number()) {
            EXPECT_EQ(value, 0) << key;
        }
    }
    EXPECT_EQ(s["last_poison_key"], "0x00000000");
}

TEST_F(DataShards, AddressClassesAndPoisonReasons) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below can't capture and reach only globals and
        // free functions.
        void (*act)();
        const char* poison;  // null: none
    };
    // The DMA case raises the global dma_nesting around its write and must lower it again, or the
    // later cases would run as if inside a transfer. The budget case passes the limit by one byte
    // in a single read.
    const Case cases[] = {
        {"BIOS ROM read ignored", [] { (void)mem_read32(0xBFC00000); }, nullptr},
        {"I/O port read", [] { (void)mem_read32(0x1F801810); }, "poison_mmio"},
        {"past RAM's mirror", [] { datashard_note_read(0x00900000, 4); }, "poison_mmio"},
        {"scratchpad read", [] { (void)mem_read16(0x1F800010); }, nullptr},
        {"write in a DMA transfer", [] {
             ++dma_nesting;
             mem_write32(0x80002000, 1);
             --dma_nesting;
         }, "poison_dma"},
        {"thread created", [] { datashard_poison_thread(); }, "poison_thread"},
        {"over the budget", [] { datashard_note_read(0x80000000, DATASHARD_BUDGET + 1); }, "poison_budget"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Resetting before arming starts the counters at zero, which lets each case expect exactly
        // 0 or 1.
        datashard_reset();
        datashard_arm_for_test(0x1234);
        k.act();
        const nlohmann::json s = stats();
        // Going through all five reasons also catches a poison counted under the wrong one. No
        // case expects poison_stale.
        for (const char* reason : {"poison_mmio", "poison_dma", "poison_thread", "poison_budget", "poison_stale"})
            EXPECT_EQ(s[reason], k.poison && std::string(k.poison) == reason ? 1 : 0) << reason;
        EXPECT_EQ(s["captures_poisoned"], k.poison ? 1 : 0);
        EXPECT_EQ(s["last_poison_key"], k.poison ? "0x00001234" : "0x00000000");
    }
}

TEST_F(DataShards, FirstReadsKeepTheValueAndSkipBytesWrittenFirst) {
    // Written before arming, so it only sets up memory. Little-endian, 0x3000 to 0x3003 hold 11 22
    // 33 44.
    mem_host_write32(0x80003000, 0x44332211);
    datashard_arm_for_test(1);
    // Replaces the upper two bytes, so the word read next mixes two untouched bytes (11 22) with
    // two written during the recording (EF BE).
    mem_write16(0x80003002, 0xBEEF);
    EXPECT_EQ(mem_read32(0x80003000), 0xBEEF2211u);
    uint8_t value = 0;
    EXPECT_TRUE(datashard_first_read(0x3000, &value));
    EXPECT_EQ(value, 0x11);
    EXPECT_TRUE(datashard_first_read(0x3001, &value));
    EXPECT_EQ(value, 0x22);
    EXPECT_FALSE(datashard_first_read(0x3002, nullptr)) << "written before it was read";
    EXPECT_FALSE(datashard_first_read(0x3003, nullptr));
    (void)mem_read16(0x1F800004);
    // Scratchpad bytes are looked up from 0x800000 on, just above the largest RAM offset, so
    // 0x1F800004 becomes 0x800004.
    EXPECT_TRUE(datashard_first_read(0x800004, nullptr));
    // A poisoned recording takes nothing more.
    datashard_poison_thread();
    (void)mem_read32(0x80004000);
    EXPECT_FALSE(datashard_first_read(0x4000, nullptr));
}

// The fast RAM paths of generated code and the interpreter give way to the bus while a
// recording runs, so their loads and stores reach it too.
TEST_F(DataShards, TheFastPathsGiveWayWhileRecording) {
    uint32_t off = 0;
    // Both fast paths must be open first, or their refusal after arming would prove nothing.
    EXPECT_TRUE(guest_fast_offset(0x80005000, 4, &off));
    EXPECT_TRUE(mem_store_plain_now());
    datashard_arm_for_test(7);
    EXPECT_FALSE(guest_fast_offset(0x80005000, 4, &off));
    EXPECT_FALSE(mem_store_plain_now());
    cpu.write32 = mem_write32;
    cpu.read32 = mem_read32;
    EXPECT_EQ(mem_store_fast(0x80005000, 0x44332211, 4), 0) << "generated code's inline store declines";
    cpu.write32(0x80005000, 0x44332211);  // and takes the callback
    // Reads the word after the stored one, so the two checks below tell a loaded byte from a
    // written one.
    EXPECT_EQ(guest_read32(&cpu, 0x80005004), 0u);
    EXPECT_TRUE(datashard_first_read(0x5004, nullptr)) << "the generated code's load was noted";
    EXPECT_FALSE(datashard_first_read(0x5000, nullptr)) << "written before it was read";
    EXPECT_EQ(stats()["captures_poisoned"], 0);
    datashard_reset();
    EXPECT_TRUE(guest_fast_offset(0x80005000, 4, &off));
}

TEST_F(DataShards, FolderMadeInTheCache) {
    vt_test::TempDir dir;
    // The test makes no cache folder itself, so the call has to create the missing parents too.
    ASSERT_TRUE(datashard_dir_init((dir.path() + "/cache").c_str(), "GAME"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/cache/GAME/datashards"));
    EXPECT_FALSE(datashard_dir_init(std::string(1100, 'a').c_str(), "GAME"));
}

}  // namespace
