// VRAM patches after GP0 uploads, through the software renderer and the OpenGL one, and
// the "vpatch" reply.
#include "gl_fixture.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "xlate_fixture.h"

namespace {

using namespace xlate_test;
using gl_test::Vram;
using xlate_detail::xlate_state;

// Each value repeats its byte, so src_hex reads the same in either byte order.
const std::vector<uint16_t> kSource = {0x0101, 0x0202, 0x0303, 0x0404};
const std::vector<uint16_t> kOther = {0x0505, 0x0606, 0x0707, 0x0808};
// The en_hex bytes read as little-endian 16-bit pixels: 00 7c is 0x7C00, e0 03 is 0x03E0.
const uint16_t kReplacement[] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};

class XlateVram : public XlateTest {
protected:
    void SetUp() override {
        XlateTest::SetUp();
        file("pictures.toml", R"(
[[vram_patch]]
x = 16
y = 8
w = 2
h = 2
src_hex = "0101020203030404"
en_hex = "007ce0031f00ff7f"
)");
        load("en");
        xlate_install();
    }
    // A row holds 1024 pixels, so (16, 8) is index 8 * 1024 + 16 = 8208.
    static uint16_t at(const Vram& v, int x, int y) { return v[size_t(y) * 1024 + size_t(x)]; }
    // The 2x2 block at (x, y) matches the four pixels.
    static bool block_is(const Vram& v, int x, int y, const uint16_t* p) {
        return at(v, x, y) == p[0] && at(v, x + 1, y) == p[1] && at(v, x, y + 1) == p[2] && at(v, x + 1, y + 1) == p[3];
    }

    // Four separate runs, each on its own Vram result. The patch lands in the first and in the one
    // with the larger upload, which is where the callers' count of 2 applied comes from; a new
    // scene here may change that number.
    void expect_patched_by_its_upload_only(const RendererOps* ops, const char* name) {
        const Vram v = gl_test::run_on(ops, [] {
            gl_test::upload(16, 8, 2, 2, kSource);
            gl_test::upload(100, 8, 2, 2, kSource);  // the same pixels elsewhere: no patch there
        });
        EXPECT_TRUE(block_is(v, 16, 8, kReplacement)) << name;
        EXPECT_TRUE(block_is(v, 100, 8, kSource.data())) << name;
        const Vram other = gl_test::run_on(ops, [] { gl_test::upload(16, 8, 2, 2, kOther); });
        EXPECT_TRUE(block_is(other, 16, 8, kOther.data())) << name << ": other pixels stay";
        // An upload around the patch brings its pixels too; one that cuts it does not.
        const Vram around = gl_test::run_on(ops, [] {
            std::vector<uint16_t> big(16, 0x1111);
            // The upload starts at (15, 7) and is 4 wide, so index 5 is row 1, column 1, which is
            // (16, 8), and index 9 is (16, 9) below it.
            big[5] = kSource[0], big[6] = kSource[1], big[9] = kSource[2], big[10] = kSource[3];
            gl_test::upload(15, 7, 4, 4, big);
        });
        EXPECT_TRUE(block_is(around, 16, 8, kReplacement)) << name;
        const Vram cut = gl_test::run_on(ops, [] {
            // The second upload brings the top row of the source alone, and the row below still
            // holds other pixels. The 2x2 block never matches, so the top left pixel must stay
            // 0x0101.
            gl_test::upload(16, 8, 2, 2, kOther);
            gl_test::upload(16, 8, 2, 1, {kSource[0], kSource[1]});
        });
        EXPECT_EQ(at(cut, 16, 8), kSource[0]) << name;
    }
};

TEST_F(XlateVram, APatchFollowsTheUploadOfItsSourceInTheSoftwareRenderer) {
    expect_patched_by_its_upload_only(&sw_renderer_ops, "software");
    EXPECT_EQ(xlate_state().patches[0].applied, 2u);
}

TEST_F(XlateVram, APatchFollowsTheUploadOfItsSourceInTheGlRenderer) {
    ASSERT_TRUE(gl_test::gl_context_ready()) << "no offscreen GL context";
    ASSERT_TRUE(gl_test::gl_pipeline_at(1));
    expect_patched_by_its_upload_only(&gl_direct_ops, "OpenGL");
    EXPECT_EQ(xlate_state().patches[0].applied, 2u);
}

TEST_F(XlateVram, VpatchListsThePatchesAndForcesAPassOnlyWhileApplying) {
    const Vram v = gl_test::run_on(&sw_renderer_ops, [] {
        // Uploading with the switch off leaves the source in VRAM unpatched, which gives the later
        // forced pass something to find.
        xlate_state().apply = false;
        gl_test::upload(16, 8, 2, 2, kSource);
        const nlohmann::json off = reply("vpatch");
        EXPECT_EQ(off["applied_now"], 0);
        ASSERT_EQ(off["patches"].size(), 1u);
        EXPECT_EQ(off["patches"][0], nlohmann::json::parse(R"({"x":16,"y":8,"w":2,"h":2,"applied":0})"));
        xlate_state().apply = true;
        // No upload happens between the two replies, so this one patch comes from the pass that
        // the command itself forces.
        EXPECT_EQ(reply("vpatch")["applied_now"], 1);
        EXPECT_EQ(reply("stats")["vram_applied"], 1);
    });
    EXPECT_TRUE(block_is(v, 16, 8, kReplacement));
}

}  // namespace
