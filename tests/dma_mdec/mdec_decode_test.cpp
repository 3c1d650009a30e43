// The MDEC's commands, status register and decoding. With a scale table of 32767 on
// the diagonal the transform hands back each coefficient (transposed, wrapped to 9
// bits and clamped), so hand-built streams have outputs one can work out on paper.
#include "child_process.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench.h"
#include "devices/mdec/mdec_internal.h"

namespace {

using namespace bench;

// The top six bits are a run of 63, which carries the coefficient index past 63 from any position
// and so ends the block. In front of a DC halfword the same value is skipped as filler.
constexpr uint16_t EOB = 0xFE00;

class Mdec : public Machine {
protected:
    // The path switch is global and a failed ASSERT can leave a loop while the plain path is
    // selected, so the fast paths are turned on again here for the next test.
    void TearDown() override {
        mdec_use_fast_paths(1);
        Machine::TearDown();
    }
    static uint32_t status() { return mdec_read(MDEC_REG_STATUS); }
    // Writes the decoder's state directly because the scale command divides by 8: the largest
    // entry it can store is 0x0FFF, too small for the near-unity factor of 32767. The diagonal of
    // an 8x8 table is at indices 0, 9, 18 up to 63.
    static void identity_scale() {
        std::memset(mdec_st.scale, 0, sizeof mdec_st.scale);
        for (int i = 0; i < 8; ++i) mdec_st.scale[i * 9] = 32767;
    }
    // Loads both quantisation tables by command. Bytes go in table order, lowest byte first, so
    // word 0 starts luma and word 16 (byte 64) starts chroma. Only entry 0 of each table is chosen
    // by the caller; the other 63 are 1.
    static void tables(uint8_t luma0, uint8_t chroma0) {
        mdec_data_write(0x40000001);
        for (int w = 0; w < 32; ++w) {
            const uint32_t lo = w == 0 ? luma0 : w == 16 ? chroma0 : 1;
            mdec_data_write(lo | 0x01010100u);
        }
    }
    // Sends a decode command for the halfwords (whole words: any extra halfword
    // would start one more block).
    static void decode(uint32_t command_flags, const std::vector<uint16_t>& hw) {
        // A fatal assertion returns from this helper only: the calling test goes on, with no
        // command sent.
        ASSERT_EQ(hw.size() % 2, 0u);
        mdec_data_write(0x20000000u | command_flags | uint32_t(hw.size() / 2));
        for (size_t i = 0; i < hw.size(); i += 2) mdec_data_write(hw[i] | uint32_t(hw[i + 1]) << 16);
    }
    // Drains the output, lowest byte of each word first. Tests that decode in a loop rely on this
    // to leave the buffer empty for the next command.
    static std::vector<uint8_t> output() {
        std::vector<uint8_t> bytes;
        while (mdec_out_pending()) {
            const uint32_t w = mdec_out_read_word();
            for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
        }
        return bytes;
    }
};

TEST_F(Mdec, StatusAfterResetAndPowerOn) {
    EXPECT_EQ(status(), 0x8604FFFFu);
    // Length 0 keeps the decoder idle, so this only changes the depth, signed and bit-15 flags
    // that the reset must then put back.
    mdec_data_write(0x3E000000);   // flags change
    mdec_write(MDEC_REG_STATUS, 0x80000000);
    EXPECT_EQ(status(), 0x8604FFFFu);
}

TEST_F(Mdec, CommandWordsAndTheStatusTheyLeave) {
    struct Case {
        const char* what;
        uint32_t command;
        uint32_t status;
    };
    // The low 16 bits of the status are the words still expected minus 1: 32 gives 0x1F, 16 gives
    // 0x0F and none gives 0xFFFF. Command bits 28-25 show up as status bits 26-23, so the no-op's
    // 0x06000000 becomes 0x01800000.
    const Case cases[] = {
        {"decode of length 0 takes depth 2 and stays idle", 0x30000000, 0x8404FFFF},
        {"both tables expect 32 words", 0x40000001, 0xA004001F},
        {"the luma table expects 16 words", 0x40000000, 0xA004000F},
        {"the scale table expects 32 words", 0x60000000, 0xA004001F},
        {"a no-op still takes the flags", 0xE6000000, 0x8184FFFF},
    };
    for (const Case& c : cases) {
        // A table command leaves the decoder waiting for data, and without this reset the next
        // case's command would be taken as table bytes.
        mdec_write(MDEC_REG_STATUS, 0x80000000);
        mdec_write(MDEC_REG_DATA, c.command);
        EXPECT_EQ(status(), c.status) << c.what;
    }
}

TEST_F(Mdec, QuantisationTables) {
    mdec_data_write(0x40000001);
    // Word w carries the bytes 4w to 4w + 3, so every table entry equals its position in the
    // stream: 0 to 63 for luma, 64 to 127 for chroma.
    for (uint32_t w = 0; w < 32; ++w) mdec_data_write(0x03020100u + 0x04040404u * w);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(mdec_st.luma[i], i);
        EXPECT_EQ(mdec_st.chroma[i], 64 + i);
    }
    mdec_data_write(0x40000000);
    for (uint32_t w = 0; w < 16; ++w) mdec_data_write(0x09090909u);
    EXPECT_EQ(mdec_st.chroma[63], 9) << "luma only: chroma is a copy";
    EXPECT_EQ(status() & 0xFFFF, 0xFFFFu);
}

