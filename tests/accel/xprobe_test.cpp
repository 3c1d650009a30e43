// The execution probes: the watch list's text, the thresholds, and a trip that ends the
// run with its text and a run report whose xprobe member is JSON.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "core/report/report_paths.h"
#include "core/report/report_sources.h"
#include "core/time/xprobe.h"
#include "temp_dir.h"

bool fuzz_xprobe_watch(const uint8_t* data, size_t size);

namespace {

constexpr uint32_t kTarget = 0x80012340;
uint64_t frame;
uint64_t frame_now() { return frame; }

class Xprobe : public ::testing::Test {
protected:
    uint32_t regs[32] = {};
    void SetUp() override {
        xprobe_reset();
        frame = 0;
        report_source.frame_count = frame_now;
        xprobe_set_watch("0x80012340");
    }
    void TearDown() override {
        report_source.frame_count = nullptr;
        report_source.xprobe = nullptr;
        xprobe_reset();
    }
    // One call native code makes: the tap before and after it.
    void call(uint32_t target = kTarget) {
        xprobe_tap_native_entry(regs, target, 0x80010008, 0);
        xprobe_tap_native_entry(regs, target, 0x80010008, 1);
    }
    nlohmann::json json() {
        static char buf[1 << 20];
        xprobe_json(buf, sizeof buf);
        return nlohmann::json::parse(buf);
    }
};

TEST_F(Xprobe, WatchListText) {
    const struct {
        const char* text;
        std::vector<uint32_t> pcs;
    } cases[] = {
        {"0x80010000 0xA0020000 zz 0x30", {0x10000, 0x20000}},
        {"16\t020;0x10,,  0x1F801000", {16, 16, 16, 0x1F801000}},
        {"", {}},
        {"0x80010000;0x8001x 7", {0x10000, 0x8001}},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
          29, 30, 31, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        xprobe_set_watch(c.text);
        std::vector<uint32_t> got;
        for (uint32_t i = 0; i < xprobe_watch_count(); ++i) got.push_back(xprobe_watch_item(i));
        EXPECT_EQ(got, c.pcs);
    }
}

TEST_F(Xprobe, WatchListFuzzEntryHoldsOnOddTexts) {
    const std::string texts[] = {"", "0x", "-1 2", "0xFFFFFFFFFFFFFFFF", std::string(5000, '9'), "\t;,", "08 09",
                                 "1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;6;7;8;9;0;1;2;3;4;5"};
    for (const std::string& t : texts)
        EXPECT_TRUE(fuzz_xprobe_watch(reinterpret_cast<const uint8_t*>(t.data()), t.size())) << t;
}

TEST_F(Xprobe, OnlyWatchedTargetsAreCountedPerFrame) {
    regs[4] = 0x44;
    regs[2] = 0x22;
    call();
    call(0x80099990);
    call(0xA0012340);  // the same physical PC
    frame = 1;
    call();
    const nlohmann::json j = json();
    EXPECT_EQ(j["trip_frame"], 1);
    ASSERT_EQ(j["watched"].size(), 6u);
    EXPECT_EQ(j["watched"][0]["op"], "RES");
    EXPECT_EQ(j["watched"][0]["site"], 20);
    EXPECT_EQ(j["watched"][0]["ds"], "0x00000044");
    EXPECT_EQ(j["watched"][1]["site"], 21);
    EXPECT_EQ(j["watched"][1]["ds"], "0x00000022");
    EXPECT_EQ(j["watched"][0]["src"], "0x80010008");
    EXPECT_EQ(j["watched"][0]["d"], 1);
    ASSERT_EQ(j["summary"].size(), 2u);
    EXPECT_EQ(j["summary"][0]["f"], 0);
    EXPECT_EQ(j["summary"][0]["cr"], 4);
    EXPECT_EQ(j["summary"][0]["dmax"], 1);
    EXPECT_EQ(j["summary"][1]["cr"], 2);
    EXPECT_EQ(j["first_depth_frame"], 0);
    // A second report closes the open frame into the same record.
    call();
    const nlohmann::json k = json();
    ASSERT_EQ(k["summary"].size(), 2u);
    EXPECT_EQ(k["summary"][1]["cr"], 4);
    EXPECT_EQ(k["detail"].size(), 8u);  // fewer than 24 before frame 1: from the start
    EXPECT_TRUE(k["detail"][0].contains("ist"));
}

TEST_F(Xprobe, ThresholdsThatDoNotTrip) {
    struct Case {
        const char* name;
        int32_t frame_trip, stk_kb, warmup;
        uint64_t at_frame;
    } const cases[] = {
        {"frame trip 0 is off", 0, 0, 0, 5},
        {"before the warmup", 2, 0, 100, 99},
        {"at the trip exactly", 6, 0, 0, 5},
        {"stack below its trip", 0, 1 << 20, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xprobe_reset();
        xprobe_set_watch("0x80012340");
        xprobe_arm_thresholds(c.frame_trip, c.stk_kb, c.warmup);
        frame = c.at_frame;
        for (int i = 0; i < 3; ++i) call();
        EXPECT_FALSE(xprobe_tripped());
    }
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(Xprobe, ATripEndsTheRunWithItsTextAndReport) {
    struct Case {
        const char* name;
        int32_t frame_trip, stk_kb;
    } const cases[] = {{"crossings over the frame trip", 2, 0}, {"host stack over its trip", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt_test::TempDir dir;
        const vt_test::ChildResult r = vt_test::run_in_child([&] {
            report_set_data_dir(dir.path().c_str());
            report_source.xprobe = xprobe_report_text;
            // More than 1 KiB of host stack lies below the frames the run started in, whatever
            // the optimisation made of the test's own frames.
            volatile char held[4096];
            held[0] = 0;
            xprobe_arm_thresholds(c.frame_trip, c.stk_kb, 100);
            frame = 100;
            for (int i = 0; i < 3; ++i) call();
            held[sizeof held - 1] = held[0];
        });
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find("xprobe: interp<->compiled boundary onset trip (per-frame crossings/host-stack over "
                             "armed threshold \xE2\x80\x94 see xprobe rings)"),
                  std::string::npos)
            << r.err;
        const nlohmann::json report = nlohmann::json::parse(slurp(dir.path() + "/psx_last_run_report.json"));
        ASSERT_TRUE(report.contains("xprobe"));
        EXPECT_EQ(report["xprobe"]["tripped"], 1);
        EXPECT_EQ(report["xprobe"]["trip_frame"], 100);
    }
}

}  // namespace
