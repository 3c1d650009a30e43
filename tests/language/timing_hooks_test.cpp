// The briefing, hint and movie-sound hooks on hand-set registers and guest RAM: the
// briefing counter moved to the language disc's wait, hint reads made tall and their
// rectangles redirected only after a tall read, the movie's sound held until the disc's
// start frame with the save wait that follows it, and the HD steps each call site drives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/language/timing_hooks.h"

using namespace vantorque::language;

namespace {

constexpr uint32_t kRam = 0x80000000u, kAux = 0x9F000000u;

struct FakeGuest {
    std::vector<uint8_t> ram = std::vector<uint8_t>(2 << 20, 0);
    std::vector<uint8_t> aux = std::vector<uint8_t>(64, 0);
    bool entry = true, shadow = false, allocates = true, tall = true, logging = false;
    int wait = -1, sound_frame = 0;
    spu_voice_view voices[24]{};
    std::vector<std::string> calls, lines;
};
FakeGuest* g = nullptr;

uint8_t* byte_at(uint32_t a) {
    if (a - kRam < g->ram.size()) return &g->ram[a - kRam];
    if (a - kAux < g->aux.size()) return &g->aux[a - kAux];
    return nullptr;
}
uint32_t read_n(uint32_t a, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        if (uint8_t* b = byte_at(a + uint32_t(i))) v |= uint32_t(*b) << (8 * i);
    return v;
}
void write_n(uint32_t a, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        if (uint8_t* b = byte_at(a + uint32_t(i))) *b = uint8_t(v >> (8 * i));
}

const TimingGuest kGuest{
    [](uint32_t a) { return read_n(a, 1); },
    [](uint32_t a) { return read_n(a, 2); },
    [](uint32_t a) { return read_n(a, 4); },
    [](uint32_t a, uint32_t v) { write_n(a, v, 2); },
    [](uint32_t a, uint32_t v) { write_n(a, v, 4); },
    [](uint32_t, uint32_t) { return g->allocates ? kAux : 0u; },
    [] { return int(g->entry); },
    [] { return int(g->shadow); },
    [](uint32_t) { return g->wait; },
    [](uint32_t) { return g->sound_frame; },
    [] { return g->tall; },
    [](uint32_t v, spu_voice_view* out) { *out = v < 24 ? g->voices[v] : spu_voice_view{}; },
    [] { g->calls.push_back("24bit"); },
    [](int slot, uint8_t fade) { g->calls.push_back("intro " + std::to_string(slot) + " " + std::to_string(fade)); },
    [](uint32_t movie, uint32_t frame) {
        g->calls.push_back("movie " + std::to_string(movie) + " " + std::to_string(frame));
    },
    [] { g->calls.push_back("stop"); },
    [] { return g->logging; },
    [](const char* text) { g->lines.push_back(text); },
    [] { return -1.0; },
};

struct TimingHooksTest : ::testing::Test {
    FakeGuest fake;
    TimingHooks hooks{kGuest};
    cpu_state ctx{};
    void SetUp() override {
        g = &fake;
        hooks.set_registered(true, true, true);
    }
    void TearDown() override { g = nullptr; }