TEST_F(Mdec, ScaleTableIsStoredTransposedAndDividedBy8) {
    mdec_data_write(0x60000000);
    std::vector<uint16_t> hw(64, 0);
    // Index 1 is row 0 column 1 and must come back at index 8 as 0x100 / 8 = 0x20. Index 8 holds
    // -8 and comes back at index 1 as -1, which shows that the division keeps the sign.
    hw[1] = 0x0100;
    hw[8] = 0xFFF8;
    hw[63] = 0x7FFF;
    for (int i = 0; i < 64; i += 2) mdec_data_write(hw[i] | uint32_t(hw[i + 1]) << 16);
    EXPECT_EQ(mdec_st.scale[8], 0x20);
    EXPECT_EQ(mdec_st.scale[1], -1);
    EXPECT_EQ(mdec_st.scale[63], 0x0FFF);
}

TEST_F(Mdec, MonochromeBlocksThroughBothPaths) {
    struct Case {
        const char* what;
        std::vector<uint16_t> block;
        uint8_t q0;
        int sample_at;    // output byte index
        int8_t sample;    // signed output there
    };
    // A block is a DC halfword (quantiser scale in the top six bits, signed 10-bit level below),
    // then run and level pairs. Non-zero results move 8 towards zero. In the wrap case 511 x 1 x
    // 16 - 8 = 8168, which is 488 modulo 512 and so -24; saturation would give 127. In the
    // negative AC case -3 x 3 x 2 = -18, AND NOT 7 gives -24, and 2 x -24 + 8 = -40. The 0x0000
    // before some EOBs is a zero coefficient that makes the halfword count even.
    const Case cases[] = {
        {"DC 0 with q_scale 1 gives 0", {0x0400, EOB}, 2, 0, 0},
        {"DC 1 x Q0 2 x 16 - 8", {0x0001, EOB}, 2, 0, 24},
        {"DC -1 with Q0 0 is c x 32", {0x03FF, EOB}, 0, 0, -32},
        {"the 9-bit wrap, not saturation", {0x01FF, EOB}, 1, 0, -24},
        {"leading filler is skipped", {EOB, EOB, 0x0001, EOB}, 2, 0, 24},
        // AC at k = 1 lands at coefficient 8, row 1 column 0, output row 0 column 1.
        {"AC: 2 x ((c x q) AND NOT 7) - 8", {0x0400, 0x0014, 0x0000, EOB}, 1, 1, 24},
        {"AC negative: + 8", {0x0800, 0x03FD, 0x0000, EOB}, 3, 1, -40},
        // Run 2 after the DC: k = 3, coefficient Z[3] = 2, row 0 column 2, output row 2.
        {"AC run", {0x0400, 0x0814, 0x0000, EOB}, 1, 16, 24},
        {"run past 63 ends the block unstored", {0x0400, 0xFC14}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        for (int fast = 0; fast < 2; ++fast) {
            mdec_use_fast_paths(fast);
            identity_scale();
            std::memset(mdec_st.luma, c.q0, 64);
            decode(0x04000000, c.block);   // signed, depth 0
            const std::vector<uint8_t> out = output();
            ASSERT_EQ(out.size(), 64u) << c.what;
            // Checks all 64 samples, so a coefficient stored at a second or wrong place fails too.
            for (int i = 0; i < 64; ++i)
                EXPECT_EQ(int8_t(out[i]), i == c.sample_at ? c.sample : 0) << c.what << " byte " << i << " fast " << fast;
        }
    }
}

TEST_F(Mdec, MonochromeUnsignedAddsOneTwentyEight) {
    identity_scale();
    std::memset(mdec_st.luma, 2, 64);
    // With the signed flag clear, 128 is added to each sample. The second block starts at byte 64,
    // where -1 x 2 x 16 + 8 = -24 becomes 104.
    decode(0x08000000, {0x0001, EOB, 0x03FF, EOB});   // depth 1, two blocks
    const std::vector<uint8_t> out = output();
    ASSERT_EQ(out.size(), 128u);
    EXPECT_EQ(out[0], 128 + 24);
    EXPECT_EQ(out[1], 128);
    EXPECT_EQ(out[64], 128 - 24);
}

// Cr -24, Cb 24 and Y1 24 at their sample (0, 0); Y2 -24, Y3 88, Y4 0.
const std::vector<uint16_t> MACROBLOCK = {0x03FF, EOB, 0x0001, EOB, 0x0001, EOB,
                                          0x03FF, EOB, 0x0003, EOB, 0x0000, EOB};

// Expected values are for unsigned output with bit 15 clear; the test derives the signed variants.
// The 15-bit form has red in the lowest five bits and rounds to nearest: 118 / 8 = 14.75 is stored
// as 15.
struct Pixel {
    int row, col;
    uint8_t rgb[3];
    uint16_t rgb15;
};
// Y 24, Cr -24, Cb 24: R 24 - 34, G 24 + 9, B 24 + 43; Y 0 with the same chroma next to
// it; the other quadrants see chroma 0 and give grey levels.
const Pixel PIXELS[] = {
    {0, 0, {118, 161, 195}, 0x628F}, {0, 1, {94, 137, 171}, 0x562C}, {1, 1, {94, 137, 171}, 0x562C},
    {0, 2, {128, 128, 128}, 0x4210}, {0, 8, {104, 104, 104}, 0x35AD}, {8, 0, {216, 216, 216}, 0x6F7B},
    {8, 8, {128, 128, 128}, 0x4210}, {15, 15, {128, 128, 128}, 0x4210},
};

TEST_F(Mdec, ColourMacroblockInBothDepthsThroughBothPaths) {
    for (int fast = 0; fast < 2; ++fast) {
        for (int depth24 = 0; depth24 < 2; ++depth24) {
            for (int is_signed = 0; is_signed < 2; ++is_signed) {
                mdec_use_fast_paths(fast);
                identity_scale();
                std::memset(mdec_st.luma, 2, 64);
                std::memset(mdec_st.chroma, 2, 64);
                // Depth 2 is 24-bit output and depth 3 is 15-bit; 0x02000000 inside 0x1A000000 is
                // the bit-15 flag.
                const uint32_t flags = (depth24 ? 0x10000000u : 0x1A000000u) | (is_signed ? 0x04000000u : 0);
                decode(flags, MACROBLOCK);
                const std::vector<uint8_t> out = output();
                ASSERT_EQ(out.size(), depth24 ? 768u : 512u);
                for (const Pixel& p : PIXELS) {
                    const int at = (p.row * 16 + p.col) * (depth24 ? 3 : 2);
                    const std::string where = "pixel " + std::to_string(p.row) + "," + std::to_string(p.col) +
                                              " fast " + std::to_string(fast) + " signed " + std::to_string(is_signed);
                    // Signed output is the unsigned value with the top bit of each component
                    // flipped: 0x80 for a byte, 0x4210 for three 5-bit fields. For pixel (0, 0),
                    // 0x628F becomes 0x209F, and 0xA09F with bit 15 set.
                    if (depth24) {
                        for (int ch = 0; ch < 3; ++ch)
                            EXPECT_EQ(out[at + ch], p.rgb[ch] ^ (is_signed ? 0x80 : 0)) << where;
                    } else {
                        // The 15-bit command above also sets the bit-15 flag.
                        const uint16_t want = uint16_t((p.rgb15 ^ (is_signed ? 0x4210 : 0)) | 0x8000);
                        EXPECT_EQ(out[at] | out[at + 1] << 8, want) << where;
                    }
                }
            }
        }
    }
}

TEST_F(Mdec, ColourConversionWrapsBeforeItClamps) {
    struct Case {
        int y, cr, cb;
        int rgb[3];
    };
    // Sums wrap to 9 bits (-256 to 255) before the clamp to -128..127. Red in the first case is
    // about 127 + 178 = 305, which wraps to -207, clamps to -128 and comes out as 0, where a plain
    // clamp would give 255. The last case mirrors this; its green stays in range.
    const Case cases[] = {
        {127, 127, 127, {0, 120, 0}},
        {0, 0, 0, {128, 128, 128}},
        {-128, -128, -128, {255, 136, 255}},
    };
    for (const Case& c : cases) {
        int rgb[3];
        mdec_yuv_to_rgb(c.y, c.cr, c.cb, rgb);
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(rgb[ch], c.rgb[ch]) << c.y << " channel " << ch;
        // The row converters take 8 pixels at a time. Only the first one carries the case, the
        // rest are zero, and only its three bytes are compared.
        const int8_t y[8] = {int8_t(c.y)}, cr[8] = {int8_t(c.cr)}, cb[8] = {int8_t(c.cb)};
        uint8_t plain[24], vec[24];
        mdec_rgb24x8_plain(y, cr, cb, 0, plain);
        mdec_rgb24x8_vector(y, cr, cb, 0, vec);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(plain[ch], c.rgb[ch]);
            EXPECT_EQ(vec[ch], c.rgb[ch]);
        }
    }
}

