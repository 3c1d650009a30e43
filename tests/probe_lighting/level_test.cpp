// The level worker: the size bound, colours-only resubmissions, a mission change while it
// builds, an empty level and the hand-over to the uploader.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gpu/gpu.h"
#include "renderer_gl/ddgi/ddgi_level.h"

namespace ddgi_test {
namespace {

// Drives the level worker the way its caller does: submit faces, poll until idle, take the result,
// then answer with ddgi_level_taken. The worker outlives a single test, so the fixture drops and
// drains whatever an earlier test left behind. Polling sleeps a millisecond between tries and
// gives up after 30000 of them, so a worker that hangs fails a test instead of blocking the run.
// Results are checked through their counts, their build stamps, the captured output and a dump
// file read back.
bool wait_for(bool (*done)()) {
    for (int i = 0; i < 30000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
bool idle() { return ddgi_level_idle() != 0; }
bool working() { return ddgi_level_working() != 0; }

// A level of small faces on a grid, dark grey.
std::vector<ddgi_face> grid(int count, float step = 50) {
    std::vector<ddgi_face> faces(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ddgi_face& f = faces[size_t(i)];
        // 256 faces make a row along x, and the integer division moves on to the next z. With step
        // 50, face 1234 is column 210 of row 4, so its corner lies at x 10500, z 200.
        const float x = float(i % 256) * step, z = float(i / 256) * step;
        const float c[3][3] = {{x, 0, z}, {x, 0, z + step}, {x + step, 0, z}};
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) f.world[k][a] = c[k][a];
        std::memset(f.colour, 40, sizeof f.colour);
    }
    return faces;
}

class DdgiLevel : public ::testing::Test {
protected:
    void SetUp() override {
        // A value inherited from the shell would switch on the output that only the colours-only
        // test asks for.
        unsetenv("PSX_DDGI");
        // The order matters: the mission change drops a build still running, the wait lets the
        // worker settle, and only then can the loop below drain what is left.
        ddgi_level_mission_changed();
        ASSERT_TRUE(wait_for(idle));
        // Each leftover is answered with 1, since an answer of 0 makes the same result come back
        // later.
        ddgi_level_result r;
        while (ddgi_level_take(&r)) ddgi_level_taken(1);
    }
    void TearDown() override { unsetenv("PSX_DDGI"); }
    // False means either that the worker never went idle or that it had nothing to hand over.
    // After true the caller still owes a ddgi_level_taken.
    static bool take_built(ddgi_level_result* r) {
        if (!wait_for(idle)) return false;
        return ddgi_level_take(r) != 0;
    }
};

TEST_F(DdgiLevel, TheBoundIsNinetyEightThousandThreeHundredAndFourFaces) {
    // One face more than the bound, so the pointer covers the whole count that is passed even in
    // the refused call.
    std::vector<ddgi_face> faces(DDGI_LEVEL_FACES + 1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ddgi_level_submit(faces.data(), DDGI_LEVEL_FACES + 1, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "morvelant: GL probe lighting got a level of 98305 faces, more than 98304, the sun sees only the "
              "frame\n");
    // A negative count is refused, and so is a null pointer with a count above zero. Null with a
    // count of zero is accepted, as the empty-level test shows.
    EXPECT_FALSE(ddgi_level_submit(faces.data(), -1, 0));
    EXPECT_FALSE(ddgi_level_submit(nullptr, 3, 0));
    // Exactly 98304 faces still pass, so the bound is inclusive.
    ASSERT_TRUE(ddgi_level_submit(faces.data(), DDGI_LEVEL_FACES, 0));
    ddgi_level_result r;
    ASSERT_TRUE(take_built(&r));
    EXPECT_EQ(r.faces, DDGI_LEVEL_FACES);
    // 98304 / 4 = 24576, a lower limit for the node count rather than its exact value.
    EXPECT_GT(r.nodes, DDGI_LEVEL_FACES / 4);
    ddgi_level_taken(1);
}

TEST_F(DdgiLevel, AColoursOnlyResubmissionRepacksTheRowsThatChanged) {
    setenv("PSX_DDGI", "1", 1);
    std::vector<ddgi_face> faces = grid(3000);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(ddgi_level_submit(faces.data(), 3000, 0));
    ddgi_level_result first;
    ASSERT_TRUE(take_built(&first));
    // The stamp of the full build is the baseline: a row stamped later than this was packed again
    // by the second submission.
    const uint64_t full = first.full_build;
    EXPECT_NE(first.fit, nullptr) << "a full build fits the lamps";
    ddgi_level_taken(1);

    // One byte of one face changes, and the last argument of the submission, 1, says that only
    // colours differ.
    faces[1234].colour[0][0] = 200;
    ASSERT_TRUE(ddgi_level_submit(faces.data(), 3000, 1));
    ddgi_level_result again;
    ASSERT_TRUE(take_built(&again));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ddgi level: 3000 faces"), std::string::npos) << err;
    EXPECT_NE(err.find("materials repacked in"), std::string::npos) << err;
    EXPECT_EQ(again.full_build, full) << "the hierarchy stands";
    EXPECT_EQ(again.fit, nullptr);
    // The five texels of one face lie in one row or run over into the next, hence one or two new
    // stamps.
    int restamped = 0;
    for (int r = 0; r < DDGI_LEVEL_ROWS; ++r) restamped += again.row_stamps[r] > full;
    EXPECT_GE(restamped, 1);
    EXPECT_LE(restamped, 2) << "one face's five texels";
    ddgi_level_taken(1);
}

TEST_F(DdgiLevel, AMissionChangeDuringABuildDropsItsResult) {
    // The largest level allowed keeps the worker busy long enough for a poll every millisecond to
    // catch it at work.
    std::vector<ddgi_face> faces = grid(DDGI_LEVEL_FACES, 7);
    ASSERT_TRUE(ddgi_level_submit(faces.data(), DDGI_LEVEL_FACES, 0));
    // Without this wait the mission could change before the build has begun, which is another case
    // than the one tested.
    ASSERT_TRUE(wait_for(working));
    ddgi_level_mission_changed();
    ASSERT_TRUE(wait_for(idle));
    ddgi_level_result r;
    EXPECT_FALSE(ddgi_level_take(&r));
    // The same faces again build afresh for the new mission.
    ASSERT_TRUE(ddgi_level_submit(faces.data(), 1000, 0));
    ASSERT_TRUE(take_built(&r));
    EXPECT_EQ(r.faces, 1000);
    ddgi_level_taken(1);
}

TEST_F(DdgiLevel, AnEmptyLevelAndAFailedUploadThatComesBack) {
    ASSERT_TRUE(ddgi_level_submit(nullptr, 0, 0));
    ddgi_level_result r;
    ASSERT_TRUE(take_built(&r));
    EXPECT_EQ(r.faces, 0);
    EXPECT_EQ(r.nodes, 0);
    // 0 reports a failed upload, so the worker keeps the result and offers it again after a delay.
    ddgi_level_taken(0);
    EXPECT_FALSE(ddgi_level_take(&r)) << "the retry waits a quarter second";
    // 300 ms leaves 50 ms of margin over the quarter second.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(ddgi_level_take(&r));
    ddgi_level_taken(1);
}

TEST_F(DdgiLevel, TheLevelDumpHoldsTheCountTheFacesAndTheirEmission) {
    const std::string path = (std::filesystem::temp_directory_path() / "ddgi_level_dump_test.bin").string();
    // A file left by an earlier run would let the fopen below succeed without a new dump.
    std::remove(path.c_str());
    setenv("PSX_DDGI_LEVEL_DUMP", path.c_str(), 1);
    std::vector<ddgi_face> faces = grid(3);
    // Face 1 adds a raw white texture: it emits.
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) gpu_vram()[v * 1024 + 512 + u] = 0x7FFF;
    faces[1].flags = 7;
    // Page column 8 x 64 = 512, where the loop above wrote the white texels. The 2 in bits 7-8
    // selects 15-bit direct colour and the 1 in bits 5-6 additive blending.
    faces[1].page = 8 | 2 << 7 | 1 << 5;
    ASSERT_TRUE(ddgi_level_submit(faces.data(), 3, 0));
    ddgi_level_result r;
    ASSERT_TRUE(take_built(&r));
    ddgi_level_taken(1);
    unsetenv("PSX_DDGI_LEVEL_DUMP");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int32_t count = 0;
    std::vector<ddgi_face> back(3);
    // Three floats for each of the three faces, so face 1 owns entries 3 to 5.
    float emission[9] = {};
    EXPECT_EQ(std::fread(&count, 4, 1, f), 1u);
    EXPECT_EQ(std::fread(back.data(), sizeof(ddgi_face), 3, f), 3u);
    EXPECT_EQ(std::fread(emission, sizeof emission, 1, f), 1u);
    // End of file here proves that nothing follows the count, the faces and the emission.
    EXPECT_EQ(std::fgetc(f), EOF);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::memcmp(back.data(), faces.data(), sizeof(ddgi_face) * 3), 0);
    EXPECT_EQ(emission[0], 0.0f) << "grey 40 emits nothing";
    for (int c = 3; c < 6; ++c) EXPECT_NEAR(emission[c], 1.0f, 1e-6);
}

}  // namespace
}  // namespace ddgi_test
