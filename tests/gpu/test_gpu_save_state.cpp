// The GPU save-state section: layout, round trip, and refusal of sections that do not fit.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "gp0_fixture.h"
#include "gpu/gpu_save_state.h"
#include "gpu_machine.h"

namespace gpu_test {
namespace {

using Section = std::vector<uint8_t>;

// Copied bytewise because fields can lie at offsets that are not multiples of 4, such as 226 in
// the table of bad sections.
uint32_t u32_at(const Section& s, size_t off) {
    uint32_t v;
    memcpy(&v, &s[off], 4);
    return v;
}
void put32(Section& s, size_t off, uint32_t v) { memcpy(&s[off], &v, 4); }
void put16(Section& s, size_t off, uint16_t v) { memcpy(&s[off], &v, 2); }

// The buffer is 8 bytes too long and filled with 0xEE, so a write just past the section shows up.
// The surplus is cut off afterwards because loading refuses any longer section.
Section save_section() {
    Section s(GPU_STATE_SECTION_SIZE + 8, 0xEE);
    EXPECT_TRUE(gpu_save_state(s.data(), (uint32_t)s.size()));
    EXPECT_EQ(s[GPU_STATE_SECTION_SIZE], 0xEE) << "nothing past the section";
    s.resize(GPU_STATE_SECTION_SIZE);
    return s;
}

// A GPU in the middle of things: modes set, a display, and an upload under way.
void busy_gpu() {
    gpu_gp0_write(0xE10002A5u);
    gpu_gp0_write(0xE3000000u | 8u << 10 | 16u);
    gpu_gp0_write(0xE4000000u | 239u << 10 | 319u);
    // The y offset is an 11-bit signed field: -3 is masked to 0x7FD here and has to come back
    // sign-extended, as 0xFFFFFFFD in the section.
    gpu_gp0_write(0xE5000000u | (uint32_t)(-3 & 0x7FF) << 11 | 100u);
    gpu_gp0_write(0xE6000001u);
    gpu_gp1_write(0x08000009u);  // 320 wide, PAL
    gpu_gp1_write(0x05000000u | 240u << 10 | 320u);
    gpu_gp1_write(0x03000000u);
    gpu_gp0_write(0xA0000000u);
    gpu_gp0_write(xy(10, 20));
    gpu_gp0_write(xy(4, 2));
    // The 4 x 2 rectangle holds 8 pixels in four words. This one writes 1 and 2 at x 10 and 11,
    // leaving the cursor at column 2 with 3 words to go.
    gpu_gp0_write(0x00020001u);  // the first of four words
}

TEST_F(GpuMachine, SectionLayoutPutsFieldsAtTheirOffsets) {
    busy_gpu();
    EXPECT_EQ(gpu_state_size(), GPU_STATE_SECTION_SIZE);
    const Section s = save_section();
    EXPECT_EQ(u32_at(s, 0), 5u);             // texpage_x
    EXPECT_EQ(u32_at(s, 8), 1u);             // semi_mode
    EXPECT_EQ(u32_at(s, 32), 1u);            // set_mask
    EXPECT_EQ(u32_at(s, 48), 16u);           // area_x1
    EXPECT_EQ(u32_at(s, 60), 239u);          // area_y2
    EXPECT_EQ(u32_at(s, 68), 0xFFFFFFFDu);   // offset_y
    EXPECT_EQ(u32_at(s, 72), 1u);            // hres1
    EXPECT_EQ(u32_at(s, 84), 1u);            // pal
    EXPECT_EQ(u32_at(s, 96), 0u);            // display_off
    EXPECT_EQ(u32_at(s, 112), 320u);         // display_x
    EXPECT_EQ(u32_at(s, 140), (uint32_t)GP0_UPLOADING);
    EXPECT_EQ(u32_at(s, 144), 0xA0000000u);  // cmd_words[0]
    EXPECT_EQ(s[244] | s[245] << 8, 10);     // upload_x
    EXPECT_EQ(s[248] | s[249] << 8, 4);      // upload_w
    EXPECT_EQ(s[252] | s[253] << 8, 2);      // upload_col
    EXPECT_EQ(u32_at(s, 256), 3u);           // upload_words_left
    // Bit 9 is set even though no 24-bit state is in use; the older sections in the flags table
    // below have it clear.
    EXPECT_EQ(u32_at(s, 280), 1u << 9);      // the 24-bit flags word
}

TEST_F(GpuMachine, TailHoldsItsVersionThenTheRectangleFlip) {
    struct Flip {
        uint32_t e1;
        uint32_t x, y;
    };
    // The third value sets every draw mode bit up to 13, which shows that the flip bits do not
    // disturb texpage_x: it reads 0xF.
    for (const Flip& f : {Flip{0xE1001000u, 1, 0}, Flip{0xE1002000u, 0, 1}, Flip{0xE1003FFFu, 1, 1}}) {
        gpu_gp0_write(f.e1);
        const Section s = save_section();
        EXPECT_EQ(u32_at(s, 288), GPU_STATE_TAIL_VERSION);
        EXPECT_EQ(u32_at(s, 292), f.x) << std::hex << f.e1;
        EXPECT_EQ(u32_at(s, 296), f.y) << std::hex << f.e1;
        EXPECT_EQ(u32_at(s, 0), f.e1 & 0xF) << "the rest of the draw mode where it was";
    }
}

TEST_F(Gp0Calls, LoadedUploadContinuesAtItsCursor) {
    busy_gpu();
    const Section s = save_section();
    const GpuState saved = gpu_state;
    // This reset also clears VRAM, and the section does not carry VRAM, so a pixel found
    // afterwards was written after the load.
    gpu_reset(1);
    recorded_calls().clear();
    ASSERT_TRUE(gpu_load_state(s.data(), (uint32_t)s.size()));
    EXPECT_EQ(recorded_calls(), (std::vector<std::string>{
                                    "set_draw_area 16 8 319 239", "set_draw_offset 100 -3",
                                    "set_dither 1", "set_mask 1 0", "set_texture_window 0",
                                    "set_transfer_active 1", "end_wide_target"}))
        << "then the widescreen state is worked out again: no wide target outside mode 2";
    EXPECT_EQ(save_section(), s) << "a loaded section saves back the same";
    EXPECT_EQ(gpu_state.upload_col, saved.upload_col);
    // The words fill (12,20) and (13,20), then (10,21) to (13,21). The last half-word is 8, stored
    // as 0x8008 because the restored mask setting adds bit 15.
    for (uint32_t w : {0x00040003u, 0x00060005u, 0x00080007u}) gpu_gp0_write(w);
    EXPECT_TRUE(gpu_gp0_idle());
    EXPECT_EQ(gpu_vram()[21 * 1024 + 13], 0x8008) << "the last pixel, with the set mask";
    EXPECT_EQ(gpu_vram()[20 * 1024 + 10], 0) << "the word before the save is not replayed";
}

// One field overwritten in an otherwise valid section. The width is 4 or 2 bytes, since the upload
// fields are 16-bit and a wider store would spoil the neighbour as well.
struct BadSection {
    const char* name;
    size_t offset;
    int width;
    uint32_t value;
};
GPU_TEST_PRINTS_NAME(BadSection)

const BadSection kBad[] = {
    {"texpage x over 15", 0, 4, 16},
    {"semi mode 4", 8, 4, 4},
    {"dither 2", 16, 4, 2},
    {"texture window over 20 bits", 28, 4, 0x100000},
    {"draw area x past VRAM", 56, 4, 1024},
    {"draw offset beyond 11 bits", 64, 4, 5000},
    {"horizontal resolution 4", 72, 4, 4},
    {"pal 2", 84, 4, 2},
    {"DMA direction 4", 104, 4, 4},
    {"display y 512", 116, 4, 512},
    {"horizontal range over 12 bits", 124, 4, 0x1000},
    {"port mode 5", 140, 4, 5},
    {"command count over 16", 208, 4, 17},
    {"command capacity over 16", 212, 4, 40},
    {"polyline phase 4", 240, 4, 4},
    {"polyline x far past a vertex plus the offset", 226, 4, 0x80000000u},
    {"polyline y 2047", 230, 4, 2047},
    {"upload x 1024", 244, 2, 1024},
    {"running upload of width 0", 248, 2, 0},
    {"upload height over 512", 250, 2, 513},
    {"upload column past the width", 252, 2, 4},
    {"upload words beyond the rectangle", 256, 4, 5},
    {"running upload without words", 256, 4, 0},
    {"download flag 2", 260, 4, 2},
    {"24-bit upload extent past VRAM", 276, 4, 1025},
    {"last visible height over 10 bits", 284, 4, 1024},
    {"tail version 0", 288, 4, 0},
    {"tail version from a later build", 288, 4, 2},
    {"rectangle flip x 2", 292, 4, 2},
    {"rectangle flip y 2", 296, 4, 2},
};

class Refused : public Gp0Calls, public ::testing::WithParamInterface<BadSection> {};

TEST_P(Refused, WithoutChangingTheGpu) {
    const BadSection& c = GetParam();
    // Several cases are wrong only against this running upload: width 0, column 4 of a width of 4,
    // or 5 words left for a rectangle of 4.
    busy_gpu();
    Section s = save_section();
    if (c.width == 4)
        put32(s, c.offset, c.value);
    else
        put16(s, c.offset, (uint16_t)c.value);
    gpu_reset(0);
    // Gives the GPU a display position that differs from the saved one, so that even a partly
    // applied load would show in the comparison.
    gpu_gp1_write(0x05000000u | 7u);
    const GpuState before = gpu_state;
    recorded_calls().clear();
    EXPECT_FALSE(gpu_load_state(s.data(), (uint32_t)s.size()));
    EXPECT_EQ(memcmp(&before, &gpu_state, sizeof before), 0);
    // Refusal has to come before any renderer call, or the renderer would hold settings that the
    // GPU state does not.
    EXPECT_TRUE(recorded_calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Fields, Refused, ::testing::ValuesIn(kBad), case_name<BadSection>);

TEST_F(GpuMachine, RefusesCommandsThatDoNotMatchTheirLengthAndSectionsOfOtherSizes) {
    gpu_gp0_write(0x20FF0000u);  // a triangle waiting for 3 more words
    Section s = save_section();
    // The triangle takes 4 words in all. A capacity of 7 is within the general limit of 16, but
    // does not belong to opcode 0x20.
    put32(s, 212, 7);
    EXPECT_FALSE(gpu_load_state(s.data(), (uint32_t)s.size())) << "capacity of another command";
    s = save_section();
    // With 4 of 4 words collected the command would already have run, so a saved count has to stay
    // below the capacity.
    put32(s, 208, 4);
    EXPECT_FALSE(gpu_load_state(s.data(), (uint32_t)s.size())) << "a count that is already complete";
    s = save_section();
    // The unedited section loads, so the two refusals above are due to the edits alone.
    EXPECT_TRUE(gpu_load_state(s.data(), (uint32_t)s.size()));
    Section longer = s;
    longer.push_back(0);
    EXPECT_FALSE(gpu_load_state(longer.data(), (uint32_t)longer.size()));
    EXPECT_FALSE(gpu_load_state(s.data(), GPU_STATE_SECTION_SIZE - 1));
    EXPECT_FALSE(gpu_load_state(s.data(), GPU_STATE_BASE_SIZE + 4)) << "a tail cut short";
    EXPECT_FALSE(gpu_load_state(s.data(), GPU_STATE_BASE_SIZE - 1));
    // Exactly two sizes are accepted, with and without the tail; one byte or one word off either
    // is refused.
    EXPECT_TRUE(gpu_load_state(s.data(), GPU_STATE_BASE_SIZE)) << "a section from before the tail";
    EXPECT_FALSE(gpu_load_state(nullptr, GPU_STATE_SECTION_SIZE));
    EXPECT_FALSE(gpu_save_state(s.data(), GPU_STATE_SECTION_SIZE - 1));
    EXPECT_FALSE(gpu_save_state(nullptr, GPU_STATE_SECTION_SIZE));
}

// The flags word has the hold in its low byte, hold-active in bit 8, the frame flag in bit 10 and
// the display extent from bit 11. Without bit 9, hold-active follows from a nonzero hold, so 2
// alone loads as active and bit 8 alone does not.
struct FlagsCase {
    const char* name;
    uint32_t depth24;
    uint32_t flags;
    int hold, hold_active, frame, display_right;
};
GPU_TEST_PRINTS_NAME(FlagsCase)

const FlagsCase kFlags[] = {
    {"all fields", 1, 2u | 1u << 8 | 1u << 9 | 1u << 10 | 700u << 11, 2, 1, 1, 700},
    {"older section: hold byte alone means active", 1, 2u, 2, 1, 0, 0},
    {"older section without hold", 1, 1u << 8, 0, 0, 0, 0},
    {"frame flag needs 24-bit mode", 0, 1u << 9 | 1u << 10, 0, 0, 0, 0},
    {"display extent 2047 loads as 0", 1, 1u << 9 | 2047u << 11, 0, 0, 0, 0},
};

class Flags : public GpuMachine, public ::testing::WithParamInterface<FlagsCase> {};

TEST_P(Flags, LoadAs) {
    const FlagsCase& c = GetParam();
    Section s = save_section();
    // The mode at offset 88 is patched together with the flags because the frame flag only
    // survives a load when 24-bit mode is on.
    put32(s, 88, c.depth24);
    put32(s, 280, c.flags);
    ASSERT_TRUE(gpu_load_state(s.data(), (uint32_t)s.size()));
    EXPECT_EQ(gpu_state.depth24_hold, c.hold);
    EXPECT_EQ(gpu_state.depth24_hold_active, c.hold_active);
    EXPECT_EQ(gpu_state.depth24_frame, c.frame);
    EXPECT_EQ(gpu_state.depth24_display_right, c.display_right);
}

INSTANTIATE_TEST_SUITE_P(Words, Flags, ::testing::ValuesIn(kFlags), case_name<FlagsCase>);

TEST_F(GpuMachine, HashFormZeroesTheTwentyFourBitTail) {
    // Nonzero values make the clearing visible; a freshly reset GPU might hold zeros there
    // already.
    gpu_state.depth24_upload_right = 512;
    gpu_state.last_visible_height = 240;
    gpu_gp0_write(0xE1003000u);  // the flip is guest state and stays in the hash
    Section s = save_section();
    const Section before = s;
    gpu_state_hash_form(s.data());
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + 276, before.begin()));
    // The cleared range is three 32-bit fields: the upload extent at 276, the flags at 280 and the
    // last visible height at 284. Bytes on both sides have to stay as saved, including the tail
    // from 288.
    EXPECT_EQ(Section(s.begin() + 276, s.begin() + 288), Section(12, 0));
    EXPECT_TRUE(std::equal(s.begin() + 288, s.end(), before.begin() + 288));
}

}  // namespace
}  // namespace gpu_test
