// The mod hooks on guest code: the game cases' mod case under a two-plugin plan, once
// interpreted and once through its compiled form (hookable functions, compiled mod
// sites), ending in the same guest state: entry hooks in plan order, a skip returning
// the hook's v0, an instruction hook whose stale twin stays silent, a load moved and a
// misaligned move refused and counted, a guarded override that runs and then misses.
#include <gtest/gtest.h>

#include "../guest/game_cases/game_cases.h"
#include "core/bus/mem.h"
#include "machine.h"
#include "mods/guest_memory.h"
#include "mods/hook_dispatch.h"
#include "mods/hook_registry.h"
#include "mods/mod_arm.h"
#include "mods/mod_counters.h"
#include "mods/mod_runtime.h"
#include "mods/overrides.h"

using namespace recomp_test;

namespace {

// Word 15 of the result area holds the count and the marks follow it: after 'A' then 'B' it reads
// 2, with 'A' at kOrder + 4 and 'B' at kOrder + 8. Results checked by index stay below it (0 to
// 9).
constexpr uint32_t kOrder = GAME_OUT + 15 * 4;  // how many entry hooks ran, then their marks
constexpr uint32_t kInsnWord = 0x24820007;      // addiu v0, a0, 7
constexpr uint32_t kLoadWord = 0x8C820000;      // lw v0, 0(a0)

// The old count picks the slot, so the mark lands just past the earlier ones. It relies on the
// count being zero when a run starts.
void mark(uint32_t what) {
    const uint32_t n = mod_read32(kOrder);
    mod_write32(kOrder + 4 + 4 * n, what);
    mod_write32(kOrder, n + 1);
}
void count_at(uint32_t index) { mod_write32(GAME_OUT + 4 * index, mod_read32(GAME_OUT + 4 * index) + 1); }

void first_entry(cpu_state*, uint32_t) { mark('A'); }
void second_entry(cpu_state*, uint32_t) { mark('B'); }
// v0 is r[2]; the value set here is what the caller of the skipped function stores as its result.
void skip_with_result(cpu_state* ctx, uint32_t) {
    ctx->r[2] = 4242;
    mod_hook_skip_function(ctx);
}
void after_skip(cpu_state*, uint32_t) { mark('X'); }
void insn_counted(cpu_state*, uint32_t) { count_at(8); }
void stale_counted(cpu_state*, uint32_t) { count_at(9); }
void moves_pc(cpu_state* ctx, uint32_t) { ctx->pc += 8; }
// Keeps a word-aligned address aligned, so the move is allowed.
uint32_t next_word(cpu_state*, uint32_t, uint32_t, uint32_t a) { return a + 4; }
// Two bytes on from a word-aligned address is no multiple of 4, which lw needs, so this move is
// the one refused. It is refused whether it is handed the original address or the one next_word
// gave.
uint32_t half_word_on(cpu_state*, uint32_t, uint32_t, uint32_t a) { return a + 2; }
int32_t override_result(cpu_state* ctx) {
    ctx->r[2] = 0x777;
    return 1;
}

const std::string kFirst = "case-first", kSecond = "case-second", kAborts = "case-aborts";

// Registers for all three plugins once per process; the plan armed for a run then picks whose
// hooks take part.
void register_hooks() {
    static bool done = false;
    if (done) return;
    done = true;
    const uint32_t entered = game_symbol("mod_entered"), skipped = game_symbol("mod_skipped");
    const uint32_t insn = game_symbol("mod_insn_word"), load = game_symbol("mod_load_insn");
    // Registered before the first plugin's hook on purpose: finding 'A' ahead of 'B' then shows
    // that the plan sets the order, not the registration.
    ASSERT_TRUE(register_pc_hook(kSecond.c_str(), entered, second_entry));
    ASSERT_TRUE(register_pc_hook(kFirst.c_str(), entered, first_entry));
    ASSERT_TRUE(register_pc_hook(kFirst.c_str(), skipped, skip_with_result));
    ASSERT_TRUE(register_pc_hook(kSecond.c_str(), skipped, after_skip));
    ASSERT_TRUE(register_instruction_hook(kFirst.c_str(), insn, kInsnWord, insn_counted));
    // Expects 0x24820008 where the guest holds 0x24820007, so it stands for a hook written against
    // other code.
    ASSERT_TRUE(register_instruction_hook(kSecond.c_str(), insn, kInsnWord + 1, stale_counted));
    ASSERT_TRUE(register_memory_hook(kFirst.c_str(), load, kLoadWord, next_word));
    ASSERT_TRUE(register_memory_hook(kSecond.c_str(), load, kLoadWord, half_word_on));
    ASSERT_TRUE(register_instruction_hook(kAborts.c_str(), insn, kInsnWord, moves_pc));
    static const uint32_t guard[2] = {0x38820055, 0x03E00008};  // xori v0, a0, 0x55; jr ra
    // The guard is two words long, and the last argument is the 25 cycles charged when the
    // override runs.
    ASSERT_TRUE(MorvelantV4::mod_override_request_add("mod_overridden", kFirst.c_str(),
                                                      game_symbol("mod_overridden"), override_result, guard, 2, 25));
}

// Carries the plan to arm(), which takes no arguments; its order becomes the plan's order.
std::vector<std::string> plugins;

// The plan armed on the machine run_exe has just reset.
void arm() {
    MorvelantV4::ModResolution plan;
    plan.ok = true;
    for (const std::string& id : plugins) plan.plugins.push_back({id, "pkg-" + id, "feat"});
    MorvelantV4::mod_commit_plan(plan);
    // Cleared before each run, so a counter read afterwards speaks of that run alone.
    mod_counters_reset();
    mod_arm_plan();
}

// Sets the plan before the run, since arm() reads it from inside run_game, and takes the callback
// away afterwards so that later runs are not armed by it. The counters stay as the run left them
// until the next arming.
GuestRun run_mods(const game_tables& tables, std::vector<std::string> plan) {
    register_hooks();
    plugins = std::move(plan);
    game_set_before_run(arm);
    const GuestRun r = run_game(tables, game_symbol("case_mods"));
    game_set_before_run(nullptr);
    return r;
}

uint32_t out(const GuestRun& r, uint32_t index) { return ram_word(r, GAME_OUT + 4 * index); }

// Looks the counter up by name among at most eight; a name not found reads as 0, the same as one
// never raised.
uint64_t bad_alignments() {
    const char* names[8];
    uint64_t counts[8];
    const int n = mod_counters_read(names, counts, nullptr, 8, nullptr);
    for (int i = 0; i < n && i < 8; ++i)
        if (std::string(names[i]) == "mod.memory_address.bad_alignment") return counts[i];
    return 0;
}

class ModCase : public ::testing::Test {
protected:
    void TearDown() override {
        // The reset comes first, so the arming after it finds no plan.
        MorvelantV4::mod_runtime_reset();
        mod_arm_plan();  // nothing committed: the tables and the plan's override go
    }
};

TEST_F(ModCase, InterpretedAndCompiledRunsEndAlike) {
    const GuestRun interp = run_mods(hooks_only(vt_gamecases_game_tables), {kFirst, kSecond});
    // Read before the compiled run, whose arming clears the counters.
    const uint64_t interp_bad = bad_alignments();
    const GuestRun native = run_mods(vt_gamecases_game_tables, {kFirst, kSecond});
    ASSERT_EQ(native.state, interp.state);
    EXPECT_EQ(difference(interp, native), "");
    EXPECT_LT(native.interpreted, interp.interpreted) << "the compiled form ran";
    for (const GuestRun* r : {&interp, &native}) {
        SCOPED_TRACE(r == &interp ? "interpreted" : "compiled");
        EXPECT_EQ(out(*r, 0), 16u) << "the entered function ran after its hooks";
        EXPECT_EQ(ram_word(*r, kOrder), 2u);
        EXPECT_EQ(ram_word(*r, kOrder + 4), uint32_t('A')) << "plan order: the first plugin's hook first";
        EXPECT_EQ(ram_word(*r, kOrder + 8), uint32_t('B'));
        EXPECT_EQ(out(*r, 1), 4242u) << "the skip returns the hook's v0; the later hook does not run";
        EXPECT_EQ(out(*r, 2), 8u);
        EXPECT_EQ(out(*r, 8), 1u) << "the instruction hook ran once";
        EXPECT_EQ(out(*r, 9), 0u) << "its twin expecting another word stays silent";
        EXPECT_EQ(out(*r, 3), 22u) << "the load read the moved address";
        EXPECT_EQ(out(*r, 4), 0x777u) << "the guarded override ran";
        // The guest's store changes the guarded xori, so the override no longer matches and the
        // real function runs: 2 ^ 0x66 is 0x64, where the unchanged code would give 0x57.
        EXPECT_EQ(out(*r, 5), 2u ^ 0x66u) << "after the store into its guard the function runs";
    }
    EXPECT_EQ(interp_bad, 1u);
    EXPECT_EQ(bad_alignments(), 1u) << "the misaligned move is refused and counted";
    uint64_t hits = 0, misses = 0;
    ASSERT_EQ(mod_override_count(), 1);
    mod_override_info(0, nullptr, 0, nullptr, &hits, &misses, nullptr, nullptr);
    // One hit after two runs: the figure covers the compiled run, not the sum of both.
    EXPECT_EQ(hits, 1u);
    EXPECT_GE(misses, 1u);
}

TEST_F(ModCase, TheOverrideChargesItsCycles) {
    const GuestRun with = run_mods(hooks_only(vt_gamecases_game_tables), {kFirst});
    // Needed because register_hooks() does nothing on its second call: the request added below,
    // alike but for a charge of 0, stays in force for the second run. The two runs then differ by
    // the 25 cycles alone.
    MorvelantV4::mod_override_requests_clear();
    static const uint32_t guard[2] = {0x38820055, 0x03E00008};
    ASSERT_TRUE(MorvelantV4::mod_override_request_add("mod_overridden", kFirst.c_str(),
                                                      game_symbol("mod_overridden"), override_result, guard, 2, 0));
    const GuestRun without = run_mods(hooks_only(vt_gamecases_game_tables), {kFirst});
    EXPECT_EQ(out(with, 4), 0x777u);
    EXPECT_EQ(with.cycles, without.cycles + 25);
}

TEST_F(ModCase, AnInstructionHookThatMovesThePcStopsTheProgram) {
    // A death test runs its statement in a child process, so what that run registers and arms does
    // not reach this one, and the compiled run below starts afresh.
    EXPECT_DEATH(run_mods(hooks_only(vt_gamecases_game_tables), {kAborts}), "");
    EXPECT_DEATH(run_mods(vt_gamecases_game_tables, {kAborts}), "");
}

}  // namespace
