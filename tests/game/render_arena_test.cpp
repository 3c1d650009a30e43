// The render arena on a guest of its own: RAM and the 8 MiB of mod memory, the renderer's
// palette list kept, and the allocation counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "fake_guest.h"
#include "game/arena/render_arena.h"
#include "game/far/far_rendering.h"
#include "game/sky/sky_hooks.h"
#include "gpu/meta/gpu_precise.h"

namespace {

namespace ar = vantorque::arena;

// The word at kS0 + 0x70 holds the address of the block the game reads. The tests follow that word
// to see whether it names kBlock or kCopy.
constexpr uint32_t kS0 = 0x80074458u, kS1 = 0x80074E50u, kSrc0 = 0x800776BCu, kPause = 0x8007145Cu;
constexpr uint32_t kBlock = 0x80100000u, kCopy = 0x80800000u;

// What the stubs below report to the arena and what they record from it. hint and enabled start at
// -1, so a call that never came differs from a 0 or a 1.
struct Guest {
    std::vector<uint8_t> mod = std::vector<uint8_t>(0x800000);
    uint32_t mapped = 0, allocs = 0;
    int margin = 0, hint = -1, enabled = -1;
    std::vector<int32_t> palettes;
};
// The runtime's stubs capture nothing and reach the fixture's Guest through this pointer, which is
// set only from SetUp to TearDown.
Guest* g = nullptr;

// Addresses from kCopy up to 8 MiB above it go to the mod memory, and the rest go to the fake RAM.
// Block and copy can then be read with the same functions.
uint8_t* at(uint32_t a) {
    if (a >= kCopy && a < kCopy + 0x800000u) return &g->mod[a - kCopy];
    return &fake::ram()[fake::at(a)];
}
// The low two bits are dropped, so an unaligned address reads the word that contains it.
uint32_t read32(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, at(a & ~3u), 4);
    return v;
}
void write32(uint32_t a, uint32_t v) { std::memcpy(at(a & ~3u), &v, 4); }

class RenderArena : public ::testing::Test {
  protected:
    // The runtime is saved before the stubs replace it, and the environment variable is set before
    // the remembered portal reach is forgotten, so that an older value does not stay in use.
    void SetUp() override {
        fake::reset();
        g = &guest;
        saved = ar::runtime();
        ar::reset();
        setenv("PSX_VANTORQUE_PORTAL_REACH", "0", 1);
        vantorque::far_rendering::forget_portal_reach();
        // The stubs are matched to the fields by position: a field added to or moved in
        // ar::Runtime needs the same change here.
        ar::runtime() = {[](uint32_t a) { return uint32_t(*at(a)); },
                         read32,
                         write32,
                         [] { return 1; },
                         [] { return 0; },
                         [] { return g->margin; },
                         [] { return g->mapped; },
                         [](uint32_t length, uint32_t) {
                             // The address is the same each time, so a second allocation would
                             // show only in this count.
                             ++g->allocs;
                             g->mapped = length;
                             return kCopy;
                         },
                         [](float, float) {},
                         [](int, float, float, float) {},
                         [](int) {},
                         [](const int32_t* pairs, int n) { g->palettes.assign(pairs, pairs + 2 * n); },
                         [](float) {},
                         [](int on) { return g->enabled = on; },
                         [](int flag) { g->hint = flag; }};
        // Every word of the block gets a different value that is not zero, so a word missing from
        // the copy or put in the wrong place is noticed.
        for (uint32_t o = 0; o < 0x11000u; o += 4) write32(kBlock + o, o ^ 0x5A5A0000u);
        write32(kSrc0, kBlock);
        write32(kS0 + 0x70, kBlock);
        write32(kS0, 7u << 16);
    }
    void TearDown() override {
        // The stubs use g, so the saved runtime goes back before g becomes null.
        ar::runtime() = saved;
        ar::reset();
        unsetenv("PSX_VANTORQUE_PORTAL_REACH");
        vantorque::far_rendering::forget_portal_reach();
        g = nullptr;
    }
    // Register 4 carries the first argument, here the structure's address. The CPU context is new
    // for each call, so what lasts from frame to frame is in the arena and in guest memory.
    void frame(uint32_t a0) {
        cpu_state c = fake::context();
        c.r[4] = a0;
        render_arena_world_hook(&c, 0x80040E68u);
    }
    static bool copy_equals_block() {
        for (uint32_t o = 0; o < 0x11000u; o += 4)
            if (read32(kCopy + o) != read32(kBlock + o)) return false;
        return true;
    }
    Guest guest;
    ar::Runtime saved{};
};

