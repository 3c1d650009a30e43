// The widescreen site lists: masking, order, duplicates, caps and paired records.
#include <vector>

#include "case_name.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

TEST_F(Widescreen, ListsAreMaskedSortedAndUnique) {
    // 0x00010000 and 0xA0010000 are the same address once the segment bits are masked off, so four
    // inputs give three entries. 0x80010008 comes first here and last in the list, which shows the
    // sort.
    const uint32_t a[] = {0x80010008u, 0x00010000u, 0xA0010000u, 0x80010004u};
    WsSiteList list;
    EXPECT_EQ(ws_build_site_list(&list, a, 4, "bias_sites"), 3);
    EXPECT_EQ(list.addr[0], 0x00010000u);
    EXPECT_EQ(list.addr[1], 0x00010004u);
    EXPECT_EQ(list.addr[2], 0x00010008u);
    EXPECT_EQ(ws_build_site_list(&list, a, -1, "bias_sites"), 0);
    EXPECT_EQ(ws_build_site_list(&list, nullptr, 4, "bias_sites"), 0);
}

TEST_F(Widescreen, SitesPastTheCapAreReportedAndStayPlain) {
    std::vector<uint32_t> a;
    // The addresses already ascend in steps of 4, so sorting moves nothing: a[255] is the last one
    // kept and a[256] the first one dropped.
    for (uint32_t i = 0; i < 300; ++i) a.push_back(0x80020000u + 4 * i);
    ::testing::internal::CaptureStderr();
    ws_set_bias_sites(a.data(), 300, nullptr, 0, nullptr, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[widescreen] bias_sites: 300 sites exceed the interpreter cap of 256; sites past the cap stay "
              "vanilla in interpreted code\n");
    EXPECT_EQ(ws_sites.bias.count, 256);
    EXPECT_TRUE(ws_is_bias_sites(a[255]));
    EXPECT_FALSE(ws_is_bias_sites(a[256]));
    EXPECT_TRUE(ws_is_bias_sites(a[0] | 0xA0000000u));
}

TEST_F(Widescreen, MaskedRejectCountOutOfRangeIsReportedAndCapped) {
    // All 300 records are the same, yet 300 are cut to 256 and two stay two: these paired records
    // are not merged as the plain lists are.
    std::vector<uint32_t> a(300, 0x80030000u), w(300, 0x14400003u), m(300, 4u);
    const struct {
        int count, kept;
        const char* line;
    } cases[] = {{300, 256, "morvelant: invalid masked reject site count 300\n"},
                 {-1, 0, "morvelant: invalid masked reject site count -1\n"},
                 {2, 2, ""}};
    // The -1 row follows the one that leaves 256 records, so its 0 shows that a bad count empties
    // the list instead of keeping the old one.
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        ws_set_masked_reject_sites(a.data(), w.data(), m.data(), c.count);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(ws_sites.masked_reject.count, c.kept);
    }
}

TEST_F(Widescreen, PairedSiteWithAnotherWordIsInert) {
    const uint32_t a[] = {0x80040000u}, w[] = {0x28410140u};
    const int r[] = {1};
    ws_set_keep_sites(a, w, r, 1);
    ws_set_margin_override(20);
    // The return value tells whether address and word matched; the answer itself comes through the
    // pointer. With margin 20 the site yields 1, with margin 0 it still matches but yields 0.
    int result = -1;
    EXPECT_EQ(ws_keep_site(0x80040000u, 0x28410141u, 0, &result), 0);
    EXPECT_EQ(ws_keep_site(0x80040000u, w[0], 0, &result), 1);
    EXPECT_EQ(result, 1);
    ws_set_margin_override(0);
    EXPECT_EQ(ws_keep_site(0x80040000u, w[0], 0, &result), 1);
    EXPECT_EQ(result, 0);
}

TEST_F(Widescreen, SmallListsCapAndScreenImmediatesKeepAnEmptyHalf) {
    std::vector<uint32_t> a;
    for (uint32_t i = 0; i < 20; ++i) a.push_back(0x80050000u + 4 * i);
    ws_set_backdrop_x_sites(a.data(), 20);
    EXPECT_EQ(ws_sites.backdrop_x_count, 16);
    EXPECT_TRUE(ws_is_backdrop_x_site(a[15]));
    EXPECT_FALSE(ws_is_backdrop_x_site(a[16]));
    const uint32_t widths[] = {320}, heights[] = {240};
    ws_set_screen_imms(widths, 1, heights, 1);
    // An empty half leaves the earlier values in place: 320 and 240 both survive this call, and
    // the pair match below needs them.
    ws_set_screen_imms(nullptr, 0, nullptr, 0);
    EXPECT_TRUE(ws_is_screen_w_imm(320));
    const uint32_t window[] = {0x28420140u /* slti 320 */, 0x00000000u, 0x2C4300F0u /* sltiu 240 */};
    EXPECT_EQ(ws_site_match_pair(window, 3), 1);
    EXPECT_EQ(ws_site_match_pair(window, 2), 0);
}

TEST_F(Widescreen, ScreenXWindowFindsTheWidthTestAfterABltz) {
    const uint32_t widths[] = {320};
    ws_set_screen_imms(widths, 1, nullptr, 0);
    const uint32_t direct[] = {0x04400004u /* bltz v0 */, 0x28420140u};
    EXPECT_EQ(ws_screen_x_window(direct, 2, 0), 1);
    // addu v0,a0,a1; bltz v0; nop; subu v1,a0,a1; slti v1,v1,320
    const uint32_t chained[] = {0x00851021u, 0x04400004u, 0u, 0x00851823u, 0x28630140u};
    // The width test reads v1 while the branch tests v0, so no shared register links them; the
    // window is accepted only with the last argument at 1.
    EXPECT_EQ(ws_screen_x_window(chained, 5, 1), 1);
    EXPECT_EQ(ws_screen_x_window(chained, 5, 0), 0);
}

}  // namespace
}  // namespace gpu_test
