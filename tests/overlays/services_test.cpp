// The service table: the slots shards and the BIOS module reach by number.
#include <gtest/gtest.h>

#include "core/bios/bios_module.h"
#include "core/dispatch/site_tables.h"
#include "core/time/sched.h"
#include "devices/gte/gte_project.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_prims.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_hooks.h"
#include "mods/mod_entry.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_services.h"
#include "overlay_machine.h"

namespace {

// Checks that numbered slots of the service table hold the addresses of the expected functions and
// variables, and that a call or a write through a slot reaches the real one. The plain tests work
// on process-wide state directly and set it back themselves where they change it. The fixture
// tests go further: they put a prebuilt shard in the cache, start the loader, run the guest's main
// and look at what the shard's services left in the registers and the GPU's records.
TEST(OverlayServices, SlotsHoldTheirServicesInOrder) {
    void* const* s = overlay_service_table();
    EXPECT_EQ(s[0], reinterpret_cast<void*>(overlay_call_guest));
    EXPECT_EQ(s[1], reinterpret_cast<void*>(overlay_irq_check));
    EXPECT_EQ(s[2], reinterpret_cast<void*>(overlay_irq_check_at));
    EXPECT_EQ(s[3], reinterpret_cast<void*>(add_scaled_cycles));
    EXPECT_EQ(s[7], nullptr);  // never filled
    EXPECT_EQ(s[16], reinterpret_cast<void*>(overlay_decline));
    EXPECT_EQ(s[45], reinterpret_cast<void*>(mod_pc_hooks_at_entry));
    EXPECT_EQ(s[53], reinterpret_cast<void*>(immediate_selector_value));
    EXPECT_EQ(s[54], reinterpret_cast<void*>(mod_pc_hook_dispatch));
    EXPECT_EQ(s[39], reinterpret_cast<void*>(ws_branch_if_narrow));
    EXPECT_EQ(s[47], reinterpret_cast<void*>(ws_and_if_wide));
    EXPECT_EQ(s[48], reinterpret_cast<void*>(ws_branch_site_decision));
    EXPECT_EQ(s[49], reinterpret_cast<void*>(ws_stretch));
    EXPECT_EQ(s[50], reinterpret_cast<void*>(gte_nclip_sign));
    EXPECT_EQ(s[14], reinterpret_cast<void*>(gpu_record_tagged_sprite));
    for (int i : {40, 41}) EXPECT_EQ(s[i], nullptr) << "slot " << i << ": no such hook in this build";
    // Data slots: a shard writes through them.
    EXPECT_EQ(s[9], &dispatch_unwind_pending);
    EXPECT_EQ(s[46], &last_store_pc);
    *static_cast<uint32_t*>(s[46]) = 0x80101234u;
    EXPECT_EQ(last_store_pc, 0x80101234u);
    EXPECT_EQ(overlay_service_table(), s) << "refilled in place";
}

TEST(OverlayServices, DeclineIsCountedAndKept) {
    overlay_declined = overlay_decline_state{};
    // The table stores untyped pointers, so the slot is cast back to the service's own signature
    // before the call; nothing checks that the two agree.
    auto decline = reinterpret_cast<void (*)(cpu_state*, uint32_t, uint32_t)>(overlay_service_table()[16]);
    decline(nullptr, 0x80101004u, 7);
    EXPECT_EQ(overlay_declined.flag, 1);
    EXPECT_EQ(overlay_declined.calls, 1u);
    EXPECT_EQ(overlay_declined.value, 0x80101004u);
    EXPECT_EQ(overlay_declined.value2, 7u);
    overlay_declined = overlay_decline_state{};
}

TEST(OverlayIrqChecks, RateLimitThreeLetsTheThirdAndSixthThrough) {
    overlay_loader_reset();
    // The second argument is the limit: with 3, two checks are suppressed and the next passes,
    // giving 1, 1, 0 and then the same again. The limit of 0 further down lets the switch alone
    // decide.
    overlay_set_irq_suppress(1, 3);
    std::vector<int> suppressed;
    for (int i = 0; i < 6; ++i) suppressed.push_back(overlay_irq_suppressed());
    EXPECT_EQ(suppressed, (std::vector<int>{1, 1, 0, 1, 1, 0}));
    overlay_set_irq_suppress(1, 0);
    EXPECT_EQ(overlay_irq_suppressed(), 1);
    overlay_set_irq_suppress(0, 0);
    EXPECT_EQ(overlay_irq_suppressed(), 0);
}

}  // namespace

