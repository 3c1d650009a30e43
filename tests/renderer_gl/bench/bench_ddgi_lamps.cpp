// The lamp pass on a synthetic 960 x 720 frame (a floor under the eye, a frame lamp and
// a fitted lamp over a caster) at a third of the size and at the full size: the time a
// pass, best of five runs of 20.
#include "bench_ddgi_lamps.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "ddgi_synthetic_frame.h"
#include "gl_fixture.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/ddgi_gl/ddgi_grid.h"
#include "renderer_gl/ddgi_gl/ddgi_lamp.h"

namespace {

constexpr int kW = 960, kH = 720;
constexpr float kFocal = 450;

// The upload goes to whatever texture is bound, so it relies on gl_create_texture leaving the new
// one bound. Rows up to 360 hold 0 for the sky; the last row lies 359.5 below the centre, so its
// depth is 200 * 450 / 359.5, about 250, and its code about 0.936.
GLuint depth_texture() {
    const std::vector<float> codes = ddgi_gl_test::floor_codes(kW, kH, kFocal, 200.0f);
    const GLuint t = gl_create_texture(GL_R32F, kW, kH, GL_RED, GL_FLOAT);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RED, GL_FLOAT, codes.data());
    return t;
}

// The grid must exist by now, because plain_lamp_input reads its buffers. That call also clears
// the old scene, so fields left unset here, such as the caster's x, stay 0.
void scene() {
    ddgi_gl_test::plain_lamp_input();
    ddgi_scene& s = ddgi_lamp_input.state.scene;
    s.lamp_count = 2;
    // Each row is kind, x, y, z, range.
    const float kinds[2][5] = {{1, 0, -2000, 900, 6000}, {0, 0, -1000, 1000, 50}};
    for (int i = 0; i < 2; ++i) {
        ddgi_lamp& l = s.lamps[i];
        l.kind = int(kinds[i][0]);
        l.position[0] = kinds[i][1], l.position[1] = kinds[i][2], l.position[2] = kinds[i][3];
        l.range = kinds[i][4];
        l.colour[0] = l.colour[1] = l.colour[2] = 1;
        l.power = 1e6f;
        l.fade = 1;
    }
    s.caster_count = 1;
    ddgi_caster& c = s.casters[0];
    c.centre[1] = -200, c.centre[2] = 1000;
    c.half_w = c.half_h = 60;
    c.kind = 2;
}

double seconds_a_pass(GLuint picture, GLuint depth) {
    const float view[4] = {kFocal, kFocal, kW / 2.0f, kH / 2.0f}, rect[4] = {0, 0, 1, 1};
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        // Waits for earlier work such as uploads, so that it is not counted in this run.
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) ddgi_lamp_pass(0, picture, depth, view, rect, kW, kH);
        // GL calls may return before the card has drawn, so the clock is read only after all 20
        // passes are done.
        glFinish();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 20);
    }
    return best;
}

}  // namespace

// Returns 0.0 when there is no presenter or grid; 0.25 would mean that the small pass takes a
// quarter of the full one's time.
double ddgi_lamp_pass_third_over_full() {
    if (!gl_test::presenter_on(320, 240, 1) || !ddgi_grid_create()) return 0.0;
    std::vector<uint32_t> grey(size_t(kW) * kH, 0xFF666666u);
    const GLuint picture = gl_create_texture(GL_RGBA8, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
    const GLuint depth = depth_texture();
    scene();
    unsetenv("PSX_DDGI_LAMP_FULL");
    const double third = seconds_a_pass(picture, depth);
    setenv("PSX_DDGI_LAMP_FULL", "1", 1);
    const double full = seconds_a_pass(picture, depth);
    unsetenv("PSX_DDGI_LAMP_FULL");
    const GLuint textures[2] = {picture, depth};
    gl_delete_textures(2, textures);
    ddgi_lamp_release(0);
    ddgi_grid_release();
    return full > 0 ? third / full : 0.0;
}