TEST_F(RenderArena, AWidescreenMarginMakesACopyTheGameReads) {
    // The margin is what asks for the copy: the next test leaves it at 0, and there the pointer
    // stays at kBlock with no allocation.
    guest.margin = 1;
    frame(kS0);
    EXPECT_TRUE(render_arena_copy_active());
    EXPECT_EQ(read32(kS0 + 0x70), kCopy);
    EXPECT_TRUE(copy_equals_block());
    frame(kS0);  // already pointing at the copy: no second allocation
    EXPECT_EQ(guest.allocs, 1u);
}

TEST_F(RenderArena, AStructureNamedByNeitherAddressEmptiesBothSlots) {
    frame(kS0);
    uint32_t words[3];
    EXPECT_EQ(render_arena_level_query(7, -5, words, nullptr), 0);
    frame(0x80001234u);
    // The second argument comes back as the answer once no slot holds a structure; before that the
    // same query gave 0.
    EXPECT_EQ(render_arena_level_query(7, -5, words, nullptr), -5);
    EXPECT_EQ(read32(kS0 + 0x70), kBlock);
    EXPECT_EQ(guest.allocs, 0u);
}

TEST_F(RenderArena, PausedGamePointingAtTheCopyIsPointedBack) {
    guest.margin = 1;
    frame(kS0);
    ASSERT_EQ(read32(kS0 + 0x70), kCopy);
    // The margin is still 1, so it is the pause alone that sends the pointer back to the block.
    fake::write8(kPause, 1);
    frame(kS0);
    EXPECT_EQ(read32(kS0 + 0x70), kBlock);
    EXPECT_FALSE(render_arena_copy_active());
}

TEST_F(RenderArena, ACopyAlreadyInPlaceIsAdoptedWithoutCopying) {
    // Memory that is already mapped and a pointer that already names kCopy look like a copy made
    // earlier.
    guest.mapped = 0x800000u;
    guest.margin = 1;
    write32(kS0 + 0x70, kCopy);
    frame(kS0);
    EXPECT_EQ(ar::copy_base(), kCopy);
    EXPECT_EQ(guest.allocs, 0u);
    // The block's word at this offset is 0x5A5A0008, so a 0 shows that the copy was left alone.
    EXPECT_EQ(read32(kCopy + 8), 0u);  // never copied over
    EXPECT_TRUE(render_arena_copy_active());
}

TEST_F(RenderArena, PaletteListFilters) {
    struct Case {
        const char* name;
        std::vector<uint32_t> rows;  // py per entry, px from the entry's index when spread
        bool spread;
        size_t pairs;
    };
    const Case cases[] = {{"65 distinct empty the list", std::vector<uint32_t>(65), true, 0},
                          {"64 distinct are kept", std::vector<uint32_t>(64), true, 64},
                          {"11 rows apart both dropped", {100, 111}, false, 0},
                          {"12 rows apart both kept", {100, 112}, false, 2},
                          {"repeats are skipped", {100, 100, 100}, false, 1}};
    constexpr uint32_t kList = 0x80120000u;
    for (const Case& c : cases) {
        for (size_t k = 0; k < c.rows.size(); ++k) {
            // Spread entries count px from 0 to 63, and entry 64 starts again at px 0 with py 20.
            // That is far enough from entry 0 to escape the row rule, so the 65 entries fail by
            // their number alone. The 64 entries share row 0 and are kept, so closeness in rows
            // matters only between entries with the same px.
            const uint32_t px = c.spread ? uint32_t(k % 64) : 5u, py = c.spread ? uint32_t(k / 64) * 20 : c.rows[k];
            // Entries are 8 bytes apart, with the palette in the upper half of the first word: px
            // 5 and py 100 give 0x1905, stored as 0x19050000.
            write32(kList + 8 * uint32_t(k), (py << 6 | px) << 16);
        }
        write32(0x8007162Cu, kList);
        write32(0x800717B4u, uint32_t(c.rows.size()));
        // A single leftover element can never equal 2 * pairs, so the check also fails when the
        // renderer is not given a list.
        guest.palettes.assign(1, -1);
        render_arena_refresh();
        EXPECT_EQ(guest.palettes.size(), 2 * c.pairs) << c.name;
    }
}

