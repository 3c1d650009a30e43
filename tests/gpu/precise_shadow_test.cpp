// The GPU's precise answers taken from the GTE's own shadow (records stored the way the
// GTE's SWC2 stores them, views captured as RTPS captures them): the metadata of a packet
// drawn through the port, the tile cell from the vertices' world positions, the sprite
// counters, the statistics of what was sent, quads the game layer gives a plane, and the
// clamped triangles projection correction lets through.
#include <string.h>

#include <string>
#include <vector>

#include "core/bus/mem.h"
#include "devices/gte/gte.h"
#include "devices/gte/gte_internal.h"
#include "devices/gte/pgxp/pgxp_vertex.h"
#include "gpu/meta/game_services.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_precise.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

using Words = std::vector<uint32_t>;

constexpr uint32_t kAt = 0x20104;  // the packet's first word; its node header just before

uint32_t& ram_word(uint32_t offset) { return *(uint32_t*)(mem_ram() + offset); }

// The packet in RAM, then sent as the DMA walker sends it.
void send(const Words& w) {
    ram_word(kAt - 4) = uint32_t(w.size()) << 24 | 0xFFFFFF;
    for (size_t i = 0; i < w.size(); ++i) ram_word(kAt + 4 * uint32_t(i)) = w[i];
    gpu_gp0_write_packet(kAt, w.data(), uint32_t(w.size()));
}

// The world origin the game's view capture writes: x first, z last.
int32_t origin_x = 0, origin_z = 0;
void capture_origin(uint8_t user[12], int) {
    const int32_t origin[3] = {origin_x, 0, origin_z};
    memcpy(user, origin, sizeof origin);
}

// A new view as a world draw starts one; its key.
uint32_t new_view(int32_t ox, int32_t oz) {
    origin_x = ox;
    origin_z = oz;
    gte_set_view_capture_callback(capture_origin);
    gte_capture_next_view();
    const gte_work w{};
    gte_view_capture(&w, 0, 1, 1);
    gte_set_view_capture_callback(nullptr);
    return gte_current_view_key();
}

// The record SWC2 leaves for packet word `index`: the word's position plus fractions
// (16.16), a depth and the model vertex (x, z).
void shadow_word(int index, int32_t frac_x, int32_t frac_y, uint16_t depth, int16_t mx = 0, int16_t mz = 0,
                 uint32_t key = 0) {
    const uint32_t word = ram_word(kAt + 4 * uint32_t(index));
    precise_vertex v{};
    v.screen_word = word;
    v.x = int32_t(int16_t(word << 5) >> 5) * 65536 + frac_x;
    v.y = int32_t(int16_t((word >> 16) << 5) >> 5) * 65536 + frac_y;
    v.depth = depth;
    v.valid = v.in_range = v.unscaled = 1;
    v.h = 256;
    v.mac3 = depth;
    v.source = uint64_t(uint16_t(mx)) | uint64_t(uint16_t(mz)) << 32 | uint64_t(1) << 63;
    v.view_key = key;
    pgxp_mem_store(kAt + 4 * uint32_t(index), &v);
}

bool wanted(const std::string& call, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (call.rfind(n, 0) == 0) return true;
    return false;
}

std::vector<std::string> calls_of(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const std::string& c : recorded_calls())
        if (wanted(c, names)) out.push_back(c);
    return out;
}


class PreciseShadow : public Widescreen {
protected:
    void SetUp() override {
        Widescreen::SetUp();
        renderer_set_current(recording_ops_with_metadata(), RENDERER_KIND_OPENGL);
        gte_view_ring_reset(0);
        gpu_set_geometry_correction(1);  // the memory shadow tracks; the GPU's cache is on
        recorded_calls().clear();
    }
    void TearDown() override {
        gpu_quad_plane_stand_in_set(nullptr);
        gpu_set_projection_correction(0);
        gpu_set_geometry_correction(0);
        Widescreen::TearDown();
    }
};

