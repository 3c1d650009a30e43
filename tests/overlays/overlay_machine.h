// The headless machine the native tests run shards on: core modules reset, the loader
// wired in, main and the shards' guest code in RAM, and a cache of the test's own.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "core/bus/memlog.h"
#include "core/dispatch/backend.h"
#include "headless_machine.h"
#include "overlays/overlay_loader.h"
#include "shard_cache.h"

namespace overlay_test {

class OverlayMachine : public ::testing::Test {
protected:
    explicit OverlayMachine(std::vector<uint32_t> code) : code_(std::move(code)) {}
    void SetUp() override { fresh(); }
    void TearDown() override { overlay_loader_reset(); }
    void fresh() {
        overlay_loader_reset();
        vt_test::reset_core_modules(cpu_);
        vt_test::install_run_hooks();
        bios_backend_register(bios_interp_backend());  // guest code a shard hands back runs through it
        bios_backend_select(bios_interp_backend());
        memlog_install();  // start-up's record and replay of bus accesses, for diff mode
        overlay_loader_install();
        put_code(0x80100000u, kMain);
        put_code(kFuncA, code_);
    }
    void start() { overlay_loader_init(cache_.root().c_str(), ShardCache::kGame, 0); }
    // main(a0, a1) from the interpreter, to its return to PC 0.
    void run_main(uint32_t a0 = 5, uint32_t a1 = 7) {
        cpu_.r[4] = a0;
        cpu_.r[5] = a1;
        cpu_.r[29] = 0x801FF000u;
        cpu_.r[31] = 0;
        ASSERT_EQ(vt_test::interpret_blocks(cpu_, 0x80100000u, 1000), 0u);
    }
    // A request for pc as the interpreter makes it, with the return address set.
    int request(uint32_t pc) {
        cpu_.r[31] = 0x80100010u;
        cpu_.pc = 0;
        return overlay_try_native_from_interp(&cpu_, pc);
    }
    overlay_loader_counts counts() const {
        overlay_loader_counts c;
        overlay_loader_counters(&c);
        return c;
    }

    cpu_state cpu_{};
    ShardCache cache_;
    std::vector<uint32_t> code_;
};

}  // namespace overlay_test
