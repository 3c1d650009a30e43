// Night areas on synthetic rooms: one id per room set whatever the list order, the closing
// walls of openings out of the set, the list's limit, the id's wrap, the failure pause and
// the level patch left alone off the guest's thread.
#include <gtest/gtest.h>

#include <thread>

#include "game/lighting/night_areas.h"
#include "level_guest.h"

namespace {

using namespace level_guest;
// Builds night areas from two one-quad rooms and fetches their vertices by id. build_night_area
// gives an id, or 0 when nothing was built, and night_area_vertices takes that id. Ids, kept areas
// and the failure pause live in the module between calls, so the fixture resets them for each
// test. Whether a build really ran is read from a guest RAM byte that the level patch increments,
// since a reused area and a paused failure return the same values as a fresh attempt.
constexpr uint32_t kRecord5 = 0x80090000u, kRecord6 = 0x80090100u, kMesh5 = 0x800A0000u, kMesh6 = 0x800A1000u;
constexpr uint32_t kOpenings = 0x800B0000u, kFrame = 0x8005B920u, kPatchMark = 0x80001000u;

struct NightAreas : testing::Test {
    void SetUp() override {
        reset();
        dl::reset_night_areas();
        // Must follow reset(), which installs a patch that counts in a host variable. This one
        // writes guest RAM, so the thread test can see it as a changed byte.
        dl::runtime().level_patch = [] { fake::write8(kPatchMark, fake::read8(kPatchMark) + 1); };
        put_material(3, 0x1234'40'20u, 0x0056'60'50u);
        fake::write32(kRoomCount, 2);
        put_room(0, 5, kRecord5, kMesh5, 100, 200, 300);
        put_room(1, 6, kRecord6, kMesh6, 500, 200, 300);
        Block b{{1, 1, 1, 1}, {}, {vertex(1, 2, 3), vertex(4, 5, 6), vertex(7, 8, 9), vertex(10, 11, 12)},
                {{0, 1, 2, 3, 3}}};
        put_mesh(kMesh5, {b});
        put_mesh(kMesh6, {b});
        fake::write32(kRecord5 + 20, kOpenings);
        // Room 5's opening list ends at its first word, so areas have no closing walls until a
        // test calls opening().
        fake::write32(kOpenings, 0xFFFFFFFFu);
        int32_t none;
        // Building stays off until vertices have been asked for once. Fetching id 0 is enough to
        // turn it on, though it names no area.
        dl::night_area_vertices(0, &none);
    }
    static int patches() { return fake::read8(kPatchMark); }
    // An opening of room 5 at list place i.
    static void opening(int i, int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t lo, int16_t hi,
                        uint8_t neighbour, bool last) {
        uint32_t at = kOpenings + 16 * uint32_t(i);
        // The casts through uint16_t keep a negative low half from sign-extending over the high
        // half.
        fake::write32(at, uint16_t(x0) | uint32_t(uint16_t(z0)) << 16);
        fake::write32(at + 4, uint16_t(x1) | uint32_t(uint16_t(z1)) << 16);
        fake::write32(at + 8, uint16_t(lo) | uint32_t(uint16_t(hi)) << 16);
        fake::write8(at + 12, neighbour);
        fake::write8(at + 14, last ? 255 : 0);
    }
    static std::vector<dl::NightVertex> fetch(int32_t id) {
        int32_t count = -1;
        const dl::NightVertex* v = dl::night_area_vertices(id, &count);
        // On null the vector takes the reported count, so null with a nonzero count does not pass
        // for empty. A count left at -1 would throw std::length_error.
        return v ? std::vector<dl::NightVertex>(v, v + count) : std::vector<dl::NightVertex>(size_t(count));
    }
};

TEST_F(NightAreas, NothingIsBuiltBeforeTheFirstFetch) {
    dl::reset_night_areas();
    EXPECT_EQ(dl::build_night_area(0), 0);
    EXPECT_EQ(patches(), 0);
}

TEST_F(NightAreas, OneRoomSetGivesOneIdWhateverTheOrder) {
    int32_t id = dl::build_night_area(0);
    ASSERT_EQ(id, 1);
    EXPECT_EQ(patches(), 1);
    EXPECT_EQ(dl::build_night_area(0), id);
    // The same two rooms with their list places swapped. The id and the patch count must both
    // stay, which shows that the area was reused and not rebuilt.
    put_room(0, 6, kRecord6, kMesh6, 500, 200, 300);
    put_room(1, 5, kRecord5, kMesh5, 100, 200, 300);
    EXPECT_EQ(dl::build_night_area(0), id);
    EXPECT_EQ(patches(), 1);
    // Two rooms of one quad: 12 vertices in level units, (z / 8, -y / 8, -x / 8).
    std::vector<dl::NightVertex> v = fetch(id);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].position[0], 100 + 2);
    EXPECT_EQ(v[0].position[1], 300 + 6);
    EXPECT_EQ(v[0].position[2], 200 + 4);
    EXPECT_EQ(v[0].extra[0], 0x20);
    EXPECT_EQ(v[0].extra[1], 0x40);
    EXPECT_EQ(v[0].words[0], 0x1234);
    EXPECT_EQ(v[0].words[1], 0x0056);
}

