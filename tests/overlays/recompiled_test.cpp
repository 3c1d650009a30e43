// Shards the way the overlay compile makes them: psx_recompiler --overlay translates a
// tiny overlay, gcc and tcc compile it, --seal writes the library's digest into its
// manifest; the shard then loads when the interpreter reaches its code and leaves the
// machine as the interpreter does.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/bus/mem.h"
#include "core/time/sched.h"
#include "core/time/slice_quiet.h"
#include "overlay_machine.h"
#include "shard_build.h"

namespace {

using namespace overlay_test;

const std::vector<uint32_t>& kOverlay = kOverlayCode;

class RecompiledShards : public OverlayMachine {
protected:
    RecompiledShards() : OverlayMachine(kOverlay) {}
    std::string build(const std::string& cc, const std::string& flavor) {
        const std::string lib = build_shard(cache_, work_.path(), cc, flavor, kOverlay, {"0x80101000", "0x8010100C"});
        EXPECT_NE(lib, "") << cc;
        return lib;
    }
    vt_test::TempDir work_;
};

TEST_F(RecompiledShards, TheManifestNamesEveryEntryWithItsCode) {
    build("gcc", "gcc");
    const std::string ranges = read_file(cache_.folder("gcc") + "/80100000_00000001.ranges");
    char expect[200];
    std::snprintf(expect, sizeof expect, "S 80000000\nF 80101000 %08X\nR 80101000 0000000C\nF 8010100C %08X\n",
                  crc32(kOverlay.data(), 12), crc32(kOverlay.data() + 3, 32));
    EXPECT_NE(ranges.find(expect), std::string::npos) << ranges;
    EXPECT_EQ(ranges.rfind("# morvelant shard sha256 ", 0), 0u) << ranges;
}

TEST_F(RecompiledShards, GccAndTccShardsRunWhereTheInterpreterWould) {
    run_main();
    const cpu_state interpreted = cpu_;
    ASSERT_EQ(interpreted.r[2], 12u);
    for (const char* cc : {"gcc", "tcc"}) {
        fresh();
        std::filesystem::remove_all(cache_.root());
        const std::string lib = build(cc, cc);
        start();
        run_main();
        EXPECT_EQ(overlay_last_message(), "loaded " + lib + " -> 2 candidates (0 no-manifest)") << cc;
        EXPECT_EQ(counts().native_dispatches, 1u) << cc;
        for (int r = 1; r < 32; ++r) EXPECT_EQ(cpu_.r[r], interpreted.r[r]) << cc << " r" << r;
        // The loop, asked for directly, counts as the interpreter would.
        cpu_.r[2] = 0;
        cpu_.r[4] = 1000;
        cpu_.r[31] = 0x80100010u;
        cpu_.pc = 0;
        ASSERT_EQ(overlay_try_native_from_interp(&cpu_, kLoop), 1) << cc << ": " << overlay_last_message();
        EXPECT_EQ(cpu_.r[2], 1000u) << cc;
        EXPECT_EQ(cpu_.r[4], 0u) << cc;
        EXPECT_EQ(cpu_.pc, 0x80100010u) << cc;
        // An interior pc without a label is declined.
        cpu_.pc = 0;
        EXPECT_EQ(overlay_try_native_from_interp(&cpu_, kLoop + 4), 0) << cc;
    }
}

// Shard code runs no slice of its own: a loop past the safe-point service period still
// counts each of its checkpoints, or the count would stand at the period's end and every
// checkpoint after it take the slow road.
TEST_F(RecompiledShards, ALoopPastTheServicePeriodCountsEveryCheckpoint) {
    for (const char* cc : {"gcc", "tcc"}) {
        fresh();
        std::filesystem::remove_all(cache_.root());
        build(cc, cc);
        start();
        sched_idle_skip_enabled();  // read, as the program's first slice reads it
        const uint64_t slices = slice_quiet.slices;
        cpu_.r[2] = 0;
        cpu_.r[4] = 3 * SLICE_SERVICE_PERIOD;
        cpu_.r[31] = 0x80100010u;
        cpu_.pc = 0;
        ASSERT_EQ(overlay_try_native_from_interp(&cpu_, kLoop), 1) << cc << ": " << overlay_last_message();
        EXPECT_EQ(cpu_.r[2], 3 * SLICE_SERVICE_PERIOD) << cc;
        EXPECT_GE(slice_quiet.slices - slices, 3 * SLICE_SERVICE_PERIOD) << cc << ": one per branch back";
    }
}

}  // namespace