TEST_F(Mdec, PartialMacroblockIsDroppedAndTheMissingBlockNamed) {
    struct Case {
        size_t halfwords;   // of MACROBLOCK sent twice
        uint32_t result, macroblocks;
    };
    // Each block is two halfwords. A result of 1 means the data ended on a macroblock boundary;
    // otherwise it is the number of the missing block plus 1: 14 halfwords lack the second block
    // of the next macroblock and give 3, 16 lack the third and give 4. The macroblock count starts
    // again with each command.
    for (const Case c : {Case{12, 1, 1}, Case{16, 4, 1}, Case{14, 3, 1}, Case{24, 1, 2}}) {
        std::vector<uint16_t> hw = MACROBLOCK;
        hw.insert(hw.end(), MACROBLOCK.begin(), MACROBLOCK.end());
        hw.resize(c.halfwords);
        decode(0x10000000, hw);
        uint32_t s[21];
        mdec_debug_snapshot(s);
        EXPECT_EQ(s[15], c.result) << c.halfwords;
        EXPECT_EQ(s[13], c.macroblocks) << c.halfwords;
        EXPECT_EQ(output().size(), 768u * c.macroblocks);
    }
}

// A game's scale table (the DCT basis in 16 bits) and random coefficients: the fast
// and the plain paths give the same bytes.
TEST_F(Mdec, FastAndPlainPathsAgreeOnRealisticStreams) {
    mdec_data_write(0x60000000);
    std::vector<uint16_t> basis(64);
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x) {
            const double cu = u == 0 ? std::sqrt(0.125) : 0.5;
            // Row 0 is sqrt(1/8) x 32767 = 11585; the command then stores it as 1448, transposed.
            basis[u * 8 + x] = uint16_t(int16_t(std::lround(cu * std::cos((2 * x + 1) * u * M_PI / 16) * 0x7FFF)));
        }
    for (int i = 0; i < 64; i += 2) mdec_data_write(basis[i] | uint32_t(basis[i + 1]) << 16);
    tables(2, 2);
    // The fixed seed repeats the same stream on each run, so a mismatch can be reproduced.
    std::mt19937 rng(12345);
    std::vector<uint16_t> stream;
    for (int mb = 0; mb < 40; ++mb)
        for (int b = 0; b < 6; ++b) {
            stream.push_back(uint16_t((rng() % 8) << 10 | (rng() & 0x3FF)));
            // At most 11 coefficients with runs up to 3 reach index 11 x 4 = 44, so no block ends
            // early and the EOB below is always the one that closes it.
            const int ac = int(rng() % 12);
            for (int a = 0; a < ac; ++a) stream.push_back(uint16_t((rng() % 4) << 10 | (rng() & 0x3FF)));
            stream.push_back(EOB);
        }
    // An EOB is the right padding because it is skipped as filler; a zero halfword would start
    // another block.
    if (stream.size() & 1) stream.push_back(EOB);
    for (uint32_t flags : {0x10000000u, 0x14000000u, 0x18000000u, 0x00000000u}) {
        std::vector<uint8_t> outs[2];
        for (int fast = 0; fast < 2; ++fast) {
            mdec_use_fast_paths(fast);
            decode(flags, stream);
            outs[fast] = output();
        }
        // Two empty outputs would compare equal, so the streams must be shown to have decoded.
        EXPECT_FALSE(outs[0].empty());
        EXPECT_EQ(outs[0], outs[1]) << std::hex << flags;
    }
    // Had the fast paths not been in use, the loop would have compared the plain path with itself.
    EXPECT_TRUE(mdec_fast_paths_active());
}

