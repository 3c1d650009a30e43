// The level's textures on the card: a full build fills a buffer, a materials repack
// sends only its restamped rows, textures that cannot be made say so once, a failed
// upload waits a quarter second, a lost context stays lost and a renderer started again
// after its shutdown still gets its levels built.
#include <stdio.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ddgi_level_fixture.h"
#include "gl_fixture.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/ddgi/ddgi_level.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_level.h"
#include "renderer_gl/present/gl_present.h"

namespace gl_test {
namespace {

using ddgi_gl_test::submit_and_upload;
using ddgi_gl_test::wait_for_worker;

constexpr int kFaces = 2048;  // 10 face rows

std::vector<ddgi_face> level(float lift) {
    std::vector<ddgi_face> faces(kFaces);
    for (int i = 0; i < kFaces; ++i) {
        ddgi_face& f = faces[i];
        const float x = float(i % 64) * 100, z = float(i / 64) * 100;
        const float corners[3][3] = {{x, lift, z}, {x + 90, lift, z}, {x, lift, z + 90}};
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a) f.world[c][a] = corners[c][a];
        for (int c = 0; c < 3; ++c) f.colour[c][0] = f.colour[c][1] = f.colour[c][2] = 100;
    }
    return faces;
}

// Whether the current buffer's face texture holds a colour texel of `packed`.
bool holds_colour(float packed) {
    std::vector<float> texels(size_t(DDGI_TEXELS_WIDE) * DDGI_LEVEL_ROWS * 4);
    glBindTexture(GL_TEXTURE_2D, ddgi_gl_level.faces[ddgi_gl_level.current]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    for (int k = 0; k < kFaces; ++k)
        if (texels[size_t(5 * k + 4) * 4] == packed) return true;
    return false;
}

GLenum lost_once() { return GL_CONTEXT_LOST; }

class DdgiFrameLevel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(presenter_on(64, 64, 1));
        ddgi_level_new_context();
        gl_context_lost_clear();
    }
    void TearDown() override {
        gl_set_error_reader(nullptr);
        gl_context_lost_clear();
        ddgi_level_new_context();
    }
};

TEST_F(DdgiFrameLevel, ARepackSendsOnlyTheRowsItRestamped) {
    std::vector<ddgi_face> faces = level(0);
    ASSERT_TRUE(submit_and_upload(faces, 0));
    EXPECT_EQ(ddgi_gl_level.rows_uploaded, 10);
    EXPECT_EQ(ddgi_gl_level.face_count, kFaces);
    const int first = ddgi_gl_level.current;
    // The other buffer has nothing yet: all of it goes.
    for (int c = 0; c < 3; ++c) faces[5].colour[c][0] = 1;
    ASSERT_TRUE(wait_for_worker());
    ASSERT_TRUE(submit_and_upload(faces, 1));
    EXPECT_NE(ddgi_gl_level.current, first);
    EXPECT_EQ(ddgi_gl_level.rows_uploaded, 10);
    // Back in the first buffer: the rows of both changes, no more.
    for (int c = 0; c < 3; ++c) faces[1500].colour[c][0] = 2;
    ASSERT_TRUE(wait_for_worker());
    ASSERT_TRUE(submit_and_upload(faces, 1));
    EXPECT_EQ(ddgi_gl_level.current, first);
    EXPECT_GE(ddgi_gl_level.rows_uploaded, 1);
    EXPECT_LE(ddgi_gl_level.rows_uploaded, 2);
    EXPECT_TRUE(holds_colour(1 + 256 * 100 + 65536 * 100));
    EXPECT_TRUE(holds_colour(2 + 256 * 100 + 65536 * 100));
}

TEST_F(DdgiFrameLevel, TexturesThatCannotBeMadeSaySoOnce) {
    ddgi_level_inject_texture_fault();
    testing::internal::CaptureStdout();
    ddgi_level_upload();
    ddgi_level_upload();
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line =
        "morvelant: GL probe lighting has no textures for the level's faces, the sun sees only the frame\n";
    EXPECT_EQ(out, line);
    EXPECT_EQ(ddgi_gl_level.faces[0], 0u);
}

TEST_F(DdgiFrameLevel, AFailedUploadTriesAgainAQuarterSecondLater) {
    ASSERT_TRUE(submit_and_upload(level(0), 0));
    ASSERT_TRUE(wait_for_worker());
    const uint64_t generation = ddgi_gl_level.generation;
    ddgi_level_inject_upload_fault();
    const std::vector<ddgi_face> moved = level(50);
    ASSERT_TRUE(ddgi_level_submit(moved.data(), kFaces, 0));
    ASSERT_TRUE(wait_for_worker());
    const auto failed_at = std::chrono::steady_clock::now();
    ddgi_level_upload();
    EXPECT_EQ(ddgi_gl_level.generation, generation);
    ddgi_level_upload();
    if (std::chrono::steady_clock::now() - failed_at < std::chrono::milliseconds(200)) {
        EXPECT_EQ(ddgi_gl_level.generation, generation) << "retried early";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ddgi_level_upload();
    EXPECT_EQ(ddgi_gl_level.generation, generation + 1);
}

TEST_F(DdgiFrameLevel, ALostContextIsRememberedForGood) {
    ASSERT_TRUE(submit_and_upload(level(0), 0));
    ASSERT_TRUE(wait_for_worker());
    const uint64_t generation = ddgi_gl_level.generation;
    gl_set_error_reader(lost_once);
    const std::vector<ddgi_face> moved = level(50);
    ASSERT_TRUE(ddgi_level_submit(moved.data(), kFaces, 0));
    ASSERT_TRUE(wait_for_worker());
    ddgi_level_upload();
    gl_set_error_reader(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ddgi_level_upload();
    EXPECT_EQ(ddgi_gl_level.generation, generation);
    EXPECT_TRUE(gl_context_lost());
}

// The renderer's shutdown stops the level worker; the next submission starts it again.
TEST_F(DdgiFrameLevel, ARendererStartedAgainAfterItsShutdownStillGetsItsLevelBuilt) {
    ASSERT_TRUE(submit_and_upload(level(0), 0));
    ASSERT_TRUE(wait_for_worker());
    gl_renderer_shutdown();
    ASSERT_TRUE(presenter_on(64, 64, 1));
    ddgi_level_new_context();
    ASSERT_TRUE(submit_and_upload(level(50), 0)) << "no worker took the level";
    EXPECT_EQ(ddgi_gl_level.face_count, kFaces);
    EXPECT_EQ(ddgi_gl_level.rows_uploaded, 10);
}

}  // namespace
}  // namespace gl_test
