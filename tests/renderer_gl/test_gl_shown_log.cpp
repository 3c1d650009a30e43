// The shown-frame log's rules as its readers meet them: a full ring keeps the unread
// records and loses the new one, a restarted log refuses a picture stamped before, the
// replay script's entry and frame of a guest cycle, the snapshot request a presenter may
// serve, and the recording's picture sizes: a narrow capture at its own width, and a
// long series of wide pictures held to 1 GiB.
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/time/sched.h"
#include "files.h"
#include "fresh_process.h"
#include "gl_fixture.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/present/gl_shown.h"
#include "temp_dir.h"

namespace gl_test {
namespace {

// Records are handled as raw bytes here: index_of reads the index from the first four, and entry
// builds script records of the same layout by hand. The log tests start a log, append, take what
// is unread and stop it, while the script test moves the guest cycle counter itself and asks which
// entry is current. Requests and recordings are global state that outlives a test, so they are
// cancelled or dropped around the checks. The drawn-picture case goes through a fresh process
// because it sets an environment variable.
uint32_t index_of(const GlShownRecord& r) {
    uint32_t v = 0;
    std::memcpy(&v, r.bytes, 4);
    return v;
}

TEST(GlShownLog, AFullRingDropsTheNewRecordAndCountsItItsIndexStillTaken) {
    gl_renderer_shown_log_start(0, 0);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(gl_shown_log_append(0, 1.0f, 64, 64, 0), i);
    // An append returns the record's running number, not its place in the ring, so a dropped
    // record still uses one up.
    EXPECT_EQ(gl_shown_log_append(1, 0.5f, 64, 64, 0), 4096) << "the 4097th takes its index";
    // Four places more than the ring holds, so that a take of 4096 shows the ring's limit and not
    // the buffer's.
    std::vector<GlShownRecord> out(4100);
    uint64_t lost = 0;
    ASSERT_EQ(gl_renderer_shown_log_take(out.data(), 4100, &lost), 4096);
    EXPECT_EQ(lost, 1u);
    EXPECT_EQ(index_of(out[0]), 0u) << "the oldest unread record stays";
    EXPECT_EQ(index_of(out[4095]), 4095u);
    // The take made room again. A reader sees 4095 followed by 4097, a gap that matches the one
    // record counted as lost.
    EXPECT_EQ(gl_shown_log_append(0, 1.0f, 64, 64, 0), 4097);
    ASSERT_EQ(gl_renderer_shown_log_take(out.data(), 4100, &lost), 1);
    EXPECT_EQ(index_of(out[0]), 4097u);
    gl_renderer_shown_log_stop();
}

TEST(GlShownLog, APictureStampedBeforeARestartIsNotEntered) {
    gl_renderer_shown_log_start(0, 0);
    const uint64_t serial = gl_shown_log_serial();
    EXPECT_EQ(gl_shown_log_append_at(1, 0.5f, 64, 64, 0, 0, serial), 0);
    gl_renderer_shown_log_start(0, 0);
    // The restart changed the serial, so the old stamp is refused with -1. The refusal takes no
    // index: the next append still gets 0.
    EXPECT_EQ(gl_shown_log_append_at(1, 0.5f, 64, 64, 0, 0, serial), -1);
    EXPECT_EQ(gl_shown_log_append_at(1, 0.5f, 64, 64, 0, 0, 0), 0) << "serial 0 is any log";
    gl_renderer_shown_log_stop();
}

GlShownRecord entry(uint32_t index, uint32_t frame, bool with_fraction) {
    GlShownRecord r{};
    const float fraction = 0.5f;
    std::memcpy(r.bytes, &index, 4);
    std::memcpy(r.bytes + 4, &frame, 4);
    std::memcpy(r.bytes + 8, &fraction, 4);
    // The fraction's bytes are filled in either way; byte 16 alone says whether they count.
    r.bytes[16] = with_fraction ? 1 : 0;
    return r;
}

TEST(GlShownScript, TheFrameOfTheGuestCycleAndTheEntryThatBelongsToIt) {
    const uint64_t saved = sched_state.counter;
    const GlShownRecord plain[] = {entry(7, 3, false)};
    ASSERT_EQ(gl_renderer_shown_script_set(plain, 1, 1000, 100), 1);
    // With start 1000 and length 100 the frame is (cycle - 1000) / 100 rounded down: 1099 gives 0,
    // 1350 gives 3. A cycle before the start gives 0 and must not wrap round in the unsigned
    // subtraction.
    const struct {
        uint64_t cycle;
        uint32_t frame;
    } cycles[] = {{0, 0}, {1000, 0}, {1099, 0}, {1100, 1}, {1350, 3}};
    for (const auto& c : cycles) {
        sched_state.counter = c.cycle;
        EXPECT_EQ(interp_script_frame_index(), c.frame) << c.cycle;
    }
    EXPECT_EQ(gl_shown_script_current(1, 3), 7);
    EXPECT_EQ(gl_shown_script_current(1, 2), -1) << "an entry of another frame";
    // With 0 as the first argument the frame is not compared, so the entry of frame 3 answers for
    // frame 0 too.
    EXPECT_EQ(gl_shown_script_current(0, 0), 7);
    const GlShownRecord fractional[] = {entry(9, 3, true)};
    ASSERT_EQ(gl_renderer_shown_script_set(fractional, 1, 1000, 0), 1);
    // The counter still stands at 1350; a length of 0 must give frame 0 instead of a division by
    // zero.
    EXPECT_EQ(interp_script_frame_index(), 0u) << "no frame length";
    EXPECT_EQ(gl_shown_script_current(1, 3), -1) << "an entry with a fraction is an in-between's";
    EXPECT_EQ(gl_shown_script_current(0, 0), 9);
    sched_state.counter = saved;
}

TEST(GlShownSnapshot, APendingRequestOfTheCapsuleEntryWaitsForAllow) {
    const struct {
        bool capsule;
        int allow, pending;
    } cases[] = {{false, 0, 1}, {false, 1, 1}, {true, 0, 0}, {true, 1, 1}};
    for (const auto& c : cases) {
        // Nothing serves the requests made here, so the one of the case before is withdrawn first.
        gl_renderer_snap_cancel();
        ASSERT_EQ(c.capsule ? gl_renderer_snap_shown_capsule(64) : gl_renderer_snap_shown(64), 1);
        EXPECT_EQ(shown_snap_pending(c.allow), c.pending) << c.capsule << c.allow;
    }
    // The last case left a request pending that allow 1 would serve; once begun it must not be
    // offered a second time.
    gl_snap_begin();
    EXPECT_EQ(shown_snap_pending(1), 0) << "being taken";
    gl_renderer_snap_cancel();
    // Finishing without a picture after the cancel must not bring the request back.
    gl_snap_finish(nullptr, 0, 0, 0);
    EXPECT_EQ(shown_snap_pending(1), 0);
}

// 2000 pictures of 3840 x 160 would be 3.7 GB: 582 fit in 1 GiB.
TEST(GlShownRecording, ALongSeriesOfWidePicturesIsHeldToOneGigabyte) {
    gl_shown_recording_drop();
    ASSERT_TRUE(presenter_on(3840, 160, 1));
    vt_test::TempDir dir;
    // A picture takes 3840 * 160 * 3 = 1843200 bytes, and 1073741824 / 1843200 is 582.5, rounded
    // down to 582.
    ASSERT_EQ(gl_renderer_record_shown(dir.path().c_str(), 0, 2000, 3840), 1);
    // Capturing starts after the recording was asked for, so the message has to come with the
    // first picture shown.
    testing::internal::CaptureStdout();
    gl_frame_shown(GL_SHOWN_FRAME, 1.0f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("morvelant: GL shown-frame dump limited to 582 pictures (1 GiB)\n"), std::string::npos) << out;
    EXPECT_EQ(gl_shown_recording_left(), 581);
    gl_shown_recording_drop();
    EXPECT_EQ(gl_shown_recording_left(), 0);
}

// With PSX_GL_SHOWN_DUMP_DRAWN=1 only captures are recorded, each at its own width when
// narrower than the one asked, its height following its own aspect.
void drawn_pictures() {
    setenv("PSX_GL_SHOWN_DUMP_DRAWN", "1", 1);
    ASSERT_TRUE(presenter_on(320, 240, 1));
    vt_test::TempDir dir;
    ASSERT_EQ(gl_renderer_record_shown(dir.path().c_str(), 0, 2, 640), 1);
    GLuint texture = gl_create_texture(GL_RGBA8, 100, 50, GL_RGBA, GL_UNSIGNED_BYTE);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_frame_shown(GL_SHOWN_FRAME, 1.0f);
    EXPECT_EQ(gl_shown_recording_left(), 2) << "the window's own picture is not recorded";
    shown_log_drawn(fbo, 0, 0, 100, 50);
    shown_log_drawn(fbo, 0, 0, 100, 50);
    EXPECT_EQ(gl_shown_recording_left(), 0);
    const std::string ppm = vt_test::read_file(dir.path() + "/shown_0001.ppm");
    EXPECT_EQ(ppm.rfind("P6\n100 50\n255\n", 0), 0u) << ppm.substr(0, 16);
    // The header is 3 + 7 + 4 = 14 bytes long, followed by three bytes for each pixel.
    ASSERT_EQ(ppm.size(), 14u + 100 * 50 * 3);
    EXPECT_EQ((uint8_t)ppm[14 + 1], 255) << "green";
    const std::string csv = vt_test::read_file(dir.path() + "/shown.csv");
    EXPECT_NE(csv.find("\n1,drawn,1.000,"), std::string::npos) << csv;
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
}

TEST(GlShownRecording, DrawnPicturesAreTheCapturesAtTheirOwnWidth) { vt_test::in_fresh_process(drawn_pictures); }

}  // namespace
}  // namespace gl_test