const Words kFlatQuad = {0x28000080u, vertex(10, 10), vertex(50, 10), vertex(10, 60), vertex(50, 60)};

TEST_F(PreciseShadow, AQuadWhoseWordsTheGteStoredSendsItsPrecisePositions) {
    send(kFlatQuad);  // places the words; nothing is shadowed yet
    EXPECT_EQ(calls_of({"set_prim_class"}), (std::vector<std::string>{"set_prim_class 0", "set_prim_class 0"}));
    for (int i = 1; i <= 4; ++i) shadow_word(i, 0x4000, 0x8000, uint16_t(100 * i));
    recorded_calls().clear();
    send(kFlatQuad);
    const int q = 0x4000, h = 0x8000;
    const std::vector<std::string> want = {
        "set_prim_class 1", "set_vertex_depths 1 100 200 300",
        "set_precise_xy 1 " + std::to_string(10 << 16 | q) + " " + std::to_string(10 << 16 | h) + " " +
            std::to_string(50 << 16 | q) + " " + std::to_string(10 << 16 | h) + " " + std::to_string(10 << 16 | q) +
            " " + std::to_string(60 << 16 | h)};
    const std::vector<std::string> got = calls_of({"set_prim_class", "set_vertex_depths", "set_precise_xy"});
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 3), want);
    const GpuPrecisionTable t = running_precision_table();
    EXPECT_EQ(t.primitives, 4u) << "two triangles a send";
    EXPECT_EQ(t.by_class[1], 2u);
    EXPECT_EQ(t.by_kind[1], 2u);
    EXPECT_EQ(t.matched, 4u);
}

// The snapshot carries the memory shadow's counters, which geometry correction's switch
// starts again.
TEST_F(PreciseShadow, TheStatisticsCarryTheShadowsCounters) {
    send(kFlatQuad);
    shadow_word(1, 0, 0, 100);
    // A lookup of another word that shares the record's slot counts as such.
    precise_vertex v{};
    uint32_t other = kAt + 4;
    do other += 4;
    while (pgxp_mem_find(other, 0, &v) != PGXP_OTHER_WORD && other < 0x200000u);
    uint64_t first[3] = {};
    running_precision_table(first);
    EXPECT_EQ(first[2], 1u) << "the third counter: lookups finding another word";
    gpu_set_geometry_correction(1);
    running_precision_table(first);
    EXPECT_EQ(first[2], 0u);
}

TEST_F(PreciseShadow, TheTileCellComesFromTheVerticesWorldPositions) {
    // An 8-bit page, the palette at (320, 230): sheet cell 15 of every vertex.
    const uint32_t clut = 230u << 6 | 20u, page = 0x98u;
    const Words tri = {0x24808080u, vertex(0, 0), clut << 16 | 0xC0, vertex(16, 0), page << 16 | 0xC0,
                       vertex(0, 16), 0xC0};
    send(tri);
    EXPECT_EQ(gpu_prim_tile_cell(page, 320, 230, 0xC0, 0), 0) << "no record, no cell";
    // World x and z of -1024 (view origin -1000 plus model -24): tile phases 2 and 2.
    const uint32_t key = new_view(-1000, -1000);
    for (int i : {1, 3, 5}) shadow_word(i, 0, 0, 300, -24, -24, key);
    send(tri);
    EXPECT_EQ(gpu_prim_tile_cell(page, 320, 230, 0xC0, 0), 7);
    gte_view_ring_reset(0);
    EXPECT_EQ(gpu_prim_tile_cell(page, 320, 230, 0xC0, 0), 0) << "the view is gone";
}