    int32_t counter() const { return int32_t(read_n(kBriefingCounter, 4)); }
    void put_hint_rect(uint32_t at, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
        write_n(at, x, 2), write_n(at + 2, y, 2), write_n(at + 4, w, 2), write_n(at + 6, h, 2);
    }
    void call(void (TimingHooks::*hook)(cpu_state*), uint32_t ra, uint32_t a0 = 0, uint32_t a2 = 0) {
        ctx.r[31] = ra, ctx.r[4] = a0, ctx.r[6] = a2;
        (hooks.*hook)(&ctx);
    }
};

TEST_F(TimingHooksTest, TheBriefingLastsTheLanguageDiscsWait) {
    const struct {
        int wait;
        int32_t seen, written;
    } cases[] = {
        {480, 479, 539},  // shorter: the mission starts at the next count
        {480, 478, 478},
        {480, 0, 0},
        {600, 539, -61},  // longer: the game counts up again from -61
        {600, -1, 539},
        {600, -30, -30},
        {600, 538, 538},
        {600, 540, 540},  // the game's own start is never touched
        {480, 541, 541},
        {540, 539, 539},
        {-1, 479, 479},  // no language disc, or mission 16 and above
    };
    for (const auto& c : cases) {
        fake.wait = c.wait;
        write_n(kBriefingCounter, uint32_t(c.seen), 4);
        call(&TimingHooks::briefing_hook, kBriefingSite);
        EXPECT_EQ(counter(), c.written) << "wait " << c.wait << ", seen " << c.seen;
    }
    // Only from the briefing's call site, after the game's entry, outside a shadow pass.
    fake.wait = 480;
    for (const int what : {0, 1, 2}) {
        fake.entry = what != 1, fake.shadow = what == 2;
        write_n(kBriefingCounter, 479, 4);
        call(&TimingHooks::briefing_hook, what == 0 ? kBriefingSite + 8 : kBriefingSite);
        EXPECT_EQ(counter(), 479) << what;
    }
}

TEST_F(TimingHooksTest, ABriefingCountedThroughTakesTheWaitInCounts) {
    for (const int wait : {480, 600, 541}) {
        fake.wait = wait;
        write_n(kBriefingCounter, 0, 4);
        int counts = 0;
        // The game: the hook, then one count; the mission starts at 540.
        while (counter() < kUsBriefingWait && counts < 2000) {
            call(&TimingHooks::briefing_hook, kBriefingSite);
            write_n(kBriefingCounter, uint32_t(counter() + 1), 4);
            ++counts;
        }
        EXPECT_EQ(counts, wait);
    }
}

TEST_F(TimingHooksTest, TheBriefingsFirstCountIsLoggedWithItsVoice) {
    fake.wait = 600;
    fake.logging = true;
    write_n(kMissionByte, 7, 1);
    call(&TimingHooks::briefing_hook, kBriefingSite);
    EXPECT_TRUE(fake.lines.empty()) << "voice 21 silent";
    fake.voices[21].active = 1;
    call(&TimingHooks::briefing_hook, kBriefingSite);
    ASSERT_EQ(fake.lines.size(), 1u);
    EXPECT_EQ(fake.lines[0],
              "mission 7 briefing begins, the language disc's player starts the mission 600 VBlanks later, the US one "
              "540");
}

TEST_F(TimingHooksTest, ATallHintIsReadStagedAndMoved) {
    constexpr uint32_t kGameRect = 0x80100000u;
    put_hint_rect(kGameRect, 704, 480, 320, 32);
    hooks.hint_activation();
    ASSERT_EQ(hooks.tall_rectangle(), kAux);
    EXPECT_EQ(read_n(kAux, 2), 704u);
    EXPECT_EQ(read_n(kAux + 2, 2), 448u);
    EXPECT_EQ(read_n(kAux + 4, 2), 320u);
    EXPECT_EQ(read_n(kAux + 6, 2), 64u);

    call(&TimingHooks::hint_read_hook, kHintReadSite, 0, 0x5000);
    EXPECT_EQ(ctx.r[6], 0xA000u);
    EXPECT_EQ(hooks.hint_state(), 1);
    call(&TimingHooks::hint_stage_hook, kHintStageSite, kGameRect);
    EXPECT_EQ(ctx.r[4], kAux);
    EXPECT_EQ(hooks.hint_state(), 2);
    const struct {
        uint32_t ra, a0, a2;
        uint32_t want_a0, want_a2;
    } moves[] = {
        {kHintMoveLow, kGameRect, 160, kAux, 144},
        {kHintMoveHigh, kGameRect, 400, kAux, 384},
        {kHintMoveLow, kGameRect, 400, kGameRect, 400},  // the other site's value
        {kHintMoveHigh + 4, kGameRect, 400, kGameRect, 400},
        {kHintMoveLow, kGameRect + 1, 160, kGameRect + 1, 160},  // odd
        {kHintMoveLow, 0x801FFFFAu, 160, 0x801FFFFAu, 160},    // past the window
        {kHintMoveLow, 0x80100010u, 160, 0x80100010u, 160},    // not the game's rectangle
    };
    for (const auto& m : moves) {
        call(&TimingHooks::hint_move_hook, m.ra, m.a0, m.a2);
        EXPECT_EQ(ctx.r[4], m.want_a0) << std::hex << m.ra << " " << m.a0;
        EXPECT_EQ(ctx.r[6], m.want_a2) << std::hex << m.ra << " " << m.a0;
    }
}

TEST_F(TimingHooksTest, HintsStayAsTheyAreWithoutATallRead) {
    constexpr uint32_t kGameRect = 0x80100000u;
    put_hint_rect(kGameRect, 704, 480, 320, 32);
    // A read of another size resets the state and stays.
    call(&TimingHooks::hint_read_hook, kHintReadSite, 0, 0x5000);
    ASSERT_EQ(hooks.hint_state(), 1) << "the rectangle is made when missing";
    call(&TimingHooks::hint_read_hook, kHintReadSite, 0, 0x4000);
    EXPECT_EQ(ctx.r[6], 0x4000u);
    EXPECT_EQ(hooks.hint_state(), 0);
    // An upload without a tall read before it: reset, and the later copy is not redirected.
    call(&TimingHooks::hint_stage_hook, kHintStageSite, kGameRect);
    EXPECT_EQ(ctx.r[4], kGameRect);
    EXPECT_EQ(hooks.hint_state(), 0);
    call(&TimingHooks::hint_move_hook, kHintMoveLow, kGameRect, 160);
    EXPECT_EQ(ctx.r[4], kGameRect);
    EXPECT_EQ(ctx.r[6], 160u);
    // A tall read staged into another rectangle resets too.
    call(&TimingHooks::hint_read_hook, kHintReadSite, 0, 0x5000);
    call(&TimingHooks::hint_stage_hook, kHintStageSite, 0x80100010u);
    EXPECT_EQ(hooks.hint_state(), 0);
    // No tall hints on this disc, another site, no guest memory left: the size stays.
    const struct {
        const char* what;
        bool tall, allocates;
        uint32_t ra;
    } refusals[] = {{"no tall hints", false, true, kHintReadSite},
                    {"another site", true, true, kHintReadSite + 4}};
    for (const auto& r : refusals) {
        fake.tall = r.tall, fake.allocates = r.allocates;
        call(&TimingHooks::hint_read_hook, r.ra, 0, 0x5000);
        EXPECT_EQ(ctx.r[6], 0x5000u) << r.what;
    }
    fake.tall = true;
    fake.allocates = false;
    TimingHooks fresh(kGuest);
    fresh.set_registered(true, true, true);
    ctx.r[31] = kHintReadSite, ctx.r[6] = 0x5000;
    fresh.hint_read_hook(&ctx);
    EXPECT_EQ(ctx.r[6], 0x5000u) << "no rectangle";
    EXPECT_EQ(fresh.hint_state(), 0);
}

TEST_F(TimingHooksTest, TheMoviesSoundWaitsForTheDiscsStartFrame) {
    fake.sound_frame = 12;
    write_n(kMovieNumber, 3, 4);
    const struct {
        uint32_t frame, s5, want_s5;
        bool held;
    } cases[] = {
        {1, 0, 2, true},     // held from the first frame
        {11, 2, 2, true},
        {12, 2, 0, false},   // released at the disc's frame
        {13, 0, 0, false},
        {5, 0x100, 2, true},  // only the low byte counts for a hold
        {5, 1, 1, false},
    };
    for (const auto& c : cases) {
        write_n(kMovieFrame, c.frame, 4);
        ctx.r[21] = c.s5;
        call(&TimingHooks::movie_sound_hook, kMovieSite);
        EXPECT_EQ(ctx.r[21], c.want_s5) << c.frame;
        EXPECT_EQ(hooks.sound_held(), c.held) << c.frame;
    }
    // No start frame from the disc: nothing is held.
    fake.sound_frame = 0;
    write_n(kMovieFrame, 0, 4);
    ctx.r[21] = 0;
    call(&TimingHooks::movie_sound_hook, kMovieSite);
    EXPECT_EQ(ctx.r[21], 0u);
    // Before the game's entry a hold is let go.
    fake.sound_frame = 12;
    fake.entry = false;
    ctx.r[21] = 2;
    call(&TimingHooks::movie_sound_hook, kMovieSite);
    EXPECT_EQ(ctx.r[21], 0u);
    EXPECT_FALSE(hooks.sound_held());
}

TEST_F(TimingHooksTest, AHeldSoundPutsSavesOffAtMostThirtyCountsPastTheLastHold) {
    fake.sound_frame = 100;
    write_n(kMovieFrame, 4, 4);
    write_n(kFrameCounter, 1000, 4);
    ctx.r[21] = 0;
    call(&TimingHooks::movie_sound_hook, kMovieSite);
    ASSERT_TRUE(hooks.sound_held());
    // The VSync routine from elsewhere, counts passing.
    for (const uint32_t count : {1001u, 1020u, 1030u}) {
        write_n(kFrameCounter, count, 4);
        call(&TimingHooks::movie_sound_hook, 0x80012345u);
        EXPECT_TRUE(hooks.sound_held()) << count;
    }
    write_n(kFrameCounter, 1031, 4);
    call(&TimingHooks::movie_sound_hook, 0x80012345u);
    EXPECT_FALSE(hooks.sound_held());
    // A state load lets go at once.
    ctx.r[21] = 0;
    call(&TimingHooks::movie_sound_hook, kMovieSite);
    ASSERT_TRUE(hooks.sound_held());
    hooks.clear_sound_hold();
    EXPECT_FALSE(hooks.sound_held());
}

TEST_F(TimingHooksTest, EachCallSiteDrivesItsHdPictures) {
    write_n(kMovieNumber, 5, 4);
    write_n(kMovieFrame, 77, 4);
    const struct {
        const char* what;
        uint32_t ra, a0, s1, s3;
        bool entry;
        std::vector<std::string> calls;
    } cases[] = {
        {"intro slot 1", kIntroSite, 0, 1, 0x1240, true, {"intro 1 64", "24bit"}},
        {"intro slot 0", kIntroSite, 0, 0, 0xFF, true, {"intro 0 255"}},
        {"intro past the slots", kIntroSite, 0, 0xFFFFFFFFu, 0, true, {"intro 3 0"}},
        {"intro before the entry", kIntroSite, 0, 2, 0, false, {"stop", "24bit"}},
        {"movie", kMovieSite, 0, 0, 0, true, {"movie 5 77", "24bit"}},
        {"movie before the entry", kMovieSite, 0, 0, 0, false, {"stop", "24bit"}},
        {"another site", 0x80012345u, 0, 0, 0, true, {"stop"}},
        {"a0 not 0", kMovieSite, 1, 0, 0, true, {}},
    };
    for (const auto& c : cases) {
        fake.entry = c.entry;
        fake.calls.clear();
        ctx.r[17] = c.s1, ctx.r[19] = c.s3;
        call(&TimingHooks::movie_sound_hook, c.ra, c.a0);
        EXPECT_EQ(fake.calls, c.calls) << c.what;
    }
    fake.calls.clear();
    fake.shadow = true;
    call(&TimingHooks::movie_sound_hook, kMovieSite);
    EXPECT_TRUE(fake.calls.empty()) << "a shadow pass changes nothing";
    hooks.set_registered(true, true, false);
    fake.shadow = false;
    call(&TimingHooks::movie_sound_hook, kMovieSite);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"stop", "24bit"})) << "the hook not registered";
}

