// GP0 streams through the GPU with the software renderer and the session's hooks: a 4-bit
// texture and its CLUT uploaded, a sprite and a quad drawn, the session ended: one dump
// named by the key worked out here, its pixels the palette's colours. Under the OpenGL
// table the GPU offers no texture-page draws, and uploads are still tracked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "session_fixture.h"

namespace {

using namespace texpack_test;

uint32_t xy(int x, int y) { return uint32_t(y & 0xFFFF) << 16 | uint32_t(x & 0xFFFF); }

void gp0(const std::vector<uint32_t>& words) {
    for (uint32_t w : words) gpu_gp0_write(w);
}

void gp0_upload(int x, int y, int w, int h, const std::vector<uint16_t>& texels) {
    gp0({0xA0000000u, xy(x, y), xy(w, h)});
    for (size_t i = 0; i < texels.size(); i += 2)
        gpu_gp0_write(uint32_t(i + 1 < texels.size() ? texels[i + 1] : 0) << 16 | texels[i]);
}

constexpr int kClutX = 0, kClutY = 480, kTexX = 320;
const uint16_t kPalette[16] = {0x0421, 0x7C1F, 0x0000, 31 | 16 << 5 | 1 << 10, 16 | 1 << 5 | 31 << 10,
                               1 | 31 << 5 | 16 << 10, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666,
                               0x7777, 0x0123, 0x0456, 0x0789};

// Texel (c, r) of the 64 x 16 texture uses entries 2 to 5.
uint32_t index_at(uint32_t c, uint32_t r) { return 2 + (c + r) % 4; }

std::vector<uint16_t> texture_halfwords() {
    std::vector<uint16_t> out;
    for (uint32_t r = 0; r < 16; ++r)
        for (uint32_t h = 0; h < 16; ++h) {
            uint16_t v = 0;
            for (uint32_t k = 0; k < 4; ++k) v |= uint16_t(index_at(h * 4 + k, r) << (4 * k));
            out.push_back(v);
        }
    return out;
}

struct GpuSession : ::testing::Test {
    void SetUp() override {
        texpack_session_destroy();
        renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
        gpu_reset(1);
        gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
    }
    void TearDown() override {
        texpack_session_destroy();
        renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
    }
    // The CLUT and the texture, then a 64 x 16 sprite and a quad over the same texels.
    static void stream() {
        gp0_upload(kClutX, kClutY, 16, 1, std::vector<uint16_t>(kPalette, kPalette + 16));
        gp0_upload(kTexX, 0, 16, 16, texture_halfwords());
        const uint32_t clut = uint32_t(kClutX / 16 | kClutY << 6) << 16;
        const uint32_t page = uint32_t(kTexX / 64) << 16;  // 4-bit, first row
        gp0({0xE1000000u | kTexX / 64});
        gp0({0x64808080u, xy(600, 300), clut | 0, xy(64, 16)});
        gp0({0x2C808080u, xy(700, 300), clut | 0, xy(763, 300), page | 63, xy(700, 315), 15u << 8,
             xy(763, 315), 15u << 8 | 63});
    }
};

TEST_F(GpuSession, ASpriteAndAQuadOfA4BitTextureDumpOnePicture) {
    TreeFolder tree;
    ASSERT_EQ(reload(tree.root.string(), 1, 1).ok, 1);
    stream();
    EXPECT_EQ(status().draw_queries, 2u);
    EXPECT_TRUE(tree.dumped().empty()) << "nothing is written before the session ends";
    texpack_session_destroy();

    const uint16_t* vram = gpu_vram();
    std::vector<uint16_t> texels;
    for (int r = 0; r < 16; ++r)
        for (int h = 0; h < 16; ++h) texels.push_back(vram[r * 1024 + kTexX + h]);
    // A reduced range hashes entries 0 to last - first.
    const std::vector<uint16_t> entries(kPalette, kPalette + 4);
    const std::string name = "texupload-P4-" + hex16(reference_hash(texels)) + "-" + hex16(reference_hash(entries)) +
                             "-16x16-0-0-64x16-P2-5.png";
    ASSERT_EQ(tree.dumped(), std::set<std::string>{name});
    debug_test::Picture pic;
    ASSERT_TRUE(debug_test::read_png((tree.dumps() / name).string(), &pic));
    ASSERT_EQ(pic.width, 64u);
    ASSERT_EQ(pic.height, 16u);
    int wrong = 0;
    for (uint32_t r = 0; r < 16; ++r)
        for (uint32_t c = 0; c < 64; ++c) {
            const uint16_t v = kPalette[index_at(c, r)];
            const uint8_t alpha = pic.rgba[(size_t(r) * 64 + c) * 4 + 3];
            if (pic.at(c, r) != rgb_of(v) || alpha != (v == 0 ? 0 : 255)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GpuSession, UnderTheOpenGLTableNoDrawIsOffered) {
    HashesFolder hashes;
    make_hashes_pack(hashes);
    ASSERT_EQ(reload(hashes.root.string(), 1, 1).ok, 1);
    // The software table stands in for the GL one: what counts is the kind the GPU sees.
    renderer_set_current(&sw_renderer_ops, RENDERER_KIND_OPENGL);
    stream();
    EXPECT_EQ(status().draw_queries, 0u);
    EXPECT_EQ(upload_count(kTexX + 3, 5), 1) << "the upload is still listed";
    texpack_session_destroy();
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(hashes.root / "dumps", ec));
}

TEST_F(GpuSession, AFillAndACopyThroughTheGpuCutTheTracking) {
    HashesFolder hashes;
    make_hashes_pack(hashes);
    ASSERT_EQ(reload(hashes.root.string(), 1, 0).ok, 1);
    gp0_upload(kTexX, 0, 16, 16, texture_halfwords());
    ASSERT_EQ(upload_count(kTexX, 0), 1);
    gp0({0x02000000u, xy(kTexX, 0), xy(16, 2)});  // fill: rows 0 and 1
    EXPECT_EQ(upload_count(kTexX, 0), 0);
    EXPECT_EQ(upload_count(kTexX, 4), 1);
    gp0({0x80000000u, xy(0, 0), xy(kTexX, 8), xy(4, 4)});  // VRAM to VRAM copy
    EXPECT_EQ(upload_count(kTexX + 1, 9), 0);
    EXPECT_EQ(upload_count(kTexX + 8, 9), 1);
}

}  // namespace

