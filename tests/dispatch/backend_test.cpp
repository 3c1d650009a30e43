// The backend registry, the plan of the accelerations, the boot skip, the call log and
// the interpreted backend.
#include <cstring>
#include <string>
#include <vector>

#include "core/bus/mem.h"
#include "core/bus/mem_guards.h"
#include "core/bus/mem_hooks.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/hash/checksum.h"
#include "test_module.h"

using namespace dispatch_test;

namespace {

// Tests how BIOS backends are registered, selected and entered, and what the accelerations and the
// call log do around them. Selecting a backend installs its descriptor head and clears the
// accelerations, so bios_backend_configure has to come after it; calls then go to the selected
// backend. All this state is global, so tests reset or select before relying on it. The helper
// copies the shared test descriptor and replaces three fields, where a zero anchor means the
// matching acceleration is missing.
bios_descriptor descriptor(uint32_t ready, uint32_t tier_anchor = 0, uint32_t shell = 0) {
    bios_descriptor d = test_descriptor;
    d.image_ready = ready;
    d.deliver_event_ret = tier_anchor;
    d.shell_entry_phys = shell;
    return d;
}

TEST_F(DispatchTest, RegistryKeepsOrderRefusesBadRecordsAndSkipsUnreadyImages) {
    bios_backend_reset();
    // Static storage keeps the descriptors and records alive after the test, since the registry is
    // handed their addresses.
    static const bios_descriptor unready = descriptor(0), ready = descriptor(1);
    static bios_backend records[7];
    const bios_backend nodesc{};
    EXPECT_EQ(bios_backend_register(nullptr), 0);
    EXPECT_EQ(bios_backend_register(&nodesc), 0);
    // Seeded first: the compiled-in backend (no code in this build) and the interpreter.
    EXPECT_EQ(bios_backend_current(), bios_interp_backend());
    // The compiled-in backend is the unready one here, as nothing else has been registered yet.
    EXPECT_EQ(bios_backend_has_unready(), 1);
    records[0].descriptor = &unready;
    records[1].descriptor = &ready;
    // A backend whose image is not ready is still accepted; it is only passed over when the
    // current one is chosen.
    EXPECT_EQ(bios_backend_register(&records[0]), 1);
    // Registering the same record again succeeds without using another slot, otherwise the loop
    // below would run out of room.
    EXPECT_EQ(bios_backend_register(&records[0]), 1);  // already present
    // Two seeded backends, records[0] and these five make 8.
    for (int i = 1; i < 6; ++i) {  // fills the registry's 8
        records[i].descriptor = &ready;
        EXPECT_EQ(bios_backend_register(&records[i]), 1) << i;
    }
    records[6].descriptor = &ready;
    EXPECT_EQ(bios_backend_register(&records[6]), 0);  // a ninth
    // Order decides: the interpreter is ready and was registered before every ready record added
    // here.
    EXPECT_EQ(bios_backend_current(), bios_interp_backend());
}

TEST_F(DispatchTest, SelectionCopiesTheHeadAndTurnsTheAccelerationsOff) {
    static const bios_descriptor d = descriptor(1, 0x80001234, 0x30000);
    static bios_backend b{};
    b.descriptor = &d;
    ASSERT_EQ(bios_backend_select(&b), 1);
    bios_backend_configure(1, 1);
    EXPECT_EQ(bios_kernel_tier_on(), 1);
    EXPECT_EQ(bios_boot_skipped(), 1);
    EXPECT_STREQ(bios_backend_name(), "HLE (LLE fallback)");
    // Selecting the backend that is already selected must clear the flags too.
    ASSERT_EQ(bios_backend_select(&b), 1);
    EXPECT_EQ(bios_kernel_tier_on(), 0);
    EXPECT_EQ(bios_boot_skipped(), 0);
    EXPECT_STREQ(bios_backend_name(), "LLE (recompiled BIOS)");
    EXPECT_EQ(bios_backend_head()->deliver_event_ret, 0x80001234u);
    EXPECT_EQ(bios_backend_head()->shell_size, 0u);  // beyond the head: not copied
    EXPECT_EQ(bios_backend_select(nullptr), 0);
    // Anchors missing: configure cannot turn them on.
    static const bios_descriptor bare = descriptor(1);
    static bios_backend plain{};
    plain.descriptor = &bare;
    // Selected before configuring, since the anchors are taken from the selected backend.
    bios_backend_select(&plain);
    bios_backend_configure(1, 1);
    EXPECT_EQ(bios_kernel_tier_on(), 0);
    EXPECT_EQ(bios_boot_skipped(), 0);
}

TEST_F(DispatchTest, EntriesForwardToTheSelectedBackendOnly) {
    bios_backend_reset();
    // An odd starting value shows that pc is left alone when nothing is selected.
    cpu.pc = 0x777;
    bios_backend_enter(&cpu, kLeaf);  // nothing selected: nothing runs
    bios_backend_call(&cpu, kLeaf, 0x80001000);
    EXPECT_EQ(trace(), "");
    EXPECT_EQ(cpu.pc, 0x777u);
    bios_backend_select(&test_backend);
    // The return register matches the return address passed to the call, as it would after a real
    // jump and link.
    cpu.r[31] = 0x80001000;
    bios_backend_call(&cpu, kLeaf, 0x80001000);
    EXPECT_EQ(trace(), "L");
}

struct PlanCase {
    const char* name;
    bios_plan_request in;
    bios_plan out;
};

TEST(BackendPlan, FlagsFollowRequestsAnchorsAndPermission) {
    // A tier request also brings the boot skip unless the intro is kept, and it does so even when
    // the tier's own anchor is missing. A request without its anchor is reported as unavailable,
    // while a skip that is merely not permitted is dropped without a report.
    const PlanCase cases[] = {
        {"nothing requested", {0, 0, 0, 1, 1, 1}, {0, 0, 0, 0}},
        {"tier with anchors", {1, 0, 0, 1, 1, 1}, {1, 1, 0, 0}},
        {"tier without its anchor", {1, 0, 0, 0, 1, 1}, {0, 1, 1, 0}},
        {"tier keeping the intro", {1, 1, 0, 1, 0, 1}, {1, 0, 0, 0}},
        {"explicit skip without anchor", {0, 1, 1, 0, 0, 1}, {0, 0, 0, 1}},
        {"skip not allowed", {0, 0, 1, 0, 1, 0}, {0, 0, 0, 0}},
    };
    for (const PlanCase& c : cases) {
        const bios_plan p = bios_backend_plan(c.in);
        EXPECT_EQ(p.tier_on, c.out.tier_on) << c.name;
        EXPECT_EQ(p.skip_on, c.out.skip_on) << c.name;
        EXPECT_EQ(p.tier_unavailable, c.out.tier_unavailable) << c.name;
        EXPECT_EQ(p.skip_unavailable, c.out.skip_unavailable) << c.name;
    }
}

// At namespace scope so that the lambda installed as a hook can read it without a capture.
bool game_started = false;

TEST_F(DispatchTest, BootSkipAnswersTheShellEntryOnceBeforeTheGame) {
    mem_hook_table.game_entry_reached = [] { return int(game_started); };
    game_started = false;
    bios_backend_configure(0, 1);
    EXPECT_EQ(bios_boot_skip_pending(), 1);
    // A nonzero value makes the 0 returned by the skipped shell visible.
    cpu.r[2] = 0x55;
    cpu.r[31] = 0;
    // 0x80030000 is the cached MIPS address of physical 0x30000.
    bios_call(&cpu, 0x80030000);
    EXPECT_EQ(trace(), "");  // the shell did not run
    EXPECT_EQ(cpu.r[2], 0u);
    // The skip was used up by the first call, so the shell runs this time.
    bios_call(&cpu, 0x80030000);
    EXPECT_EQ(trace(), "H");  // done once
    game_started = true;
    EXPECT_EQ(bios_boot_skip_pending(), 0);
    bios_backend_configure(0, 0);
    EXPECT_EQ(bios_boot_skip_pending(), 0);
}

TEST_F(DispatchTest, CallLogFoldsRepeatsAndForgetsOldRecords) {
    cpu.r[9] = 0x3F;
    cpu.r[4] = 1;
    cpu.r[31] = 0x80001000;
    EXPECT_EQ(bios_hle_hook(&cpu, 0xA0), 0);
    EXPECT_EQ(bios_hle_hook(&cpu, 0xA0), 0);  // identical: repeat
    cpu.r[4] = 2;
    EXPECT_EQ(bios_hle_hook(&cpu, 0xB0), 0);
    EXPECT_EQ(bios_hle_hook(&cpu, 0x540), 0);  // not a call vector
    // Counts records, not calls: three logged calls give two records because the repeat was folded
    // into the first.
    ASSERT_EQ(bios_call_log_total(), 2u);
    const bios_call_record* first = bios_call_log_entry(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->vector, 0xA0u);
    EXPECT_EQ(first->function, 0x3Fu);
    EXPECT_EQ(first->repeat, 2u);  // the first call counts one
    EXPECT_EQ(bios_call_log_entry(1)->a[0], 2u);
    EXPECT_EQ(bios_call_log_entry(2), nullptr);
    // The argument changes each time, so no call is folded and every one takes a record.
    for (uint32_t i = 0; i < BIOS_CALL_LOG_SIZE; ++i) {
        cpu.r[4] = 100 + i;
        bios_hle_hook(&cpu, 0xC0);
    }
    EXPECT_EQ(bios_call_log_entry(0), nullptr);  // older than the last 16,384
    // Indexes count from the first record ever logged. With 2 earlier records the total is the log
    // size plus 2, so index 2 is now the oldest that can be read.
    EXPECT_NE(bios_call_log_entry(bios_call_log_total() - BIOS_CALL_LOG_SIZE), nullptr);
}

TEST_F(DispatchTest, InterpretedBackendDescribesTheImageAndInterpretsEveryPc) {
    std::vector<uint8_t> image(0x80000);
    // i * 7 alone repeats every 256 bytes; adding the 512-byte block number makes neighbouring
    // blocks differ.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + (i >> 9));
    // Has to come before the selection, which copies the descriptor head.
    bios_interp_backend_describe(image.data(), uint32_t(image.size()));
    ASSERT_EQ(bios_backend_select(bios_interp_backend()), 1);
    const bios_descriptor* head = bios_backend_head();
    EXPECT_EQ(head->size, 0x80000u);
    EXPECT_EQ(head->crc32, crc32(image.data(), image.size()));
    // A SHA-256 digest is 32 bytes, written as 64 hex digits.
    EXPECT_EQ(std::strlen(head->sha256), 64u);
    EXPECT_EQ(head->image_ready, 1u);
    EXPECT_EQ(head->shell_entry_phys, 0u);  // no boot-skip anchor
    // Done while the image vector is still alive. The interpreter stays selected, and the calls
    // below must still run.
    bios_interp_backend_describe(nullptr, 0);

    for (uint32_t pc : {uint32_t(kRomReset), uint32_t(kKernelFn), 0x80030000u}) {
        // A return planted at each address ends the interpreted code right there, which is why
        // exactly one visit is expected.
        plant_return(pc);
        cpu.r[31] = 0;
        bios_call(&cpu, pc);
        EXPECT_EQ(interpreted_at(pc), 1u) << std::hex << pc;
    }
    // An empty trace shows that none of the test backend's own functions ran, even at addresses it
    // covers.
    EXPECT_EQ(trace(), "");
}

}  // namespace
