// Our boot ROM made into a module by the real toolchain (build script and recompiler):
// built on first use, taken from the cache on the next run, and booted natively to the
// same end as the interpreted run.
#include <cstring>

#include "../guest/bootrom/bootrom.h"
#include "core/dispatch/run_loop.h"
#include "fixture.h"
#include "machine.h"

namespace {

using bm_test::BiosModuleTest;

TEST_F(BiosModuleTest, BootRomModuleBuiltCachedAndBootedNatively) {
    const std::string built = VT_BUILT_TOOLCHAIN;
    if (!vt_test::read_file(built + "/morvelant-bios").size()) GTEST_SKIP() << "this tree has no recompiler";
    const std::string rom = recomp_test::guest_file("bootrom.rom");
    uint32_t crc = 0, size = 0;
    ASSERT_TRUE(bios_file_identity(rom.c_str(), &crc, &size));
    const bios_profile boot_profile = {"BOOTROM", "Our boot ROM", crc, size};
    bios_profile_set_extra(&boot_profile);
    ASSERT_EQ(symlink(built.c_str(), toolchain.c_str()), 0);

    // First use: built, with the builder's progress lines.
    char error[512] = "";
    testing::internal::CaptureStdout();
    const bios_backend* first = build_bios_module(rom.c_str(), dir.path().c_str(), 1, error, sizeof error);
    const std::string first_out = testing::internal::GetCapturedStdout();
    ASSERT_NE(first, nullptr) << error << "\n" << first_out;
    EXPECT_NE(first_out.find("psx_bios_module: building BOOTROM backend from "), std::string::npos);
    EXPECT_NE(first_out.find("\nPSX_BIOS_MODULE_PUBLISHED "), std::string::npos);
    ASSERT_FALSE(progress.seen.empty());
    EXPECT_EQ(progress.seen.back(), std::make_pair(1.0, std::string("BIOS backend ready.")));
    EXPECT_EQ(first->descriptor->crc32, crc);

    // The next run: from the cache, no build even when building is allowed.
    bios_backend_reset();
    bios_module_reset();
    progress.seen.clear();
    testing::internal::CaptureStdout();
    const bios_backend* second = build_bios_module(rom.c_str(), dir.path().c_str(), 1, error, sizeof error);
    const std::string second_out = testing::internal::GetCapturedStdout();
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ(second_out.find("building"), std::string::npos) << second_out;
    EXPECT_TRUE(progress.seen.empty());

    // Natively to the same end as in the interpreter.
    const recomp_test::GuestRun interp = recomp_test::boot(rom, nullptr);
    const recomp_test::GuestRun native = recomp_test::boot(rom, second);
    ASSERT_EQ(interp.state, uint32_t(SCHED_COMPLETED));
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    uint32_t done;
    std::memcpy(&done, native.ram.data() + ((BOOT_RESULTS + BOOT_DONE_OFF) & 0x1FFFFF), 4);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(native.cycles, interp.cycles);
    EXPECT_EQ(std::memcmp(native.cpu.r, interp.cpu.r, sizeof interp.cpu.r), 0);
    EXPECT_TRUE(native.ram == interp.ram);
    EXPECT_GT(native.native_calls, 0u);
    EXPECT_LT(native.interpreted * 20, interp.interpreted);
}

}  // namespace
