// The GPU's linked-list walker: alone over lists in RAM, and behind the DMA
// controller with a stand-in scheduler that steps the controller as time passes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "core/bus/mem.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/timers.h"
#include "devices/dma/dma.h"
#include "devices/dma/dma_ports.h"
#include "gpu/gpu.h"
#include "gpu/gpu_time.h"
#include "gpu/renderer/renderer.h"
#include "gpu/transfer/gpu_dma.h"
#include "guest_clock.h"
#include "recording_ops.h"

namespace gpu_test {
namespace {

using Words = std::vector<uint32_t>;

// The list window starts here, and SetUp clears 64 KiB of it. With nodes 0x100 bytes apart it has
// room for 256 of them, enough for the 201-node lists further down.
constexpr uint32_t kListBase = 0x10000;

// The offset counts bytes from the start of RAM and has to be a multiple of 4, because the result
// is a uint32_t reference straight into that memory.
uint32_t& ram_word(uint32_t offset) { return *(uint32_t*)(mem_ram() + offset); }

// Nodes at kListBase + 0x100 * i, linked in order; the last points at the end marker.
uint32_t place_list(const std::vector<Words>& nodes) {
    // Header and words share a slot of 0x100 bytes, so a node can hold at most 63 words before it
    // runs into the next one. Placing a shorter list over a longer one leaves old nodes in RAM,
    // but the new end marker keeps a walk from reaching them.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const uint32_t at = kListBase + 0x100u * (uint32_t)i;
        const uint32_t next = i + 1 < nodes.size() ? at + 0x100u : GPU_DMA_LIST_END;
        // The word count goes in the top byte and the next address in the low 24 bits: the first
        // node of kScene gets 3 << 24 | 0x10100 = 0x03010100.
        ram_word(at) = (uint32_t)nodes[i].size() << 24 | next;
        for (size_t k = 0; k < nodes[i].size(); ++k) ram_word(at + 4 + 4 * (uint32_t)k) = nodes[i][k];
    }
    return kListBase;
}

// An empty node still costs 1, for its header. kScene has 9 nodes and 24 words, so 33 cycles;
// kSceneWithUpload has 3 nodes and 9 words, so 12.
uint32_t list_cost(const std::vector<Words>& nodes) {
    uint32_t cycles = 0;
    for (const Words& n : nodes) cycles += 1 + (uint32_t)n.size();
    return cycles;
}

// A scene: settings, a fill, polygons spread over nodes, empty nodes, an upload.
const std::vector<Words> kScene = {
    {0xE1000208u, 0xE3000000u, 0xE4000000u | 511u << 10 | 1023u},
    {},
    {0x02102030u, 0x00100020u, 0x00080010u},
    {0x20FF0000u, 0x00000000u, 0x00100010u},  // a triangle split over two nodes
    {0x00200000u},
    {},
    {},
    {0x3C808080u, 0x00000000u, 0x00000000u, 0x00404040u, 0x00000010u, 0x00000010u,
     0x00202020u, 0x00100000u, 0x00001000u, 0x00101010u, 0x00100010u, 0x00001010u},
    {0xE6000000u, 0x00000000u},
};
// The upload is 2 x 2 pixels, two to a word, so the last two words of its node are pixel data
// rather than commands.
const std::vector<Words> kSceneWithUpload = {
    {0xE1000208u},
    {0xA0000000u, 0x00050004u, 0x00020002u, 0x11112222u, 0x33334444u},
    {0x60FF00FFu, 0x00200020u, 0x00040004u},
};

// Drops the headers and node boundaries, leaving the word stream that GP0 should see whichever
// path carried it.
Words flatten(const std::vector<Words>& nodes) {
    Words all;
    for (const Words& n : nodes) all.insert(all.end(), n.begin(), n.end());
    return all;
}

// The walker's callbacks are captureless lambdas, so what they observe goes into static vectors.
// These outlive a single test, which is why SetUp has to empty them.
class DmaWalker : public ::testing::Test {
protected:
    static Words delivered;
    // One entry per finished walk: 0 when the end marker was reached, 1 when the node limit
    // stopped it.
    static std::vector<int> completions;

