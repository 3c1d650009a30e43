// Save-state sections 12 (DMA) and 15 (MDEC): round trips, sizes, the movie-activity
// clock, and corrupted sections refused without a change.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench.h"
#include "devices/mdec/mdec_internal.h"

namespace {

using namespace bench;

std::vector<uint8_t> save_dma() {
    std::vector<uint8_t> s(dma_state_size());
    dma_save_state(s.data());
    return s;
}

std::vector<uint8_t> save_mdec() {
    std::vector<uint8_t> s(mdec_state_size());
    mdec_save_state(s.data());
    return s;
}

void put32(std::vector<uint8_t>& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = uint8_t(v >> (8 * i));
}

// A section cut to `size` bytes with the word at `at` replaced.
struct Corruption {
    const char* what;
    size_t size;
    size_t at;
    uint32_t value;
};

std::vector<uint8_t> corrupt(std::vector<uint8_t> section, const Corruption& c) {
    put32(section, c.at, c.value);
    section.resize(c.size);
    return section;
}

class DmaState : public Machine {
protected:
    // A machine in the middle of things: an MDEC input transfer with credit, an SPU
    // delay pending, a GPU list half walked, flags and enables set.
    void busy_machine() {
        dma_write(DMA_REG_DPCR, 0x0FFFFFFF);
        dma_write(DMA_REG_DICR, 0x00FF8000);
        mdec_data_write(0x3000FFFF);
        program(DMA_CH_MDEC_IN, 0x8000, 0x00010028);
        start(DMA_CH_MDEC_IN, 0x01000201);
        program(DMA_CH_SPU, 0x9000, 0x10);
        start(DMA_CH_SPU, 0x01000001);
        write32(0x1000, 0x20FFFFFF);   // 32 payload words: 33 steps
        program(DMA_CH_GPU, 0x1000, 0);
        start_without_waiting(DMA_CH_GPU, 0x01000401);
        pass(20);
    }
};

TEST_F(DmaState, SectionIs253BytesAndRoundTrips) {
    busy_machine();
    const std::vector<uint8_t> saved = save_dma();
    ASSERT_EQ(saved.size(), 253u);
    EXPECT_EQ(saved[146], 1) << "the list record is active";
    dma_reset();
    EXPECT_NE(save_dma(), saved);
    ASSERT_TRUE(dma_check_state(saved.data(), 253));
    ASSERT_TRUE(dma_load_state(saved.data(), 253));
    EXPECT_EQ(save_dma(), saved);
    EXPECT_EQ(dma_read(DMA_REG_DICR) >> 31, 1u) << "bit 31 is computed again";

    // The restored machine goes on: the MDEC input finishes, the list ends.
    pass(20);
    EXPECT_FALSE(busy(DMA_CH_MDEC_IN));
    EXPECT_FALSE(busy(DMA_CH_GPU));
    EXPECT_EQ(madr(DMA_CH_GPU), 0x00FFFFFFu);
}

TEST_F(DmaState, CorruptedSectionsAreRefusedWithoutAChange) {
    busy_machine();
    const std::vector<uint8_t> good = save_dma();
    const Corruption cases[] = {
        {"one byte short", 252, 0, 0},
        {"one byte long", 254, 0, 0},
        {"list state above 3", 253, 147, 4},
        {"words sent above the node's word count", 253, 146 + 4 + 4 * 4, 33},
        // Transfers no start begins, which would run on for billions of words.
        {"more words left than the transfer had", 253, 92 + 2 + 4, 0xFFFFFF00u},
        {"a transfer longer than a start takes", 253, 92 + 2, DMA_MAX_WORDS + 1},
        {"CD-ROM words left above its total", 253, 92 + 2 * 18 + 2 + 4, 1},
        // A list node counter past the nodes a list walks: counting on would overflow.
        {"list node counter 0x7FFFFFFF", 253, 146 + 4 + 4 * 9, 0x7FFFFFFFu},
        {"list node counter at the node limit", 253, 146 + 4 + 4 * 9, DMA_LIST_NODE_LIMIT},
    };
    // Apply a different, valid state first, so a partial load would show.
    dma_reset();
    dma_write(DMA_REG_DPCR, 0x01234567);
    const std::vector<uint8_t> before = save_dma();
    for (const Corruption& c : cases) {
        const std::vector<uint8_t> bad = corrupt(good, c);
        EXPECT_FALSE(dma_check_state(bad.data(), uint32_t(bad.size()))) << c.what;
        EXPECT_FALSE(dma_load_state(bad.data(), uint32_t(bad.size()))) << c.what;
        EXPECT_EQ(save_dma(), before) << c.what;
    }
}

class MdecState : public Machine {
protected:
    // Output of one decode half read, and a new command collecting its parameters.
    void busy_decoder() {
        mdec_write(MDEC_REG_STATUS, 0x60000000);
        mdec_data_write(0x38000006);
        const uint16_t blocks[12] = {0x0001, 0xFE00, 0x0002, 0xFE00, 0x0003, 0xFE00,
                                     0x0004, 0xFE00, 0x0005, 0xFE00, 0x0006, 0xFE00};
        for (int i = 0; i < 12; i += 2) mdec_data_write(blocks[i] | uint32_t(blocks[i + 1]) << 16);
        for (int i = 0; i < 50; ++i) mdec_out_read_word();
        mdec_data_write(0x30000010);
        mdec_data_write(0x00070007);
        mdec_data_write(0x00080008);
    }
};

TEST_F(MdecState, IdleSectionIs340Bytes) { EXPECT_EQ(mdec_state_size(), 340u); }

TEST_F(MdecState, SectionRoundTripsWithParametersAndOutput) {
    busy_decoder();
    const std::vector<uint8_t> saved = save_mdec();
    ASSERT_EQ(saved.size(), 340u + 2 * 4 + 512);
    std::vector<uint32_t> rest;
    mdec_init();
    EXPECT_NE(save_mdec(), saved);
    ASSERT_TRUE(mdec_check_state(saved.data(), uint32_t(saved.size())));
    ASSERT_TRUE(mdec_load_state(saved.data(), uint32_t(saved.size())));
    EXPECT_EQ(save_mdec(), saved);
    while (mdec_out_pending()) rest.push_back(mdec_out_read_word());
    EXPECT_EQ(rest.size(), 128u - 50);
    EXPECT_TRUE(mdec_active_within(0));
    EXPECT_EQ(mdec_read(MDEC_REG_STATUS) & 0xFFFF, 13u) << "14 words of the command still to come";
}

TEST_F(MdecState, CorruptedSectionsAreRefusedWithoutAChange) {
    busy_decoder();
    const std::vector<uint8_t> good = save_mdec();
    const Corruption cases[] = {
        {"version 3", good.size(), 0, 3},
        {"version 0", good.size(), 0, 0},
        {"339 bytes", 339, 0, 2},
        {"one byte short of its data", good.size() - 1, 0, 2},
        {"output length below the read position", good.size(), 328, 100},
        {"parameter count over the limit", good.size(), 324, 0x400001},
        {"expected count over the limit", good.size(), 8, 0x400001},
        {"output length over the limit", good.size(), 328, 0x800001},
        {"depth that no command gives", good.size(), 60, 0x00070000},
    };
    mdec_init();
    mdec_data_write(0x40000001);   // a different, valid state
    const std::vector<uint8_t> before = save_mdec();
    for (const Corruption& c : cases) {
        const std::vector<uint8_t> bad = corrupt(good, c);
        EXPECT_FALSE(mdec_check_state(bad.data(), uint32_t(bad.size()))) << c.what;
        EXPECT_FALSE(mdec_load_state(bad.data(), uint32_t(bad.size()))) << c.what;
        EXPECT_EQ(save_mdec(), before) << c.what;
    }
}

// In a process of its own: guest time 0 and an MDEC that mdec_init never touched.
TEST(MdecFreshProcess, NoMovieRunsBeforeAnyDecode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(sched_now() == 0 && !mdec_active_within(0) && !mdec_active_within(100) ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(MdecState, MovieActivityWindow) {
    EXPECT_FALSE(mdec_active_within(100)) << "no colour decode yet";
    mdec_data_write(0x08000001);   // a monochrome decode does not count
    mdec_data_write(0xFE000000);
    mdec_out_read_word();
    EXPECT_FALSE(mdec_active_within(100));
    while (mdec_out_pending()) mdec_out_read_word();

    mdec_data_write(0x30000006);
    for (int b = 0; b < 6; ++b) mdec_data_write(0xFE000000);
    sched_add_cycles(169344);
    EXPECT_TRUE(mdec_active_within(0));
    sched_add_cycles(1);
    EXPECT_FALSE(mdec_active_within(0));
    EXPECT_TRUE(mdec_active_within(100));
    sched_add_cycles(34038144 - 169345);
    EXPECT_TRUE(mdec_active_within(100));
    sched_add_cycles(1);
    EXPECT_FALSE(mdec_active_within(100));
}

TEST_F(MdecState, VersionOneWithoutADecodeStaysInactive) {
    std::vector<uint8_t> s = save_mdec();
    put32(s, 0, 1);
    put32(s, 332, 1000);
    put32(s, 336, 0);
    sched_add_cycles(5000);
    ASSERT_TRUE(mdec_load_state(s.data(), uint32_t(s.size())));
    EXPECT_FALSE(mdec_active_within(1000));

    put32(s, 0, 2);   // the same field in version 2 is 1000 cycles ago
    ASSERT_TRUE(mdec_load_state(s.data(), uint32_t(s.size())));
    EXPECT_TRUE(mdec_active_within(0));
}

}  // namespace