TEST_F(Mdec, OutputReadsAndEmptyReads) {
    decode(0x00000000, {0x0000, EOB});   // one monochrome block: 16 words
    EXPECT_EQ(status() & 0xE0000000u, 0x40000000u) << "input full, not busy, output not empty";
    // These 16 reads empty the buffer. The next one returns 0 and counts both as a read (17 in
    // s[19]) and as an empty read (1 in s[20]).
    for (int i = 0; i < 16; ++i) mdec_read(MDEC_REG_DATA);
    EXPECT_FALSE(mdec_out_pending());
    EXPECT_EQ(mdec_read(MDEC_REG_DATA), 0u);
    uint32_t s[21];
    mdec_debug_snapshot(s);
    EXPECT_EQ(s[3], 0u) << "length back to 0";
    EXPECT_EQ(s[4], 0u) << "read position back to 0";
    EXPECT_EQ(s[19], 17u);
    EXPECT_EQ(s[20], 1u);
}

TEST_F(Mdec, DmaRequestBitsFollowTheOutput) {
    // Bits 30 and 29 enable the input and output requests, reported in status bits 28 and 27.
    // Waiting output withdraws the input request until the last word is read.
    mdec_write(MDEC_REG_STATUS, 0x60000000);
    EXPECT_TRUE(status() & (1u << 28));
    EXPECT_FALSE(status() & (1u << 27));
    decode(0x18000000, MACROBLOCK);
    EXPECT_FALSE(status() & (1u << 28));
    EXPECT_TRUE(status() & (1u << 27));
    EXPECT_TRUE(status() & (1u << 29)) << "more than 128 bytes wait";
    output();
    EXPECT_TRUE(status() & (1u << 28));
    EXPECT_FALSE(status() & (1u << 27));
}

