// The probe grid on the card: a frame lamp over a floor lights its nearest probe while
// probes out of its reach stay dark, updates stop a while after the last lamp, a cell
// scrolled in starts dark and a probe shut in a box of back faces goes inactive. The
// rays' directions and the update's rotation are checked against numbers worked out
// by hand.
#include <cmath>
#include <memory>
#include <vector>

#include "gl_fixture.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/ddgi_gl/ddgi_grid.h"

namespace gl_test {
namespace {

TEST(DdgiGrid, RaysAndRotationsFollowTheNumbersWorkedOut) {
    float d[3];
    ddgi_ray_direction(0, d);
    EXPECT_NEAR(d[0], 0.1247559, 1e-6);
    EXPECT_NEAR(d[1], 0.0, 1e-6);
    EXPECT_NEAR(d[2], 0.9921875, 1e-6);
    ddgi_ray_direction(64, d);
    EXPECT_NEAR(d[0], -0.9425947, 1e-5);
    EXPECT_NEAR(d[1], 0.3338477, 1e-5);
    EXPECT_NEAR(d[2], -0.0078125, 1e-6);
    const float want[2][9] = {
        {0.259553f, 0.606819f, -0.751267f, 0.473763f, -0.757894f, -0.448493f, -0.841535f, -0.239515f, -0.484203f},
        {-0.555721f, 0.561486f, -0.613113f, 0.754354f, 0.030558f, -0.655756f, -0.349462f, -0.826922f, -0.440541f}};
    for (uint32_t n = 0; n < 2; ++n) {
        float c[9];
        ddgi_update_rotation(n, c);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(c[i], want[n][i], 2e-6) << n << " " << i;
    }
}

void quad(std::vector<ddgi_face>& out, const float a[3], const float b[3], const float c[3], const float d[3]) {
    const float* corners[2][3] = {{a, b, c}, {a, c, d}};
    for (auto& tri : corners) {
        ddgi_face f{};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) f.world[k][i] = tri[k][i];
        for (int k = 0; k < 3; ++k) f.colour[k][0] = f.colour[k][1] = f.colour[k][2] = 200;
        out.push_back(f);
    }
}

void floor_at(std::vector<ddgi_face>& out, float y) {
    const float a[3] = {-8000, y, -8000}, b[3] = {8000, y, -8000}, c[3] = {8000, y, 8000}, d[3] = {-8000, y, 8000};
    quad(out, a, b, c, d);
}

// A closed cube of side 2h round p.
void box_round(std::vector<ddgi_face>& out, const float p[3], float h) {
    float v[8][3];
    for (int i = 0; i < 8; ++i)
        for (int a = 0; a < 3; ++a) v[i][a] = p[a] + ((i >> a) & 1 ? h : -h);
    const int sides[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (auto& s : sides) quad(out, v[s[0]], v[s[1]], v[s[2]], v[s[3]]);
}

// On a presenter context of its own, as the passes run in the program.
class DdgiGridGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(presenter_on(64, 64, 1));
        ddgi_grid_release();
        ASSERT_TRUE(ddgi_grid_create());
        build = std::make_unique<ddgi_frame_build>();
        state.valid = 1;
        state.camera[1] = -1000;  // above the floor (y grows downward)
    }
    void TearDown() override { ddgi_grid_release(); }
    void frame(const std::vector<ddgi_face>& faces) {
        ddgi_frame_bvh(faces.data(), int(faces.size()), state.camera, build.get());
        ddgi_frame_bvh_upload(build.get(), 0);
    }
    void lamp_at(float x, float y, float z) {
        state.scene.lamp_count = 1;
        ddgi_lamp& l = state.scene.lamps[0];
        l = ddgi_lamp{};
        l.position[0] = x, l.position[1] = y, l.position[2] = z;
        l.range = 1500;
        l.colour[0] = l.colour[1] = l.colour[2] = 1;
        l.power = 20000;
        l.fade = 1;
        l.kind = 1;
    }
    void update() {
        const DdgiGridInput in{&state, true, 1.5f, 0, 0, gl.native_vram_tex};
        ddgi_probe_update(&in, now);
        now += 1.0 / 30.0;
    }
    // The brightest red of probe `index`'s irradiance tile.
    static float brightest(int index) {
        const int w = 4000, h = 80;
        std::vector<float> px(size_t(w) * h * 4);
        glBindTexture(GL_TEXTURE_2D, ddgi_grid.irradiance_tex);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, px.data());
        const int x0 = (index % 400) * 10, y0 = (index / 400) * 10;
        float most = 0;
        for (int y = y0; y < y0 + 10; ++y)
            for (int x = x0; x < x0 + 10; ++x) most = std::max(most, px[(size_t(y) * w + x) * 4]);
        return most;
    }
    static float probe_state(int index) {
        std::vector<float> px(64 * 64 * 4);
        glBindTexture(GL_TEXTURE_2D, ddgi_grid.state_tex);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, px.data());
        return px[size_t(index) * 4];
    }
    std::unique_ptr<ddgi_frame_build> build;
    ddgi_light_state state{};
    double now = 10.0;
};

