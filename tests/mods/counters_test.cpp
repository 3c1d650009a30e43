// The provider phase ring and the named counters.
#include <string>
#include <vector>

#include "mods/mod_counters.h"
#include "mods/mod_runtime.h"
#include "mods_fixture.h"

namespace {

using namespace mods_test;

// Overfills the phase ring and the named counter table, then checks what their readers hand back.
// A ModPhase writes its record when it is destroyed, so scope order decides record order, and a
// record counts as ok only after succeeded() was called. The tests share process-wide state, so
// each begins with reset_machine() and can expect sequences from 1 and counts from 0.
TEST(Phases, TheRingKeepsTheNewest256) {
    reset_machine();
    for (int i = 0; i < 300; ++i) {
        ModPhase phase(i % 16, "pkg", "feat");
        if (i % 2) phase.succeeded();
    }
    std::vector<host_timing_record> all(300);
    uint64_t total = 0, overwritten = 0;
    EXPECT_EQ(mod_phase_records_read(all.data(), 300, &total, &overwritten), 256);
    EXPECT_EQ(total, 300u);
    EXPECT_EQ(overwritten, 44u);
    EXPECT_EQ(all[0].sequence, 45u);
    EXPECT_EQ(all[255].sequence, 300u);
    EXPECT_FALSE(all[0].ok) << "record 45 is phase 44, which did not succeed";
    EXPECT_TRUE(all[1].ok);
    host_timing_record ten[10];
    EXPECT_EQ(mod_phase_records_read(ten, 10, nullptr, nullptr), 10);
    EXPECT_EQ(ten[0].sequence, 291u) << "the 10 newest, oldest first";
    EXPECT_EQ(ten[9].sequence, 300u);
    EXPECT_EQ(mod_phase_records_read(nullptr, 10, &total, nullptr), 0);
}

TEST(Phases, NamesAndNesting) {
    reset_machine();
    EXPECT_STREQ(mod_phase_name(13), "plugin_activation");
    EXPECT_STREQ(mod_phase_name(14), "plugin_callback");
    EXPECT_STREQ(mod_phase_name(16), "unknown");
    {
        ModPhase outer(MOD_PHASE_PLUGIN_ACTIVATION);
        // The destructors run in reverse, so the inner record comes first and names the outer one
        // as its parent. Its 70-character name comes back as 63 characters with truncated set.
        ModPhase inner(MOD_PHASE_PLUGIN_CALLBACK, std::string(70, 'p').c_str(), "f");
    }
    host_timing_record r[2];
    ASSERT_EQ(mod_phase_records_read(r, 2, nullptr, nullptr), 2);
    EXPECT_EQ(r[0].kind, MOD_PHASE_PLUGIN_CALLBACK) << "the inner one closes first";
    EXPECT_EQ(r[0].parent, r[1].id);
    EXPECT_TRUE(r[0].truncated);
    EXPECT_EQ(std::string(r[0].name).size(), 63u);
}

TEST(Counters, The129thNameAddsToTheOverflow) {
    reset_machine();
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < 129; ++i) names.push_back("event." + std::to_string(i));
    for (const std::string& n : names) mod_counter_add(n.c_str(), 2);
    const std::string twin = "event.0";  // another pointer to an equal text
    // Names match by text, so event.0 reaches 2 + 5 = 7 through a different pointer.
    mod_counter_add(twin.c_str(), 5);
    mod_counter_vblank_tick();
    // Only event.1 is added to after the tick, so its frame is 1 while event.0 stays at 0.
    mod_counter_add(names[1].c_str(), 1);
    // Null and empty names count nowhere: the overflow stays at the 2 that event.128 brought.
    mod_counter_add(nullptr, 9);
    mod_counter_add("", 9);
    const char* got[128];
    uint64_t counts[128], frames[128], overflow = 0;
    EXPECT_EQ(mod_counters_read(got, counts, frames, 128, &overflow), 128);
    EXPECT_EQ(overflow, 2u);
    EXPECT_EQ(counts[0], 7u);
    EXPECT_EQ(counts[1], 3u);
    EXPECT_EQ(frames[1], 1u);
    EXPECT_EQ(frames[0], 0u);
    EXPECT_STREQ(got[127], "event.127");
}

}  // namespace
