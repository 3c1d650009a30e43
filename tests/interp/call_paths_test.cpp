// How a call through a register in the register-call watch's window ended, as the watch
// records it: inline, a native game function, an override, shard code or the backend.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/bus/code_pages.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/mod_sites.h"
#include "core/interp/callret_watch.h"
#include "core/interp/interp.h"
#include "core/interp/interp_entry.h"
#include "machine.h"

using namespace interp_test;

namespace {

constexpr uint32_t kCall = 0x80180000;    // li t1, 1; jalr t9 (or jalr t0, t9); nop; jr zero; nop
constexpr uint32_t kCallee = 0x80181000;  // jr ra; nop, in written RAM
constexpr uint32_t kNative = 0x80020000;  // a compiled game function
constexpr uint32_t kT9 = 25, kSp = 29;
constexpr uint32_t kJalrRa = 0x0320F809, kJalrT0 = 0x03204009, kJrRa = 0x03E00008, kJrZero = 0x00000008;

std::function<void(cpu_state*)> native_body;
void native_fn(cpu_state* c) { native_body(c); }
const game_code_range kRanges[] = {{kNative, 0x10}, {0, 0}};
const game_dispatch_row kRows[] = {{kNative, 0, 0, 1, native_fn}};
const uint16_t kIndex[] = {1};

void put_words(uint32_t pc, std::initializer_list<uint32_t> words) {
    uint32_t at = pc;
    for (uint32_t w : words) {
        put_ram_word(at, w);
        at += 4;
    }
    mem_mark_pages_dirty(pc & 0x1FFFFF, at - pc);
}

// An interrupt raised during a call is taken at its return; the vector's handler
// acknowledges the line and goes on at kCallee, not at EPC.
void interrupt_at_return(cpu_state* cpu) {
    put_words(0x80000080, {0x3C1A1F80, 0xAF401070, 0x3C1B0000 | (kCallee >> 16), 0x377B0000 | (kCallee & 0xFFFF),
                           0x03600008, 0x42000010});
    cpu->cop0[COP0_SR] = 0x401;
    irq_write_mask(1, 0xFFFFFFFF, 32);
}

// An override that replaces kCallee (raising the interrupt when `raise`).
bool override_raises;
void override_callee(bool raise) {
    override_raises = raise;
    mod_site_checks checks{};
    checks.override_call = [](cpu_state*, uint32_t p) {
        if (p != (kCallee & 0x1FFFFFFF)) return int32_t(0);
        if (override_raises) irq_raise(IRQ_VBLANK, 0);
        return int32_t(1);
    };
    mod_sites_publish(nullptr, &checks);
}

const game_tables kTables{kRanges, 1, kRows, 1, kIndex, 1, kNative & 0x1FFFFFFF, nullptr, 0};

class CallPaths : public GameCodeTest {
protected:
    CallPaths() : GameCodeTest(kTables) {}
    void TearDown() override {
        callret_watch_set(0, 0);
        mod_sites_publish(nullptr, nullptr);
        interp_set_overlay_entry(nullptr, nullptr);
        interp_set_follow_calls(0);
        GameCodeTest::TearDown();
    }
};

TEST_F(CallPaths, TheWatchTellsHowEachCallEnded) {
    struct Case {
        const char* name;
        uint32_t jalr, target;
        std::function<void(cpu_state*)> arrange;
        uint32_t path;
    } const cases[] = {
        {"followed in a precise slice", kJalrRa, kCallee, [](cpu_state*) { interp_set_follow_calls(1); }, 1},
        {"native: return pending", kJalrRa, kNative, [](cpu_state*) {
             native_body = [](cpu_state*) { bios_set_return_pending(1); };
         }, 2},
        {"native: pc set", kJalrRa, kNative, [](cpu_state*) {
             native_body = [](cpu_state* c) { c->pc = kCallee; };
         }, 3},
        {"native: sp not as it was", kJalrRa, kNative, [](cpu_state*) {
             native_body = [](cpu_state* c) { c->r[kSp] -= 8; };
         }, 4},
        {"native: normal return", kJalrRa, kNative, [](cpu_state*) { native_body = [](cpu_state*) {}; }, 5},
        {"native: normal return, an interrupt taken at it", kJalrRa, kNative, [](cpu_state* c) {
             interrupt_at_return(c);
             native_body = [](cpu_state*) { irq_raise(IRQ_VBLANK, 0); };
         }, 261},
        {"an override", kJalrRa, kCallee, [](cpu_state*) { override_callee(false); }, 6},
        {"an override, an interrupt taken at its return", kJalrRa, kCallee, [](cpu_state* c) {
             interrupt_at_return(c);
             override_callee(true);
         }, 262},
        {"shard code: pc set", kJalrRa, kCallee, [](cpu_state*) {
             interp_set_overlay_entry([](cpu_state* c, uint32_t pc) {
                 if (pc != kCallee) return int32_t(0);
                 c->pc = kCallee;
                 return int32_t(1);
             }, nullptr);
         }, 8},
        {"shard code: returned", kJalrRa, kCallee, [](cpu_state*) {
             interp_set_overlay_entry([](cpu_state*, uint32_t pc) { return int32_t(pc == kCallee); }, nullptr);
         }, 10},
        {"the backend: normal return", kJalrRa, kRomCopy, [](cpu_state*) {}, 13},
        {"followed inline", kJalrRa, kCallee, [](cpu_state*) {}, 14},
        {"not a call (link t0)", kJalrT0, kCallee, [](cpu_state*) {}, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The JALR follows plain code, which a plain run would take with it.
        put_words(kCall, {0x24090001, c.jalr, 0, kJrZero, 0});
        put_words(kCallee, {kJrRa, 0});
        const uint32_t rom[2] = {kJrRa, 0};
        std::memcpy(mem_bios() + (kRomCopy - 0xBFC00000), rom, sizeof rom);
        c.arrange(&cpu);
        callret_watch_set(kCall + 4, kCall + 8);
        cpu.r[kT9] = c.target;
        cpu.r[kSp] = 0x801FFF00;
        cpu.pc = 0;
        EXPECT_EQ(interpret_at(&cpu, kCall, 0), 1);
        ASSERT_EQ(callret_total(), 1u);
        EXPECT_EQ(callret_entry(0)->path, c.path);
        if (c.path != 14) continue;
        // Again and again: runs the interpreter has learnt go past no call in the window.
        for (int i = 0; i < 3; ++i) {
            cpu.r[kT9] = c.target;
            cpu.pc = 0;
            EXPECT_EQ(interpret_at(&cpu, kCall, 0), 1);
        }
        EXPECT_EQ(callret_total(), 4u);
    }
}

}  // namespace