// A quad's four vertex words in guest RAM after its first word; returns the source address.
uint32_t put_quad(uint32_t base, const uint32_t g4[4]) {
    // The vertex words are at base + 4, 16, 28 and 40. The returned address is 52 bytes on, just
    // past the last vertex's 12 bytes.
    write32(base, 0x3C808080u);
    for (uint32_t v = 0; v < 4; ++v) write32(base + 4 + 12 * v, g4[v]);
    return base + 52;
}

TEST_F(RenderArena, OnlyTheGamesSmoothedQuadMatches) {
    const uint32_t gv[4] = {0x00100010u, 0x00100050u, 0x00500010u, 0x00500050u};
    const uint32_t source = put_quad(0x80130000u, gv);
    uint32_t command[12] = {0x3C808080u};
    // The command keeps its vertices three words apart too. These are the unsmoothed positions,
    // which must not match.
    for (int v = 0; v < 4; ++v) command[1 + 3 * v] = gv[v];
    uint32_t addresses[4], words[4];
    EXPECT_FALSE(render_arena_match_packet(source, command, addresses, words));
    // Smoothed by hand: x (16, 80, 16, 80) gives 12, 84, 12, 83 and y (16, 16, 80, 80)
    // gives 12, 12, 84, 84 (-63 >> 4 is -4); the GPU has them last first.
    const uint32_t smoothed[4] = {83u | 84u << 16, 12u | 84u << 16, 84u | 12u << 16, 12u | 12u << 16};
    for (int v = 0; v < 4; ++v) command[1 + 3 * v] = smoothed[v];
    ASSERT_TRUE(render_arena_match_packet(source, command, addresses, words));
    for (int v = 0; v < 4; ++v) {
        // The answers follow the command's order, so they run backwards through the source: v = 0
        // gives base + 40 and v = 3 gives base + 4.
        EXPECT_EQ(addresses[v], 0x80130000u + 40 - 12 * uint32_t(v));
        EXPECT_EQ(words[v], gv[3 - v]);
    }
    // The GPU's precise lookup asks the matcher through its quad sources.
    ASSERT_NE(gpu_precise_hooks()->quad_sources, nullptr);
    EXPECT_EQ(gpu_precise_hooks()->quad_sources(source, command, addresses, words), 1);
    write32(0x80130000u, 0x2C808080u);  // the word before is not the command's
    EXPECT_FALSE(render_arena_match_packet(source, command, addresses, words));
    EXPECT_EQ(gpu_precise_hooks()->quad_sources(source, command, addresses, words), 0);
}

// The pause byte is the GPU's draw-buffer hint; the sky test is on while the sky's sprite
// was seen within 300 frames of the sky's frame counter.
TEST_F(RenderArena, TheGpuHearsThePauseAndTheRendererTheSky) {
    namespace sk = vantorque::sky;
    const sk::Runtime sky = sk::runtime();
    sk::reset();
    // The sprite functions do nothing here, as the test needs only the sky hook's record of when
    // the sprite was seen.
    sk::runtime().widen_sprite = sk::runtime().strip_sprite = [](cpu_state*, uint32_t) {};
    frame(kS0);
    EXPECT_EQ(guest.hint, 0);
    EXPECT_EQ(guest.enabled, 0) << "no sky yet";
    fake::write8(kPause, 1);
    frame(kS0);
    EXPECT_EQ(guest.hint, 1);
    fake::write8(kPause, 0);
    constexpr uint32_t kSkyFrame = 0x8005B920u;
    write32(kSkyFrame, 500);
    cpu_state c = fake::context();
    vantorque_sky_hook(&c, 0x8003B5A8u, 0x8F8205B8u, 1);
    // The sprite was seen once, at frame 500. At 800 it is 300 frames old and still counts; at 801
    // it is 301 frames old and the test goes off.
    for (const auto& [f, on] : {std::pair{500u, 1}, std::pair{800u, 1}, std::pair{801u, 0}}) {
        write32(kSkyFrame, f);
        frame(kS0);
        EXPECT_EQ(guest.enabled, on) << f;
    }
    sk::runtime() = sky;
    sk::reset();
}

}  // namespace
