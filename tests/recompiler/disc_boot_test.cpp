// The recompiled boot ROM on a whole console: its road from the demo disc to the demo
// and its end without a disc, each against the interpreted run.
#include <gtest/gtest.h>

#include <cstring>

#include "../guest/bootrom/bootrom.h"
#include "core/dispatch/run_loop.h"
#include "machine.h"

using namespace recomp_test;

namespace {

uint32_t boot_word(const GuestRun& r, uint32_t off) {
    uint32_t v;
    std::memcpy(&v, r.ram.data() + (BOOT_RESULTS & 0x1FFFFF) + off, 4);
    return v;
}

TEST(NativeDiscBoot, TheRoadEndsLikeTheInterpretedRun) {
    const std::string rom = guest_file("bootrom.rom");
    struct Case {
        const char* disc;
        uint32_t fail, stage;
    };
    for (const Case& c : {Case{"demo.cue", 0, BOOT_STAGE_STARTED}, Case{"", BOOT_FAIL_NO_DISC, 0}}) {
        SCOPED_TRACE(c.disc);
        const std::string disc = *c.disc ? guest_file(c.disc) : "";
        const GuestRun interp = boot_console(rom, nullptr, disc);
        const GuestRun native = boot_console(rom, &vt_bootrom_backend, disc);
        ASSERT_EQ(interp.state, uint32_t(SCHED_COMPLETED));
        ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
        EXPECT_EQ(boot_word(native, BOOT_FAIL_OFF), c.fail);
        EXPECT_EQ(boot_word(native, BOOT_STAGE_OFF), c.stage);
        EXPECT_EQ(difference(interp, native), "");
        EXPECT_GT(native.native_calls, 0u);
    }
}

}  // namespace
