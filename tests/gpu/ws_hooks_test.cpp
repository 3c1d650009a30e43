// The widescreen site hooks at margin 53 (16:9) and at 4:3 (margin 0, unwidened).
#include <cstring>

#include "case_name.h"
#include "core/bus/mem.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

// Calls the widescreen hooks with the operands a game site would pass and compares the answers at
// 16:9 and 4:3. A 320-pixel picture widens to 426, which adds 53 pixels on either side, and at 4:3
// the plain game result is expected. The table cases are single calls, while the push and cone
// tests depend on state kept between calls, such as log entries and an object's earlier
// visibility. The cone tests also place a camera, a queue count and an object in emulated RAM.
struct HookCase {
    const char* name;
    int64_t (*run)();
    int64_t wide, plain;
};
GPU_TEST_PRINTS_NAME(HookCase)

class Hooks : public Widescreen, public ::testing::WithParamInterface<HookCase> {};

TEST_P(Hooks, WidenedAt169AndPlainAt43) {
    const HookCase& c = GetParam();
    wide(16, 9, 2);
    EXPECT_EQ(c.run(), c.wide);
    // Only the aspect changes here; the game-frame state set by wide() remains, so the plain
    // result comes from the zero margin.
    gpu_set_widescreen_mode(4, 3, 0, 0, 2);
    EXPECT_EQ(c.run(), c.plain);
}

// The edges become 0 - 53 = -53 and 320 + 53 = 373, so x -40 and x 350 count as inside only when
// wide. Packed values carry x in the upper half, where -16 becomes -69. Stretching 320 about a
// half width of 160 gives 320 * 213 / 160 = 426, and a half width of 0 leaves the value alone.
const HookCase kHookCases[] = {
    {"right edge", [] { return int64_t(ws_x_below_right_edge(350, 320)); }, 1, 0},
    {"left edge", [] { return int64_t(ws_x_below_left_edge(-40, 0)); }, 0, 1},
    {"bgez", [] { return int64_t(ws_x_at_least_left(-40)); }, 1, 0},
    {"bltz", [] { return int64_t(ws_x_left_of_left(-40)); }, 0, 1},
    {"packed left", [] { return int64_t(ws_packed_x_left_of(int32_t(-40 * 65536))); }, 0, 1},
    {"range", [] { return int64_t(ws_x_in_range(uint32_t(-40), 320)); }, 1, 0},
    {"vx range", [] { return int64_t(ws_x_in_vx_range(350, 0x2C420140u)); }, 1, 0},
    {"wide range", [] { return int64_t(ws_x_in_wide_range(uint32_t(-100), 320)); }, 1, 0},
    {"packed lui", [] { return int64_t(ws_widen_packed_x(0x3C020140u)); }, int64_t(373) << 16, int64_t(320) << 16},
    {"packed lui negative", [] { return int64_t(int32_t(ws_widen_packed_x(0x3C02FFF0u))); }, int64_t(-69) * 65536,
     int64_t(-16) * 65536},
    {"mask keeps x >= -m", [] { return int64_t(ws_mask_packed_x(0xFFFF8000u, 0xFFD8u)); }, 0, 0x8000},
    {"xclip load", [] { return int64_t(ws_unbounded_if_wide(320)); }, 0x7FFFFFFF, 320},
    {"branch if narrow", [] { return int64_t(ws_branch_if_narrow(0, 5)); }, 1, 0},
    {"and if wide", [] { return int64_t(ws_and_if_wide(6, 1)); }, 0, 6},
    {"and if wide both", [] { return int64_t(ws_and_if_wide(6, 2)); }, 1, 6},
    {"branch decision kept", [] { return int64_t(ws_branch_site_decision(0x80010000u, 0x04400002u, 7, 1)); }, 1, 1},
    {"stretch", [] { return int64_t(ws_stretch(320, 160)); }, 426, 320},
    {"stretch saturates", [] { return int64_t(ws_stretch(0x7FFFFFF0, 1)); }, 0x7FFFFFFF, 0x7FFFFFF0},
    {"stretch by zero", [] { return int64_t(ws_stretch(320, 0)); }, 320, 320},
    {"clip edge 0", [] { return int64_t(ws_widen_clip_edge(0, 320)); }, -53, 0},
    {"clip edge width", [] { return int64_t(ws_widen_clip_edge(320, 320)); }, 373, 320},
    {"clip edge other", [] { return int64_t(ws_widen_clip_edge(100, 320)); }, 100, 100},
    {"scale x", [] { return int64_t(ws_scale_x_by_margin(320)); }, 426, 320},
    {"scale operand", [] { return int64_t(ws_scale_operand(100, 160)); }, 133, 100},
    {"scale by aspect", [] { return int64_t(ws_scale_by_aspect(100)); }, 133, 100},
    {"scale loaded", [] { return int64_t(ws_scale_loaded_value(-133)); }, -100, -133},
    {"keep forced", [] { return int64_t(ws_keep_result(1, 0)); }, 0, 1},
    {"masked reject", [] { return int64_t(ws_masked_reject(2, 1)); }, 0, 1},
    {"angle 0 stays 0", [] { return int64_t(ws_terrain_angle(0)); }, 0, 0},
    {"angle 1024 clamps", [] { return int64_t(ws_terrain_angle(1024)); }, 1023, 1023},
    {"negative angle clamps", [] { return int64_t(ws_terrain_angle(-5)); }, 1023, 1023},
    {"angle widened", [] { return int64_t(ws_terrain_angle(512)); }, 604, 512},
};
INSTANTIATE_TEST_SUITE_P(Cases, Hooks, ::testing::ValuesIn(kHookCases), case_name<HookCase>);

