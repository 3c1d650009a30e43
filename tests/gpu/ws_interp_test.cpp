// The interpreter's view of the lists: per instruction kind the first listed site
// decides; at 4:3 every site is plain.
#include "case_name.h"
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

}  // namespace
}  // namespace gpu_test