TEST_F(Mdec, BlockInputFromDmaTakesParametersInOneGo) {
    std::vector<uint32_t> words = {0x38000006};
    for (size_t i = 0; i < MACROBLOCK.size(); i += 2) words.push_back(MACROBLOCK[i] | uint32_t(MACROBLOCK[i + 1]) << 16);
    words.push_back(0x38000006);   // stays: the output waits
    // Eight words are offered: a command, its six parameter words and a second command. The count
    // returned tells the caller where to resume.
    EXPECT_EQ(mdec_in_write_block(words.data(), uint32_t(words.size())), 7u);
    EXPECT_TRUE(mdec_out_pending());
    EXPECT_FALSE(mdec_in_ready());
}

// Flips the lowest bit of the last sample only, so the self-test must compare the whole block
// exactly to notice.
void broken_transform(const int16_t coef[64], const int16_t scale[64], int8_t out[64]) {
    mdec_transform_vector(coef, scale, out);
    out[63] ^= 1;
}

TEST_F(Mdec, FailedSelfTestFallsBackToThePlainPath) {
    // Installed paths are global to the process, so the broken one goes into a child. Its exit
    // code names the check that failed: 2 for the install result, 3 for the transform, 4 for the
    // colour path, which must stay on the vector version because each path falls back on its own.
    const auto r = vt_test::run_in_child([] {
        const mdec_paths broken = {broken_transform, mdec_rgb24x8_vector};
        if (mdec_install_fast_paths(&broken) != 0) std::exit(2);
        if (mdec_current_paths().transform != mdec_transform_plain) std::exit(3);
        if (mdec_current_paths().rgb24x8 != mdec_rgb24x8_vector) std::exit(4);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find("FATAL: MDEC transform self-test failed; using the plain transform"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("colour"), std::string::npos);
}

}  // namespace
