// Warm routes: arming, following and leaving a route at Setloc, the rate and the waits of
// a running route, the refusals, switching matching off, and the JSON fragment.
#include <nlohmann/json.hpp>

#include <cstring>

#include "cdrom_driver.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_accel.h"

namespace cdrom_test {
namespace {

std::string routes_text() { return written(cdrom_routes_json); }

// The fragment is the inside of an object, so braces are added before parsing.
nlohmann::json routes_state() { return nlohmann::json::parse("{" + routes_text() + "}"); }

class Routes : public CdromTest {
protected:
    // The route most cases use: armed at 1000, then 2000 and 2100.
    void add_standard_route(int32_t rate = 64) {
        const int32_t entries[] = {2000, 2100};
        ASSERT_EQ(cdrom_add_route(1000, entries, 2, rate), 1);
    }
    // Only Setlocs, no reads: the matcher follows the targets alone.
    void setlocs(const std::vector<uint32_t>& targets) {
        for (uint32_t t : targets) seek_to(t);
    }
};

// matches and mismatches are running counts, armed and active describe the state after the last
// target, and next_entry is the index of the entry expected next.
struct MatchCase {
    const char* name;
    std::vector<uint32_t> targets;
    int matches, mismatches, armed, active, next_entry;
};

class RouteMatch : public Routes, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(RouteMatch, FollowsTheSetlocTargets) {
    const MatchCase& c = GetParam();
    add_standard_route();
    setlocs(c.targets);
    const nlohmann::json s = routes_state();
    EXPECT_EQ(s["matches"], c.matches);
    EXPECT_EQ(s["mismatches"], c.mismatches);
    EXPECT_EQ(s["armed"], c.armed);
    EXPECT_EQ(s["active"], c.active);
    // Only one route is configured, so its index is 0 whenever a route runs.
    EXPECT_EQ(s["active_route"], c.active ? 0 : -1);
    EXPECT_EQ(s["next_entry"], c.next_entry);
}

// In the first case 1000 arms the route, 2000 matches entry 0 and starts it, the repeated 2000 is
// ignored and 2100 moves next_entry to 2. A repeat of the last target never counts as a mismatch,
// and a used-up route runs until another target comes. The arming target itself re-arms a running
// route without a mismatch.
INSTANTIATE_TEST_SUITE_P(
    Routes, RouteMatch,
    ::testing::Values(MatchCase{"follows", {1000, 2000, 2000, 2100}, 1, 0, 0, 1, 2},
                      MatchCase{"leaves_for_a_new_target", {1000, 2000, 2000, 2100, 3000}, 1, 1, 0, 0, 0},
                      MatchCase{"consumed_route_stays_active", {1000, 2000, 2100, 2100}, 1, 0, 0, 1, 2},
                      MatchCase{"wrong_first_entry", {1000, 2100}, 0, 1, 0, 0, 0},
                      MatchCase{"entry_out_of_order", {1000, 2000, 1500}, 1, 1, 0, 0, 0},
                      MatchCase{"armed_again_while_running", {1000, 2000, 1000}, 1, 0, 1, 0, 0},
                      MatchCase{"arm_repeated", {1000, 1000, 2000}, 1, 0, 0, 1, 1},
                      MatchCase{"unarmed_targets_pass", {2000, 2100, 3000}, 0, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// first is the time from the acknowledge of ReadN's answer to the first sector, per_sector from
// the acknowledge of one INT1 to the next sector.
struct RateCase {
    const char* name;
    int32_t rate;
    uint8_t mode;
    uint32_t first, per_sector;
};

class RouteRate : public Routes, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RouteRate, SectorsComeAtTheRouteRateAndWaitForTheGame) {
    const RateCase& c = GetParam();
    const int32_t entries[] = {20, 21};
    ASSERT_EQ(cdrom_add_route(10, entries, 2, c.rate), 1);
    cdrom_force_speed_divisor(2);  // a route's rate wins over the divisor
    // Arms the route; the Setloc to 20 inside start_read then matches its first entry, so the
    // route is running when ReadN comes.
    seek_to(10);
    const uint64_t t0 = start_read(c.mode, 20);
    const Answer first = next();
    ASSERT_EQ(first.code, 1);
    // The drive waits while an answer waits for the game (ReadN's, then each INT1) and
    // takes the route's time again once it is acknowledged.
    EXPECT_EQ(first.at - t0, CDROM_IRQ_DELAY + c.first + CDROM_IRQ_DELAY);
    const Answer second = next();
    ASSERT_EQ(second.code, 1);
    EXPECT_EQ(second.at - first.at, c.per_sector + CDROM_IRQ_DELAY);
    const nlohmann::json s = routes_state();
    // The rate is kept within 1 to 4096, so 0 becomes 1 and 5000 becomes 4096.
    EXPECT_EQ(s["rate"], c.rate < 1 ? 1 : c.rate > 4096 ? 4096 : c.rate);
    EXPECT_EQ(s["sectors"], 2);
    // One wait each for ReadN's INT3 and the two INT1s.
    EXPECT_EQ(s["consumer_wait_cycles"], 3 * CDROM_IRQ_DELAY);
    EXPECT_GT(s["consumer_waits"].get<uint64_t>(), 0u);
}

// One sector at rate 1 takes 564480 cycles, a 60th of a second, and rate 64 gives 564480 / 64 =
// 8820. Rate 4096 would give 137, below the floor of 500. With mode bit 0x40 or 0x08 set the drive
// keeps its normal countdowns, so that XA audio is not rushed.
INSTANTIATE_TEST_SUITE_P(Routes, RouteRate,
                         ::testing::Values(RateCase{"rate64", 64, 0x80, 8820, 8820},
                                           RateCase{"rate0_reads_one_a_frame", 0, 0x80, 564480, 564480},
                                           RateCase{"rate5000_is_4096_at_the_floor", 5000, 0x00, 500, 500},
                                           RateCase{"xa_double_keeps_its_pace", 64, 0xC0, 451584, 225792},
                                           RateCase{"xa_filter_keeps_its_pace", 64, 0x08, 903168, 451584}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    int32_t arm;
    bool entries;
    int32_t count;
};

TEST_F(Routes, BadRoutesAreRefused) {
    const RefusalCase cases[] = {{"null entries", 100, false, 1},
                                 {"no entries", 100, true, 0},
                                 {"65 entries", 100, true, 65},
                                 {"negative arm", -1, true, 1}};
    // Room for 65 entries, so that the row with 65 is refused for its count and not for a short
    // array.
    int32_t entries[65] = {};
    for (const RefusalCase& c : cases) {
        // A refused route must leave nothing behind; the counts below stay at 0 after each row.
        EXPECT_EQ(cdrom_add_route(c.arm, c.entries ? entries : nullptr, c.count, 8), 0) << c.name;
        EXPECT_EQ(routes_state()["routes"], 0) << c.name;
        EXPECT_EQ(routes_state()["configured"], 0) << c.name;
    }
    EXPECT_EQ(cdrom_add_route(100, entries, 64, 8), 1) << "64 entries fit";
    // Starts at 1 because the route with 64 entries already holds the first place.
    for (int32_t i = 1; i < CDROM_MAX_ROUTES; ++i) ASSERT_EQ(cdrom_add_route(100 + i, entries, 1, 8), 1) << i;
    EXPECT_EQ(cdrom_add_route(200, entries, 1, 8), 0) << "a 17th route";
    EXPECT_EQ(routes_state()["routes"], CDROM_MAX_ROUTES);
}

TEST_F(Routes, MatchingOffResetsTheMatcherAndResetRemovesTheRoutes) {
    add_standard_route();
    setlocs({1000, 2000});
    // Switching off drops the running route but keeps the configured routes and the counters.
    cdrom_routes_enable(0);
    nlohmann::json s = routes_state();
    EXPECT_EQ(s["enabled"], 0);
    EXPECT_EQ(s["active"], 0);
    setlocs({1000});
    EXPECT_EQ(routes_state()["armed"], 0) << "not matching";
    cdrom_routes_enable(1);
    setlocs({1000, 2000});
    s = routes_state();
    EXPECT_EQ(s["active"], 1);
    // One match from before the switch and one from after it.
    EXPECT_EQ(s["matches"], 2);
    // Mounting resets the drive, which removes the routes and clears the counters, so the same
    // targets then start nothing.
    mount(disc);
    s = routes_state();
    EXPECT_EQ(s["routes"], 0);
    EXPECT_EQ(s["configured"], 0);
    EXPECT_EQ(s["matches"], 0);
    setlocs({1000, 2000});
    EXPECT_EQ(routes_state()["active"], 0);
}

TEST_F(Routes, JsonFragmentByteForByte) {
    // Compared as text, because the parsed form used elsewhere loses the order of the keys.
    // Without routes, active_route and arm_lba are -1.
    EXPECT_EQ(routes_text(),
              "\"configured\":0,\"enabled\":0,\"armed\":0,\"active\":0,\"routes\":0,\"active_route\":-1,"
              "\"arm_lba\":-1,\"route_entries\":0,\"next_entry\":0,\"rate\":0,\"matches\":0,\"mismatches\":0,"
              "\"sectors\":0,\"consumer_waits\":0,\"consumer_wait_cycles\":0");
    const int32_t first[] = {2000};
    const int32_t second[] = {2500, 2600, 2700};
    ASSERT_EQ(cdrom_add_route(1000, first, 1, 8), 1);
    ASSERT_EQ(cdrom_add_route(1500, second, 3, 64), 1);
    EXPECT_EQ(routes_text(),
              "\"configured\":1,\"enabled\":1,\"armed\":0,\"active\":0,\"routes\":2,\"active_route\":-1,"
              "\"arm_lba\":1000,\"route_entries\":1,\"next_entry\":0,\"rate\":8,\"matches\":0,\"mismatches\":0,"
              "\"sectors\":0,\"consumer_waits\":0,\"consumer_wait_cycles\":0")
        << "route 0 while none runs";
    // 1500 arms the second route and 2500 starts it, so arm_lba, route_entries and rate now
    // describe route 1 instead of route 0.
    setlocs({1500, 2500});
    EXPECT_EQ(routes_text(),
              "\"configured\":1,\"enabled\":1,\"armed\":0,\"active\":1,\"routes\":2,\"active_route\":1,"
              "\"arm_lba\":1500,\"route_entries\":3,\"next_entry\":1,\"rate\":64,\"matches\":1,\"mismatches\":0,"
              "\"sectors\":0,\"consumer_waits\":0,\"consumer_wait_cycles\":0");

    char small[12];
    // Filled with x so that a missing terminator would show in the string compared below.
    std::memset(small, 'x', sizeof small);
    // Cut to the buffer: 11 characters and the terminator fill the 12 bytes, and the result is the
    // length written, not the length needed.
    EXPECT_EQ(cdrom_routes_json(small, sizeof small), int(sizeof small) - 1);
    EXPECT_EQ(std::string(small), "\"configured");
    EXPECT_EQ(cdrom_routes_json(nullptr, 100), 0);
    small[0] = 'x';
    EXPECT_EQ(cdrom_routes_json(small, 0), 0);
    EXPECT_EQ(small[0], 'x') << "nothing written";
}

}  // namespace
}  // namespace cdrom_test
