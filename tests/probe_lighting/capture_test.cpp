// The capture of 3D faces per pose: the records a quad leaves, stale poses, the slot
// statistics line and the slot's bound.
#include <string>

#include "ddgi_fixture.h"

namespace ddgi_test {
namespace {

// Checks what primitives leave in the current capture slot. A test puts a pose in the GTE's ring,
// shadows the packet's vertex words with model coordinates and that pose's id, hands the packet
// over and reads the slot back. The pose has to come first because the shadow record carries its
// id, and the shadow has to be written before the hand-over because the records are found through
// the packet's address. Expected vertices are written as Corner values, which expect_face compares
// with a stored face.
struct Corner {
    float world[3];
    int16_t sx, sy;
    uint8_t u, v, r, g, b;
};

// The corners are compared in order, so a face with the right vertices in another winding fails
// too. The zero fields are part of the comparison, which catches a write that strays into them.
void expect_face(const ddgi_face& f, const Corner (&want)[3], uint16_t clut, uint16_t page, uint8_t flags) {
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE("corner " + std::to_string(c));
        for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(f.world[c][a], want[c].world[a]);
        EXPECT_EQ(f.screen[c][0], want[c].sx);
        EXPECT_EQ(f.screen[c][1], want[c].sy);
        EXPECT_EQ(f.uv[c][0], want[c].u);
        EXPECT_EQ(f.uv[c][1], want[c].v);
        EXPECT_EQ(f.colour[c][0], want[c].r);
        EXPECT_EQ(f.colour[c][1], want[c].g);
        EXPECT_EQ(f.colour[c][2], want[c].b);
    }
    EXPECT_EQ(f.clut, clut);
    EXPECT_EQ(f.page, page);
    EXPECT_EQ(f.flags, flags);
    EXPECT_EQ(f.zero63, 0);
    EXPECT_EQ(f.zero69[0] | f.zero69[1] | f.zero69[2], 0);
}

TEST_F(DdgiCapture, AQuadGivesTwoFacesWorkedOutByHand) {
    PoseSpec spec;
    // The pose keeps the identity rotation, so a world position is the model vertex plus this
    // origin: vertex 0 becomes 10 + 100, -20 - 50 and 30 + 2000, which is c0's {110, -70, 2030}.
    spec.origin[0] = 100;
    spec.origin[1] = -50;
    spec.origin[2] = 2000;
    const uint32_t pose = new_pose(spec);
    // Shaded, textured, semi-transparent quad (0x3E). Vertex 0's x word carries bits above
    // the 11 the GPU reads (0xF7FB is -5), vertex 3's y is negative.
    const std::vector<uint32_t> w = {0x3E102030u, 0x0014F7FBu, 0x7A400201u, 0x00405060u, xy(40, 20),
                                     0x008D0403u, 0x00708090u, xy(-5, 60), 0x00000605u, 0x00A0B0C0u,
                                     xy(40, -7), 0x00000807u};
    // Vertex 3 sits at the limits of 16 bits. With the origin added it becomes 32867 and -32818,
    // so a sum kept in 16 bits would wrap and fail.
    const int model[4][3] = {{10, -20, 30}, {-300, 5, 7}, {0, 0, -1}, {32767, -32768, 12}};
    // Word indices of the xy words. A shaded, textured vertex takes three words (colour, xy, uv),
    // hence the stride of 3; the CLUT rides above vertex 0's uv and the page above vertex 1's.
    const int at[4] = {1, 4, 7, 10};
    for (int i = 0; i < 4; ++i) shadow(w, at[i], model[i][0], model[i][1], model[i][2], pose);
    ddgi_capture_triangle(w.data(), kPacket, at, 4);

    ASSERT_EQ(current().count, 2);
    EXPECT_EQ(current().pose, pose);
    const Corner c0{{110, -70, 2030}, -5, 20, 1, 2, 0x30, 0x20, 0x10};
    const Corner c1{{-200, -45, 2007}, 40, 20, 3, 4, 0x60, 0x50, 0x40};
    const Corner c2{{100, -50, 1999}, -5, 60, 5, 6, 0x90, 0x80, 0x70};
    const Corner c3{{32867, -32818, 2012}, 40, -7, 7, 8, 0xC0, 0xB0, 0xA0};
    const uint8_t flags = DDGI_FACE_TEXTURED | DDGI_FACE_SEMI;
    expect_face(current().triangles[0], {c0, c1, c2}, 0x7A40, 0x008D, flags);
    // The second half starts with corners 2 and 1, so the shared edge runs the other way and both
    // triangles keep the same winding.
    expect_face(current().triangles[1], {c2, c1, c3}, 0x7A40, 0x008D, flags);
    // The slot also takes over the drawing area, here the 319 x 239 corner that SetUp wrote with
    // the 0xE4 command.
    EXPECT_EQ(current().area_x1, 319);
    EXPECT_EQ(current().area_y1, 239);
}

TEST_F(DdgiCapture, FlatUntexturedRawFacesTakeTheCommandColour) {
    const uint32_t pose = new_pose();
    // A raw flat triangle (0x21: bit 24 set, untextured): uv, CLUT and page stay 0.
    const std::vector<uint32_t> w = {0x21445566u, xy(1, 2), xy(3, 4), xy(5, 6)};
    // Without colour or uv words between them the vertices are neighbours in the packet.
    const int at[3] = {1, 2, 3};
    for (int i : at) shadow(w, i, i, 0, 0, pose);
    ddgi_capture_triangle(w.data(), kPacket, at, 3);
    ASSERT_EQ(current().count, 1);
    const ddgi_face& f = current().triangles[0];
    EXPECT_EQ(f.flags, DDGI_FACE_RAW);
    for (int c = 0; c < 3; ++c) {
        // Red is the low byte of the command word, so 0x21445566 gives red 0x66 and blue 0x44 on
        // each corner.
        EXPECT_EQ(f.colour[c][0], 0x66);
        EXPECT_EQ(f.colour[c][2], 0x44);
        EXPECT_EQ(f.uv[c][0] | f.uv[c][1], 0);
    }
    EXPECT_EQ(f.clut | f.page, 0);
}

TEST_F(DdgiCapture, PrimitivesThatCannotBePlacedAreLeftOut) {
    const uint32_t pose = new_pose();
    const uint32_t other = new_pose();
    const std::vector<uint32_t> w = {0x20808080u, xy(1, 2), xy(3, 4), xy(5, 6)};
    const int at[3] = {1, 2, 3};
    struct Case {
        const char* what;
        uint32_t poses[3];
        uint32_t packet;
    } cases[] = {
        {"vertices of two poses", {pose, other, pose}, kPacket},
        {"a vertex without a pose", {pose, 0, pose}, kPacket},
        {"no current packet", {pose, pose, pose}, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pgxp_mem_clear();
        for (int i = 0; i < 3; ++i) shadow(w, at[i], 0, 0, 0, c.poses[i]);
        ddgi_capture_triangle(w.data(), c.packet, at, 3);
        EXPECT_EQ(current().count, 0);
    }
    // The vertices that follow are valid and share one pose, so the switch alone decides that
    // nothing is stored.
    ddgi_set_capture_forced(0);
    for (int i = 0; i < 3; ++i) shadow(w, at[i], 0, 0, 0, pose);
    ddgi_capture_triangle(w.data(), kPacket, at, 3);
    EXPECT_EQ(current().count, 0) << "capture off";
}

TEST_F(DdgiCapture, AnOlderPoseCountsStaleAndANewerOneSwitchesSlots) {
    const uint32_t older = new_pose();
    const uint32_t newer = new_pose();
    // Drawing under the newer pose first opens its slot, which makes the older pose's triangle
    // arrive too late: it is counted as stale and leaves the slot's single face alone.
    plain_triangle(newer);
    const int first = ddgi_capture_state().current;
    plain_triangle(older);
    EXPECT_EQ(ddgi_capture_state().stale, 1u);
    EXPECT_EQ(current().count, 1);
    EXPECT_EQ(current().pose, newer);

    const uint32_t next = new_pose();
    plain_triangle(next);
    // The slot that was being filled becomes the previous one and stays intact while the new pose
    // fills another.
    EXPECT_EQ(ddgi_capture_state().previous, first);
    EXPECT_NE(ddgi_capture_state().current, first);
    EXPECT_EQ(current().pose, next);
    EXPECT_EQ(current().count, 1);
}

TEST_F(DdgiCapture, TheStatisticsLineComesAtTheFirstAndSixtyFirstFinish) {
    // The environment variable turns the capture on here instead of the forced switch. It is set
    // before the reset, and the forced switch is cleared afterwards.
    setenv("PSX_DDGI", "1", 1);
    ddgi_capture_reset();
    ddgi_set_capture_forced(0);
    testing::internal::CaptureStderr();
    uint32_t first = 0, sixty_first = 0;
    // A pose is finished when a triangle of the next one arrives, so 63 poses give 62 finishes.
    // The first reports pose n = 0, and the sixty-first, set off by n = 61, reports n = 60.
    for (int n = 0; n < 63; ++n) {
        const uint32_t pose = new_pose();
        if (n == 0) first = pose;
        if (n == 60) sixty_first = pose;
        // Corner 2 lies three pixels left of where its pose puts it.
        const int model[3][3] = {{0, 0, 0}, {40, 0, 0}, {40, 0, 0}};
        const int screen[3][2] = {{160, 120}, {170, 120}, {167, 120}};
        triangle(pose, model, screen);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const auto line = [](uint32_t pose) {
        return "ddgi: pose " + std::to_string(pose) +
               " triangles 1 corners 3 within a pixel 2 worst 2.50 stale 0\n";
    };
    EXPECT_EQ(err, line(first) + line(sixty_first));
}

TEST_F(DdgiCapture, AFullSlotKeepsThirteenThousandFacesAndSaysSoOnce) {
    const uint32_t pose = new_pose();
    testing::internal::CaptureStdout();
    for (int n = 0; n < 20000; ++n) plain_triangle(pose);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(current().count, DDGI_SLOT_TRIANGLES);
    // 20000 triangles less the 13000 kept.
    EXPECT_EQ(ddgi_capture_state().dropped, 7000u);
    // Comparing the whole output proves that 7000 dropped faces produce the message a single time.
    EXPECT_EQ(out, "morvelant: GL probe lighting *** capture slot full, further faces and cards dropped\n");
}

}  // namespace
}  // namespace ddgi_test

namespace ddgi_test {
namespace {

// The GPU's own polygon path hands a shadowed triangle over as it draws it.
TEST_F(DdgiCapture, TheGpusPolygonPathHandsOverAShadowedTriangle) {
    gpu_set_geometry_correction(1);
    pgxp_mem_clear();
    const uint32_t pose = new_pose();
    const std::vector<uint32_t> w = {0x20808080u, xy(10, 10), xy(50, 10), xy(10, 60)};
    for (int i = 1; i <= 3; ++i) shadow(w, i, 10 * i, 0, 0, pose);
    // The packet's address goes along with its words, which is how the polygon path can reach the
    // shadow records. The capture is not called directly in this test.
    gpu_gp0_write_packet(kPacket, w.data(), uint32_t(w.size()));
    // Switched back before the ASSERT, which would leave the test early and keep the correction on
    // for later ones.
    gpu_set_geometry_correction(0);
    ASSERT_EQ(current().count, 1);
    EXPECT_EQ(current().triangles[0].world[2][0], 30.0f);
}

}  // namespace
}  // namespace ddgi_test
