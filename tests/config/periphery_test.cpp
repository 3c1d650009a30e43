/*
 * Loads small TOML documents and checks the video, data shard and vsync query settings, either by
 * the message a bad document yields or by the fields a good one fills. The vsync query is read as
 * a group: its five address keys come together or not at all, and the event horizon keys beside
 * them count only when the group is present.
 */
#include "game_toml_fixture.h"

namespace {

using namespace game_toml_test;

std::string with(const std::string& rest) { return doc(kGame, kRecompiler, rest); }

// Keep func on the first line: the four of five case removes it by cutting at the first line
// break.
const std::string kFive =
    "func = \"0x80020000\"\ncounter_addr = \"0x800A0000\"\ngpustat_ptr_addr = \"0x800A0004\"\n"
    "timer1_ptr_addr = \"0x800A0008\"\ntimer1_cache_addr = \"0x800A000C\"\n";
// The message names all five keys whichever are missing, so the one of five and four of five cases
// share it. Being set is about presence, not value: counter_addr = "0" alone already triggers it.
const std::string kTogether =
    "%P: [load_accel.vsync_query] func, counter_addr, gpustat_ptr_addr, timer1_ptr_addr, and timer1_cache_addr "
    "must be set together";

TEST(PeripherySections, Rules) {
    Project p;
    expect_outcomes(p, {
        {"offer_vulkan not a boolean", with("[video]\noffer_vulkan = \"yes\"\n"), kTypeError},
        {"non-hex shard", with("[data_shards]\nfuncs = [\"0x80010000\", \"zz\"]\n"),
         "config field 'data_shards.funcs': expected hex string, got 'zz' (invalid stoul argument)"},
        {"one of five", with("[load_accel.vsync_query]\ncounter_addr = \"0\"\n"), kTogether},
        {"four of five", with("[load_accel.vsync_query]\n" + kFive.substr(kFive.find('\n') + 1)), kTogether},
        {"non-hex horizon site", with("[load_accel.vsync_query]\n" + kFive + "event_horizon_sites = [\"-\"]\n"),
         "config field 'load_accel.vsync_query.event_horizon_sites': expected hex string, got '-' (invalid stoul argument)"},
        {"flag not a boolean", with("[load_accel.vsync_query]\n" + kFive + "event_horizon_any = 1\n"), kTypeError},
        {"lists alone are not read",
         with("[load_accel.vsync_query]\nevent_horizon_sites = [\"junk\"]\nevent_horizon_any = 1\n"), ""},
        {"load_accel without vsync_query", with("[load_accel]\nother = 1\n"), ""},
    });
}

TEST(PeripherySections, NonHexVsyncAddressNamesItsKey) {
    Project p;
    // Only func is malformed, so the key in the message must come from the field that failed to
    // parse.
    const std::string five = "func = \"q\"\ncounter_addr = \"0\"\ngpustat_ptr_addr = \"0\"\n"
                             "timer1_ptr_addr = \"0\"\ntimer1_cache_addr = \"0\"\n";
    EXPECT_EQ(p.outcome(with("[load_accel.vsync_query]\n" + five)),
              "config field 'load_accel.vsync_query.func': expected hex string, got 'q' (invalid stoul argument)");
}

TEST(PeripherySections, FillTheRecord) {
    Project p;
    // The shard list keeps order and duplicates, and an entry without the 0x prefix is still read
    // as hex.
    const game_config cfg = p.load(with("[video]\noffer_vulkan = true\nwidth = 640\n"
                                        "[data_shards]\nfuncs = [\"0x80010000\", \"0x80010000\", \"80020000\"]\n"
                                        "[load_accel.vsync_query]\n" + kFive +
                                        "event_horizon_sites = [\"0x80030000\"]\n"
                                        "event_horizon_extra_sites = [\"0x80030010\", \"0x80030020\"]\n"
                                        "event_horizon_any = true\n"));
    EXPECT_TRUE(cfg.offer_vulkan);
    EXPECT_EQ(cfg.data_shard_funcs, (u32_list{0x80010000, 0x80010000, 0x80020000}));
    EXPECT_EQ(cfg.vsync_query_func, 0x80020000u);
    EXPECT_EQ(cfg.vsync_counter_addr, 0x800A0000u);
    EXPECT_EQ(cfg.vsync_gpustat_ptr_addr, 0x800A0004u);
    EXPECT_EQ(cfg.vsync_timer1_ptr_addr, 0x800A0008u);
    EXPECT_EQ(cfg.vsync_timer1_cache_addr, 0x800A000Cu);
    EXPECT_EQ(cfg.event_horizon_sites, (u32_list{0x80030000}));
    EXPECT_EQ(cfg.event_horizon_extra_sites, (u32_list{0x80030010, 0x80030020}));
    EXPECT_TRUE(cfg.event_horizon_any);

    // The site here is well formed, so the empty list shows that it was skipped for lack of the
    // five addresses and not rejected.
    const game_config ignored = p.load(with("[load_accel.vsync_query]\nevent_horizon_sites = [\"0x80030000\"]\n"));
    EXPECT_TRUE(ignored.event_horizon_sites.empty());
    EXPECT_FALSE(p.load(with("[video]\nwidth = 640\n")).offer_vulkan);
}

}  // namespace
