// The widescreen site cases interpreted and natively with their sites compiled in: at
// 4:3 every site keeps the 320-pixel screen, at 16:9 in mode 2 (the program's RTPT makes
// the frame a 3D one) the margin of 53 pixels each side keeps x -40 and 350 too, and
// both runs end with the same guest state.
#include <gtest/gtest.h>

#include "../guest/ws_cases/ws_cases.h"
#include "core/dispatch/run_loop.h"
#include "gpu/wide/ws_model.h"
#include "emit_wide.h"
#include "machine.h"

extern "C" const game_tables vt_wscases_game_tables;

using namespace recomp_test;

namespace {

struct Aspect {
    const char* name;
    int num, den, mode;
    int margin;
    uint32_t masks[WS_KINDS + 1];  // bltz, slti, sltiu, bgez, xclip lw, branch keep, all
};

// x positions -100, -60, -40, 0, 160, 319, 350, 400: bit i for the i-th.
const Aspect kAspects[] = {
    {"four_three", 4, 3, 0, 0, {0xF8, 0x3F, 0x38, 0xF8, 0x3F, 0x38, 0x38}},
    {"wide_mode_2", 16, 9, 2, 53, {0xFC, 0x7F, 0x7C, 0xFC, 0xFF, 0xFF, 0x7C}},
};

class WideSiteCases : public ::testing::TestWithParam<Aspect> {
protected:
    void TearDown() override { ws_cases_forget(); }
};

GuestRun run_with(const game_tables& tables, const Aspect& a) {
    ws_cases_configure(a.num, a.den, a.mode);
    return run_exe(ws_exe(), tables, 0);
}

TEST_P(WideSiteCases, CompiledSitesAgreeWithTheInterpreter) {
    const Aspect& a = GetParam();
    const GuestRun interp = run_with(hooks_only(vt_wscases_game_tables), a);
    EXPECT_EQ(ws_margin(), a.margin);
    const GuestRun native = run_with(vt_wscases_game_tables, a);
    ASSERT_EQ(interp.state, uint32_t(SCHED_COMPLETED));
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    for (uint32_t k = 0; k <= WS_KINDS; ++k) {
        EXPECT_EQ(ram_word(interp, WS_OUT + 4 * k), a.masks[k]) << "interpreted, kind " << k;
        EXPECT_EQ(ram_word(native, WS_OUT + 4 * k), a.masks[k]) << "native, kind " << k;
    }
    EXPECT_EQ(difference(interp, native), "");
    EXPECT_LT(native.interpreted * 10, interp.interpreted) << "the sites ran natively";
}

INSTANTIATE_TEST_SUITE_P(Table, WideSiteCases, ::testing::ValuesIn(kAspects),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's sites lie where ws_cases.toml names them, and only listed sites call
// the hooks in the generated code.
TEST(WideSiteCases, SitesLieWhereTheListNamesThem) {
    const std::pair<const char*, uint32_t> sites[] = {
        {"ws_bltz", 0x80010200u}, {"ws_slti", 0x80010220u}, {"ws_sltiu", 0x80010240u},
        {"ws_bgez", 0x80010260u}, {"ws_xclip", 0x80010280u}, {"ws_keep", 0x800102A0u},
    };
    for (const auto& [name, addr] : sites) EXPECT_EQ(guest_symbol("ws_cases.sym", name), addr) << name;
    const std::string code = text_of(VT_WS_NATIVE_C);
    for (const char* site : {"0x80010200u", "0x80010220u", "0x80010240u", "0x80010260u", "0x800102A4u"})
        EXPECT_NE(code.find(std::string("wide_site_before(GR, ") + site), std::string::npos) << site;
    EXPECT_NE(code.find("wide_site_after_load(0x80010288u"), std::string::npos);
    size_t calls = 0;
    for (size_t p = code.find("wide_site_"); p != std::string::npos; p = code.find("wide_site_", p + 1))
        calls += code.compare(p, 16, "wide_site_before") == 0 || code.compare(p, 20, "wide_site_after_load") == 0;
    EXPECT_EQ(calls, 6u);
}

// Every table that names sites gives its addresses, physical; a file that is no TOML is
// refused with its name.
TEST(WideSiteCases, TheReaderTakesEverySiteTable) {
    std::set<uint32_t> sites;
    std::string error;
    const std::string seeds = std::string(VT_SOURCE_DIR) + "/tests/fuzz/corpus/wide_sites/";
    ASSERT_TRUE(recomp::read_wide_sites(seeds + "tables.toml", &sites, &error)) << error;
    EXPECT_EQ(sites, (std::set<uint32_t>{0x12000, 0x12010, 0x12020, 0x12030, 0x12034, 0x12038, 0x12040, 0x12050}));
    EXPECT_FALSE(recomp::read_wide_sites(seeds + "missing.toml", &sites, &error));
    EXPECT_NE(error.find("missing.toml"), std::string::npos);
}

}  // namespace
