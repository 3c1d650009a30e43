// The screen-model colour tables and the displayed-colour path that uses them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "case_name.h"
#include "gpu/display/screen_model.h"
#include "gpu_machine.h"

namespace gpu_test {
namespace {

// Checks the colours that 15-bit pixels become, first through a model's table alone and then
// through the display query. The table tests build a table, look pixels up and free it, and each
// row here holds one pixel with the bytes expected. The display tests put a pixel at the VRAM
// origin, choose a model and read back packed RGB. The chosen model and the PSX_SCREEN variable
// belong to the whole process, so the display fixture resets both after each test.
struct ColourCase {
    const char* name;
    int model;
    uint16_t pixel;
    uint8_t r, g, b;
};
GPU_TEST_PRINTS_NAME(ColourCase)

const ColourCase kColours[] = {
    {"crt black is the black level", SCREEN_MODEL_CRT, 0x0000, 13, 13, 13},
    {"composite black", SCREEN_MODEL_COMPOSITE, 0x0000, 29, 29, 29},
    {"trinitron black", SCREEN_MODEL_TRINITRON, 0x0000, 7, 7, 7},
    {"crt white stays neutral", SCREEN_MODEL_CRT, 0x7FFF, 246, 246, 246},
    {"composite white", SCREEN_MODEL_COMPOSITE, 0x7FFF, 244, 244, 244},
    {"trinitron white", SCREEN_MODEL_TRINITRON, 0x7FFF, 249, 249, 249},
    {"crt pure red", SCREEN_MODEL_CRT, 0x001F, 239, 39, 13},
    {"mask bit is ignored", SCREEN_MODEL_CRT, 0x801F, 239, 39, 13},
    {"identity widens 5 bits", SCREEN_MODEL_RAW, 0x7C1F, 255, 0, 255},
    {"identity of 16", SCREEN_MODEL_RAW, 0x0210, 132, 132, 0},
};

class ScreenColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ScreenColour, MapsToTheseBytes) {
    const ColourCase& c = GetParam();
    const ScreenModelParams params = {c.model, -1.0};
    uint8_t* table = screen_table_build(&params);
    ASSERT_NE(table, nullptr);
    uint8_t r, g, b;
    // Red is in the low five bits, then green, then blue. 0x0210 is therefore 16, 16, 0, and the
    // raw table widens 16 to 16 * 8 + 16 / 4 = 132.
    screen_table_lookup(table, c.pixel, &r, &g, &b);
    // The casts make a failure print numbers rather than characters.
    EXPECT_EQ((int)r, c.r);
    EXPECT_EQ((int)g, c.g);
    EXPECT_EQ((int)b, c.b);
    EXPECT_EQ(screen_table_is_identity(table), c.model == SCREEN_MODEL_RAW);
    screen_table_free(table);
}

INSTANTIATE_TEST_SUITE_P(Models, ScreenColour, ::testing::ValuesIn(kColours), case_name<ColourCase>);

TEST(ScreenModel, NamesAreExact) {
    int model = -1;
    EXPECT_TRUE(screen_model_from_name("trinitron", &model));
    EXPECT_EQ(model, SCREEN_MODEL_TRINITRON);
    EXPECT_TRUE(screen_model_from_name("raw", &model));
    EXPECT_EQ(model, SCREEN_MODEL_RAW);
    // Case, a trailing space and an empty string each prevent a match.
    for (const char* bad : {"CRT", "crt ", "", "tv"}) EXPECT_FALSE(screen_model_from_name(bad, &model)) << bad;
    EXPECT_FALSE(screen_model_from_name(nullptr, &model));
}

TEST(ScreenModel, StrengthChangesTheGammaWithinItsRange) {
    const ScreenModelParams soft = {SCREEN_MODEL_CRT, 0.0}, hard = {SCREEN_MODEL_CRT, 1.0},
                            beyond = {SCREEN_MODEL_CRT, 5.0};
    uint8_t *a = screen_table_build(&soft), *b = screen_table_build(&hard),
            *c = screen_table_build(&beyond);
    ASSERT_TRUE(a && b && c);
    // A gamma curve leaves its two ends in place, so the change is measured on a middle grey.
    const uint16_t grey = 16 | 16 << 5 | 16 << 10;
    uint8_t ga, gb, gc;
    // Channels that are not wanted may be passed as null.
    screen_table_lookup(a, grey, &ga, nullptr, nullptr);
    screen_table_lookup(b, grey, &gb, nullptr, nullptr);
    screen_table_lookup(c, grey, &gc, nullptr, nullptr);
    EXPECT_GT(ga, gb) << "a higher gamma darkens the middle";
    EXPECT_EQ(gb, gc) << "strength is clamped to 1";
    screen_table_free(a);
    screen_table_free(b);
    screen_table_free(c);
}

TEST(ScreenModel, ConversionBetweenEqualSpacesIsTheIdentity) {
    // The x, y pairs of the red, green and blue primaries, then the white point: the sRGB values
    // with D65.
    const double p[6] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06}, w[2] = {0.3127, 0.329};
    double m[9];
    screen_conversion_matrix(p, w, p, w, m);
    // Entries 0, 4 and 8 are the diagonal.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12) << i;
    double xyz[9];
    rgb_to_xyz_matrix(p, w, xyz);
    EXPECT_NEAR(xyz[3] + xyz[4] + xyz[5], 1.0, 1e-12) << "white has luminance 1";
    // The second row is twice the first, so the determinant is 0 and there is no inverse.
    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    EXPECT_FALSE(mat3_inverse(singular, m));
}

class DisplayColour : public GpuMachine {
protected:
    void TearDown() override {
        // The variable goes first, so that the model chosen after the reset is not overridden by
        // it. Passing through 3 makes the final 0 a real change.
        unsetenv("PSX_SCREEN");
        gpu_set_screen_model(3);
        gpu_set_screen_model(0);
    }
    // Forces the next colour query to choose the model again.
    static void choose(int model) {
        // Sets a different model first, so the second call is a change even if the wanted model
        // was already set: 1 goes through 2, the others through 1.
        gpu_set_screen_model(model == 1 ? 2 : 1);
        gpu_set_screen_model(model);
    }
};

TEST_F(DisplayColour, RawPathShiftsByThree) {
    vram_at(0, 0) = 0x7FFF;
    choose(0);
    // 31 * 8 is 248, or 0xF8. The raw table would give 255, so this path does not widen as the
    // table does.
    EXPECT_EQ(gpu_display_pixel_rgb(nullptr, 0, 0), 0xF8F8F8u);
    EXPECT_EQ(gpu_screen_model_in_use(), 0);
}

TEST_F(DisplayColour, SelectedModelAndTheEnvironmentOverride) {
    vram_at(0, 0) = 0x001F;
    choose(1);
    // 239, 39, 13 with red in the top byte, the same as the table's row for pure red.
    EXPECT_EQ(gpu_display_pixel_rgb(nullptr, 0, 0), 0xEF270Du);
    // Set before choose, because the variable counts when the model is chosen again.
    setenv("PSX_SCREEN", "crt", 1);
    choose(0);
    EXPECT_EQ(gpu_display_pixel_rgb(nullptr, 0, 0), 0xEF270Du) << "crt overrides raw";
    setenv("PSX_SCREEN", "CRT", 1);
    choose(0);
    EXPECT_EQ(gpu_display_pixel_rgb(nullptr, 0, 0), 0xF80000u) << "upper case is no model";
    gpu_set_screen_model(9);
    EXPECT_EQ(gpu_screen_model_in_use(), 0) << "out of range selects raw";
}

}  // namespace
}  // namespace gpu_test
