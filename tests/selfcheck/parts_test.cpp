// The self-check's switches, input generator, record comparison and register list, and
// the host's setter of a replayed pad entry.
#include <gtest/gtest.h>

#include <bitset>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "devices/input/host_pad_pipeline.h"
#include "devices/sio/pad.h"
#include "devices/sio/sio.h"
#include "host/startup/startup_selfcheck.h"
#include "state/selfcheck/selfcheck.h"

namespace {

// Tests the self-check's parts one at a time, with no guest program running. Settings are read
// through a lookup callback backed by the shared map `env`, which `with` replaces whole on each
// call, so one case's variables don't reach the next. The generator, the comparison and the
// register list work on local records and buffers. The replay test instead writes into the live
// pad ports and compares two of them.
std::map<std::string, std::string> env;
// The pointer leads into a string held by `env`, so it is good until the next `with`. Null means
// the variable is not set; a variable set to nothing gives an empty string instead.
const char* lookup(const char* name) {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
}
selfcheck_settings with(std::map<std::string, std::string> values) {
    env = std::move(values);
    return selfcheck_read_settings(lookup);
}

TEST(SelfcheckSettings, DefaultsAndClamps) {
    const selfcheck_settings d = with({{"PSX_RB_SELFCHECK", "1"}});
    EXPECT_EQ(d.on, 1);
    EXPECT_EQ(d.interval, 600u);
    EXPECT_EQ(d.span, 32u);
    EXPECT_EQ(d.fault, 0);
    EXPECT_EQ(d.prime, 1u);
    EXPECT_EQ(d.mash, 0);
    EXPECT_EQ(d.mash_rate, 75u);
    EXPECT_EQ(d.mash_seed, 12648430u);
    struct Case {
        const char* name;
        const char* value;
        uint32_t selfcheck_settings::*field;
        uint32_t expected;
    } cases[] = {
        {"PSX_RB_SELFCHECK_SPAN", "2", &selfcheck_settings::span, 4},
        {"PSX_RB_SELFCHECK_SPAN", "500", &selfcheck_settings::span, 120},
        {"PSX_RB_SELFCHECK_SPAN", "8", &selfcheck_settings::span, 8},
        {"PSX_RB_SELFCHECK_INTERVAL", "50", &selfcheck_settings::interval, 120},
        {"PSX_RB_SELFCHECK_INTERVAL", "2000000", &selfcheck_settings::interval, 1000000},
        {"PSX_RB_SELFCHECK_PRIME", "7", &selfcheck_settings::prime, 4},
        {"PSX_RB_SELFCHECK_MASH_RATE", "0", &selfcheck_settings::mash_rate, 1},
        {"PSX_RB_SELFCHECK_MASH_RATE", "150", &selfcheck_settings::mash_rate, 100},
        {"PSX_RB_SELFCHECK_MASH_SEED", "0", &selfcheck_settings::mash_seed, 1},
    };
    // Each case sets a single variable and leaves the main switch out, so the numbers are read and
    // clamped even while the check is off. A span of 2 rises to 4, 500 drops to 120 and 8 is kept.
    for (const Case& c : cases) EXPECT_EQ(with({{c.name, c.value}}).*c.field, c.expected) << c.name << "=" << c.value;
    EXPECT_EQ(with({{"PSX_RB_SELFCHECK_FAULT", "2"}}).fault, 1);
    EXPECT_EQ(with({{"PSX_RB_SELFCHECK_MASH", "5"}}).mash, 1);
    // An empty value or one with a leading 0 reads as off, so "0yes" is off, while "yes" further
    // down is on without being a number.
    for (const char* off : {"", "0", "0yes"}) EXPECT_EQ(with({{"PSX_RB_SELFCHECK", off}}).on, 0) << off;
    EXPECT_EQ(with({}).on, 0);
    EXPECT_EQ(with({{"PSX_RB_SELFCHECK", "yes"}}).on, 1);
}

// Starts from a fresh state on every call, so equal arguments must give equal sequences.
std::vector<uint16_t> mash_run(uint32_t seed, uint32_t rate, int n) {
    selfcheck_mash_state m;
    selfcheck_mash_reset(&m, seed);
    std::vector<uint16_t> out;
    for (int i = 0; i < n; ++i) out.push_back(selfcheck_mash_next(&m, rate));
    return out;
}

TEST(SelfcheckMash, SeedRepeatsAndFullRatePressesOneToThreeButtons) {
    EXPECT_EQ(mash_run(1, 75, 500), mash_run(1, 75, 500));
    EXPECT_NE(mash_run(1, 75, 500), mash_run(2, 75, 500));
    for (uint16_t v : mash_run(1, 100, 2000)) {
        // A pressed button is a 0 bit, so the word is inverted before counting. With v = 0xFFF6
        // the inverse is 0x0009; masking out bit 3 leaves 0x0001, one button.
        const uint16_t pressed = uint16_t(~v) & ~0x0008;  // START may come on top
        const size_t n = std::bitset<16>(pressed).count();
        EXPECT_GE(n, 1u);
        EXPECT_LE(n, 3u);
    }
    bool idle = false;
    // 0xFFFF is the word with nothing pressed. At rate 1 it has to turn up at least once in 200
    // draws.
    for (uint16_t v : mash_run(1, 1, 200)) idle = idle || v == 0xFFFF;
    EXPECT_TRUE(idle);
    selfcheck_mash_state m;
    selfcheck_mash_reset(&m, 1);
    for (int i = 0; i < 100; ++i) selfcheck_mash_next(&m, 50);
    EXPECT_GT(m.changes, 0u);
}

TEST(SelfcheckCompare, NamesDifferingPartsInOrderAndIgnoresTheRest) {
    selfcheck_record a{}, b{};
    char parts[160];
    EXPECT_EQ(selfcheck_compare(&a, &b, parts, sizeof parts), 0);
    EXPECT_STREQ(parts, "");
    b.extra = b.core = b.sio[4] = 9;  // not compared
    b.pads[0].buttons = 1;
    EXPECT_EQ(selfcheck_compare(&a, &b, parts, sizeof parts), 0);
    // The result is the number of differing parts, and the names come in the record's fixed order,
    // not in the order assigned here. Word 3 of `sio` is named sioT.
    b.sio[3] = b.ram = b.cpu = b.av = 1;
    EXPECT_EQ(selfcheck_compare(&a, &b, parts, sizeof parts), 4);
    EXPECT_STREQ(parts, "cpu,ram,av,sioT");
    // A null buffer of size 0 is accepted: the count still comes back.
    EXPECT_EQ(selfcheck_compare(&a, &b, nullptr, 0), 4);
}

TEST(SelfcheckGprDiff, ListsAtMostTwelve) {
    cpu_state cpu{};
    uint32_t saved[32] = {};
    struct Case {
        int differing;
        int listed;
        const char* tail;
    } cases[] = {{0, 0, "(none)\n"}, {1, 1, "r1=00000000/00000001\n"}, {13, 12, " ..."}};
    for (const Case& c : cases) {
        // Registers 1 to `differing` hold their own number and the others 0, like `saved`. So 13
        // differences run from r1 to r13, and r0 stays equal.
        for (int i = 0; i < 32; ++i) cpu.r[i] = i >= 1 && i <= c.differing ? uint32_t(i) : 0;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(selfcheck_gpr_diff(saved, &cpu, "win#1 idx=2"), c.listed);
        const std::string line = ::testing::internal::GetCapturedStderr();
        // The n= in the line is the number listed, not the number that differ: 13 differences
        // print n=12.
        EXPECT_EQ(line.rfind("morvelant: selfcheck win#1 idx=2 gpr_diff n=" + std::to_string(c.listed) + " ", 0), 0u)
            << line;
        EXPECT_NE(line.find(c.tail), std::string::npos) << line;
    }
    ::testing::internal::CaptureStderr();
    // `cpu` still holds the 13 differences of the last case, so the list must stop at r12 and end
    // in dots.
    selfcheck_gpr_diff(saved, &cpu, "x");
    const std::string line = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(line.find("r12=00000000/0000000c ...\n"), std::string::npos) << line;
    EXPECT_EQ(line.find("r13="), std::string::npos) << line;
}

// A replayed entry reaches its port as the poll's frame would (a NeGcon-type entry's axes
// go to the twist and buttons, not the sticks); ports from 2 up are left alone.
TEST(SelfcheckReplay, APadEntryIsSetAsTheHostPollSetsIt) {
    sio_init();
    sio_pad_init(2);
    const selfcheck_pad_entry negcon{0xFFF7, {10, 20, 30, 40}, 3, 1};
    host_selfcheck_pad_frame(0, &negcon);
    const HostPadFrame polled{0xFFF7, 10, 20, 30, 40, 3, 1};
    host_pad_set_frame(1, &polled);
    // Packs a port into one string, so a single comparison covers the buttons in decimal, four
    // stick bytes and three NeGcon bytes.
    const auto port = [](int p) {
        uint8_t bytes[7] = {};
        sio_pad_sticks(p, bytes);
        sio_pad_negcon(p, bytes + 4);
        return std::to_string(sio_pad_buttons(p)) + std::string(reinterpret_cast<char*>(bytes), 7);
    };
    EXPECT_EQ(port(0), port(1));
    // 0xFFF7 prints as 65527, five characters, so the stick bytes start at index 5 and this takes
    // the second to fourth. They must be centred at 0x80 rather than hold 20, 30 and 40.
    EXPECT_EQ(port(0).substr(6, 3), std::string("\x80\x80\x80", 3)) << "the axes are not sticks";
    const selfcheck_pad_entry analog{0xBFFF, {1, 2, 3, 4}, 1, 1};
    host_selfcheck_pad_frame(2, &analog);
    // A null entry leaves port 1 as it was; had it been cleared, the two ports would no longer
    // match.
    host_selfcheck_pad_frame(1, nullptr);
    EXPECT_EQ(port(0), port(1));
}

}  // namespace
