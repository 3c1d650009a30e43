// The metadata a renderer with the OpenGL-only slots receives before each triangle: the
// primitive class, the vertex depths and tags, and the precise 16.16 positions, from a
// stand-in for the precise-geometry shadow.
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "core/bus/mem.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_precise.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

using Words = std::vector<uint32_t>;

// The guest address the packet is sent from. Word i of the packet lies at kPacket + 4 * i, which
// is where its vertices are looked up.
constexpr uint32_t kPacket = 0x80020000u;

// The shadow: each vertex word's record at its guest address, 0.5 pixel right of it.
std::map<uint32_t, uint16_t> depths;
// Returns 0 with a record when the address has a depth entry, and 3 when it has none. The tag is 7
// for every vertex, so the tests can recognise it.
int fake_vertex(uint32_t address, uint32_t value, GpuPreciseRecord* out) {
    const auto it = depths.find(address);
    if (it == depths.end()) return 3;
    // Each coordinate is 11 bits, signed: the left shift drops the upper 5 bits of the half word
    // and the right shift brings the sign back down, so 0x7FF becomes 0xFFE0 and then -1.
    const int32_t x = int16_t(value << 5) >> 5, y = int16_t((value >> 16) << 5) >> 5;
    *out = GpuPreciseRecord{x * 65536 + 0x8000, y * 65536, it->second, 0, 0, 7};
    return 0;
}
const GpuPreciseHooks kFake = {nullptr, nullptr, fake_vertex, nullptr, nullptr, nullptr, nullptr, nullptr};

// The game layer's answer for the quad at kPacket: its vertices were made from words
// elsewhere, each one pixel left of the drawn one.
constexpr uint32_t kSources = 0x80030000u;
// Answers for the quad at kPacket and returns 0 for other sources. The addresses step by 12 bytes,
// unlike the packet's 4. Subtracting 1 from a word lowers x, its low half; kQuad has no x of 0, so
// nothing is borrowed from y.
int fake_sources(uint32_t source, const uint32_t* command, uint32_t addresses[4], uint32_t words[4]) {
    if (source != kPacket) return 0;
    for (int v = 0; v < 4; ++v) {
        addresses[v] = kSources + 12u * uint32_t(v);
        words[v] = command[1 + v] - 1;
    }
    return 1;
}
const GpuPreciseHooks kFakeSourced = {nullptr, nullptr, fake_vertex, nullptr, nullptr, nullptr, nullptr, fake_sources};

// rfind from position 0 is a prefix test, so the call's arguments do not matter.
bool metadata(const std::string& call) {
    for (const char* name : {"set_prim_class", "set_vertex_depths", "set_vertex_tags", "set_precise_xy"})
        if (call.rfind(name, 0) == 0) return true;
    return false;
}

// Keeps the recorded order. With four calls a triangle, a quad gives entries 0 to 3 for its first
// triangle and 4 to 7 for its second.
std::vector<std::string> metadata_calls() {
    std::vector<std::string> out;
    for (const std::string& c : recorded_calls())
        if (metadata(c)) out.push_back(c);
    return out;
}

GpuPrecisionTable running_table() { return running_precision_table(); }

// Installs a recording renderer that has the metadata slots. The depth map and the statistics
// outlive a test, so SetUp empties both, and clears the recorded calls last so that setup leaves
// none behind. TearDown withdraws the hooks and the cache before the base class finishes.
class Precise : public Widescreen {
protected:
    void SetUp() override {
        Widescreen::SetUp();
        renderer_set_current(recording_ops_with_metadata(), RENDERER_KIND_OPENGL);
        depths.clear();
        gpu_precision_stats_clear();
        recorded_calls().clear();
    }
    void TearDown() override {
        gpu_set_precise_hooks(nullptr);
        gpu_set_precise_cache(0);
        Widescreen::TearDown();
    }
    static void fake_cache() {
        gpu_set_precise_hooks(&kFake);
        gpu_set_precise_cache(1);
    }
    // A flat quad's vertex words (1..4) shadowed with these depths (0 leaves one out).
    static void shadow(std::initializer_list<int> ds) {
        // Starts at 1 because word 0 is the command. A depth of 0 still stores a record, so that
        // vertex is found but has no depth.
        int i = 1;
        for (int d : ds) depths[kPacket + 4u * uint32_t(i++)] = uint16_t(d);
    }
    static void send(const Words& w) { gpu_gp0_write_packet(kPacket, w.data(), uint32_t(w.size())); }
};

// The right-hand corners differ in x (50 and 52) and in y, so a mix-up of vertices 2 and 4 would
// show in the positions.
const Words kQuad = {0x28000080u, vertex(10, 10), vertex(50, 12), vertex(10, 60), vertex(52, 60)};
const std::string kEmptyClass = "set_prim_class 0", kEmptyDepths = "set_vertex_depths 0 0 0 0",
                  kEmptyTags = "set_vertex_tags 0 0 0", kEmptyXy = "set_precise_xy 0 0 0 0 0 0 0";

