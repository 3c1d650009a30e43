// The sky's hooks on a guest of the tests' own, with the GPU, the sprites' packet hook and
// the worker replaced by recorders: the edges widened and projected, the scroll wrapped,
// the sprite seen, the capture cycle with its identities, and the draw sites.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "fake_guest.h"
#include "game/sky/sky_hooks.h"

namespace {

namespace sk = vantorque::sky;

// Each site is an address with the instruction word expected there, and a hook called with another
// word does nothing. The two left edges share one word and differ by address alone.
constexpr uint32_t kLeft = 0x8003B328u, kLeftAgain = 0x8003B638u, kLeftWord = 0x8FB80040u;
constexpr uint32_t kScroll = 0x8003B338u, kScrollWord = 0x00621821u, kRight = 0x8003B348u, kRightWord = 0x8FB80028u;
constexpr uint32_t kSprite = 0x8003B5A8u, kSpriteWord = 0x8F8205B8u;
// `kCell` holds a pointer to the layout, which the tests place at `kLayout`. `kSp` is the stack
// frame the edge hooks read their flag and horizon from.
constexpr uint32_t kFrame = 0x8005B920u, kCell = 0x80071704u, kLayout = 0x80090000u, kSp = 0x801F0000u;
constexpr uint32_t kPacket = 0x80095000u;

// The recorders in the fixture capture nothing, so they write to these globals, and `SetUp`
// empties them.
std::vector<std::string> calls;
std::vector<sk::SkyJob> jobs;
std::deque<sk::SkyResult> results;
void call(const std::string& s) { calls.push_back(s); }
std::string n(long long v) { return std::to_string(v); }

bool has(const std::string& s) { return std::find(calls.begin(), calls.end(), s) != calls.end(); }
int count_prefix(const std::string& p) {
    int k = 0;
    // `rfind` from position 0 can match at the start alone, which makes this a "starts with" test.
    for (const auto& c : calls) k += c.rfind(p, 0) == 0;
    return k;
}

// One row of 20 tiles 16 high at VRAM (32 l, 100), the palette at (0, 480).
void put_layout(int32_t columns = 20) {
    // The layout has its row and column counts at 0 and 4, row edges from 8, column edges from 32,
    // the tiles' VRAM x from 128 and y from 704, and the palette at 1280. Twenty tiles need 21
    // column edges, the last at 1280. A tile is 64 pixels wide but 32 VRAM units, two 8-bit pixels
    // to a unit.
    fake::write32(kCell, kLayout);
    fake::write32(kLayout + 0, 1);
    fake::write32(kLayout + 4, uint32_t(columns));
    fake::write32(kLayout + 8, 0);
    fake::write32(kLayout + 12, 16);
    for (uint32_t j = 0; j <= 20; ++j) fake::write32(kLayout + 32 + 4 * j, 64 * j);
    for (uint32_t l = 0; l < 20; ++l) {
        fake::write32(kLayout + 128 + 4 * l, 32 * l);
        fake::write32(kLayout + 704 + 4 * l, 100);
    }
    fake::write32(kLayout + 1280, 0);
    fake::write32(kLayout + 1284, 480);
}

// Replaces the sky module's runtime with recorders and then drives the module through its hooks
// alone. A left edge at a given frame is also what runs the map, capture and result steps, so most
// tests advance time by calling `left` with a later frame.
class SkyHooks : public ::testing::Test {
  protected:
    void SetUp() override {
        fake::reset();
        // The real runtime is saved before it is replaced, and `TearDown` puts it back before the
        // final reset.
        saved = sk::runtime();
        sk::reset();
        calls.clear(), jobs.clear(), results.clear();
        // The lambdas fill the structure by position, so their order must follow its members. A
        // new member in the middle shifts the ones after it.
        sk::runtime() = {
            [](uint32_t w) { call("begin " + n(w)); },
            [](uint32_t r) { call("horizon " + n(r)); },
            [](int l, int r) { call("limits " + n(l) + " " + n(r)); },
            [](cpu_state*, uint32_t p) { call("strip sprite " + n(p)); },
            [](cpu_state*, uint32_t p) { call("widen sprite " + n(p)); },
            [](int p, int w, int t) { call("scroll " + n(p) + " " + n(w) + " " + n(t)); },
            [](int l, int r) { call("edges " + n(l) + " " + n(r)); },
            [](int x, int up) { return wide ? 160 + (x - 160) * 2 + up : x; },
            [](cpu_state*, uint32_t p, int c) { call("centre " + n(p) + " " + n(c)); },
            [] { return 1; },
            [](int rows, int columns, int h, int w, int param, const int32_t*, int irregular) {
                call("map " + n(rows) + " " + n(columns) + " " + n(h) + " " + n(w) + " " + n(param) + " " +
                     n(irregular));
            },
            [](int w, int h, int band, const uint8_t*) { call("texture " + n(w) + " " + n(h) + " " + n(band)); },
            [](int ms, int mode) { call("period " + n(ms) + " " + n(mode)); },
            [](cpu_state*, uint32_t pc, uint32_t p, int32_t) { call("packet " + n(pc) + " " + n(p)); },
            [](sk::SkyJob j) { jobs.push_back(std::move(j)); },
            []() -> std::optional<sk::SkyResult> {
                // Hands out one queued result per call and nothing when the queue is empty, as a
                // worker with no finished picture would.
                if (results.empty()) return std::nullopt;
                sk::SkyResult r = std::move(results.front());
                results.pop_front();
                return r;
            }};
        wide = false;
        put_layout();
    }
    void TearDown() override {
        sk::runtime() = saved;
        sk::reset();
    }
    static cpu_state guest() {
        cpu_state c = fake::context();
        // Register 29 is the MIPS stack pointer; the hooks read their words relative to it.
        c.r[29] = kSp;
        return c;
    }
    // The first left edge at frame f with t8 = x, as the game's set-up runs it.
    static int32_t left(uint32_t f, int32_t x, cpu_state c = guest()) {
        // The frame counter decides whether a capture is due, so it is written before the hook
        // runs. The context is a copy, and the caller's own registers stay as they were.
        fake::write32(kFrame, f);
        c.r[24] = uint32_t(x);
        vantorque_sky_hook(&c, kLeft, kLeftWord, 1);
        return int32_t(c.r[24]);
    }
    static int32_t right(int32_t x) {
        cpu_state c = guest();
        c.r[24] = uint32_t(x);
        vantorque_sky_hook(&c, kRight, kRightWord, 1);
        return int32_t(c.r[24]);
    }
    static void sprite(uint32_t f, bool reader = true) {
        fake::write32(kFrame, f);
        cpu_state c = guest();
        // Without a memory reader the hook cannot look at guest memory, which is a case it has to
        // survive.
        if (!reader) c.read32 = nullptr;
        c.r[17] = kPacket;
        vantorque_sky_hook(&c, kSprite, kSpriteWord, 1);
    }
    static inline bool wide = false;
    sk::Runtime saved{};
};

TEST_F(SkyHooks, EdgesAreWidenedWithinTheScreenThenProjected) {
    // Widening moves the left edge 4 to the left and the right edge 4 to the right, stopping at 0
    // and 320: 2 becomes 0 and 318 becomes 320. A left edge at 320 or -5 and a right edge at 0 are
    // left where they are.
    struct Case {
        uint32_t flag;  // the word at sp + 0x50: 0 widens by 4
        int32_t left, left_out, right, right_out;
    } cases[] = {{0, 0, 0, 320, 320}, {0, 320, 320, 0, 0}, {0, 2, 0, 318, 320}, {0, 10, 6, 300, 304},
                 {1, 2, 2, 318, 318}, {0, -5, -5, 319, 320}};
    for (const Case& k : cases) {
        fake::write32(kSp + 0x50, k.flag);
        calls.clear();
        EXPECT_EQ(left(1, k.left), k.left_out) << k.left;
        EXPECT_EQ(right(k.right), k.right_out) << k.right;
        // The limits get the game's own edges, while the edges call gets the widened ones.
        EXPECT_TRUE(has("limits " + n(k.left) + " " + n(k.right)));
        EXPECT_TRUE(has("edges " + n(k.left_out) + " " + n(k.right_out)));
    }
    // The repeated left edge keeps the first one's widening; widescreen projects both ways.
    fake::write32(kSp + 0x50, 0);
    // This call sets the widening with projection still off, so the repeated edge below has it to
    // reuse.
    left(2, 100);
    wide = true;
    cpu_state c = guest();
    c.r[24] = 10;
    vantorque_sky_hook(&c, kLeftAgain, kLeftWord, 1);
    // 10 is widened to 6 before it is projected, which gives -148. The right edge goes 300, 304,
    // 448 and then one more, since right edges ask for the rounding up.
    EXPECT_EQ(int32_t(c.r[24]), 160 + (6 - 160) * 2);
    EXPECT_EQ(right(300), 160 + (304 - 160) * 2 + 1);
}

TEST_F(SkyHooks, TheScrollWrapsOnlyBelowZero) {
    // The sum with t8 is tested, but r3 alone is changed: -11 + 10 is below zero, so r3 becomes
    // -11 + 1280 = 1269, while -10 + 10 is 0 and -10 stays.
    struct Case {
        int32_t r3, t8, out;
    } cases[] = {{-11, 10, 1269}, {-10, 10, -10}, {500, 0, 500}, {-1, 0, 1279}};
    for (const Case& k : cases) {
        cpu_state c = guest();
        c.r[3] = uint32_t(k.r3), c.r[24] = uint32_t(k.t8);
        calls.clear();
        vantorque_sky_hook(&c, kScroll, kScrollWord, 1);
        EXPECT_EQ(int32_t(c.r[3]), k.out) << k.r3 << " + " << k.t8;
        EXPECT_EQ(calls, std::vector<std::string>{"scroll " + n(k.out) + " 1280 64"});
    }
}

TEST_F(SkyHooks, TheStripOpensWithItsWordAndHorizon) {
    fake::write32(kSp + 0x50, 0x1234);
    fake::write32(kSp + 0x48, 90);
    // With t1 at 0 the horizon is the word at sp + 0x48, here 90; with t1 at 1 it is 0.
    for (const uint32_t t1 : {0u, 1u}) {
        calls.clear();
        cpu_state c = guest();
        c.r[9] = t1;
        left(5 + t1, 20, c);
        EXPECT_TRUE(has("begin " + n(0x1234)));
        EXPECT_TRUE(has(t1 ? "horizon 0" : "horizon 90")) << t1;
    }
    // Without a memory reader only the registers change.
    calls.clear();
    cpu_state c = guest();
    c.read32 = nullptr;
    // An edge of 2 would be widened to 0 if the flag could be read.
    EXPECT_EQ(left(9, 2, c), 2) << "no reader, no widening";
    EXPECT_EQ(calls, std::vector<std::string>{});
}

TEST_F(SkyHooks, SeenRecentlyLastsThreeHundredFrames) {
    EXPECT_FALSE(sk::seen_recently(0)) << "before any sprite";
    // A sprite that could not be examined must not count as seen.
    sprite(1000, false);
    EXPECT_FALSE(sk::seen_recently(1000)) << "the sprite site without a reader";
    sprite(1000);
    EXPECT_TRUE(has("widen sprite " + n(kPacket)));
    EXPECT_TRUE(has("strip sprite " + n(kPacket)));
    EXPECT_TRUE(sk::seen_recently(1000));
    EXPECT_TRUE(sk::seen_recently(1300));
    EXPECT_FALSE(sk::seen_recently(1301));
    EXPECT_FALSE(sk::seen_recently(999)) << "frames before it are far away";
}

TEST_F(SkyHooks, TheLayoutIsReadOnceAFrameAndItsMapSentOnAChange) {
    left(1, 20);
    EXPECT_EQ(count_prefix("map "), 1);
    // In order: rows, columns, height, width, the parameter 160 and the irregular flag. The width
    // is 20 tiles of 64.
    EXPECT_TRUE(has("map 1 20 16 1280 160 0"));
    ASSERT_EQ(jobs.size(), 1u) << "the first capture";
    // Neither a second left edge in the same frame nor the next frame sends the map again, since
    // the layout has not changed.
    left(1, 20);
    left(2, 20);
    EXPECT_EQ(count_prefix("map "), 1) << "the same layout";
    put_layout(21);  // rejected whole: the map goes to zero rows and nothing is captured
    left(3, 20);
    EXPECT_TRUE(has("map 0 0 0 1280 160 0"));
    EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(SkyHooks, ThePictureIsCapturedEverySixtyFramesAndOnANewIdentityOnly) {
    left(10, 20);
    ASSERT_EQ(jobs.size(), 1u);
    const sk::SkyJob& first = jobs[0];
    EXPECT_EQ(first.width, 1280);
    EXPECT_EQ(first.height, 16);
    // 128 rows are added above the 16 captured, which is why the results in the next test are 144
    // high.
    EXPECT_EQ(first.rows_above, 128);
    EXPECT_NE(first.identity, 0u);
    EXPECT_TRUE(has("period 1000 0"));
    // No finished picture exists yet, and the renderer is sent an empty texture.
    EXPECT_TRUE(has("texture 0 0 0"));
    // 59 frames on the VRAM is not read: a palette change waits; 60 on it is seen.
    fake::vram()[size_t(480 * 1024 + 3)] = 0x1234;
    // The last capture was at frame 10, so 69 is one frame short of the 60.
    left(69, 20);
    EXPECT_EQ(jobs.size(), 1u);
    left(70, 20);
    ASSERT_EQ(jobs.size(), 2u) << "a palette change alone is a new sky";
    EXPECT_NE(jobs[1].identity, jobs[0].identity);
    // The identity covers pixels and palette together, while the pixel hash leaves the palette
    // out.
    EXPECT_EQ(jobs[1].pixel_hash, jobs[0].pixel_hash);
    EXPECT_EQ(jobs[1].palette[3], 0x1234);
    left(130, 20);
    EXPECT_EQ(jobs.size(), 2u) << "the same identity again";
    // A palette out of range skips the capture.
    fake::write32(kLayout + 1280, 769);
    // The palette changes too, and frame 200 is 70 past the last capture, so only the range can
    // stop a third job. A palette of 256 entries starting at x 769 would end at 1025, past VRAM's
    // 1024.
    fake::vram()[size_t(480 * 1024 + 3)] = 0;
    left(200, 20);
    EXPECT_EQ(jobs.size(), 2u);
}

TEST_F(SkyHooks, OnlyAResultForTheCurrentIdentityReachesTheRenderer) {
    left(10, 20);
    ASSERT_EQ(jobs.size(), 1u);
    const uint64_t old = jobs[0].identity;
    // Changing palette entry 3 gives the sky a second identity and makes the first job's result
    // stale.
    fake::vram()[size_t(480 * 1024 + 3)] = 0x1234;
    left(70, 20);
    ASSERT_EQ(jobs.size(), 2u);
    calls.clear();
    results.push_back({old, 1280, 144, 128, std::vector<uint8_t>(1280 * 144)});
    left(71, 20);
    EXPECT_EQ(count_prefix("texture "), 0) << "an older sky's result is dropped";
    // A stale result is taken off the queue even so, or it would block the ones behind it.
    EXPECT_TRUE(results.empty());
    // The identity is right this time, so it is the missing picture that keeps the result from the
    // renderer.
    results.push_back({jobs[1].identity, 1280, 0, 0, {}});
    left(72, 20);
    EXPECT_EQ(count_prefix("texture "), 0) << "an empty result";
    results.push_back({jobs[1].identity, 1280, 144, 128, std::vector<uint8_t>(1280 * 144)});
    left(73, 20);
    EXPECT_TRUE(has("texture 1280 144 128"));
}

// The packet in RAM: a four-point textured polygon's command byte and its x values.
void put_quad(uint32_t p, uint8_t command, int16_t x0, int16_t x1, int16_t x2, int16_t x3) {
    // The command is the top byte of the packet's second word, and the vertices follow from offset
    // 8, 8 bytes apart because a texture coordinate sits between them.
    fake::write8(p + 7, command);
    const int16_t xs[4] = {x0, x1, x2, x3};
    for (uint32_t v = 0; v < 4; ++v) fake::write16(p + 8 + 8 * v, uint16_t(xs[v]));
}

TEST_F(SkyHooks, DrawSitesPassThePacketAndNoteTheCentreOfFlatQuads) {
    // The centre is halfway between the two x values, with a half rounded up: 50 and 11 give 30.5
    // and so 31, and -1000 and 1047 give 23.5 and so 24. Left and right sides must both be
    // upright, and a span of 2048 is too wide.
    struct Case {
        const char* name;
        uint8_t command;
        int16_t x[4];
        int centre;  // -1: none
    } cases[] = {{"flat", 0x2C, {10, 50, 10, 50}, 30},      {"flat, odd span", 0x2E, {50, 11, 50, 11}, 31},
                 {"x0 differs from x2", 0x2C, {10, 50, 11, 50}, -1}, {"span 2047", 0x2C, {-1000, 1047, -1000, 1047}, 24},
                 {"span 2048", 0x2C, {-1000, 1048, -1000, 1048}, -1}, {"not a textured quad", 0x28, {10, 50, 10, 50}, -1}};
    for (const Case& k : cases) {
        put_quad(kPacket, k.command, k.x[0], k.x[1], k.x[2], k.x[3]);
        cpu_state c = guest();
        c.r[16] = kPacket;
        calls.clear();
        vantorque_sky_draw_hook(&c, 0x8003BB88u, 0xA6030016u, 1);
        // The whole list is compared, so the packet call must come first and nothing else may be
        // recorded.
        std::vector<std::string> want = {"packet " + n(0x8003BB88u) + " " + n(kPacket)};
        if (k.centre >= 0) want.push_back("centre " + n(kPacket) + " " + n(k.centre));
        EXPECT_EQ(calls, want) << k.name;
    }
}

TEST_F(SkyHooks, AMaskedSiteStillReachesThePacketHook) {
    put_quad(kPacket, 0x2C, 10, 50, 10, 50);
    cpu_state c = guest();
    // This site takes its packet from register 5, where the one in the test above uses 16.
    c.r[5] = kPacket;
    // Bit 5 belongs to this site. Clearing it drops the centre call and leaves the packet call.
    sk::set_draw_hook_mask(sk::draw_hook_mask_default() & ~(1u << 5));
    vantorque_sky_draw_hook(&c, 0x800433A0u, 0x02A02821u, 1);
    EXPECT_EQ(calls, std::vector<std::string>{"packet " + n(0x800433A0u) + " " + n(kPacket)});
    sk::set_draw_hook_mask(0x40u | 1u << 5);  // bits past the six are dropped
    calls.clear();
    vantorque_sky_draw_hook(&c, 0x800433A0u, 0x02A02821u, 1);
    // With bit 5 set again both calls are back: the packet and its centre.
    EXPECT_EQ(calls.size(), 2u);
    // Another word, phase 0, a shadow pass, or a packet outside RAM.
    calls.clear();
    vantorque_sky_draw_hook(&c, 0x800433A0u, 0x02A02822u, 1);
    vantorque_sky_draw_hook(&c, 0x800433A0u, 0x02A02821u, 0);
    vantorque_sky_draw_hook(nullptr, 0x800433A0u, 0x02A02821u, 1);
    fake::shadow = true;
    vantorque_sky_draw_hook(&c, 0x800433A0u, 0x02A02821u, 1);
    fake::shadow = false;
    EXPECT_EQ(calls, std::vector<std::string>{});
    // The packet would start 36 bytes before the end of the 2 MB of RAM, too near for a textured
    // quad's 40 bytes. Its coordinates are not read, but the packet call still gets the address.
    c.r[5] = 0x801FFFDCu;
    vantorque_sky_draw_hook(&c, 0x800433A0u, 0x02A02821u, 1);
    EXPECT_EQ(calls, std::vector<std::string>{"packet " + n(0x800433A0u) + " " + n(0x801FFFDCu)});
}

TEST(SkyReplacement, OnlyThatSkysPixelsGiveTheStoredFile) {
    std::vector<uint8_t> stored(1280 * 396, 7), same = stored, other = stored;
    // 506879 is the last index of 1280 * 396 bytes, so the comparison has to reach the very end to
    // see the difference.
    other[506879] = 8;
    const uint8_t file[4] = {'R', 'I', 'F', 'F'};
    // The size is far larger than the four-byte array, so the file's pointer may be compared here
    // but not read through.
    const sk::StoredReplacement with{stored.data(), file, 441634};
    struct Case {
        int w, h, band;
        const uint8_t* pixels;
        bool found;
    } cases[] = {{1280, 396, 12, same.data(), true},   {1280, 396, 12, other.data(), false},
                 {1280, 396, 11, same.data(), false},  {1280, 395, 12, same.data(), false},
                 {1279, 396, 12, same.data(), false}, {1280, 396, 12, nullptr, false}};
    for (const Case& k : cases) {
        // Starting from 99 shows that a miss writes 0 to the size instead of leaving it alone.
        uint64_t size = 99;
        const uint8_t* got = sk::replacement_picture(k.w, k.h, k.band, k.pixels, &size, with);
        EXPECT_EQ(got, k.found ? file : nullptr);
        EXPECT_EQ(size, k.found ? 441634u : 0u);
    }
    uint64_t size = 99;
    EXPECT_EQ(sk::replacement_picture(1280, 396, 12, same.data(), &size), nullptr) << "the game's copy is not here";
    EXPECT_EQ(size, 0u);
}

}  // namespace