// Probe slots: cell (0, 0, 0) is index 0; cell (9, 0, 9) is 9 + 20 x 9.
constexpr int kNearProbe = 0, kFarProbe = 189, kBoxedProbe = 2 + 20 * 2;

TEST_F(DdgiGridGl, AFrameLampLightsTheNearestProbeAndNotTheFarOnes) {
    std::vector<ddgi_face> faces;
    floor_at(faces, 300);
    frame(faces);
    lamp_at(0, 100, 0);
    for (int i = 0; i < 4; ++i) update();
    EXPECT_EQ(ddgi_grid.counter, 4u);
    EXPECT_TRUE(ddgi_grid_live());
    EXPECT_GT(brightest(kNearProbe), 0.01f);
    EXPECT_EQ(brightest(kFarProbe), 0.0f);  // 5091 away, past 1500 + 800
}

TEST_F(DdgiGridGl, WithoutLampsTheUpdatesStopAfterOnePointTwoSeconds) {
    std::vector<ddgi_face> faces;
    floor_at(faces, 300);
    frame(faces);
    update();  // no lamp from the start: idle, nothing runs
    EXPECT_EQ(ddgi_grid.counter, 0u);
    lamp_at(0, 100, 0);
    update();
    state.scene.lamp_count = 0;
    const DdgiGridInput in{&state, true, 1.5f, 0, 0, gl.native_vram_tex};
    uint32_t counts[8];
    for (int i = 0; i < 8; ++i) {
        now += 0.25;
        ddgi_probe_update(&in, now);
        counts[i] = ddgi_grid.counter;
    }
    // Idle for 0.25, 0.5, 0.75 and 1.0 s still update; at 1.25 s they stop.
    const uint32_t want[8] = {2, 3, 4, 5, 5, 5, 5, 5};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(counts[i], want[i]) << i;
    EXPECT_FALSE(ddgi_grid_live());
}

TEST_F(DdgiGridGl, ACellScrolledInStartsDark) {
    std::vector<ddgi_face> faces;
    floor_at(faces, 300);
    frame(faces);
    lamp_at(0, 100, 0);
    for (int i = 0; i < 4; ++i) update();
    ASSERT_GT(brightest(kNearProbe), 0.01f);
    lamp_at(0, 100, 60000);  // still a lamp, out of every probe's reach
    update();
    EXPECT_GT(brightest(kNearProbe), 0.0f) << "the kept fraction stays";
    state.camera[0] = 8000;  // every slot now holds another cell
    update();
    EXPECT_EQ(brightest(kNearProbe), 0.0f);
}

TEST_F(DdgiGridGl, AProbeShutInABoxOfBackFacesIsInactive) {
    std::vector<ddgi_face> faces;
    floor_at(faces, 300);
    const float centre[3] = {800, 0, 800};
    box_round(faces, centre, 100);
    frame(faces);
    lamp_at(0, 100, 0);
    update();
    update();
    EXPECT_LT(probe_state(kBoxedProbe), 0.5f);
    EXPECT_GT(probe_state(kNearProbe), 0.5f);
}

}  // namespace
}  // namespace gl_test