    void SetUp() override {
        mem_apply_ram_size();
        memset(mem_ram() + kListBase, 0, 0x10000);
        delivered.clear();
        completions.clear();
        gpu_dma_reread_switches();
    }
    void TearDown() override {
        // The switches are unset before they are reread; the other way round, a value set by one
        // test would carry over to the next.
        unsetenv("PSX_GPU_DMA_BATCH");
        unsetenv("PSX_GPU_DMA_NATIVE_LIST");
        gpu_dma_reread_switches();
    }

    // The two null entries are optional hooks. One of them is the packet gate, which a later test
    // fills in on a copy of this table.
    static constexpr GpuListOps ops = {
        [](void*, uint32_t a) { return a & 0x1FFFFCu; },
        [](void*, uint32_t a) { return ram_word(a & 0x1FFFFCu); },
        nullptr,
        nullptr,
        [](void*, uint32_t, uint32_t w) { delivered.push_back(w); },
        [](void*, int stopped) { completions.push_back(stopped); },
    };
};
Words DmaWalker::delivered;
std::vector<int> DmaWalker::completions;

TEST_F(DmaWalker, EndMarkerAloneEndsAfterOneStep) {
    // The marker is the first header itself, with a word count of 0, so one header step both reads
    // it and completes the walk.
    ram_word(kListBase) = GPU_DMA_LIST_END;
    GpuDmaTransfer t{};
    gpu_dma_start_list(&t, kListBase, GPU_DMA_NODE_LIMIT);
    EXPECT_EQ(gpu_dma_cycles_left(&t), 1u);
    gpu_dma_advance(&t, 1, &ops, nullptr);
    EXPECT_EQ(completions, std::vector<int>{0});
    EXPECT_FALSE(t.active);
    // A finished walk answers with the largest value, meaning that no further step is due.
    EXPECT_EQ(gpu_dma_cycles_left(&t), 0xFFFFFFFFu);
}

TEST_F(DmaWalker, CostsOneCyclePerHeaderAndWord) {
    place_list(kScene);
    GpuDmaTransfer t{};
    gpu_dma_start_list(&t, kListBase, GPU_DMA_NODE_LIMIT);
    uint32_t cycles = 0;
    // The bound of 1000 ends the loop if the walk never finishes; the correct count is 33.
    while (t.active && cycles < 1000) {
        EXPECT_EQ(gpu_dma_cycles_left(&t), 1u) << "no candidate: every step is an event";
        gpu_dma_advance(&t, 1, &ops, nullptr);
        ++cycles;
    }
    EXPECT_EQ(cycles, list_cost(kScene));
    EXPECT_EQ(delivered, flatten(kScene));
    EXPECT_EQ(completions, std::vector<int>{0});
    EXPECT_EQ(t.nodes_visited, (uint32_t)kScene.size());
    EXPECT_EQ(t.node_counter, 2u) << "three empty nodes counted from -1";

    // The same list in one advance with cycles to spare.
    delivered.clear();
    gpu_dma_start_list(&t, kListBase, GPU_DMA_NODE_LIMIT);
    // 32 of the 33 cycles leave the walk one step short. The next advance offers 100 but needs
    // only one, and the surplus has no effect on what was delivered.
    gpu_dma_advance(&t, list_cost(kScene) - 1, &ops, nullptr);
    EXPECT_TRUE(t.active) << "one cycle short";
    gpu_dma_advance(&t, 100, &ops, nullptr);
    EXPECT_FALSE(t.active);
    EXPECT_EQ(delivered, flatten(kScene));
}

TEST_F(DmaWalker, LoopedListStopsAtTheNodeLimit) {
    ram_word(kListBase) = kListBase;  // no words, next is itself
    GpuDmaTransfer t{};
    gpu_dma_start_list(&t, kListBase, GPU_DMA_NODE_LIMIT);
    // Each visit to the looped node costs one cycle, so this uses up the limit exactly. The walk
    // is still active then: it is aborted on the step after the limit, not on the last permitted
    // node.
    gpu_dma_advance(&t, GPU_DMA_NODE_LIMIT, &ops, nullptr);
    EXPECT_TRUE(t.active);
    EXPECT_TRUE(completions.empty());
    gpu_dma_advance(&t, 1000, &ops, nullptr);
    EXPECT_EQ(completions, std::vector<int>{1});
    EXPECT_TRUE(t.aborted);
    EXPECT_EQ(t.nodes_visited, GPU_DMA_NODE_LIMIT);
}

TEST_F(DmaWalker, GateThatRefusesConsumesTheWordsUndelivered) {
    place_list({{1, 2, 3}, {4}});
    GpuListOps refusing = ops;
    // The gate sees a node's word count and accepts only single-word nodes, so 1, 2 and 3 are
    // skipped while 4 gets through. The 6 cycles are the full price of both nodes, 1 + 3 + 1 + 1.
    refusing.packet = [](void*, uint32_t, uint32_t words) { return words == 1 ? 1 : 0; };
    GpuDmaTransfer t{};
    gpu_dma_start_list(&t, kListBase, GPU_DMA_NODE_LIMIT);
    gpu_dma_advance(&t, 6, &refusing, nullptr);
    EXPECT_FALSE(t.active);
    EXPECT_EQ(delivered, Words{4});
}

TEST_F(DmaWalker, PrescanCountsWordsAndMarksFillsAndSettings) {
    place_list(kScene);
    GpuDmaTransfer t{};
    gpu_dma_start_list(&t, kListBase, GPU_DMA_NODE_LIMIT);
    // A prescan leaves the walk record at its start, so the same record serves for every prescan
    // below, even after the list in RAM has been replaced.
    EXPECT_EQ(gpu_dma_prescan_list(&t, 1000), list_cost(kScene));
    const uint32_t* positions = nullptr;
    const int n = gpu_dma_positions(&positions);
    // Positions are cycle counts from 1, headers included, at which a fill or settings command is
    // complete. The three settings of the first node fall on 2, 3 and 4; the fill's header is 6
    // and its last word 9; the final node's header is 31 and its mask setting 32.
    EXPECT_EQ(Words(positions, positions + n), (Words{2, 3, 4, 9, 32}));
    EXPECT_EQ(gpu_dma_prescan_list(&t, list_cost(kScene) - 1), 0u) << "over the budget";

    place_list(kSceneWithUpload);
    EXPECT_EQ(gpu_dma_prescan_list(&t, 1000), 0u) << "an upload is never jumped";
    place_list({{0x20FF0000u, 0u}});
    EXPECT_EQ(gpu_dma_prescan_list(&t, 1000), 0u) << "a command left incomplete";
    ram_word(kListBase) = kListBase;
    EXPECT_EQ(gpu_dma_prescan_list(&t, 1000), 0u) << "a node pointing to itself";
}

// Behind the controller, on the guest-time core. The GPU's channel end is wrapped to
// count the controller's advances and to keep the walk record at hand.
GpuDmaTransfer* walk = nullptr;
// One entry for each advance the controller makes, holding the cycles it passed. The port lambdas
// cannot capture, hence the namespace scope.
Words advances;
uint32_t to_vblank = 0xFFFFFFFFu;

// Adds the real controller and clock to the walker fixture, with a recording renderer in place of
// a drawing one.
class DmaChannel : public DmaWalker {
protected:
    void SetUp() override {
        DmaWalker::SetUp();
        vt_test::reset_guest_clock();
        timers_reset();
        irq_init_delivery_state();
        renderer_set_current(recording_ops(), RENDERER_KIND_SOFTWARE);
        gpu_reset(1);
        dma_reset();
        // The port is a copy of the real one with two entries replaced; both still forward to the
        // real walker, so behaviour is only observed.
        dma_gpu_port port = *gpu_dma_port();
        port.dma_start = [](gpu_dma_list* t, uint32_t start, uint32_t limit) {
            walk = t;
            gpu_dma_start_list(t, start, limit);
        };
        port.dma_advance = [](gpu_dma_list* t, uint32_t cycles, const dma_list_ops* o, void* ctx) {
            advances.push_back(cycles);
            gpu_dma_advance(t, cycles, o, ctx);
        };
        dma_install_gpu_port(&port);
        GpuTimeServices time{};
        time.cycles_to_vblank = [] { return to_vblank; };
        gpu_set_time_services(&time);
        to_vblank = 0xFFFFFFFFu;
        advances.clear();
        // Cleared last, so that calls recorded during the resets above do not count towards a
        // test.
        recorded_calls().clear();
    }
    void TearDown() override {
        // The plain port goes back before the base class finishes, so later tests do not run
        // through the wrappers.
        dma_install_gpu_port(gpu_dma_port());
        gpu_set_time_services(nullptr);
        renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
        vt_test::reset_guest_clock();
        DmaWalker::TearDown();
    }
    // Starts channel 2 in linked-list mode; returns the guest cycles the store took.
    static uint64_t run_list(uint32_t start) {
        const uint64_t before = sched_now();
        // Channel enable and list address have to be in place before the last store, which sets
        // the start bit and begins the walk.
        dma_write(DMA_REG_DPCR, DMA_DPCR_RESET | 0x800u);
        dma_write(DMA_REG_BASE + 0x20, start);
        dma_write(DMA_REG_BASE + 0x24, 0);
        dma_write(DMA_REG_BASE + 0x28, 0x01000401u);
        return sched_now() - before;
    }
    // The counter is a running total, so callers compare two readings.
    static uint64_t burst_runs() {
        dma_run_totals totals;
        dma_trace_counters(&totals, nullptr);
        return totals.burst_runs;
    }
};

struct PathCase {
    const char* name;
    const char* batch;
    const char* native;
    const std::vector<Words>* list;
    bool jumped;  // the whole list in one burst
};
GPU_TEST_PRINTS_NAME(PathCase)

const PathCase kPaths[] = {
    {"word by word", "0", "0", &kScene, false},
    {"batch path", "1", "0", &kScene, false},
    {"native list jump", "1", "1", &kScene, true},
    {"native list declines an upload", "1", "1", &kSceneWithUpload, false},
    {"upload word by word", "0", "1", &kSceneWithUpload, false},
};

class DmaPaths : public DmaChannel, public ::testing::WithParamInterface<PathCase> {};

// The expected calls come from writing the same words straight to GP0. The reset and clear that
// follow give the DMA run the same starting state and an empty record.
TEST_P(DmaPaths, DeliverWhatDirectWritesDoInTheListsCycles) {
    const PathCase& c = GetParam();
    for (uint32_t w : flatten(*c.list)) gpu_gp0_write(w);
    const std::vector<std::string> direct = recorded_calls();
    gpu_reset(1);
    recorded_calls().clear();

    setenv("PSX_GPU_DMA_BATCH", c.batch, 1);
    setenv("PSX_GPU_DMA_NATIVE_LIST", c.native, 1);
    place_list(*c.list);
    const uint64_t bursts = burst_runs();
    EXPECT_EQ(run_list(kListBase), list_cost(*c.list));
    EXPECT_EQ(recorded_calls(), direct);
    EXPECT_FALSE(dma_gpu_list_busy());
    // At the end of a list the address register holds the end marker, not the last node's address.
    EXPECT_EQ(dma_read(DMA_REG_BASE + 0x20), GPU_DMA_LIST_END);
    EXPECT_EQ(dma_read(DMA_REG_BASE + 0x28) & DMA_CHCR_START, 0u);
    EXPECT_EQ(burst_runs() - bursts, c.jumped ? 1u : 0u);
    if (*c.batch == '0') {
        // Headers count as advances too: 33 for kScene and 12 for the list with the upload.
        EXPECT_EQ(advances.size(), (size_t)list_cost(*c.list)) << "one advance a word";
    } else if (c.list == &kScene) {
        EXPECT_LT(advances.size(), (size_t)list_cost(*c.list)) << "whole commands at once";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, DmaPaths, ::testing::ValuesIn(kPaths), case_name<PathCase>);

// Chunks are the successive answers of gpu_dma_cycles_left over 201 empty nodes. At divisor 1 they
// add up to 201, as in 128 + 73. At divisor 2 they halve, with the remainder rounded up: 128
// becomes 64 and 73 becomes 37.
struct EmptyRunCase {
    const char* name;
    uint32_t divisor, to_vblank;
    Words chunks;
};
GPU_TEST_PRINTS_NAME(EmptyRunCase)

const EmptyRunCase kEmptyRuns[] = {
    {"chunks of up to 128 nodes", 1, 0xFFFFFFFFu, {128, 73}},
    {"capped by the next vblank", 1, 50, {50, 50, 50, 50, 1}},
    {"divided by the cycle divisor", 2, 0xFFFFFFFFu, {64, 37}},
};

class DmaEmptyRuns : public DmaChannel, public ::testing::WithParamInterface<EmptyRunCase> {};

TEST_P(DmaEmptyRuns, ArePredictedInChunks) {
    const EmptyRunCase& c = GetParam();
    sched_set_cycle_divisor(c.divisor);
    to_vblank = c.to_vblank;
    place_list(std::vector<Words>(201));
    // The store returns at once (a replay pass); time then moves by the answers.
    sched_set_replay_pass(1);
    run_list(kListBase);
    sched_set_replay_pass(0);
    ASSERT_TRUE(walk && walk->active);
    Words chunks;
    // Time moves by exactly the predicted amount, and the flush lets the controller act on it
    // before the next question. The bound of 300 is above the 201 steps that even one-cycle chunks
    // would need.
    while (walk->active && chunks.size() < 300) {
        chunks.push_back(gpu_dma_cycles_left(walk));
        sched_add_cycles(chunks.back());
        sched_flush_before_io();
    }
    EXPECT_EQ(chunks, c.chunks);
    EXPECT_FALSE(dma_gpu_list_busy());
}

INSTANTIATE_TEST_SUITE_P(Chunks, DmaEmptyRuns, ::testing::ValuesIn(kEmptyRuns), case_name<EmptyRunCase>);

TEST_F(DmaChannel, WithoutBatchingEveryStepIsOneCycle) {
    setenv("PSX_GPU_DMA_BATCH", "0", 1);
    place_list(std::vector<Words>(201));
    // During the replay pass the store does not run the list to its end, which leaves an active
    // walk to step by hand.
    sched_set_replay_pass(1);
    run_list(kListBase);
    sched_set_replay_pass(0);
    ASSERT_TRUE(walk && walk->active);
    EXPECT_EQ(gpu_dma_cycles_left(walk), 1u);
    sched_add_cycles(100);
    sched_flush_before_io();
    // 100 cycles passed in one go still arrive as 100 separate advances, and 101 of the 201 nodes
    // remain, so the walk is active for the last check.
    EXPECT_EQ(advances.size(), 100u);
    EXPECT_EQ(gpu_dma_cycles_left(walk), 1u);
}

// Even an aborted walk releases the channel: the start bit clears, but the address register keeps
// the node instead of the end marker.
TEST_F(DmaChannel, LoopedListStopsWithTheChannelAtItsNode) {
    ram_word(kListBase) = kListBase;
    run_list(kListBase);
    EXPECT_FALSE(dma_gpu_list_busy());
    EXPECT_EQ(dma_read(DMA_REG_BASE + 0x20), kListBase) << "left at the node it stopped on";
    EXPECT_EQ(dma_read(DMA_REG_BASE + 0x28) & DMA_CHCR_START, 0u);
}

}  // namespace
}  // namespace gpu_test
