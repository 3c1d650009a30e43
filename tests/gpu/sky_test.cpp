// The GPU's sky services as the sky hooks use them: the strip table of a frame and its
// sprites, the widened screen x, the noted quad centres and the forwarders to the sky slots.
#include <string.h>

#include <string>
#include <vector>

#include "core/bus/mem.h"
#include "gpu/gpu_state.h"
#include "gpu/gpu_time.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/wide/gpu_sky.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

// The frame number the GPU sees during these tests. ++sky_frame begins a new frame, which empties
// the strip table and expires noted quad centres.
uint32_t sky_frame = 100;
uint32_t sky_frame_now() { return sky_frame; }

void put_words(uint32_t offset, const std::vector<uint32_t>& w) {
    for (size_t i = 0; i < w.size(); ++i) mem_write32(0x80000000u | (offset + 4 * uint32_t(i)), w[i]);
}

class Sky : public Widescreen {
  protected:
    void SetUp() override {
        Widescreen::SetUp();
        // Starts from the services in force and swaps just the frame number, so the other entries
        // keep working.
        GpuTimeServices t = *gpu_time();
        t.frame_number = sky_frame_now;
        gpu_set_time_services(&t);
        sky_frame = 100;
        // Lets the calls that take a ctx read back the packets that put_words() wrote to guest
        // memory.
        ctx.read32 = mem_read32;
    }
    void TearDown() override {
        gpu_set_time_services(nullptr);
        Widescreen::TearDown();
    }
    cpu_state ctx{};
};

