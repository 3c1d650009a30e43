// Dispatch over the armed tables: order, skips, instruction and memory sites, the
// native hook table, and arming's results.
#include <string>
#include <vector>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/dispatch/mod_sites.h"
#include "core/interp/interp_entry.h"
#include "headless_machine.h"
#include "mods/hook_dispatch.h"
#include "mods/hook_registry.h"
#include "mods/mod_arm.h"
#include "mods/mod_counters.h"
#include "mods/mod_runtime.h"
#include "mods/overrides.h"
#include "mods_fixture.h"

namespace {

using namespace mods_test;
using MorvelantV4::mod_runtime_state;

// Registers hooks under named groups, arms a plan that names some of those groups, then calls the
// dispatch entry points directly and checks which hooks ran and what they did to the CPU state.
// The hooks are plain functions, so they report through the two variables here, which SetUp
// resets. Registration alone does nothing: a hook runs only once its group is armed. The native
// hook table and the overrides work without groups, and the last test reaches them through the
// interpreter.
std::vector<std::string> ran;  // "<group-stem>@pc" in the order the hooks ran
int skip_from_hook = 0;        // what mod_hook_skip_function answered last

void hook_a(cpu_state*, uint32_t pc) { ran.push_back("a@" + std::to_string(pc)); }
void hook_b(cpu_state*, uint32_t pc) { ran.push_back("b@" + std::to_string(pc)); }
void skipping(cpu_state* ctx, uint32_t pc) {
    ran.push_back("skip@" + std::to_string(pc));
    // Register 2 is v0, the MIPS result register; the caller finds this value there once the
    // function is skipped.
    ctx->r[2] = 77;  // the hooked function's result
    skip_from_hook = mod_hook_skip_function(ctx);
}
void skip_from_instruction(cpu_state* ctx, uint32_t) { skip_from_hook = mod_hook_skip_function(ctx); }
// An instruction hook must leave the pc alone; this one breaks that rule for the death test.
void moves_pc(cpu_state* ctx, uint32_t) { ctx->pc += 4; }
uint32_t redirect(cpu_state*, uint32_t, uint32_t, uint32_t address) { return address + 0x100; }
// An address that is 2 past a multiple of 4 is not valid for a word load.
uint32_t misalign(cpu_state*, uint32_t, uint32_t, uint32_t address) { return address + 2; }

class Dispatch : public ModsTest {
protected:
    void SetUp() override {
        ModsTest::SetUp();
        ran.clear();
        // Neither answer of the skip call is -1, so a 0 or 1 afterwards proves that the hook ran.
        skip_from_hook = -1;
        // Register 31 is the return address. Wherever a hook takes the call, the tests expect the
        // pc to land here.
        cpu.r[31] = 0x80001234;
    }
};

TEST_F(Dispatch, APlanWithoutPluginsArmsWithNothingCounted) {
    arm_plugins({});
    EXPECT_EQ(mod_arm_error(), nullptr);
    EXPECT_EQ(mod_counts.entry + mod_counts.dispatch + mod_counts.instruction, 0u);
    EXPECT_EQ(mod_pc_hooks_at_entry(&cpu, 0x80010000), 0);
}

TEST_F(Dispatch, EntryHooksRunInPlanOrderAndOnlyForPlanGroups) {
    const std::string a = fresh_group("a"), b = fresh_group("b"), idle = fresh_group("idle");
    ASSERT_TRUE(register_pc_hook(b.c_str(), 0x80010000, hook_b));
    // Registered after b and at the unmirrored address, yet it runs first: the plan's group order
    // decides, and 0x80010000 and 0x00010000 are one place once the segment bits are masked off.
    ASSERT_TRUE(register_pc_hook(a.c_str(), 0x00010000, hook_a));
    ASSERT_TRUE(register_pc_hook(idle.c_str(), 0x80010000, hook_a));
    arm_plugins({a, b});
    EXPECT_EQ(mod_counts.entry, 2u) << "the group no plugin names stays dormant";
    EXPECT_EQ(MorvelantV4::mod_armed_tables().entry[0].pc, 0x00010000u);
    EXPECT_EQ(mod_pc_hooks_at_entry(&cpu, 0x80010000), 0);
    const std::vector<std::string> order{"a@" + std::to_string(0x80010000u), "b@" + std::to_string(0x80010000u)};
    EXPECT_EQ(ran, order);
    EXPECT_EQ(mod_runtime_state().current_feature, nullptr) << "the runner put the context back";
}

TEST_F(Dispatch, ASkipEndsTheRunWithTheHooksResult) {
    const std::string a = fresh_group("a"), b = fresh_group("b");
    ASSERT_TRUE(register_pc_hook(a.c_str(), 0x80010000, skipping));
    ASSERT_TRUE(register_pc_hook(b.c_str(), 0x80010000, hook_b));
    arm_plugins({a, b});
    EXPECT_EQ(mod_pc_hooks_at_entry(&cpu, 0x80010000), 1);
    EXPECT_EQ(skip_from_hook, 1);
    EXPECT_EQ(cpu.pc, 0x80001234u);
    EXPECT_EQ(cpu.r[2], 77u);
    EXPECT_EQ(ran.size(), 1u) << "the later hook of that pc does not run";
    // The request must not outlive the call, or the next entry would start with a skip pending.
    EXPECT_FALSE(mod_runtime_state().skip_requested);
}

TEST_F(Dispatch, ASkipIsRefusedOutsideAnEntryHookAndForAnotherContext) {
    // No hook is running here, so there is nothing to skip.
    EXPECT_EQ(mod_hook_skip_function(&cpu), 0);
    const std::string g = fresh_group("i");
    ASSERT_TRUE(register_instruction_hook(g.c_str(), 0x80010000, 0, skip_from_instruction));
    arm_plugins({g});
    mod_instruction_hook(&cpu, 0x80010000, 0);
    // A 0 and not SetUp's -1: the instruction hook did run and its request was refused.
    EXPECT_EQ(skip_from_hook, 0);
    cpu_state other{};
    // Sets by hand what the state holds while an entry hook runs. The skip is then granted only
    // for the context that hook was given, not for another one.
    mod_runtime_state().hook_context = &other;
    mod_runtime_state().current_feature = &mod_runtime_state().committed_plan.plugins[0];
    EXPECT_EQ(mod_hook_skip_function(&cpu), 0);
    EXPECT_EQ(mod_hook_skip_function(&other), 1);
}

TEST_F(Dispatch, AStaleInstructionWordSilencesItsHook) {
    const std::string g = fresh_group("i");
    mem_host_write32(0x80010000, 0x24020001);
    ASSERT_TRUE(register_instruction_hook(g.c_str(), 0x80010000, 0x24020001, hook_a));
    arm_plugins({g});
    EXPECT_NE(mod_counts.instruction, 0u);
    mod_instruction_hook(&cpu, 0x80010000, 0x24020001);
    EXPECT_EQ(ran.size(), 1u);
    mem_host_write32(0x80010000, 0x24020002);  // an overlay replaced the code
    // The first call fails because its word is not the registered one, the second because memory
    // no longer holds that word. Both must agree for the hook to run.
    mod_instruction_hook(&cpu, 0x80010000, 0x24020002);
    mod_instruction_hook(&cpu, 0x80010000, 0x24020001);
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(Dispatch, AnInstructionHookThatMovesThePcStopsTheProgram) {
    const std::string g = fresh_group("i");
    ASSERT_TRUE(register_instruction_hook(g.c_str(), 0x80010000, 0, moves_pc));
    arm_plugins({g});
    // The statement runs in a child process, so the stop does not end the test program. The empty
    // pattern accepts any message.
    EXPECT_DEATH(mod_instruction_hook(&cpu, 0x80010000, 0), "");
}

TEST_F(Dispatch, MemorySitesMoveTheAddressUnlessTheyMisalignIt) {
    const std::string a = fresh_group("m"), b = fresh_group("m");
    mem_host_write32(0x80010000, 0x8C820010);  // lw v0, 16(a0)
    ASSERT_TRUE(register_memory_hook(a.c_str(), 0x80010000, 0x8C820010, redirect));
    ASSERT_TRUE(register_memory_hook(b.c_str(), 0x80010000, 0x8C820010, misalign));
    arm_plugins({a, b});
    // The first hook moves 0x80020000 to 0x80020100. The second would make it 0x80020102, which a
    // word load cannot use, so that step is dropped and counted and the earlier address stands.
    EXPECT_EQ(mod_memory_hook(&cpu, 0x80010000, 0x8C820010, 0x80020000), 0x80020100u);
    const char* names[4];
    uint64_t counts[4];
    ASSERT_EQ(mod_counters_read(names, counts, nullptr, 4, nullptr), 1);
    EXPECT_STREQ(names[0], "mod.memory_address.bad_alignment");
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(mod_memory_hook(&cpu, 0x80010000, 0x8C820014, 0x80020000), 0x80020000u) << "another word";
}

TEST_F(Dispatch, DispatchHooksRunTheFirstOfTheirPcAndReturn) {
    const std::string g = fresh_group("d");
    // 0xBFC00100 masked with 0x1FFFFFFF is 0x1FC00100, the address asked for below.
    ASSERT_TRUE(register_dispatch_hook(g.c_str(), 0xBFC00100, hook_a));
    arm_plugins({g});
    EXPECT_EQ(mod_site_dispatch_check(&cpu, 0x1FC00100), 1);
    EXPECT_EQ(cpu.pc, 0x80001234u);
    EXPECT_EQ(mod_pc_hooks_at_dispatch(&cpu, 0x1FC00104), 0);
}

TEST_F(Dispatch, TheNativeTableTakesTheCallOnANonZeroAnswer) {
    // Static because the lambda has to become a plain function pointer and so cannot capture.
    static int depth_seen = -1;
    ASSERT_TRUE(mod_pc_hook_add(0x80010000, [](cpu_state*, uint32_t) {
        depth_seen = mod_in_hook();
        return int32_t(1);
    }));
    ASSERT_TRUE(mod_pc_hook_add(0x80010004, [](cpu_state*, uint32_t) { return int32_t(0); }));
    EXPECT_EQ(mod_pc_hook_dispatch(&cpu, 0x00010000), 1);
    EXPECT_EQ(depth_seen, 1);
    EXPECT_EQ(cpu.pc, 0x80001234u);
    // Cleared first, so that a declined call can be seen to leave the pc untouched.
    cpu.pc = 0;
    EXPECT_EQ(mod_pc_hook_dispatch(&cpu, 0x80010004), 0);
    EXPECT_EQ(cpu.pc, 0u);
    const mod_native_hook_fn decline = [](cpu_state*, uint32_t) { return int32_t(0); };
    // Two hooks are in the table already, so i from 2 to 63 adds 62 more and fills all 64 slots.
    for (uint32_t i = 2; i < 64; ++i) ASSERT_TRUE(mod_pc_hook_add(0x80020000 + 4 * i, decline)) << i;
    EXPECT_FALSE(mod_pc_hook_add(0x80030000, decline)) << "64 slots";
    mod_pc_hooks_clear();
    EXPECT_EQ(mod_pc_hook_dispatch(&cpu, 0x80010000), 0);
}

TEST_F(Dispatch, ArmingWithoutAPlanStillResetsEveryGroup) {
    static int resets = 0;
    const std::string g = fresh_group("r");
    ASSERT_TRUE(set_hook_group_reset(g.c_str(), [] { ++resets; }));
    ASSERT_TRUE(register_pc_hook(g.c_str(), 0x80010000, hook_a));
    mod_arm_plan();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(mod_counts.entry, 0u);
}

// What the mod runtime publishes the interpreter asks at the code it enters: a native
// hook or a function override there takes the call; once cleared, the code runs.
TEST_F(Dispatch, TheInterpreterAsksTheNativeTableAndOverridesAtItsEntry) {
    constexpr uint32_t kCode = 0x80010000, kV0 = 2, kV1 = 3;
    struct Case {
        const char* name;
        void (*install)();
    } const cases[] = {
        {"a native hook", [] {
             ASSERT_TRUE(mod_pc_hook_add(kCode, [](cpu_state* c, uint32_t) {
                 c->r[kV1] = 1;
                 return int32_t(1);
             }));
         }},
        {"a function override", [] {
             const mod_override_handler take = [](cpu_state* c) {
                 c->r[kV1] = 1;
                 return int32_t(1);
             };
             ASSERT_EQ(mod_override_register("o", kCode, take, nullptr, 0, 1, 0), 0);
             mod_override_install();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_machine();
        vt_test::reset_core_modules(cpu);
        const uint32_t code[] = {0x24020007, 0x03E00008, 0};  // li v0, 7; jr ra; nop
        for (uint32_t i = 0; i < 3; ++i) mem_write32(kCode + 4 * i, code[i]);
        // Takes the physical address and the 12 bytes just written, so that code cached for these
        // pages is not taken for the new code.
        mem_mark_pages_dirty(kCode & 0x1FFFFFFF, sizeof code);
        c.install();
        // Armed comes first, since the second round clears what install() set up and expects the
        // same code to run untouched.
        for (const bool armed : {true, false}) {
            SCOPED_TRACE(armed ? "armed" : "cleared");
            if (!armed) {
                mod_pc_hooks_clear();
                mod_override_clear_plan();
            }
            // With a return address of 0 both ways end at pc 0, so the registers have to tell them
            // apart: a taken call sets v1 to 1 and leaves v0 at 0, the code itself sets v0 to 7.
            cpu.r[31] = 0;
            cpu.r[kV0] = cpu.r[kV1] = 0;
            EXPECT_EQ(interpret_at(&cpu, kCode, 0), 1);
            EXPECT_EQ(cpu.pc, 0u);
            EXPECT_EQ(cpu.r[kV1], armed ? 1u : 0u);
            EXPECT_EQ(cpu.r[kV0], armed ? 0u : 7u);
        }
    }
}

}  // namespace
