// The pass over a display list at its DMA start: lists built in guest RAM are walked
// into the auto UI ring, ranked by ordering-table position and grouped.
#include <string.h>

#include <string>
#include <vector>

#include "core/bus/mem.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_prewalk.h"
#include "gpu/wide/ws_ring.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

using Words = std::vector<uint32_t>;

constexpr uint32_t kBase = 0x00040000u, kEnd = 0x00FFFFFFu;

// Nodes laid out one after another from kBase; each links to the next, the last ends.
class ListBuilder {
public:
    uint32_t add(const Words& words) {
        nodes_.push_back({at_, words});
        const uint32_t a = at_;
        at_ += 4 * uint32_t(words.size() + 1);
        return a;
    }
    uint32_t empty() { return add({}); }
    uint32_t write() const {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const uint32_t next = i + 1 < nodes_.size() ? nodes_[i + 1].address : kEnd;
            word(nodes_[i].address) = uint32_t(nodes_[i].words.size()) << 24 | next;
            for (size_t k = 0; k < nodes_[i].words.size(); ++k) word(nodes_[i].address + 4 * uint32_t(k + 1)) = nodes_[i].words[k];
        }
        return nodes_.front().address;
    }
    static uint32_t& word(uint32_t offset) { return *(uint32_t*)(mem_ram() + offset); }

private:
    struct Node {
        uint32_t address;
        Words words;
    };
    std::vector<Node> nodes_;
    uint32_t at_ = kBase;
};

// A flat rectangle and a textured sprite as the list holds them.
Words panel(int x, int y, int w, int h) { return {0x60404040u, vertex(x, y), uint32_t(h) << 16 | uint32_t(w)}; }
Words icon(int x, int y, int w, int h) { return {0x64808080u, vertex(x, y), 0, uint32_t(h) << 16 | uint32_t(w)}; }

class Prewalk : public Widescreen {
protected:
    void SetUp() override {
        Widescreen::SetUp();
        wide(16, 9, 1);
        ws_set_auto_ui(1);
    }
    void TearDown() override {
        ws_set_auto_ui(0);
        Widescreen::TearDown();
    }
    static std::string json() {
        static char buffer[65536];
        ws_ring_json(buffer, sizeof buffer);
        return buffer;
    }
    // Native-wide in squash mode with both halves of a split view drawn last frame.
    static void enter_split_view() {
        gpu_set_native_wide(1, 0);
        for (const Words& half : {Words{0xE4000000u | 239u << 10 | 159u, 0xE3000000u},
                                  Words{0xE4000000u | 239u << 10 | 319u, 0xE3000000u | 160u}})
            for (uint32_t w : half) gpu_gp0_write(w);
        ws_end_frame();
        game_frame();
        gpu_gp0_write(0xE3000000u);
    }
    // A list of one packet after an empty node, walked at the frame's end: the packet's node,
    // which the ring must hold as one centred item.
    static void walk_centred(const Words& packet, uint32_t* node) {
        ListBuilder list;
        list.empty();
        *node = list.add(packet);
        gpu_coverage_frame_end(list.write());
        ASSERT_EQ(ws_ring.count, 1u);
        ASSERT_EQ(ws_ring.items[0].centre, 1);
    }
    // The packet of a list node replayed through GP0: the left x of each draw it makes.
    static std::vector<int> drawn_x(uint32_t node, size_t words) {
        recorded_calls().clear();
        gpu_gp0_write_packet(node + 4, (const uint32_t*)(mem_ram() + node + 4), uint32_t(words));
        std::vector<int> xs;
        for (const std::string& c : recorded_calls())
            if (c.rfind("draw_", 0) == 0) xs.push_back(std::stoi(c.substr(c.find(' ') + 1)));
        return xs;
    }
};