TEST_F(Sky, StripsOpenPerFrameAndTakeTheirHorizonAndLimits) {
    gpu_sky_strip_horizon(40);  // no strip open yet
    gpu_sky_strip_limits(1, 2);
    EXPECT_EQ(gpu_sky_strips(nullptr), 0);
    // Rows 1 to 238 are kept as given; 239 and 0xFFFFFFFF are out of range and end as 0.
    const struct {
        uint32_t row;
        int32_t kept;
    } rows[] = {{0, 0}, {1, 1}, {238, 238}, {239, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& r : rows) {
        // Each row opens its own strip, so the result is read from the newest entry, n - 1, and
        // five strips are open after the loop.
        gpu_sky_strip_begin(0x1234u);
        gpu_sky_strip_horizon(r.row);
        gpu_sky_strip_limits(-3, 323);
        const GpuSkyStrip* s = nullptr;
        const int n = gpu_sky_strips(&s);
        ASSERT_GT(n, 0);
        EXPECT_EQ(s[n - 1].horizon, r.kept) << r.row;
        EXPECT_EQ(s[n - 1].word, 0x1234u);
        EXPECT_EQ(s[n - 1].left, -3);
        EXPECT_EQ(s[n - 1].right, 323);
    }
    for (int i = 0; i < 40; ++i) gpu_sky_strip_begin(uint32_t(i));
    const GpuSkyStrip* s = nullptr;
    ASSERT_EQ(gpu_sky_strips(&s), GPU_SKY_STRIPS) << "a 33rd strip and later are ignored";
    // The five strips from the loop above hold entries 0 to 4, so entry 31 belongs to i = 26; from
    // i = 27 on the table is full.
    EXPECT_EQ(s[GPU_SKY_STRIPS - 1].word, 26u);
    gpu_sky_strip_horizon(50);  // goes nowhere once the table is full
    EXPECT_EQ(s[GPU_SKY_STRIPS - 1].horizon, 0);
    ++sky_frame;
    EXPECT_EQ(gpu_sky_strips(nullptr), 0) << "the next frame starts empty";
}

TEST_F(Sky, AStripSpriteGrowsTheBoxAndIsFiledUnderItsKey) {
    gpu_sky_strip_begin(7);
    // Word 0 is the list header, then come the command, y over x, the palette in a high half, and
    // height over width.
    put_words(0x30000, {0, 0x64808080u, 0x00140010u, 0x7C0A0000u, 0x00400040u});  // x 16 y 20, 64 x 64
    put_words(0x30040, {0, 0x64808080u, 0x00100050u, 0x7C0B0000u, 0x00400040u});  // x 80 y 16
    // Had this packet been taken, its position 0, 0 would have pulled the box to the origin.
    put_words(0x30080, {0, 0x2C808080u, 0x00000000u, 0x7C0C0000u, 0x00400040u});  // not a sprite
    for (uint32_t at : {0x30000u, 0x30040u, 0x30080u}) gpu_sky_strip_sprite(&ctx, 0x80000000u | at);
    const GpuSkyStrip* s = nullptr;
    ASSERT_EQ(gpu_sky_strips(&s), 1);
    // The box is the union of both sprites: left is 16 from the first, top 16 from the second,
    // right 80 + 64 = 144 and bottom 20 + 64 = 84.
    EXPECT_EQ(s[0].box_x0, 16);
    EXPECT_EQ(s[0].box_y0, 16);
    EXPECT_EQ(s[0].box_x1, 144);
    EXPECT_EQ(s[0].box_y1, 84);
    EXPECT_EQ(s[0].palette, 0x7C0Bu);
    GpuSkySprite f{};
    // The key is the DMA offset of the packet's header, while words[] begins after the header, so
    // words[1] is the position.
    ASSERT_TRUE(gpu_sky_sprite_find(mem_dma_word_offset(0x80030000u), &f));
    EXPECT_EQ(f.strip, 0);
    EXPECT_EQ(f.frame, 100u);
    EXPECT_EQ(f.words[1], 0x00140010u);
    EXPECT_FALSE(gpu_sky_sprite_find(mem_dma_word_offset(0x80030080u), nullptr));
    // Without an open strip nothing is filed.
    ++sky_frame;
    put_words(0x300C0, {0, 0x64808080u, 0, 0, 0x00400040u});
    gpu_sky_strip_sprite(&ctx, 0x800300C0u);
    EXPECT_FALSE(gpu_sky_sprite_find(mem_dma_word_offset(0x800300C0u), nullptr));
}

TEST_F(Sky, WidenedXRoundsEachWayOnlyWhileWidescreenIsEngaged) {
    const struct {
        // x is stretched about the centre 160 by 4/3, then rounded down or up: 0 gives 160 -
        // 213.33 = -53.33, so -54 and -53, while 1 gives exactly -52 both ways.
        int x, down, up;
    } cases[] = {{160, 160, 160}, {0, -54, -53}, {320, 373, 374}, {1, -52, -52}, {2, -51, -50}};
    for (const auto& c : cases) {
        EXPECT_EQ(gpu_widescreen_x(c.x, 0), c.x);
        EXPECT_EQ(gpu_widescreen_x(c.x, 1), c.x);
    }
    wide(16, 9, 1);
    ASSERT_TRUE(gpu_meta_squash_active());
    for (const auto& c : cases) {
        EXPECT_EQ(gpu_widescreen_x(c.x, 0), c.down) << c.x;
        EXPECT_EQ(gpu_widescreen_x(c.x, 1), c.up) << c.x;
    }
}

TEST_F(Sky, AQuadCentreIsNotedForItsWordsThisFrame) {
    put_words(0x31000, {0, 0x2C808080u, 1, 2, 3, 4, 5, 6, 7, 8});
    uint32_t w[9];
    // The nine packet words after the header go into the hash; the key comes from the header's own
    // address.
    for (int i = 0; i < 9; ++i) w[i] = mem_read32(0x80031004u + 4 * uint32_t(i));
    const uint32_t key = mem_dma_word_offset(0x80031000u), hash = gpu_packet_hash(w);
    int centre = 0;
    gpu_note_quad_centre(&ctx, 0x80031000u, 77);
    EXPECT_FALSE(gpu_quad_centre(key, hash, &centre)) << "widescreen not engaged";
    wide(16, 9, 1);
    // Noted again because the first note, made before wide(), was not kept.
    gpu_note_quad_centre(&ctx, 0x80031000u, 77);
    ASSERT_TRUE(gpu_quad_centre(key, hash, &centre));
    EXPECT_EQ(centre, 77);
    EXPECT_FALSE(gpu_quad_centre(key, hash + 1, nullptr)) << "other words";
    ++sky_frame;
    EXPECT_FALSE(gpu_quad_centre(key, hash, nullptr)) << "a later frame";
}

// A draw-area start at a new place takes its state from the site changes counted since the
// last one (fewer than three: 1) until the game layer's hint speaks, then from the hint.
TEST_F(Sky, TheDrawBufferHintTakesThePlaceOfTheSiteCountRule) {
    gpu_set_frame_capture(1);
    struct Step {
        int hint;  // -1: none given
        int changes, state;
    } steps[] = {{-1, 0, 1}, {-1, 3, 0}, {1, 3, 1}, {-1, 0, 1}, {0, 0, 0}, {-1, 5, 0}};
    uint32_t y = 0;
    for (const Step& k : steps) {
        if (k.hint >= 0) gpu_set_draw_buffer_hint(k.hint);
        for (int i = 0; i < k.changes; ++i) gpu_capture_note_site_change();
        // Moves the top row on by 16 each step, so every write is a start at a new place.
        y += 16;
        gpu_gp0_write(0xE3000000u | y << 10);
        EXPECT_EQ(gpu_state.capture[gpu_state.capture_current].state, k.state) << "hint " << k.hint << " changes " << k.changes;
    }
    gpu_set_frame_capture(0);
}

// At namespace scope because the slot lambdas below capture nothing.
std::vector<std::string> sky_calls;
TEST_F(Sky, ForwardersReachTheRenderersSkySlotsWhenItHasThem) {
    gpu_forward_sky_period(838, 1);  // the recording table has no sky slots
    // The shared table is const, so the sky slots are added to a copy.
    RendererOps ops = *recording_ops();
    ops.set_sky_map = [](int rows, int columns, uint32_t height, int width, int param, const void*, int flag) {
        sky_calls.push_back("map " + std::to_string(rows) + " " + std::to_string(columns) + " " +
                            std::to_string(height) + " " + std::to_string(width) + " " + std::to_string(param) +
                            " " + std::to_string(flag));
    };
    // Notes whether p was null instead of its address, which would not be the same on each run.
    ops.set_sky_texture = [](int w, int h, int band, const void* p) {
        sky_calls.push_back("texture " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(band) +
                            (p ? " pixels" : " none"));
    };
    ops.set_sky_period = [](int ms, int mode) {
        sky_calls.push_back("period " + std::to_string(ms) + " " + std::to_string(mode));
    };
    renderer_set_current(&ops, RENDERER_KIND_SOFTWARE);
    const int32_t tiles[2] = {0, 0};
    const uint8_t pixel = 0;
    gpu_forward_sky_map(1, 20, 16, 1280, 160, tiles, 1);
    gpu_forward_sky_texture(0, 0, 0, nullptr);
    gpu_forward_sky_texture(1280, 1, 12, &pixel);
    gpu_forward_sky_period(1000, 2);
    EXPECT_EQ(sky_calls, (std::vector<std::string>{"map 1 20 16 1280 160 1", "texture 0 0 0 none",
                                                   "texture 1280 1 12 pixels", "period 1000 2"}));
    // ops is a local, so the shared table is made current again before it goes out of scope.
    renderer_set_current(recording_ops(), RENDERER_KIND_SOFTWARE);
}

}  // namespace
}  // namespace gpu_test
