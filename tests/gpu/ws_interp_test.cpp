// The interpreter's view of the lists: per instruction kind the first listed site
// decides; at 4:3 every site is plain.
#include <cstring>

#include "case_name.h"
#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/dispatch/wide_site_hooks.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

constexpr uint32_t kSite = 0x80070000u;

struct InterpCase {
    const char* name;
    void (*list)();
    uint32_t word, rs;  // rs is register 4 (a0)
    int kind;
    uint32_t value;
};
GPU_TEST_PRINTS_NAME(InterpCase)

void one(void (*set)(const uint32_t*, int)) {
    static const uint32_t a[] = {kSite};
    set(a, 1);
}

class InterpSites : public Widescreen, public ::testing::WithParamInterface<InterpCase> {};

TEST_P(InterpSites, WidenedAt169PlainAt43) {
    const InterpCase& c = GetParam();
    ws_install_interp_hooks();
    c.list();
    uint32_t regs[32] = {};
    regs[4] = c.rs;
    wide(16, 9, 2);
    uint32_t v = 0xDEAD;
    EXPECT_EQ(wide_site_table->before(regs, kSite, c.word, &v), c.kind);
    if (c.kind != WIDE_SITE_PLAIN) {
        EXPECT_EQ(v, c.value);
    }
    gpu_set_widescreen_mode(4, 3, 0, 0, 2);
    const int plain = wide_site_table->before(regs, kSite, c.word, &v);
    // At 4:3 a site either stays plain or yields the unwidened outcome.
    if (plain == WIDE_SITE_RESULT) {
        EXPECT_EQ(v, uint32_t(int32_t(c.rs) < 320));
    }
    wide_site_hooks_install(nullptr);
}

const InterpCase kInterpCases[] = {
    {"slti right edge", [] { one([](const uint32_t* a, int n) { ws_set_bias_sites(nullptr, 0, a, n, nullptr, 0); }); },
     0x28820140u, 350, WIDE_SITE_RESULT, 1},
    {"sltiu range", [] { one([](const uint32_t* a, int n) { ws_set_bias_sites(nullptr, 0, nullptr, 0, a, n); }); },
     0x2C820140u, 350, WIDE_SITE_RESULT, 1},
    {"bltz", [] { one([](const uint32_t* a, int n) { ws_set_branch_sites(a, n, nullptr, 0, nullptr, 0); }); },
     0x04800004u, uint32_t(-40), WIDE_SITE_BRANCH, 0},
    {"bgez", [] { one([](const uint32_t* a, int n) { ws_set_branch_sites(nullptr, 0, a, n, nullptr, 0); }); },
     0x04810004u, uint32_t(-40), WIDE_SITE_BRANCH, 1},
    {"branch keep", [] { one([](const uint32_t* a, int n) { ws_set_branch_sites(nullptr, 0, nullptr, 0, a, n); }); },
     0x10800004u, 0, WIDE_SITE_BRANCH, 0},
    {"not listed", [] {}, 0x28820140u, 350, WIDE_SITE_PLAIN, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, InterpSites, ::testing::ValuesIn(kInterpCases), case_name<InterpCase>);

TEST_F(Widescreen, XclipLoadIsUnboundedOnlyWhenWide) {
    ws_install_interp_hooks();
    const uint32_t a[] = {kSite};
    ws_set_xclip_load_sites(a, 1);
    wide(16, 9, 2);
    EXPECT_EQ(wide_site_table->after_load(kSite, 0x8CA80000u, 320), 0x7FFFFFFFu);
    gpu_set_widescreen_mode(4, 3, 0, 0, 2);
    EXPECT_EQ(wide_site_table->after_load(kSite, 0x8CA80000u, 320), 320u);
    wide_site_hooks_install(nullptr);
}

// Automatic screen x: the code within 512 bytes of the instruction holds a width and a
// height compare; a BLTZ also needs the width compare right after it.
constexpr uint32_t kSltiW = 0x28A20140u, kSltiH = 0x28A200F0u, kBltz = 0x04800004u, kNop = 0;

void put_code(uint32_t addr, uint32_t word) {
    std::memcpy(mem_ram() + ((addr & 0x1FFFFFFFu) & mem_ram_mask()), &word, 4);
}

struct WindowCase {
    const char* name;
    uint32_t at_site, after_site, far_word;  // the word 400 bytes before the site
    int detected;
};
GPU_TEST_PRINTS_NAME(WindowCase)

class ScreenXWindow : public Widescreen, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ScreenXWindow, DetectsWidthAndHeightComparesAround) {
    const WindowCase& c = GetParam();
    ws_install_interp_hooks();
    const uint32_t w[] = {320}, h[] = {240};
    ws_set_screen_imms(w, 1, h, 1);
    for (uint32_t a = kSite - 0x200; a <= kSite + 0x200; a += 4) put_code(a, kNop);
    put_code(kSite - 400, c.far_word);
    put_code(kSite, c.at_site);
    put_code(kSite + 4, c.after_site);
    EXPECT_EQ(interp_detect_screen_x(kSite, c.at_site), c.detected);
    wide_site_hooks_install(nullptr);
}

const WindowCase kWindowCases[] = {
    {"slti with both compares", kSltiW, kNop, kSltiH, 1},
    {"slti without height", kSltiW, kNop, kNop, 0},
    {"bltz before a width compare", kBltz, kSltiW, kSltiH, 1},
    {"bltz alone", kBltz, kNop, kSltiH, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, ScreenXWindow, ::testing::ValuesIn(kWindowCases), case_name<WindowCase>);

// The verdict stays until the dirty generation or the word at the PC changes.
TEST_F(Widescreen, ScreenXVerdictIsCachedPerPc) {
    ws_install_interp_hooks();
    const uint32_t w[] = {320}, h[] = {240};
    ws_set_screen_imms(w, 1, h, 1);
    for (uint32_t a = kSite - 0x200; a <= kSite + 0x200; a += 4) put_code(a, kNop);
    put_code(kSite - 400, kSltiH);
    put_code(kSite, kSltiW);
    EXPECT_EQ(interp_detect_screen_x(kSite, kSltiW), 1);
    put_code(kSite - 400, kNop);  // elsewhere in the window: the cached verdict holds
    EXPECT_EQ(interp_detect_screen_x(kSite, kSltiW), 1);
    put_code(kSite, 0x28A20141u);  // the word at the PC: scanned again
    EXPECT_EQ(interp_detect_screen_x(kSite, 0x28A20141u), 0);
    put_code(kSite - 400, kSltiH);
    put_code(kSite, kSltiW);
    EXPECT_EQ(interp_detect_screen_x(kSite, kSltiW), 1);
    put_code(kSite - 400, kNop);
    mem_mark_pages_dirty((kSite & 0x1FFFFFFFu) - 400, 4);  // a new dirty generation
    EXPECT_EQ(interp_detect_screen_x(kSite, kSltiW), 0);
    wide_site_hooks_install(nullptr);
}

}  // namespace
}  // namespace gpu_test
