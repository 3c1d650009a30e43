// Pairing the calls of a drawing routine in two executables and the places that follow.
#include <gtest/gtest.h>

#include "code_fixture.h"
#include "game/language/disc/call_sites.h"

using namespace vantorque;
using namespace language_test;

namespace {

constexpr uint32_t kUsaRoutine = 0x8001A46C;
constexpr uint32_t kOtherRoutine = 0x8001B000;
constexpr uint32_t kA1 = 5, kS0 = 16;
const CallPair kPair{kUsaRoutine, kOtherRoutine, kA1};

std::vector<Place> places_of(const std::vector<Function>& usa, const std::vector<Function>& other) {
    std::vector<Place> places;
    EXPECT_TRUE(match_call_sites(exe_of(code_of(usa, kUsaRoutine)), exe_of(code_of(other, kOtherRoutine)), kPair,
                                 places));
    return places;
}

TEST(CallSites, Places) {
    const uint32_t first = call_address(0, 0) + 8, second = call_address(1, 3) + 8;
    struct Case {
        const char* name;
        std::vector<Function> usa, other;
        std::vector<Place> places;
    };
    const Case cases[] = {
        {"constants", {{{1, addiu(kA1, 0, 40)}}}, {{{1, addiu(kA1, 0, 56)}}}, {{first, 40, 56}}},
        {"equal constants", {{{1, addiu(kA1, 0, 40)}}}, {{{1, ori(kA1, 0, 40)}}}, {}},
        {"delta of 0", {{{1, addiu(kA1, kS0, 12)}}}, {{{1, addiu(kA1, kS0, 12)}}}, {}},
        {"delta", {{{1, addiu(kA1, kS0, 12)}}}, {{{1, addiu(kA1, kS0, 20)}}}, {{first, kDeltaPlace, 8}}},
        // 0x9000 zero-extended is no constant a place can hold; the shapes are still equal.
        {"a constant on one side only drops its function",
         {{{1, addiu(kA1, 0, 40)}, {2, addiu(kA1, 0, 10)}}, {{3, addiu(kA1, 0, 7)}, {4, addiu(kA1, 0, 1)}}},
         {{{1, addiu(kA1, 0, 41)}, {2, ori(kA1, 0, 0x9000)}}, {{3, addiu(kA1, 0, 7)}, {4, addiu(kA1, 0, 2)}}},
         {{second, 1, 2}}},
        {"two extra calls drop both segments",
         {{{1, addiu(kA1, 0, 40)}}, {{2, addiu(kA1, 0, 30)}}},
         {{{1, addiu(kA1, 0, 56)}}, {{20, addiu(kA1, 0, 1)}}, {{21, addiu(kA1, 0, 1)}}, {{2, addiu(kA1, 0, 31)}}},
         {}},
        {"one unmatched call on each side keeps both",
         {{{1, addiu(kA1, 0, 40)}}, {{22, addiu(kA1, 0, 1)}}, {{2, addiu(kA1, 0, 30)}}},
         {{{1, addiu(kA1, 0, 56)}}, {{20, addiu(kA1, 0, 1)}}, {{2, addiu(kA1, 0, 31)}}},
         {{first, 40, 56}, {call_address(2, 2) + 8, 30, 31}}},
    };
    for (const Case& c : cases) EXPECT_EQ(places_of(c.usa, c.other), c.places) << c.name;
}

TEST(CallSites, DeltaThroughACopiedRegister) {
    // a1 = s0 + 0, s0 loaded with 100 in one and 130 in the other, a call between them.
    auto exe = [](int32_t value, uint32_t routine) {
        std::vector<uint32_t> code{kJrRa, kNop};
        for (int k = 0; k < 6; ++k) code.push_back(12u << 26 | 3 << 21 | 8 << 16 | k);
        code.insert(code.end(), {addiu(kS0, 0, value), jal(0x80030000), kNop, kNop, kNop, kNop, kNop,
                                 kNop, kNop, addu(kA1, kS0, 0), jal(routine), kNop, kJrRa, kNop});
        return exe_of(code);
    };
    const auto usa = exe(100, kUsaRoutine), other = exe(130, kOtherRoutine);
    const auto sites = find_call_sites(usa, kUsaRoutine, kA1);
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].setter, addu(kA1, kS0, 0));
    EXPECT_EQ(sites[0].source_setter, addiu(kS0, 0, 100));  // s0 is saved: the walk passes the call
    EXPECT_EQ(sites[0].source_shape.size(), 9u);
    std::vector<Place> places;
    ASSERT_TRUE(match_call_sites(usa, other, kPair, places));
    EXPECT_EQ(places, (std::vector<Place>{{sites[0].address + 8, kDeltaPlace, 30}}));
}

TEST(CallSites, WordsNeverExamined) {
    // A 2111-byte file (15 words) holds no site; nor does a jal among the first 14 words or as
    // the last word of a file.
    std::vector<uint32_t> short_code(15, kNop);
    short_code[14] = jal(kUsaRoutine);
    EXPECT_TRUE(find_call_sites(exe_of(short_code, 2111), kUsaRoutine, kA1).empty());
    std::vector<uint32_t> early(40, kNop);
    early[13] = jal(kUsaRoutine);
    early[39] = jal(kUsaRoutine);
    EXPECT_TRUE(find_call_sites(exe_of(early), kUsaRoutine, kA1).empty());
    early[14] = jal(kUsaRoutine);
    const auto sites = find_call_sites(exe_of(early), kUsaRoutine, kA1);
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].address, 0x80010000u + 56);
    EXPECT_EQ(sites[0].shape.size(), 16u);
}

TEST(CallSites, SetterSearchStopsAtACall) {
    // The delay slot is looked at first; past a call or return the search stops.
    std::vector<uint32_t> code(40, kNop);
    code[20] = addiu(kA1, 0, 9);
    code[21] = jal(0x80030000);
    code[24] = jal(kUsaRoutine);
    auto sites = find_call_sites(exe_of(code), kUsaRoutine, kA1);
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].setter, 0u);
    code[25] = addiu(kA1, 0, 3);
    sites = find_call_sites(exe_of(code), kUsaRoutine, kA1);
    EXPECT_TRUE(sites[0].is_constant);
    EXPECT_EQ(sites[0].constant, 3);
}

TEST(CallSites, TooManyCallsRefuse) {
    const std::vector<Function> many(1, Function(kMostCallSites + 1, Unit{1, addiu(kA1, 0, 1)}));
    const std::vector<Function> most(1, Function(kMostCallSites, Unit{1, addiu(kA1, 0, 1)}));
    const auto one = exe_of(code_of({{{1, addiu(kA1, 0, 2)}}}, kOtherRoutine));
    std::vector<Place> places{{1, 2, 3}};
    EXPECT_FALSE(match_call_sites(exe_of(code_of(many, kUsaRoutine)), one, kPair, places));
    EXPECT_TRUE(places.empty());
    EXPECT_FALSE(match_call_sites(one, exe_of(code_of(many, kUsaRoutine)), {kOtherRoutine, kUsaRoutine, kA1}, places));
    ASSERT_TRUE(match_call_sites(exe_of(code_of(most, kUsaRoutine)), one, kPair, places));
    EXPECT_TRUE(places.empty());  // the skipped calls on one side only drop the segment
}

}  // namespace
