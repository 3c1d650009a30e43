// The runner every mod callback goes through, the hook context the core saves around an
// interrupt, and the per-vblank work.
#include <stdexcept>
#include <string>

#include "mods/hook_registry.h"
#include "mods/mod_counters.h"
#include "mods/mod_install.h"
#include "mods/mod_runtime.h"
#include "mods_fixture.h"

namespace {

using namespace mods_test;
using MorvelantV4::mod_runtime_state;
using MorvelantV4::ModPlanPlugin;

// Checks the process-wide runtime state that says which feature is running, with which CPU
// context, how deeply nested, and whether a skip was requested. mod_run_as_feature sets it around
// a call and puts it back afterwards, even when the call throws; the slice hooks copy it to a byte
// buffer and back; the vblank work sets the feature for each group callback it runs. Since the
// cases share that state, each starts with reset_machine.
TEST(Runner, AThrowingCallLeavesTheContextAsItWas) {
    reset_machine();
    const ModPlanPlugin outer{"outer", "p", "f"}, inner{"inner", "p", "g"};
    cpu_state a{}, b{};
    MorvelantV4::mod_run_as_feature(&outer, &a, true, [&] {
        // Set before the nested call so that two things show: the inner run starts with the flag
        // clear, and the outer value returns after the throw.
        mod_runtime_state().skip_requested = true;
        EXPECT_THROW(MorvelantV4::mod_run_as_feature(&inner, &b, true,
                                                     [&]() -> int {
                                                         // One for the outer run and one for the inner.
                                                         EXPECT_EQ(MorvelantV4::mod_in_hook_count, 2);
                                                         EXPECT_FALSE(mod_runtime_state().skip_requested);
                                                         throw std::runtime_error("callback failed");
                                                     }),
                     std::runtime_error);
        EXPECT_EQ(mod_runtime_state().current_feature, &outer);
        EXPECT_EQ(mod_runtime_state().hook_context, &a);
        EXPECT_TRUE(mod_runtime_state().skip_requested);
        EXPECT_EQ(MorvelantV4::mod_in_hook_count, 1);
    });
    EXPECT_EQ(mod_runtime_state().current_feature, nullptr);
    EXPECT_EQ(MorvelantV4::mod_in_hook_count, 0);
}

// The save happens inside a running callback, because only then is there a feature, a context and
// a nonzero count to bring back.
TEST(HookContext, TheSliceSavesItAndAnUnwindZeroesIt) {
    reset_machine();
    slice_hooks hooks{};
    mod_fill_slice_hooks(&hooks);
    const ModPlanPlugin running{"running", "p", "f"};
    cpu_state ctx{};
    unsigned char saved[SLICE_HOOK_CONTEXT_BYTES];
    MorvelantV4::mod_run_as_feature(&running, &ctx, true, [&] {
        EXPECT_EQ(hooks.hook_running(), 1);
        hooks.hook_context_save(saved);
        // What a handler entered meanwhile leaves behind, and the long jump back.
        mod_runtime_state().current_feature = nullptr;
        // Cleared by hand so that the values seen after the restore can only have come from the
        // saved bytes.
        MorvelantV4::mod_in_hook_count = 0;
        hooks.hook_context_restore(saved);
        EXPECT_EQ(mod_runtime_state().current_feature, &running);
        EXPECT_EQ(mod_runtime_state().hook_context, &ctx);
        EXPECT_EQ(hooks.hook_running(), 1);
    });
    // A null buffer means there is no context to return to.
    hooks.hook_context_restore(nullptr);
    EXPECT_EQ(hooks.hook_running(), 0);
    EXPECT_EQ(mod_runtime_state().hook_context, nullptr);
}

// The vblank callback is a lambda without captures, so it reports through these two globals.
int vblank_runs = 0;
const ModPlanPlugin* vblank_as = nullptr;

TEST(Vblank, CountsTheFrameAndRunsThePlansGroups) {
    reset_machine();
    const std::string g = fresh_group("vb");
    ASSERT_TRUE(set_hook_group_vblank(g.c_str(), [] {
        ++vblank_runs;
        vblank_as = mod_runtime_state().current_feature;
    }));
    // The frame counter moves even though no plan is armed and no callback runs.
    mod_runtime_vblank();
    EXPECT_EQ(vblank_runs, 0) << "no plan";
    EXPECT_EQ(mod_counter_vblank(), 1u);
    arm_plugins({g});
    mod_runtime_vblank();
    EXPECT_EQ(vblank_runs, 1);
    // Compared by address: the callback must run as the plan's own plugin entry, not as a copy of
    // it.
    EXPECT_EQ(vblank_as, &mod_runtime_state().committed_plan.plugins[0]);
    mod_counter_add("after", 1);
    const char* names[1];
    uint64_t frames[1];
    ASSERT_EQ(mod_counters_read(names, nullptr, frames, 1, nullptr), 1);
    // The counter was added after two vblanks, so it carries frame 2.
    EXPECT_EQ(frames[0], 2u);
    mod_runtime_state().own_view_active = true;
    mod_runtime_vblank();
    EXPECT_EQ(vblank_runs, 1) << "not during own view";
    // A plan is still armed and own view still active at this point, so the shared state is
    // cleared before another case can see it.
    reset_machine();
}

}  // namespace