TEST_F(TimingHooksTest, TheDetailedLogFollowsAMoviesSound) {
    fake.logging = true;
    fake.sound_frame = 0;
    write_n(kMovieNumber, 3, 4);
    spu_voice_view& voice = fake.voices[22];
    voice.regs[2] = 0x1000;  // 44100 samples a second
    voice.regs[3] = 0x100;   // starts at byte 0x800
    uint32_t count = 100;
    const auto vblank = [&](uint32_t frame) {
        write_n(kFrameCounter, ++count, 4);
        write_n(kMovieFrame, frame, 4);
        call(&TimingHooks::movie_sound_hook, kMovieSite, 1);
    };
    vblank(1);
    ASSERT_EQ(fake.lines.size(), 1u);
    EXPECT_EQ(fake.lines[0], "movie 3 begins at frame 1, its sound starts with the US player's first frame");
    voice.active = 1;
    voice.address = 0x800 + 2520;  // 100 ms of sound
    vblank(2);
    ASSERT_EQ(fake.lines.size(), 2u);
    EXPECT_EQ(fake.lines[1], "movie 3 sound begins at frame 2, pitch 0x1000, 100 ms of it already played");
    // One frame of sound a count for 60 counts: 1 s of sound more, 2 s of picture.
    for (uint32_t f = 3; f < 123; f += 2) {
        voice.address += 420;
        vblank(f);
    }
    ASSERT_EQ(fake.lines.size(), 3u);
    EXPECT_EQ(fake.lines[2],
              "movie 3 frame 121: sound 1.10 s into its data (pitch 0x1000), picture 3.97 s at 30 a second, "
              "sound minus picture -2867 ms in the game");
    // The picture stands still: one more report, and past 60 counts the movie has ended.
    for (int i = 0; i < 61; ++i) vblank(121);
    ASSERT_EQ(fake.lines.size(), 5u);
    EXPECT_EQ(fake.lines[3], fake.lines[2]);
    EXPECT_EQ(fake.lines[4], "movie 3 ended at frame 121, sound minus picture -2867 ms in the game at the end");
    EXPECT_FALSE(hooks.watch().active);
}

}  // namespace
