// The interpreter's widescreen site-hook table: a result replaces the destination, a
// branch decision replaces the condition, a store takes the given value and a load's
// value passes the load hook; without the table every instruction is plain.
#include "core/dispatch/wide_site_hooks.h"
#include "machine.h"

namespace interp_test {
namespace {

constexpr uint32_t kCode = 0x80180000u, kData = 0x80181000u;

// slti v0,a0,320 / bltz a0,+4 / nop / lw t0,0(a1) / sh a2,4(a1) / addiu v1,zero,1 / jr ra / nop
const uint32_t kProgram[] = {0x28820140u, 0x04800004u, 0u, 0x8CA80000u, 0xA4A60004u, 0x24030001u, 0x03E00008u, 0u};

int32_t before(const uint32_t*, uint32_t pc, uint32_t w, uint32_t* value) {
    if (pc == kCode) return *value = 7, WIDE_SITE_RESULT;
    if (pc == kCode + 4) return *value = 0, WIDE_SITE_BRANCH;  // a0 < 0, but not taken
    if ((w >> 26) == 41) return *value = 0x1234, WIDE_SITE_STORE;
    return WIDE_SITE_PLAIN;
}
uint32_t after_load(uint32_t, uint32_t, uint32_t v) { return v + 1; }
const wide_site_hooks kHooks = {before, after_load, nullptr, nullptr};

class WideSiteHooks : public InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        for (size_t i = 0; i < sizeof kProgram / 4; ++i) put_ram_word(kCode + 4 * uint32_t(i), kProgram[i]);
        put_ram_word(kData, 41);
        put_ram_word(kData + 4, 0);
        cpu.r[4] = uint32_t(-40);  // a0
        cpu.r[5] = kData;          // a1
        cpu.r[6] = 0x55;           // a2
        cpu.r[8] = 0;
        cpu.r[31] = 0;
    }
    void TearDown() override { wide_site_hooks_install(nullptr); }
};

TEST_F(WideSiteHooks, WidenedOutcomesReplaceThePlainOnes) {
    const struct {
        const char* name;
        const wide_site_hooks* hooks;
        uint32_t v0, t0, v1, stored;
    } cases[] = {{"plain", nullptr, 1, 0, 0, 0}, {"widened", &kHooks, 7, 42, 1, 0x1234}};
    for (const auto& c : cases) {
        SetUp();
        wide_site_hooks_install(c.hooks);
        run(kCode);
        EXPECT_EQ(cpu.r[2], c.v0) << c.name;
        EXPECT_EQ(cpu.r[8], c.t0) << c.name;
        EXPECT_EQ(cpu.r[3], c.v1) << c.name;
        EXPECT_EQ(ram_word(kData + 4) & 0xFFFF, c.stored == 0 ? 0u : c.stored) << c.name;
        EXPECT_EQ(cpu.r[6], 0x55u) << c.name;  // the stored register keeps its value
    }
}

}  // namespace
}  // namespace interp_test
