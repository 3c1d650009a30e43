// The texture packs' residency beside a slot: a save with a Hashes.ini pack keeps its
// ".hdres" and a load restores the tracked uploads; another pack or a damaged file gets
// the notice; a save without a pack removes an old file; a load forgets the tracking of
// the VRAM before it, also where the software renderer re-uploads nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/dispatch/run_loop.h"
#include "gpu/gpu.h"
#include "hashes_fixture.h"
#include "state/savestate.h"
#include "state_machine.h"
#include "temp_dir.h"
#include "texpacks/session/texpack_session.h"

using namespace state_test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kNotice =
    "savestate: slot %d HD texture residency not restored (different pack or VRAM); replacements resume on new "
    "uploads\n";

std::string notice(int slot) {
    char text[200];
    std::snprintf(text, sizeof text, kNotice, slot);
    return text;
}

class SlotResidency : public ::testing::Test {
protected:
    void SetUp() override {
        reset_machine(cpu);
        savestate_reset();
        savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", 0);
        texpack_test::make_hashes_pack(hashes, 0x1234ABCD);
        texpack_test::make_hashes_pack(other, 0x0BADF00D);
    }
    void TearDown() override {
        texpack_session_destroy();
        savestate_reset();
        run_loop_reset();
    }
    std::string hdres(int slot) {
        char p[600];
        if (!savestate_slot_path(slot, p, sizeof p)) return "";
        return fs::path(p).replace_extension("hdres").string();
    }
    static void use(const texpack_test::HashesFolder& pack) {
        char message[256];
        ASSERT_EQ(texpack_session_reload(pack.root.c_str(), 1, 0, message, sizeof message), 1) << message;
    }
    // Texels of the test's own at (x, 0), 16 x 16, told to the session as an upload.
    static void upload(int x, uint16_t seed) {
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) gpu_vram()[r * 1024 + x + c] = uint16_t(seed + r * 16 + c);
        texpack_note_vram_upload(x, 0, 16, 16);
    }
    static int listed(int x) {
        char text[4096];
        return texpack_uploads_at(x, 0, text, sizeof text);
    }
    // The slot's request served; what it printed to standard error.
    std::string serve(bool load, int slot) {
        EXPECT_TRUE(load ? savestate_request_load(slot) : savestate_request_save(slot));
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        savestate_service(&cpu, 0xBFC00000);
        ::testing::internal::GetCapturedStdout();
        return ::testing::internal::GetCapturedStderr();
    }
    cpu_state cpu{};
    vt_test::TempDir dir;
    texpack_test::HashesFolder hashes, other;
};

TEST_F(SlotResidency, ASlotSavedWithAPackRestoresItsUploads) {
    use(hashes);
    upload(320, 100);
    ASSERT_EQ(listed(320), 1);
    serve(false, 3);
    ASSERT_TRUE(fs::exists(hdres(3)));
    EXPECT_EQ(fs::file_size(hdres(3)) > 16, true);
    texpack_note_vram_write(320, 0, 16, 16);
    ASSERT_EQ(listed(320), 0);
    const std::string err = serve(true, 3);
    EXPECT_EQ(err.find("HD texture residency"), std::string::npos) << err;
    EXPECT_EQ(listed(320), 1) << "the residency brought the upload back";

    // Another pack: the notice, and nothing of the other pack's tracking.
    use(other);
    upload(320, 100);
    EXPECT_NE(serve(true, 3).find(notice(3)), std::string::npos);
    EXPECT_EQ(listed(320), 0);
}

TEST_F(SlotResidency, ASaveWithoutAPackRemovesAnOldFile) {
    use(hashes);
    serve(false, 4);
    ASSERT_TRUE(fs::exists(hdres(4)));
    texpack_session_destroy();
    serve(false, 4);
    EXPECT_FALSE(fs::exists(hdres(4)));
    // A damaged residency file of 15 bytes is refused with the notice.
    use(hashes);
    FILE* f = std::fopen(hdres(4).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("PHDR\2\0\0\0\0\0\0\0\0\0\0", 1, 15, f);
    std::fclose(f);
    EXPECT_NE(serve(true, 4).find(notice(4)), std::string::npos);
}

TEST_F(SlotResidency, ASoftwareLoadLeavesNoUploadOfTheVramBeforeIt) {
    serve(false, 5);  // no session: no residency file
    ASSERT_FALSE(fs::exists(hdres(5)));
    use(hashes);
    upload(512, 7);
    ASSERT_EQ(listed(512), 1);
    const std::string err = serve(true, 5);
    EXPECT_EQ(err.find("HD texture residency"), std::string::npos) << "no file, no notice: " << err;
    EXPECT_EQ(gpu_vram()[512], 0) << "the load put the saved VRAM back";
    EXPECT_EQ(listed(512), 0) << "the upload named texels that are gone";
}

}  // namespace