TEST_F(PreciseShadow, SpriteCandidatesAreCountedAllOrPartlyPrecise) {
    const Words sprite = {0x2C808080u, vertex(20, 20), 0, vertex(36, 20), 0x10, vertex(20, 36), 0x1000,
                          vertex(36, 36), 0x1010};
    uint64_t all0 = 0, partly0 = 0, all = 0, partly = 0;
    pgxp_sprite_precision_counts(&all0, &partly0);
    send(sprite);
    shadow_word(1, 0, 0, 50);
    send(sprite);
    for (int i : {3, 5, 7}) shadow_word(i, 0, 0, 50);
    send(sprite);
    pgxp_sprite_precision_counts(&all, &partly);
    EXPECT_EQ(partly - partly0, 1u);
    EXPECT_EQ(all - all0, 1u);
}

int quad_plane(uint32_t source, const uint32_t*, GpuQuadPlane* out) {
    if (source != kAt) return 0;
    // The plane puts vertex 2 ten lines above where its record says it shows.
    const float p[12] = {10, 10, 1, 50, 10, 1, 10, 50, 1, 50, 60, 1};
    memcpy(out->positions, p, sizeof p);
    for (int i = 0; i < 4; ++i) out->vertex_value[i] = uint64_t(40 + i);
    return 1;
}

TEST_F(PreciseShadow, AQuadTheGameLayerGivesAPlaneIsPerspective) {
    gpu_quad_plane_stand_in_set(quad_plane);
    send(kFlatQuad);
    // Depths 200 left and 400 right, vertex 2 at 250: on the plane's line down the left
    // side (1/200 at line 10, 1/250 at line 50) vertex 2's own line 60 has 1/266.7. Vertex
    // 2's record carries no tag.
    for (int i = 1; i <= 4; ++i) shadow_word(i, 0, 0, uint16_t(i == 3 ? 250 : i == 2 || i == 4 ? 400 : 200));
    precise_vertex v{};
    pgxp_mem_find(kAt + 12, ram_word(kAt + 12), &v);
    v.source = 0;
    pgxp_mem_store(kAt + 12, &v);
    recorded_calls().clear();
    send(kFlatQuad);
    const std::vector<std::string> got =
        calls_of({"set_prim_class", "set_vertex_depths", "set_vertex_tags", "set_vertex_positions"});
    const long long made_up = 1ll << 59;
    const std::vector<std::string> want = {
        "set_prim_class 1", "set_prim_class 2",
        "set_vertex_depths 1 200 400 267",
        "set_vertex_tags " + std::to_string(1ll << 63) + " " + std::to_string(1ll << 63) + " " +
            std::to_string(made_up | 42),
        "set_vertex_positions 10 10 50 10 10 50"};
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + long(want.size())), want);
}

TEST_F(PreciseShadow, ProjectionCorrectionDrawsAClampedTriangleWhoseVerticesLieBeyondTheClamp) {
    wide(16, 9, 2);
    gpu_set_projection_correction(1);
    // A triangle 1047 wide: its left vertex clamped at -1024.
    const Words tri = {0x20000080u, vertex(-1024, 10), vertex(23, 10), vertex(0, 60)};
    const struct {
        const char* name;
        int32_t left_x16;  // the clamped vertex's precise x
        bool drawn;
    } cases[] = {{"beyond the clamp", -1100 * 65536, true}, {"on the clamp", -1024 * 65536, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        send(tri);
        shadow_word(1, 0, 0, 300);
        precise_vertex v{};
        pgxp_mem_find(kAt + 4, ram_word(kAt + 4), &v);
        v.x = c.left_x16;
        pgxp_mem_store(kAt + 4, &v);
        shadow_word(2, 0, 0, 300);
        shadow_word(3, 0, 0, 300);
        recorded_calls().clear();
        send(tri);
        EXPECT_EQ(calls_of({"draw_flat_triangle"}).size(), c.drawn ? 1u : 0u);
    }
    gpu_set_projection_correction(0);
    recorded_calls().clear();
    send(tri);
    EXPECT_TRUE(calls_of({"draw_flat_triangle"}).empty()) << "without projection correction the console's rule";
}

}  // namespace
}  // namespace gpu_test
