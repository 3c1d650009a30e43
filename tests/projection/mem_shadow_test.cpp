// The memory shadow and its lookups: which word a record answers for, the order of the
// refusal codes, slots shared by two words, clearing and the generation's wrap.
#include <cstring>
#include <functional>

#include "devices/gte/pgxp/pgxp_vertex_internal.h"
#include "projection_fixture.h"

namespace {

using namespace projection_test;

// Stores hand-made vertex records in the memory shadow by word address, then asks for them by
// guest address together with the value the word holds now. A record answers only if address,
// value and generation all match and its own fields allow it; otherwise a code names the first
// check that failed. The shadow is shared by the whole process, so the fixture switches it on
// before each test. The word here, SX 300 in the low half and SY 200 in the high half, is the
// value most lookups pass.
constexpr uint32_t kWord = pair(300, 200);

// A record as RTPS would leave it for SX 300, SY 200.
precise_vertex record() {
    precise_vertex r{};
    r.screen_word = kWord;
    r.x = (300 << 16) + 0x4000;
    r.y = (200 << 16) + 0xC000;
    r.depth = 400;
    r.valid = 1;
    r.in_range = 1;
    r.ir1 = 140;
    r.ir2 = 80;
    r.mac3 = 400;
    r.ofx = 160 << 16;
    r.ofy = 120 << 16;
    r.aspect_num = r.aspect_den = 1;
    r.h = 200;
    r.unscaled = 1;
    // Source and view key are non-zero so that tests can tell them from outputs that were cleared.
    r.source = 0x8000000000010002ull;
    r.view_key = 7;
    return r;
}

// A vertex whose real X of 1500 the screen clamped to 1023. The arguments choose whether it went
// through a guard band and whether it has an extended position.
precise_vertex clamped_at_edge(bool through_band, uint8_t ext_state) {
    precise_vertex r = record();
    r.screen_word = pair(1023, 200);
    r.x = 1500 << 16;
    r.saturated = 1;
    r.clamped = through_band;
    r.ext_state = ext_state;
    // The extended position differs slightly from x and y, 1499 against 1500 and 201 against
    // 200.75, so a test can see which of the two a lookup returned.
    r.ext_x = 1499 << 16;
    r.ext_y = 201 << 16;
    return r;
}

class MemShadow : public ProjectionTest {
protected:
    void SetUp() override {
        ProjectionTest::SetUp();
        pgxp_mem_enable(1);
    }
};

TEST_F(MemShadow, ARecordIsFoundForItsWordAndValueOnly) {
    const precise_vertex r = record();
    // Stores take the address without segment bits, lookups the full guest address: 0x80001000
    // finds what was stored for 0x1000.
    pgxp_mem_store(0x1000, &r);
    precise_vertex out;
    ASSERT_EQ(pgxp_mem_find(0x80001000, kWord, &out), PGXP_FOUND);
    EXPECT_EQ(std::memcmp(&out, &r, sizeof r), 0);
    int32_t x = 0, y = 0;
    uint16_t z = 0;
    // This lookup answers 1 or 0, unlike pgxp_mem_find with its codes.
    ASSERT_EQ(pgxp_vertex_lookup(0x80001000, kWord, &x, &y, &z), 1);
    EXPECT_EQ(x, r.x);
    EXPECT_EQ(y, r.y);
    EXPECT_EQ(z, 400);

    // The game wrote another value to the word without the hooks.
    EXPECT_EQ(pgxp_mem_find(0x80001000, kWord + 1, &out), PGXP_OTHER_VALUE);
    EXPECT_EQ(out.valid, 0) << "the out record is cleared below code 9";
    EXPECT_EQ(pgxp_vertex_lookup(0x80001000, kWord + 1, &x, &y, &z), 0);
}

// One lookup against one stored record. The change edits the record before it is stored, so a row
// differs from a record that would be found only in its address or in that one field.
struct FindCase {
    const char* what;
    uint32_t stored_word;  // word address the record is stored for
    std::function<void(precise_vertex&)> change;
    uint32_t address;
    int want;
};

void none(precise_vertex&) {}

// The rows follow the order of the checks: alignment, memory region, a current entry, then the
// record's own fields. The RAM mirror row works because 0x201000 less 2 MiB is 0x1000.
const FindCase kFindCases[] = {
    {"KSEG1 mirror of the word", 0x1000, none, 0xA0001000, PGXP_FOUND},
    {"a RAM mirror above 2 MiB", 0x1000, none, 0x00201000, PGXP_FOUND},
    {"mod memory", 0x800010, none, 0x80800010, PGXP_FOUND},
    {"an unaligned address", 0x1000, none, 0x80001002, PGXP_UNALIGNED},
    {"an unaligned scratchpad address is unaligned first", 0x1F800010, none, 0x1F800011, PGXP_UNALIGNED},
    {"a scratchpad address", 0x1F800010, none, 0x1F800010, PGXP_NOT_GUEST_MEMORY},
    {"a KSEG0 scratchpad address", 0x1F800010, none, 0x9F800010, PGXP_NOT_GUEST_MEMORY},
    {"an I/O address", 0x1000, none, 0x1F801810, PGXP_NOT_GUEST_MEMORY},
    {"KSEG2", 0x1000, none, 0xC0001000, PGXP_NOT_GUEST_MEMORY},
    {"a word never stored", 0x1000, none, 0x80001004, PGXP_NOT_CURRENT},
    {"a record not valid", 0x1000, [](precise_vertex& r) { r.valid = 0; }, 0x80001000, PGXP_NOT_VALID},
    {"a zero depth", 0x1000, [](precise_vertex& r) { r.depth = 0; }, 0x80001000, PGXP_NO_DEPTH},
    {"saturated", 0x1000, [](precise_vertex& r) { r.saturated = 1; }, 0x80001000, PGXP_SATURATED},
};

class Find : public MemShadow, public ::testing::WithParamInterface<FindCase> {};

TEST_P(Find, AnswersItsCode) {
    const FindCase& c = GetParam();
    precise_vertex r = record();
    c.change(r);
    pgxp_mem_store(c.stored_word, &r);
    precise_vertex out;
    // Each row asks with the value that was stored, so no refusal here can come from the value.
    EXPECT_EQ(pgxp_mem_find(c.address, kWord, &out), c.want);
    // From code 9 on the caller can still read the record's projection.
    EXPECT_EQ(out.valid, c.want == PGXP_FOUND || c.want >= PGXP_NO_DEPTH ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Find, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

TEST_F(MemShadow, TrackingOffComesFirst) {
    const precise_vertex r = record();
    pgxp_mem_store(0x1000, &r);
    pgxp_mem_enable(0);
    precise_vertex out;
    EXPECT_EQ(pgxp_mem_find(0x80001000, kWord, &out), PGXP_TRACKING_OFF);
    // With tracking on this address gives PGXP_UNALIGNED, so the answer shows that the switch is
    // checked before the address.
    EXPECT_EQ(pgxp_mem_find(0x1F800011, kWord, &out), PGXP_TRACKING_OFF);
    pgxp_mem_enable(1);
    // The record stored before the switch must not come back, since writes made while tracking was
    // off went unseen.
    EXPECT_EQ(pgxp_mem_find(0x80001000, kWord, &out), PGXP_NOT_CURRENT) << "switching clears the shadow";
}

struct EdgeCase {
    const char* what;
    bool through_band;
    uint8_t ext_state;
    int want;
};

// The rows show that a saturated record is placed only if both hold: it was clamped through a
// guard band, and it has an exact or scaled extended position.
const EdgeCase kEdgeCases[] = {
    {"clamped to 1023 by the screen", false, PGXP_EXT_NONE, PGXP_SATURATED},
    {"with an extended position but no guard band", false, PGXP_EXT_EXACT, PGXP_SATURATED},
    {"through a guard band without an extended position", true, PGXP_EXT_NONE, PGXP_SATURATED},
    {"through a guard band with an exact extended position", true, PGXP_EXT_EXACT, PGXP_FOUND},
    {"through a guard band with a scaled extended position", true, PGXP_EXT_SCALED, PGXP_FOUND},
};

class EdgeRecord : public MemShadow, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeRecord, IsPlacedOnlyThroughAGuardBand) {
    const EdgeCase& c = GetParam();
    const precise_vertex r = clamped_at_edge(c.through_band, c.ext_state);
    pgxp_mem_store(0x2000, &r);
    int32_t x = 0, y = 0;
    uint16_t z = 0;
    // The value asked for is the record's own word with SX 1023, not kWord.
    EXPECT_EQ(pgxp_vertex_lookup_game(0x80002000, r.screen_word, &x, &y, &z), c.want);
    if (c.want == PGXP_FOUND) {
        EXPECT_EQ(x, 1499 << 16) << "the extended position";
        EXPECT_EQ(y, 201 << 16);
        EXPECT_EQ(z, 400);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeRecord, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

TEST_F(MemShadow, TwoWordsInOneSlot) {
    // Find a RAM word that shares word 0x1000's slot: storing it makes 0x1000 answer 6.
    const precise_vertex r = record();
    pgxp_mem_store(0x1000, &r);
    precise_vertex out;
    uint32_t other = 0;
    // The search finds a partner by behaviour, so the test doesn't depend on how addresses map to
    // slots. It stops at the first word whose store pushes 0x1000 out.
    for (uint32_t w = 0x1004; w < 0x200000 && !other; w += 4) {
        pgxp_mem_store(w, &r);
        if (pgxp_mem_find(0x80001000, kWord, &out) == PGXP_OTHER_WORD) other = w;
    }
    ASSERT_NE(other, 0u);

    // The search filled many other slots, so the pair is set up again in an empty shadow.
    pgxp_mem_clear();
    pgxp_mem_store(0x1000, &r);
    // Reset after the first store, so that only the store that displaces it is counted.
    pgxp_mem_counters_reset();
    pgxp_mem_store(other, &r);
    EXPECT_EQ(pgxp_mem_find(0x80001000, kWord, &out), PGXP_OTHER_WORD);
    EXPECT_EQ(pgxp_mem_find(0x80000000 | other, kWord, &out), PGXP_FOUND);
    pgxp_mem_counters counters{};
    pgxp_mem_counters_get(&counters);
    EXPECT_EQ(counters.replaced, 1u);
    // The displaced entry was of the current generation, so it counts in both replacement
    // counters.
    EXPECT_EQ(counters.replaced_current, 1u);
    // One of the two finds above met the other word; the second one succeeded.
    EXPECT_EQ(counters.find_other_word, 1u);
    pgxp_mem_counters_reset();
    pgxp_mem_counters_get(&counters);
    EXPECT_EQ(counters.replaced, 0u);
}

TEST_F(MemShadow, ClearDropsEveryEntryAndMark) {
    const precise_vertex r = record();
    // First and last words of the areas matter most here: 0x1FFFFC ends the 2 MiB of RAM and
    // 0x1F8003FC the 1 KiB scratchpad.
    const uint32_t words[] = {0x1000, 0x1FFFFC, 0x800000, 0xFFFFFC, 0x1F8003FC};
    for (uint32_t w : words) pgxp_mem_store(w, &r);
    // Marks are kept apart from entries: a scratchpad word gets one although pgxp_mem_find refuses
    // scratchpad addresses.
    for (uint32_t w : words) EXPECT_EQ(pgxp_mem_word_marked(w), 1) << std::hex << w;
    EXPECT_EQ(pgxp_mem_word_marked(0x1004), 0);
    EXPECT_EQ(pgxp_mem_word_marked(0x1F800000), 1) << "the scratchpad has one flag";

    const uint32_t generation = pgxp_mem_generation();
    pgxp_mem_clear();
    // A clear moves the generation on by one, and entries of an older generation no longer count
    // as current.
    EXPECT_EQ(pgxp_mem_generation(), generation + 1);
    precise_vertex out;
    // The scratchpad word is left out because its lookup is refused by region, whatever the shadow
    // holds.
    for (uint32_t w : {0x80001000u, 0x801FFFFCu, 0x80800000u, 0x80FFFFFCu})
        EXPECT_EQ(pgxp_mem_find(w, kWord, &out), PGXP_NOT_CURRENT) << std::hex << w;
    for (uint32_t w : words) EXPECT_EQ(pgxp_mem_word_marked(w), 0) << std::hex << w;
}

TEST_F(MemShadow, GenerationWrapZeroesTheTables) {
    const precise_vertex r = record();
    pgxp_mem_set_generation(1);
    pgxp_mem_store(0x1000, &r);
    // The largest value makes the next clear wrap. The generation goes to 1, not 0, and the entry
    // stored above carries 1 too, so it would look current if the tables were not zeroed.
    pgxp_mem_set_generation(0xFFFFFFFF);
    pgxp_mem_clear();
    ASSERT_EQ(pgxp_mem_generation(), 1u);
    precise_vertex out;
    EXPECT_EQ(pgxp_mem_find(0x80001000, kWord, &out), PGXP_NOT_CURRENT) << "an entry of generation 1 came back";
}

TEST_F(MemShadow, FullLookupGivesAViewOnlyForUnscaledRecords) {
    precise_vertex plain = record();
    precise_vertex stretched = record();
    // Such a record still has a usable position, but no view may be derived from it.
    stretched.unscaled = 0;
    pgxp_mem_store(0x1000, &plain);
    pgxp_mem_store(0x1004, &stretched);

    int32_t x = 0, y = 0;
    uint16_t z = 0;
    gte_view_desc view{};
    pgxp_vertex_info info{};
    ASSERT_EQ(pgxp_vertex_lookup_full(0x80001000, kWord, &x, &y, &z, &view, &info), PGXP_FOUND);
    EXPECT_EQ(info.has_view, 1);
    // The numerator is the record's ir1 times its h, 140 x 200 = 28000.
    EXPECT_DOUBLE_EQ(view.x_num, 140.0 * 200);
    EXPECT_EQ(view.view_key, 7u);
    EXPECT_EQ(info.found, 1);
    EXPECT_EQ(info.source, plain.source);
    EXPECT_EQ(info.view_key, 7u);
    EXPECT_EQ(info.has_depth, 1);
    EXPECT_EQ(info.depth, 400);
    EXPECT_EQ(x, plain.x);

    // Cleared so that a key of 0 after the next lookup proves that nothing was written to the
    // view.
    view = gte_view_desc{};
    ASSERT_EQ(pgxp_vertex_lookup_full(0x80001004, kWord, &x, &y, &z, &view, &info), PGXP_FOUND);
    EXPECT_EQ(info.has_view, 0);
    EXPECT_EQ(view.view_key, 0u) << "left alone";
    EXPECT_EQ(info.found, 1);

    // A record reached but not placed still tells its source and key.
    precise_vertex saturated = record();
    saturated.saturated = 1;
    pgxp_mem_store(0x1008, &saturated);
    ASSERT_EQ(pgxp_vertex_lookup_full(0x80001008, kWord, &x, &y, &z, &view, &info), PGXP_SATURATED);
    EXPECT_EQ(info.found, 0);
    EXPECT_EQ(info.source, saturated.source);
    EXPECT_EQ(info.has_view, 1);
    ASSERT_EQ(pgxp_vertex_lookup_full(0x80001008, kWord + 1, &x, &y, &z, &view, &info), PGXP_OTHER_VALUE);
    // info still held the source of the lookup before, so zero shows that a refusal by value
    // clears it.
    EXPECT_EQ(info.source, 0u);
    EXPECT_EQ(info.has_view, 0);
}

TEST_F(MemShadow, DepthNeedsARecordInRange) {
    precise_vertex in_range = record();
    precise_vertex near = record();
    near.in_range = 0;
    // Out of range like the record above, but with an exact extended position through a guard
    // band, and that is enough for its depth to be given.
    precise_vertex near_band = clamped_at_edge(true, PGXP_EXT_EXACT);
    near_band.in_range = 0;
    pgxp_mem_store(0x1000, &in_range);
    pgxp_mem_store(0x1004, &near);
    pgxp_mem_store(0x1008, &near_band);
    uint16_t depth = 0;
    EXPECT_EQ(pgxp_vertex_depth(0x80001000, kWord, &depth), PGXP_FOUND);
    EXPECT_EQ(depth, 400);
    // The same record is placed by the full lookup below: being out of range costs it the depth,
    // not the position.
    EXPECT_EQ(pgxp_vertex_depth(0x80001004, kWord, &depth), PGXP_OUT_OF_RANGE);
    EXPECT_EQ(pgxp_vertex_depth(0x80001008, near_band.screen_word, &depth), PGXP_FOUND);
    EXPECT_EQ(pgxp_vertex_depth(0x80001000, kWord + 1, &depth), PGXP_OTHER_VALUE);

    int32_t x = 0, y = 0;
    uint16_t z = 0;
    pgxp_vertex_info info{};
    // A null view is accepted and simply leaves has_view at 0.
    ASSERT_EQ(pgxp_vertex_lookup_full(0x80001004, kWord, &x, &y, &z, nullptr, &info), PGXP_FOUND);
    EXPECT_EQ(info.has_depth, 0);
    EXPECT_EQ(info.has_view, 0) << "no view output given";
}

TEST_F(MemShadow, KeyLookupIgnoresDepthAndSaturation) {
    precise_vertex r = record();
    // Both fields would make pgxp_mem_find refuse the record, yet its key and source can still be
    // read.
    r.saturated = 1;
    r.depth = 0;
    pgxp_mem_store(0x1000, &r);
    uint32_t key = 0;
    uint64_t source = 0;
    EXPECT_EQ(pgxp_mem_lookup(0x80001000, kWord, &key, &source), 0);
    EXPECT_EQ(key, 7u);
    EXPECT_EQ(source, r.source);
    // Another value and an address outside guest memory share the answer 5, and the key and source
    // found before are zeroed.
    EXPECT_EQ(pgxp_mem_lookup(0x80001000, kWord + 1, &key, &source), 5);
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(source, 0u);
    EXPECT_EQ(pgxp_mem_lookup(0x1F800010, kWord, &key, &source), 5);
}

// Nothing in these tests switches extended positions on, so this pins the setting under which the
// edge records are looked up.
TEST(PreciseExtendedPositions, AreOn) { EXPECT_EQ(pgxp_extended_positions_enabled(), 1); }

}  // namespace