TEST_F(Precise, WithTheCacheOffEveryTriangleSendsEmptyMetadata) {
    shadow({100, 100, 100, 100});
    gpu_set_precise_hooks(&kFake);  // a shadow exists, but the cache is off
    send(kQuad);
    const std::vector<std::string> empty = {kEmptyClass, kEmptyDepths, kEmptyTags, kEmptyXy};
    // Each of the quad's two triangles gets its own four calls, even when they are empty.
    std::vector<std::string> twice = empty;
    twice.insert(twice.end(), empty.begin(), empty.end());
    EXPECT_EQ(metadata_calls(), twice);
}

TEST_F(Precise, AQuadOfFoundVerticesSendsItsDepthsAndSubPixelPositions) {
    fake_cache();
    shadow({100, 200, 300, 400});
    send(kQuad);
    const int h = 0x8000, x10 = 10 << 16 | h, x50 = 50 << 16 | h, x52 = 52 << 16 | h;
    // The second triangle takes vertices 3, 2 and 4, hence depths 300 200 400.
    const std::vector<std::string> want = {
        "set_prim_class 1", "set_vertex_depths 1 100 200 300", "set_vertex_tags 7 7 7",
        "set_precise_xy 1 " + std::to_string(x10) + " 655360 " + std::to_string(x50) + " 786432 " +
            std::to_string(x10) + " 3932160",
        "set_prim_class 1", "set_vertex_depths 1 300 200 400", "set_vertex_tags 7 7 7",
        "set_precise_xy 1 " + std::to_string(x10) + " 3932160 " + std::to_string(x50) + " 786432 " +
            std::to_string(x52) + " 3932160"};
    EXPECT_EQ(metadata_calls(), want);
    // Counted per vertex of the quad: the two that both triangles share count once, giving 4 and
    // not 6.
    EXPECT_EQ(running_table().matched, 4u);
}

TEST_F(Precise, AVertexWithoutDepthMakesTheDepthsPartial) {
    fake_cache();
    shadow({100, 0, 300, 400});
    send(kQuad);
    const std::vector<std::string> calls = metadata_calls();
    ASSERT_EQ(calls.size(), 8u);
    // The leading 2 marks partial depths. Vertex 2 belongs to both triangles, so both are partial.
    EXPECT_EQ(calls[1], "set_vertex_depths 2 100 0 300");
    EXPECT_EQ(calls[5], "set_vertex_depths 2 300 0 400");
}

TEST_F(Precise, ACpuWrittenTriangleSendsNothingAndCountsItsVerticesAsNotFetched) {
    fake_cache();
    // This source stands for words with no packet address, so there is nowhere to look the
    // vertices up.
    gpu_set_packet_source(0xFFFFFFFFu);
    for (uint32_t w : {0x20000080u, vertex(0, 0), vertex(40, 0), vertex(0, 40)}) gpu_gp0_write(w);
    EXPECT_EQ(metadata_calls(), (std::vector<std::string>{kEmptyClass, kEmptyDepths, kEmptyTags, kEmptyXy}));
    const GpuPrecisionTable t = running_table();
    EXPECT_EQ(t.not_fetched, 3u);
    EXPECT_EQ(t.polygons, 1u);
}

// The quad's vertices are found at the addresses and words the game made them from, and
// drawn at those words' precise places.
TEST_F(Precise, AQuadWithSourcesIsLookedUpAtThem) {
    // Records exist at the source addresses alone, with depths 100 to 400. Both passes see the
    // same map, so any difference comes from the sources hook.
    for (int v = 0; v < 4; ++v) depths[kSources + 12u * uint32_t(v)] = uint16_t(100 * (v + 1));
    for (const bool sourced : {false, true}) {
        SCOPED_TRACE(sourced);
        gpu_set_precise_hooks(sourced ? &kFakeSourced : &kFake);
        gpu_set_precise_cache(1);
        recorded_calls().clear();
        send(kQuad);
        const std::vector<std::string> calls = metadata_calls();
        ASSERT_EQ(calls.size(), 8u);
        if (!sourced) {
            EXPECT_EQ(calls[1], kEmptyDepths) << "nothing shadowed at the packet's own words";
            continue;
        }
        const int h = 0x8000, x9 = 9 << 16 | h, x49 = 49 << 16 | h;
        EXPECT_EQ(calls[1], "set_vertex_depths 1 100 200 300");
        EXPECT_EQ(calls[3], "set_precise_xy 1 " + std::to_string(x9) + " 655360 " + std::to_string(x49) +
                                " 786432 " + std::to_string(x9) + " 3932160");
    }
}

}  // namespace
}  // namespace gpu_test
