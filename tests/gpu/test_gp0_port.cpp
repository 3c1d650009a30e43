// The GP0 port: word counts, one-word commands, the DMA block path, reset, and the
// words a console takes that this GPU does not serve.
#include "gp0_fixture.h"

namespace gpu_test {
namespace {

// Takes opcodes from both ends of the ranges, where a wrong table limit would show. The first
// colour shares the command word, so a shaded textured quad needs 4 x 3 = 12 words and a flat
// textured one 1 + 4 x 2 = 9. -1 marks polylines, which run until a terminator, and 0 marks codes
// with no known length.
TEST(Gp0WordCounts, TableBoundaries) {
    struct Row {
        uint32_t opcode;
        int words;
    };
    const Row rows[] = {
        {0x00, 1},  {0x01, 1}, {0x02, 3}, {0x03, 1},  {0x1F, 1},  {0x20, 4}, {0x23, 4},
        {0x24, 7},  {0x28, 5}, {0x2C, 9}, {0x30, 6},  {0x34, 9},  {0x38, 8}, {0x3C, 12},
        {0x3F, 12}, {0x40, 3}, {0x47, 3}, {0x48, -1}, {0x4F, -1}, {0x50, 4}, {0x58, -1},
        {0x5F, -1}, {0x60, 3}, {0x64, 4}, {0x68, 2},  {0x6C, 3},  {0x70, 2}, {0x74, 3},
        {0x78, 2},  {0x7C, 3}, {0x7F, 3}, {0x80, 4},  {0x9F, 4},  {0xA0, 3}, {0xBF, 3},
        {0xC0, 3},  {0xDF, 3}, {0xE0, 1}, {0xEF, 1},  {0xF0, 0},  {0xFE, 0}, {0xFF, 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(gpu_gp0_command_length(r.opcode), r.words) << std::hex << r.opcode;
}

// A flat triangle takes four words, so the port must stay busy after the third and go idle on the
// fourth. The exact comparison of calls needs an empty log at the start.
TEST_F(Gp0Calls, OneWordCommandsRunOnArrivalAndLongerOnesCollect) {
    gpu_gp0_write(0xE6000001);
    EXPECT_TRUE(gpu_gp0_idle());
    EXPECT_EQ(recorded_calls(), std::vector<std::string>{"set_mask 1 0"});
    gpu_gp0_write(0x20000000);
    EXPECT_FALSE(gpu_gp0_idle());
    EXPECT_EQ(gpu_state.gp0_mode, GP0_COLLECTING);
    write({vertex(0, 0), vertex(1, 0)});
    EXPECT_FALSE(gpu_gp0_idle());
    gpu_gp0_write(vertex(0, 1));
    EXPECT_TRUE(gpu_gp0_idle());
}

// Counters are compared as differences, so the test does not depend on where they start.
TEST_F(Gp0Calls, CountsWordsAndLatchesThePacketAddress) {
    const uint32_t before = gpu_gp0_word_count();
    const uint32_t triangles = gpu_state.opcode_counts[0x20];
    gpu_set_packet_source(0x80010000);
    gpu_gp0_write(0x20000000);
    // Moves the source address on in mid-command. The latched address must remain that of the
    // command word, 0x80010000.
    gpu_set_packet_source(0x80010004);
    write({vertex(0, 0), vertex(1, 0), vertex(0, 1)});
    EXPECT_EQ(gpu_state.cmd_packet_address, 0x80010000u);
    EXPECT_EQ(gpu_gp0_word_count() - before, 4u);
    EXPECT_EQ(gpu_state.opcode_counts[0x20] - triangles, 1u);
}

TEST_F(Gp0Calls, BlockPath) {
    // A complete triangle followed by two more words, so a case can offer more than the command
    // needs. tri + 2 starts at its third word.
    const uint32_t tri[6] = {0x200000FF, vertex(0, 0), vertex(10, 0), vertex(0, 10), 0xE6000003, 0};
    struct Case {
        const char* name;
        std::vector<uint32_t> before;  // words written one by one first
        const uint32_t* words;
        uint32_t count;
        // 0 means that the block path refused the run and the caller has to write the words one by
        // one.
        uint32_t taken;
    };
    const uint32_t polyline[3] = {0x48000000, vertex(0, 0), vertex(1, 1)};
    const uint32_t single[2] = {0xE1000000, 0xE1000000};
    // A block is taken only if it can complete a command of fixed length with a run of at least
    // two words. With two of four words already written, an offer of four is cut to the two
    // missing ones.
    const Case cases[] = {
        {"a run of one word", {}, tri, 1, 0},
        {"a run longer than the command is clipped", {}, tri, 6, 4},
        {"a whole command", {}, tri, 4, 4},
        {"the rest of a started command", {0x200000FF, vertex(0, 0)}, tri + 2, 4, 2},
        {"one missing word is a run of one",
         {0x200000FF, vertex(0, 0), vertex(10, 0)},
         tri + 3,
         3,
         0},
        {"a polyline goes word by word", {}, polyline, 3, 0},
        {"a one-word command goes word by word", {}, single, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that is refused can leave a command half collected, which would swallow the words
        // of the next case.
        gpu_gp0_abort();
        write(c.before);
        // Read after the single writes, which count as well, so the difference covers the block
        // alone. A refused block must add nothing.
        const uint32_t total = gpu_gp0_word_count();
        EXPECT_EQ(gpu_gp0_write_packet(0x80020000, c.words, c.count), c.taken);
        EXPECT_EQ(gpu_gp0_word_count() - total, c.taken);
        // After a refusal the port may still be collecting, so idleness is not checked then.
        if (c.taken) {
            EXPECT_TRUE(gpu_gp0_idle());
            // The address of the last word taken: for four words 0x80020000 + 16 - 4 = 0x8002000C.
            EXPECT_EQ(gpu_state.next_packet_address, 0x80020000u + 4 * c.taken - 4);
        }
    }
}

TEST_F(Gp0Calls, BlockPathRunsTheCommandOnce) {
    const uint32_t tri[4] = {0x200000FF, vertex(0, 0), vertex(10, 0), vertex(0, 10)};
    recorded_calls().clear();
    ASSERT_EQ(gpu_gp0_write_packet(0x80020000, tri, 4), 4u);
    EXPECT_EQ(gpu_state.cmd_packet_address, 0x80020000u);
    // The whole log is compared, so a triangle drawn twice would fail.
    EXPECT_EQ(recorded_calls(),
              (std::vector<std::string>{"set_semi_transparency 0 0", "set_perspective_w 0 0 0 0",
                                        "draw_flat_triangle 0 0 10 0 0 10 31"}));
}

// While the port is idle the argument is the word to come, and its opcode gives the count. In
// mid-command the argument has no effect: 12 - 1 = 11 words remain even when 0 is passed.
// Polylines and unknown codes give 1, so they advance word by word.
TEST_F(Gp0Calls, WordsWanted) {
    EXPECT_EQ(gpu_gp0_words_wanted(0x3C000000), 12u);
    EXPECT_EQ(gpu_gp0_words_wanted(0x48000000), 1u);
    EXPECT_EQ(gpu_gp0_words_wanted(0xF0000000), 1u);
    gpu_gp0_write(0x3C000000);
    EXPECT_EQ(gpu_gp0_words_wanted(0), 11u);
    gpu_gp0_abort();
    gpu_gp0_write(0x48000000);
    EXPECT_EQ(gpu_gp0_words_wanted(0x3C000000), 1u);
}

TEST_F(Gp0Calls, UnservedCommandsAreCountedReportedOnceAndSkipped) {
    const uint32_t before = gpu_bad_command_count();
    testing::internal::CaptureStderr();
    // Five commands but three codes, hence a count of 5 and only three lines of output.
    write({0xF0000000, 0xF0123456, 0xFE000000, 0x1F000000, 0x1F000001});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gpu_bad_command_count() - before, 5u);
    EXPECT_TRUE(gpu_gp0_idle());
    // One line per code, the first word that brought it.
    EXPECT_EQ(err,
              "morvelant: WARNING: GPU GP0 unknown command 0xF0 (word 0xF0000000), skipped\n"
              "morvelant: WARNING: GPU GP0 unknown command 0xFE (word 0xFE000000), skipped\n"
              "morvelant: WARNING: GPU GP0 unimplemented command 0x1F (word 0x1F000000), "
              "skipped\n");
    // The port goes on with the next command.
    EXPECT_EQ(run({0xE6000001}), std::vector<std::string>{"set_mask 1 0"});
}

TEST_F(Gp0Calls, ResetState) {
    // The last word starts a triangle and leaves it unfinished, so the reset must also drop a
    // command in progress.
    write({0xE1000FFF, 0xE5000000 | 0x7FF, 0x20000000});
    gpu_reset(0);
    const GpuState& g = gpu_state;
    EXPECT_TRUE(gpu_gp0_idle());
    EXPECT_EQ(g.display_off, 1);
    EXPECT_EQ(g.hrange_x1, 512);
    EXPECT_EQ(g.hrange_x2, 3072);
    EXPECT_EQ(g.vrange_y1, 16);
    EXPECT_EQ(g.vrange_y2, 256);
    EXPECT_EQ(g.cmd_packet_address, 0xFFFFFFFFu);
    EXPECT_EQ(g.next_packet_address, 0xFFFFFFFFu);
    EXPECT_EQ(g.texpage_x, 0);
    EXPECT_EQ(g.offset_x, 0);
    // Pins the draw offset as the last thing a reset tells the renderer.
    EXPECT_EQ(recorded_calls().back(), "set_draw_offset 0 0");
}

}  // namespace
}  // namespace gpu_test