TEST_F(NightAreas, OnlyOpeningsOutOfTheSetWithRoomAboveLoAreClosed) {
    opening(0, 1, 2, 3, 4, 10, 1000, 6, false);    // into the set
    // The room's height is its base 300 plus twice the largest third vertex field, 12, hence 324.
    // A lower edge of 400 leaves nothing to close.
    opening(1, 5, 6, 7, 8, 400, 1000, 9, false);   // top 324 (the room's height) not above lo
    opening(2, 9, 10, 11, 12, 0, 0, 255, false);   // no neighbour
    opening(3, 20, 30, 40, 50, 10, 1000, 9, true); // closed up to the room's height
    opening(4, 1, 1, 2, 2, 0, 50, 9, false);       // past the last entry
    std::vector<dl::NightVertex> v = fetch(dl::build_night_area(0));
    ASSERT_EQ(v.size(), 12u + 6u);
    // A wall is two triangles over four corners. Bit 0 of the corner number picks the opening's
    // second end, bit 1 the upper edge, whose 1000 is cut down to 324.
    const int corners[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        const dl::NightVertex& w = v[12 + size_t(i)];
        int c = corners[i];
        EXPECT_EQ(w.words[0], c);
        EXPECT_EQ(w.words[1], 0xFFFF);
        EXPECT_EQ(w.position[0], c & 1 ? 40 : 20);
        EXPECT_EQ(w.position[1], c >= 2 ? 300 + 2 * 12 : 10);
        EXPECT_EQ(w.position[2], c & 1 ? 50 : 30);
        // The pair is (z0 - z1, x1 - x0) = (-20, 20), at right angles to the wall's run of (20,
        // 20) in x and z.
        EXPECT_EQ(w.extra[0], 30 - 50);
        EXPECT_EQ(w.extra[1], 40 - 20);
    }
}

TEST_F(NightAreas, WithKeepTwoThe67thAreaDropsTheLeastRecentlyUsed) {
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < 67; ++i) {
        // This word of the room's record counts towards an area's identity, so each new value
        // makes another area from unchanged meshes.
        fake::write32(kRecord5 + 40, i);
        ids.push_back(dl::build_night_area(2));
    }
    EXPECT_EQ(ids.back(), 67);
    EXPECT_TRUE(fetch(ids[0]).empty());
    // With the first area gone and the second still held, 66 areas fit.
    EXPECT_EQ(fetch(ids[1]).size(), 12u);
    EXPECT_EQ(fetch(ids[66]).size(), 12u);
}

TEST_F(NightAreas, TheIdAfterTheLastIsOne) {
    // The next id is the largest int32_t. The one after it must be 1, as 0 already means that
    // nothing was built.
    dl::reset_night_areas(2147483647);
    int32_t none;
    dl::night_area_vertices(0, &none);
    EXPECT_EQ(dl::build_night_area(0), 2147483647);
    fake::write32(kRecord5 + 40, 1);
    EXPECT_EQ(dl::build_night_area(0), 1);
}

TEST_F(NightAreas, AFailedSetWaitsSixtyFrames) {
    fake::write32(kRecord5 + 16, 0);
    fake::write32(kRecord6 + 16, 0);
    fake::write32(kFrame, 1000);
    EXPECT_EQ(dl::build_night_area(0), 0);
    // 59 frames after the failure the set is still paused, and at 60 it is tried again. Both calls
    // return 0, so only the patch count tells them apart.
    fake::write32(kFrame, 1059);
    EXPECT_EQ(dl::build_night_area(0), 0);
    EXPECT_EQ(patches(), 1);
    fake::write32(kFrame, 1060);
    EXPECT_EQ(dl::build_night_area(0), 0);
    EXPECT_EQ(patches(), 2);
}

TEST_F(NightAreas, AStateLoadMakesANewArea) {
    int32_t id = dl::build_night_area(0);
    // Guest RAM is the same as before, yet the earlier area must not be reused once a state has
    // been loaded.
    dl::note_state_loaded();
    EXPECT_EQ(dl::build_night_area(0), id + 1);
}

TEST_F(NightAreas, ABuildOffTheGuestThreadWritesNoGuestRam) {
    const std::thread::id guest = std::this_thread::get_id();
    // Static, because the callback below captures nothing and could not reach a local variable.
    static std::thread::id guest_id;
    guest_id = guest;
    dl::runtime().on_guest_thread = [] { return int(std::this_thread::get_id() == guest_id); };
    std::vector<uint8_t> before = fake::ram();
    int32_t id = 0;
    std::thread render([&] { id = dl::build_night_area(0); });
    render.join();
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(fake::ram() == before);
    // Makes the room set a new one, so the guest thread really builds and does not just return the
    // render thread's area. The mark then reaches 1, its first increment.
    fake::write32(kRecord5 + 40, 1);
    dl::build_night_area(0);
    EXPECT_EQ(patches(), 1);
}

}  // namespace