TEST_F(Prewalk, SquashRatioOneOnlyResets) {
    ListBuilder list;
    list.empty();
    list.add(icon(20, 20, 16, 16));
    const uint32_t start = list.write();
    gpu_coverage_frame_end(start);
    ASSERT_EQ(ws_ring.count, 1u);
    wide(4, 3, 1);
    const uint32_t before = ws_prewalk_list_counter();
    gpu_coverage_frame_end(start);
    EXPECT_EQ(ws_prewalk_list_counter(), before + 1);
    EXPECT_EQ(ws_ring.count, 0u);
    EXPECT_EQ(ws_ring.packet_count, 0u);
    EXPECT_EQ(ws_ring.rank, WS_RING_NO_RANK);
}

TEST_F(Prewalk, DrawingOnlyBeforeTheFirstEmptyNodeDropsEverything) {
    ListBuilder list;
    list.add(icon(20, 20, 16, 16));
    list.add(icon(60, 20, 16, 16));
    list.empty();
    gpu_coverage_frame_end(list.write());
    EXPECT_EQ(ws_ring.count, 0u);
    EXPECT_EQ(ws_ring.rejected_rank, 2u);
    EXPECT_EQ(ws_ring.packet_count, 3u);
}

// Rank 0: a flat panel behind the icon and a large textured picture; rank 1: the icon.
uint32_t hud_list() {
    ListBuilder list;
    list.empty();
    list.add(panel(10, 10, 50, 30));
    list.add(icon(100, 150, 150, 50));
    list.empty();
    list.add(icon(20, 20, 16, 16));
    return list.write();
}

TEST_F(Prewalk, APanelBehindTheHudStaysAndABackdropGoes) {
    gpu_coverage_frame_end(hud_list());
    ASSERT_EQ(ws_ring.count, 2u);
    EXPECT_EQ(ws_ring.rank, 1);
    EXPECT_EQ(ws_ring.items[0].opcode, 0x60);
    EXPECT_EQ(ws_ring.items[1].opcode, 0x64);
    EXPECT_EQ(ws_ring.backing_panels, 1u);
    EXPECT_EQ(ws_ring.rejected_rank, 1u);
    EXPECT_EQ(ws_ring.dropped_count, 1u);
    EXPECT_EQ(ws_ring.dropped[0].w, 150);
    // One group at the left: anchored at 0, its anchor y the group's top.
    EXPECT_EQ(ws_ring.items[1].anchor_x, 0);
    EXPECT_EQ(ws_ring.items[1].anchor_y, 10);
    WidescreenStatus st;
    gpu_widescreen_status(&st);
    EXPECT_EQ(st.auto_ui.ot_rank, 1);
    EXPECT_EQ(st.auto_ui.dense, 0);
}

TEST_F(Prewalk, ReportIsByteForByte) {
    gpu_coverage_frame_end(hud_list());
    EXPECT_EQ(json(),
              "\"active\":1,\"squash\":1,\"dense\":0,\"rank\":1,\"disp_x\":0,\"disp_w\":320,\"join_gap\":24,"
              "\"rejected\":{\"opcode\":0,\"not_axis\":0,\"degenerate\":0,\"too_big\":0,\"cap\":0,\"rank\":1,"
              "\"stale\":0},\"stale_why\":[0,0,0,0,0],\"stale_addr\":\"0x00000000\",\"backing_panels\":1,"
              "\"enclosed_parts\":0,\"n\":2,\"rank_dropped\":[{\"op\":\"64\",\"rank\":0,\"x\":100,\"w\":150,"
              "\"y\":150,\"h\":50}],\"items\":[{\"i\":0,\"op\":\"60\",\"key\":\"0000000a\",\"root\":0,\"x\":10,"
              "\"w\":50,\"y\":10,\"h\":30,\"band\":1,\"family\":2,\"anchor\":0,\"src\":\"00040008\"},{\"i\":1,"
              "\"op\":\"64\",\"key\":\"0000000a\",\"root\":0,\"x\":20,\"w\":16,\"y\":20,\"h\":16,\"band\":1,"
              "\"family\":2,\"anchor\":0,\"src\":\"00040030\"}]");
}