TEST_F(Widescreen, PushOutAppliesForEveryMargin) {
    wide(16, 9, 2);
    // The push goes away from zero: -5 - 53 = -58 and 5 + 53 = 58. Zero has no side and stays.
    EXPECT_EQ(ws_push_out_by_margin(-5), -58);
    EXPECT_EQ(ws_push_out_by_margin(0), 0);
    EXPECT_EQ(ws_push_out_by_margin(5), 58);
}

TEST_F(Widescreen, YawIsSymmetricAndStaysBelowTheQuarterTurn) {
    wide(16, 9, 2);
    for (int a : {1, 100, 500, 1023, 2000}) EXPECT_EQ(ws_widen_yaw(-a, 4096), -ws_widen_yaw(a, 4096)) << a;
    // A full turn is 4096, so a quarter is 1024, and 1023 is already the largest widened angle.
    EXPECT_EQ(ws_widen_yaw(1023, 4096), 1023);
    EXPECT_GT(ws_widen_yaw(300, 4096), 300);
    EXPECT_EQ(ws_widen_yaw(300, 4098), 300);  // not a multiple of 4
}

TEST_F(Widescreen, ComputedPushSaturatesAndIsLogged) {
    wide(16, 9, 2);
    ws_set_auto_flags(0, 1);
    ws_set_push_mode(1);
    // 0x7FF0 + 53 exceeds the signed 16-bit range and stops at 0x7FFF. The second argument picks
    // the direction: 1 adds and 0 subtracts, as in 100 - 53 = 47.
    EXPECT_EQ(ws_push_add_site(0x7FF0, 1, 320), 0x7FFF);
    EXPECT_EQ(ws_push_add_site(100, 0, 320), 47);
    ws_set_push_value(-1);
    EXPECT_EQ(ws_push_add_site(100, 1, 1), 0x7FFF);
    // Applies to the next push, which is why the log below holds three entries after four calls.
    ws_push_logged_by_caller();
    ws_set_push_value(3);
    EXPECT_EQ(ws_push_add_site(100, 0, 1), 97);  // logged by the caller: no entry of its own
    char buf[4096];
    const int n = ws_push_log_json(buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n).find("\"seq\":3,\"n\":3,\"ents\":[{\"f\":"), 0u);
    // The first entry keeps the value before and after the push: 32752 is 0x7FF0 and 32767 is the
    // limit it reached.
    EXPECT_NE(std::string(buf).find("\"k\":2,\"wc\":320,\"o\":32752,\"fin\":32767"), std::string::npos);
    EXPECT_EQ(buf[n - 1], ']');
    ws_set_auto_flags(0, 0);
    EXPECT_EQ(ws_push_add_site(100, 1, 320), 100);
}

