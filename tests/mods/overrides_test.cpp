// Function overrides: registration codes, guards, cycles, the plan's requests and the
// arm error they give.
#include <string>

#include "core/bus/mem.h"
#include "core/time/sched.h"
#include "mods/hook_dispatch.h"
#include "mods/mod_arm.h"
#include "mods/mod_runtime.h"
#include "mods/overrides.h"
#include "mods_fixture.h"

namespace {

using namespace mods_test;

// Register 2 holds a MIPS function's return value. The 5 shows that the handler ran, and the
// answer 1 says it stood in for the function.
int32_t replaces(cpu_state* ctx) {
    ctx->r[2] = 5;
    return 1;
}
int32_t declines(cpu_state*) { return 0; }

TEST(OverrideRegistry, CodesInTheirOrder) {
    reset_machine();
    const uint32_t guard[4] = {1, 2, 3, 4};
    // Code 0 is success, 2 a bad argument and 3 an address already taken. The order matters: the
    // sixth case registers 0x80010000, and the seventh then collides with it through 0x00010000,
    // the same physical address. Refused as bad are a guard of 5 words, a count without a guard,
    // cycles below -1 and address 0x80000000.
    const struct {
        mod_override_handler handler;
        uint32_t pc;
        const uint32_t* guard;
        uint32_t count;
        int32_t cycles;
        int code;
    } cases[] = {{nullptr, 0x80010000, nullptr, 0, 0, 2}, {replaces, 0x80010000, guard, 5, 0, 2},
                 {replaces, 0x80010000, nullptr, 1, 0, 2}, {replaces, 0x80010000, nullptr, 0, -2, 2},
                 {replaces, 0x80000000, nullptr, 0, 0, 2}, {replaces, 0x80010000, guard, 4, -1, 0},
                 {replaces, 0x00010000, nullptr, 0, 0, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(mod_override_register("o", c.pc, c.handler, c.guard, c.count, 1, c.cycles), c.code) << c.pc;
    // Starts at 1 because the table already holds the one entry that succeeded above. Addresses 4
    // apart keep the fillers from colliding.
    for (uint32_t i = 1; i < MOD_OVERRIDE_CAPACITY; ++i)
        ASSERT_EQ(mod_override_register("fill", 0x80100000 + 4 * i, replaces, nullptr, 0, 1, 0), 0) << i;
    EXPECT_EQ(mod_override_register("one too many", 0x80200000, replaces, nullptr, 0, 1, 0), 1);
    // The table is full here, so code 2 instead of 1 shows that the arguments are checked before
    // the room.
    EXPECT_EQ(mod_override_register(nullptr, 0x80200000, nullptr, nullptr, 0, 1, 0), 2) << "bad arguments first";
    EXPECT_EQ(mod_override_clear_plan(), MOD_OVERRIDE_CAPACITY);
    EXPECT_EQ(mod_override_count(), 0);
}

TEST(OverrideRegistry, NamesAreCutTo63Characters) {
    reset_machine();
    const std::string long_name(80, 'n');
    ASSERT_EQ(mod_override_register(long_name.c_str(), 0x80010000, replaces, nullptr, 0, 1, 0), 0);
    // Larger than the 80-character name, so a cut to 63 must come from the registry and not from
    // this buffer.
    char name[128];
    uint32_t pc = 0;
    ASSERT_EQ(mod_override_info(0, name, sizeof name, &pc, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(std::string(name), std::string(63, 'n'));
    // The address is kept in physical form: 0x80010000 without its segment bits.
    EXPECT_EQ(pc, 0x00010000u);
    // A short buffer gets 7 characters and the terminator.
    char small[8];
    ASSERT_EQ(mod_override_info(0, small, sizeof small, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_STREQ(small, "nnnnnnn");
    EXPECT_EQ(mod_override_info(1, name, sizeof name, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(OverrideDispatch, AGuardedOverrideRunsMissesAfterAStoreAndChargesItsCycles) {
    reset_machine();
    // RAM must hold the two guard words before the dispatch, which compares them with the code at
    // the function's address.
    mem_host_write32(0x80010000, 0x27BDFFE8);
    mem_host_write32(0x80010004, 0xAFBF0010);
    const uint32_t guard[2] = {0x27BDFFE8, 0xAFBF0010};
    ASSERT_EQ(mod_override_register("guarded", 0x80010000, replaces, guard, 2, 1, 40), 0);
    ASSERT_EQ(mod_override_register("declines", 0x80020000, declines, nullptr, 0, 1, 40), 0);
    mod_override_install();
    cpu_state cpu{};
    // Register 31 is the return address. A replaced function has to continue there, which the pc
    // check below confirms.
    cpu.r[31] = 0x80001000;
    const uint64_t before = sched_now();
    EXPECT_EQ(mod_function_override(&cpu, 0x80010000), 1);
    EXPECT_EQ(cpu.r[2], 5u);
    EXPECT_EQ(cpu.pc, 0x80001000u);
    EXPECT_EQ(sched_now() - before, 40u);
    EXPECT_EQ(mod_function_override(&cpu, 0x80020000), 0) << "a 0 answer lets the function run";
    EXPECT_EQ(sched_now() - before, 40u) << "and charges nothing";
    // Changes the second guard word. The override stays registered, but its next dispatch no
    // longer matches and counts as a miss.
    mem_host_write32(0x80010004, 0);  // a store into the guard
    EXPECT_EQ(mod_function_override(&cpu, 0x80010000), 0);
    uint64_t hits = 0, misses = 0;
    // Index 0 is "guarded", the first one registered: one hit before the store and one miss after
    // it.
    ASSERT_EQ(mod_override_info(0, nullptr, 0, nullptr, &hits, &misses, nullptr, nullptr), 1);
    EXPECT_EQ(hits, 1u);
    EXPECT_EQ(misses, 1u);
    EXPECT_EQ(mod_override_running(), 0);
    reset_machine();
}

// Answers 1 only when it runs under a plugin whose id starts with "ovr" and while both the
// override and hook states are set. The dispatch result thus tells the test in what context the
// handler ran.
int32_t running_as(cpu_state*) {
    const auto* f = MorvelantV4::mod_runtime_state().current_feature;
    return f && f->id.rfind("ovr", 0) == 0 && mod_override_running() && mod_in_hook();
}

TEST(OverrideRequests, ThePlansRequestsArmAndAFailureNamesTheOverride) {
    reset_machine();
    using MorvelantV4::mod_override_request_add;
    const std::string g = fresh_group("ovr");
    // Two requests for the same address don't clash, because arming takes up just those whose
    // group is a plugin of the plan. "nobody" is not in it.
    ASSERT_TRUE(mod_override_request_add("first", g.c_str(), 0x80010000, running_as, nullptr, 0, -1));
    ASSERT_TRUE(mod_override_request_add("other group", "nobody", 0x80010000, replaces, nullptr, 0, -1));
    arm_plugins({g});
    EXPECT_EQ(mod_arm_error(), nullptr);
    EXPECT_TRUE(MorvelantV4::mod_override_request_armed("first"));
    EXPECT_FALSE(MorvelantV4::mod_override_request_armed("other group"));
    cpu_state cpu{};
    EXPECT_EQ(mod_function_override(&cpu, 0x80010000), 1) << "the handler ran as its plugin";
    // Adding the request succeeds although the address is that of "first" in physical form. The
    // clash shows up when the plan is armed, as registration code 3.
    ASSERT_TRUE(mod_override_request_add("second", g.c_str(), 0x00010000, replaces, nullptr, 0, -1));
    arm_plugins({g});
    ASSERT_NE(mod_arm_error(), nullptr);
    EXPECT_STREQ(mod_arm_error(), "Cannot arm function override second (registration error 3)");
    // Arming is all or nothing: the failure of "second" marks the plan as not ok and also takes
    // away "first", which is valid by itself.
    EXPECT_FALSE(MorvelantV4::mod_runtime_state().committed_plan.ok);
    EXPECT_EQ(MorvelantV4::mod_runtime_state().last_error, mod_arm_error());
    EXPECT_FALSE(MorvelantV4::mod_override_request_armed("first"));
    EXPECT_EQ(mod_override_count(), 0) << "the plan's overrides are removed again";
    reset_machine();
}

}  // namespace