TEST_F(Prewalk, TheNinthDroppedItemIsCountedButNotListed) {
    ListBuilder list;
    list.empty();
    for (int i = 0; i < 10; ++i) list.add(icon(20 * i, 0, 10, 10));
    list.empty();
    list.add(icon(300, 200, 8, 8));
    gpu_coverage_frame_end(list.write());
    EXPECT_EQ(ws_ring.count, 1u);
    EXPECT_EQ(ws_ring.rejected_rank, 10u);
    EXPECT_EQ(ws_ring.dropped_count, 10u);
    EXPECT_EQ(ws_ring.dropped[7].x, 140) << "the eighth is the last listed";
    EXPECT_NE(json().find("\"x\":140,\"w\":10,\"y\":0,\"h\":10}],\"items\""), std::string::npos);
}

TEST_F(Prewalk, Item2049CountsCap) {
    ws_ring_clear_list();
    const Words w = icon(20, 20, 8, 8);
    for (int i = 0; i < 2049; ++i) ws_ring_record(w.data(), uint32_t(w.size()), kBase + 4u * uint32_t(i), 0, 1);
    EXPECT_EQ(ws_ring.count, 2048u);
    EXPECT_EQ(ws_ring.rejected_cap, 1u);
}

TEST_F(Prewalk, AChangedBlockEmptiesTheRing) {
    const uint32_t start = hud_list();
    gpu_coverage_frame_end(start);
    ASSERT_EQ(ws_ring.count, 2u);
    const uint32_t node = start + 4 * 11;  // the icon's node, after nodes of 1, 4, 5 and 1 words
    ws_ring_check_block(node, 4);
    EXPECT_EQ(ws_ring.count, 2u) << "unchanged words keep it";
    ListBuilder::word(node + 4 * 3) = 0x00010001u;  // a texture coordinate changes
    ws_ring_check_block(node, 4);
    EXPECT_EQ(ws_ring.count, 0u);
    EXPECT_EQ(ws_ring.stale_why[WS_STALE_HASH_CHANGED], 1u);
}

// Native-wide in squash mode with both halves of the split view drawn: a quad whose group
// spans the centre is drawn once per half, each copy squeezed about the centre and moved
// to its half's middle.
TEST_F(Prewalk, ACentredQuadOfASplitViewIsDrawnOncePerHalf) {
    enter_split_view();
    ASSERT_TRUE(ws_split_view_active());
    const Words quad = {0x2C808080u, vertex(140, 100), 0, vertex(180, 100), 0, vertex(140, 120), 0, vertex(180, 120), 0};
    uint32_t node = 0;
    ASSERT_NO_FATAL_FAILURE(walk_centred(quad, &node));
    // Squeezed about 160 to 145..175, then by -80 and +80.
    EXPECT_EQ(drawn_x(node, quad.size()), (std::vector<int>{65, 225}));
    gpu_set_native_wide(0, 0);
    EXPECT_EQ(drawn_x(node, quad.size()), (std::vector<int>{145})) << "without native-wide it is drawn once";
}

TEST_F(Prewalk, ACentredRectangleOfASplitViewGoesToEachHalf) {
    enter_split_view();
    ASSERT_TRUE(ws_split_view_active());
    const Words rect = {0x64808080u, vertex(140, 100), 0, vertex(40, 20)};
    uint32_t node = 0;
    ASSERT_NO_FATAL_FAILURE(walk_centred(rect, &node));
    // Squeezed about 160 to 145, then by -80 and +80, as a quad's copies are.
    EXPECT_EQ(drawn_x(node, rect.size()), (std::vector<int>{65, 225}));
}

TEST_F(Prewalk, ACentredPlainRectangleIsDrawnOnce) {
    enter_split_view();
    const Words rect = {0x62808080u, vertex(140, 100), vertex(40, 20)};
    uint32_t node = 0;
    ASSERT_NO_FATAL_FAILURE(walk_centred(rect, &node));
    EXPECT_EQ(drawn_x(node, rect.size()).size(), 1u) << "a semi-transparent rectangle drawn twice in place would blend twice";
}

}  // namespace
}  // namespace gpu_test