namespace {

TEST(OverlayServices, TheBiosModuleGetsTheSameTable) {
    overlay_loader_install();
    EXPECT_EQ(bios_module_service_table(), const_cast<const void* const*>(overlay_service_table()));
    // Takes back the table that the install above handed over, so the module is not left holding
    // it after this test.
    bios_module_use_service_table(nullptr);
    EXPECT_NE(bios_module_service_table(), const_cast<const void* const*>(overlay_service_table()));
}

}  // namespace

namespace {

using namespace overlay_test;

class ServiceShards : public OverlayMachine {
protected:
    ServiceShards() : OverlayMachine(code_ab()) {}
    // Runs even when a test stops at a failed ASSERT, so the anchor address and the 16:9 mode do
    // not carry over into the next test.
    void TearDown() override {
        gpu_set_sprite_anchor_address(0);
        gpu_set_widescreen_mode(4, 3, 0, 0, 0);
        OverlayMachine::TearDown();
    }
};

// Code the game loads at run time tags its sprites as the compiled game does: a shard at
// a sprite-tag site records the packet at a0 with the anchor word's value.
TEST_F(ServiceShards, ASpriteTagSiteInAShardRecordsItsPacket) {
    constexpr uint32_t kPacket = 0x80031000u, kAnchor = 0x800A0000u;
    cache_.put("gcc", "tagged", "80100000_00000001.so", records_ab());
    start();
    gpu_set_widescreen_mode(16, 9, 0, 0, 1);
    gpu_set_sprite_anchor_address(kAnchor);
    mem_write32(kAnchor, 0x1234FFFBu);  // the low halfword, signed: -5
    run_main(kPacket, 7);
    // The interpreter would leave the same sum in v0, because A is addu v0,a0,a1; only the
    // dispatch count shows that the shard did the work.
    ASSERT_EQ(counts().native_dispatches, 1u) << "the shard ran";
    EXPECT_EQ(cpu_.r[2], kPacket + 7) << "and did its work";
    // The lookup goes by the address one word past the packet's start, here 0x80031004, while the
    // shard was given 0x80031000 in a0.
    gpu_state.cmd_packet_address = kPacket + 4;  // the GPU meets the packet
    int32_t value = 0;
    ASSERT_EQ(gpu_packet_cache_value(&value), 1);
    EXPECT_EQ(value, -5);
}

// A shard built over mod immediates reads the group's selection as the interpreter does.
TEST_F(ServiceShards, AShardReadsTheImmediateSelection) {
    // The manifest's checksums cover the guest code in RAM, not what the library does, so this
    // variant is accepted for A although it returns something other than the sum.
    cache_.put("gcc", "selector", "80100000_00000001.so", records_ab());
    start();
    immediate_selector_clear();
    immediate_selector_set(3, 9);
    const struct {
        uint32_t group, value;
    } cases[] = {{3, 9}, {4, 0}, {64, 0}};
    // The group travels in a0 with a1 at 0, so interpreted code would return the group itself: 3,
    // 4 and 64. The expected 9, 0 and 0 can therefore only come from the selection, where groups
    // that were not set read as 0.
    for (const auto& c : cases) {
        run_main(c.group, 0);
        EXPECT_EQ(cpu_.r[2], c.value) << "group " << c.group;
    }
    EXPECT_EQ(counts().native_dispatches, 3u);
    immediate_selector_clear();
}

}  // namespace