// The aspect cone with the camera looking down +z and objects at depth 1000.
class Cone : public Widescreen {
protected:
    // The base SetUp resets the model and the site lists, so it has to run before the cone table
    // and the guard are set.
    void SetUp() override {
        Widescreen::SetUp();
        mem_apply_ram_size();
        // Clears the area that holds the camera at 0x1000, the queue count at 0x1100 and the
        // object at 0x1800, so a test starts with an empty queue.
        memset(mem_ram(), 0, 0x2000);
        put16(0x1000, 0);     // forward x
        put16(0x1002, 4096);  // forward z
        put16(0x1004, 0);     // forward y
        mem_ram()[0x1800 + 8] = 3;  // object type 3
        const uint32_t a[] = {0x80060000u}, w[] = {0x0043102Au};
        // One site, described by parallel arrays. Its address, instruction word and registers 4, 5
        // and 6 must match what cull() passes, or the hook would not find this site or would read
        // the wrong operands.
        const int thr[] = {724}, obj[] = {4}, xr[] = {5}, zr[] = {6}, yr[] = {7}, guard[] = {1};
        WsConeTable t{0x80001000u, {0, 2, 4}, 8, 40, 2, {0x80001100u, 0, 0}, {10, 0, 0}, {1u << 3, 0, 0}};
        ws_set_aspect_cone(a, w, thr, obj, xr, zr, yr, guard, 1, &t);
        wide(16, 9, 2);
        ws_set_guard(20);
    }
    // Takes an offset into RAM, so 0x1000 here is the 0x80001000 of the table.
    static void put16(uint32_t off, uint16_t v) { memcpy(mem_ram() + off, &v, 2); }
    // The cone's answer for an object at screen-space x (depth 1000), the game culling it.
    static int cull(int32_t x, uint32_t object = 0x80001800u) {
        uint32_t regs[32] = {};
        regs[4] = object;
        regs[5] = uint32_t(x);
        regs[6] = 1000;
        // Starts at a value that is neither keep (0) nor cull (1), so an answer that was never
        // written shows up.
        int r = -1;
        EXPECT_EQ(ws_aspect_cone_site(regs, 0x80060000u, 0x0043102Au, 1, &r), 1);
        return r;
    }
};

TEST_F(Cone, OutcomesFollowTheBands) {
    // Threshold 724/1024: the 4:3 edge at x 1000. Margin 73 (guard 20 included): the
    // bands end at 1331 (margin less guard), 1456 (margin) and 1706 (hysteresis 40).
    const struct {
        int32_t x;
        int result;
    } steps[] = {{1000, 0} /* visible */, {1400, 0} /* guard band */, {1600, 0} /* hysteresis */,
                 {1800, 1} /* outside */, {1600, 1} /* was not visible */, {1400, 0} /* guard band */,
                 {900, 0} /* visible */};
    // With a half width of 160, the band ends are 1000 * 213 / 160 = 1331, 1000 * 233 / 160 = 1456
    // and 1000 * 273 / 160 = 1706. The order matters: x 1600 is kept right after a visible step
    // but culled after x 1800, because the hysteresis band only holds an object that was visible.
    for (const auto& s : steps) EXPECT_EQ(cull(s.x), s.result) << s.x;
    WidescreenStatus st;
    gpu_widescreen_status(&st);
    EXPECT_EQ(st.aspect_cone.calls, 7u);
    EXPECT_EQ(st.aspect_cone.visible_keep, 2u);
    EXPECT_EQ(st.aspect_cone.guard_keep, 2u);
    EXPECT_EQ(st.aspect_cone.hysteresis_keep, 1u);
    EXPECT_EQ(st.aspect_cone.outside_reject, 2u);
}

TEST_F(Cone, AFullQueueRejectsGuardBandObjectsButNotVisibleOnes) {
    // The limit is 10 - 2 = 8, so a count of 8 turns away objects in the guard band and 7 lets
    // them in again. An object inside the 4:3 edge is kept either way.
    put16(0x1100, 8);  // capacity 10 minus reserve 2
    EXPECT_EQ(cull(1000), 0);
    EXPECT_EQ(cull(1400), 1);
    EXPECT_EQ(cull(1400, 0), 1);  // no object: a queue reject
    put16(0x1100, 7);
    EXPECT_EQ(cull(1400), 0);
    WidescreenStatus st;
    gpu_widescreen_status(&st);
    EXPECT_EQ(st.aspect_cone.queue_reject, 2u);
    // The mark keeps the highest count seen, so it stays at 8 after the count has dropped to 7.
    EXPECT_EQ(st.aspect_cone.queue_highwater[0], 8u);
}

TEST_F(Cone, At43TheGameDecides) {
    gpu_set_widescreen_mode(4, 3, 0, 0, 2);
    // cull() passes 1 as the game's own decision and gets it back unchanged, although x 1400 is
    // kept at 16:9.
    EXPECT_EQ(cull(1400), 1);
    WidescreenStatus st;
    gpu_widescreen_status(&st);
    EXPECT_EQ(st.aspect_cone.identity_43, 1u);
}

}  // namespace
}  // namespace gpu_test
