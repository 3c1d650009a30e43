// Host time of a CPU-heavy overlay loop (a xorshift step a0 times): interpreted, against
// a shard of it built with psx_recompiler --overlay and gcc and run natively through the
// loader, each called by interpreted code. The loader's start and the shard's load come
// before the timing (a first short call loads it). The ratio interpreted over native
// should be 3 or more. The two sides take turns.
#include <cstdio>
#include <string>
#include <vector>

#include "headless_machine.h"
#include "overlays/overlay_loader.h"
#include "platform/clock.h"
#include "shard_build.h"
#include "temp_dir.h"

using namespace overlay_test;

namespace {

// main: jal 0x8010100C with its frame; the loop at 0x8010100C (after a 12-byte leaf).
const std::vector<uint32_t> kCaller = {0x27BDFFF8u, 0xAFBF0000u, 0x0C040403u, 0u,
                                       0x8FBF0000u, 0x27BD0008u, 0x03E00008u, 0u};
//   0x8010100C: beq a0,zero,end; nop
//   loop: sll t0,v0,5; xor v0,v0,t0; srl t0,v0,7; xor v0,v0,t0; addiu a0,a0,-1
//         bne a0,zero,loop; addiu v0,v0,1
//   end: jr ra; nop
const std::vector<uint32_t> kCode = {0x00851021u, 0x03E00008u, 0u,          0x10800008u, 0u,
                                     0x00024140u, 0x00481026u, 0x000241C2u, 0x00481026u, 0x2484FFFFu,
                                     0x1480FFFAu, 0x24420001u, 0x03E00008u, 0u};
constexpr uint32_t kPasses = 2000000;

uint64_t run(const ShardCache* cache, uint32_t* result) {
    cpu_state cpu{};
    overlay_loader_reset();
    vt_test::reset_core_modules(cpu);
    vt_test::install_run_hooks();
    overlay_loader_install();
    put_code(0x80100000u, kCaller);
    put_code(kFuncA, kCode);
    if (cache) overlay_loader_init(cache->root().c_str(), ShardCache::kGame, 0);
    const auto call = [&cpu](uint32_t passes) {
        cpu.r[2] = 0;
        cpu.r[4] = passes;
        cpu.r[29] = 0x801FF000u;
        cpu.r[31] = 0;
        vt_test::interpret_blocks(cpu, 0x80100000u, 1 << 30);
    };
    call(1);
    const uint64_t t0 = platform_monotonic_ns();
    call(kPasses);
    const uint64_t ns = platform_monotonic_ns() - t0;
    *result = cpu.r[2];
    overlay_loader_counts c;
    overlay_loader_counters(&c);
    if (cache && c.native_dispatches != 2) *result = 0;  // the shard did not run
    return ns;
}

}  // namespace

int main() {
    vt_test::TempDir work;
    ShardCache cache;
    if (build_shard(cache, work.path(), "gcc", "gcc", kCode, {"0x8010100C"}).empty()) {
        std::fprintf(stderr, "bench_overlays: the shard could not be built\n");
        return 1;
    }
    uint64_t interpreted = 0, native = 0;
    uint32_t a = 0, b = 1;
    for (int round = 0; round < 3; ++round) {
        interpreted += run(nullptr, &a);
        native += run(&cache, &b);
    }
    overlay_loader_reset();
    if (a != b) {
        std::fprintf(stderr, "bench_overlays: the loop left 0x%08X interpreted and 0x%08X native\n", a, b);
        return 1;
    }
    std::printf("interpreted %10.1f ms per run of %u passes\n", double(interpreted) / 3e6, kPasses);
    std::printf("native      %10.1f ms per run\n", double(native) / 3e6);
    std::printf("interpreted / native: %.2f\n", double(interpreted) / double(native));
    return 0;
}
