// Edges of the device command families: the input records, ring windows and clamps,
// precise-geometry switches, the watch table, and a scripted card read that feeds the
// read log and the data-write trace.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "card_image.h"
#include "core/bus/mem.h"
#include "debug_fixture.h"
#include "devices/sio/card_log.h"
#include "devices/sio/memcard.h"
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/wide/gpu_enhance.h"
#include "devices/gte/pgxp/pgxp_cpu.h"
#include "devices/gte/pgxp/pgxp_options.h"
#include "sio_bus.h"
#include "temp_dir.h"

using debug_test::ask_cmd;
using debug_test::reply_of;
using nlohmann::json;

namespace {

std::string error_of(const std::string& cmd, const std::string& extra = "") {
    const json r = reply_of(cmd, extra);
    EXPECT_EQ(r["ok"], false) << cmd << " " << extra;
    return r.value("error", r.value("err", ""));
}

TEST(InputCommands, SetInputLayersWordsAndAxes) {
    ask_cmd("clear_input");
    const struct {
        const char* args;
        const char* error;  // null: accepted
        int32_t override_word;
        int32_t p2_word;
        const char* host_buttons;
    } cases[] = {
        {"\"layer\":\"host\"", nullptr, -1, -1, "0xFFFF"},
        {"", "missing buttons", -1, -1, "0xFFFF"},
        {"\"layer\":\"host\",\"buttons\":\"0xFFFE\"", nullptr, -1, -1, "0xFFFE"},
        {"\"buttons\":\"0x1234\"", nullptr, 0x1234, -1, "0xFFFE"},
        {"\"buttons\":4660", nullptr, 0x1234, -1, "0xFFFE"},
        {"\"buttons\":\"1234\"", nullptr, 0x1234, -1, "0xFFFE"},
        {"\"buttons\":\"10\"", nullptr, 0x10, -1, "0xFFFE"},
        {"\"buttons\":\"0x12345\",\"port\":2", nullptr, 0x10, 0x2345, "0xFFFE"},
        {"\"buttons\":\"0x12345\"", nullptr, 0x12345, 0x2345, "0xFFFE"},
        {"\"buttons\":\"1\",\"connected\":2", "connected must be -1 (automatic), 0, or 1", 0x12345, 0x2345, "0xFFFE"},
        {"\"buttons\":\"1\",\"pad_type\":3", "pad_type must be -1 (automatic), 0, 1, or 2", 0x12345, 0x2345, "0xFFFE"},
    };
    for (const auto& c : cases) {
        const json r = reply_of("set_input", c.args);
        if (c.error) {
            EXPECT_EQ(r["error"], c.error) << c.args;
        } else {
            EXPECT_EQ(r["ok"], true) << c.args;
        }
        const json p = reply_of("pad_status");
        EXPECT_EQ(p["override"], c.override_word) << c.args;
        EXPECT_EQ(p["override_p2"], c.p2_word) << c.args;
        EXPECT_EQ(p["host_buttons"], c.host_buttons) << c.args;
    }
    reply_of("set_input", "\"buttons\":\"1\",\"lx\":300,\"ly\":-5");
    json p = reply_of("pad_status");
    EXPECT_EQ(p["override_axes"], json::parse("[255,128,128,128]"));
    EXPECT_EQ(p["override_axes_valid"], true);
    reply_of("set_input", "\"buttons\":\"1\",\"ly\":-5");
    EXPECT_EQ(reply_of("pad_status")["override_axes_valid"], false);
    EXPECT_EQ(error_of("press", "\"buttons\":-1"), "missing buttons");
    reply_of("press", "\"buttons\":\"0x20\"");
    p = reply_of("pad_status");
    EXPECT_EQ(p["override"], 0x20);
    EXPECT_EQ(p["override_frames"], 2);
}

TEST(InputCommands, ClearInputByPort) {
    reply_of("set_input", "\"buttons\":\"0x11\"");
    reply_of("set_input", "\"buttons\":\"0x22\",\"port\":2");
    reply_of("set_input", "\"layer\":\"host\",\"buttons\":\"0x33\"");
    reply_of("input_route_clear");
    reply_of("input_route_append", "\"frames\":3,\"buttons\":1");
    reply_of("input_route_start", "\"port\":1");
    // Starting the route for port 1 dropped port 1's word.
    EXPECT_EQ(reply_of("pad_status")["override"], -1);
    reply_of("set_input", "\"buttons\":\"0x11\"");

    EXPECT_EQ(reply_of("clear_input", "\"port\":2")["ok"], true);
    json p = reply_of("pad_status");
    EXPECT_EQ(p["override_p2"], -1);
    EXPECT_EQ(p["override"], 0x11);
    EXPECT_EQ(p["host_layer"], true);
    EXPECT_EQ(reply_of("input_route_status")["active"], true) << "the route is for port 1";

    reply_of("set_input", "\"buttons\":\"0x22\",\"port\":2");
    reply_of("clear_input", "\"port\":1");
    p = reply_of("pad_status");
    EXPECT_EQ(p["override"], -1);
    EXPECT_EQ(p["host_layer"], false);
    EXPECT_EQ(p["host_buttons"], "0xFFFF");
    EXPECT_EQ(p["override_p2"], 0x22);
    const json s = reply_of("input_route_status");
    EXPECT_EQ(s["active"], false);
    EXPECT_EQ(s["steps"], 1);
}

TEST(InputCommands, TheRouteHoldsAtMost4096Steps) {
    reply_of("input_route_clear");
    EXPECT_EQ(error_of("input_route_start"), "input route is empty");
    EXPECT_EQ(error_of("input_route_append", "\"frames\":0,\"buttons\":1"), "frames must be positive");
    EXPECT_EQ(error_of("input_route_append", "\"frames\":1,\"buttons\":65536"), "buttons must be a 16-bit pad word");
    for (int i = 1; i <= 4096; ++i) {
        const json r = reply_of("input_route_append", "\"frames\":1,\"buttons\":" + std::to_string(i));
        ASSERT_EQ(r["steps"], i);
    }
    EXPECT_EQ(error_of("input_route_append", "\"frames\":1,\"buttons\":1"), "input route is full");
    EXPECT_EQ(error_of("input_route_start", "\"port\":3"), "port must be 1 or 2");
    EXPECT_EQ(error_of("input_route_start", "\"after_load\":1,\"at_frame\":5"),
              "after_load must be 0 or 1 and cannot combine with at_frame");
    const json started = reply_of("input_route_start", "\"port\":2,\"after_load\":1");
    EXPECT_EQ(started["waiting_for_load"], true);
    EXPECT_EQ(started["start_frame"], 0);
    EXPECT_EQ(error_of("input_route_append", "\"frames\":1,\"buttons\":1"), "input route is active");
    reply_of("input_route_stop");
    const json s = reply_of("input_route_status");
    EXPECT_EQ(s["active"], false);
    EXPECT_EQ(s["steps"], 4096);
    EXPECT_EQ(s["port"], 2);
}

TEST(DeviceListings, ClampsAndEmptyRings) {
    const json big = reply_of("cdrom_sector_dump", "\"len\":5000");
    EXPECT_LE(big["len"].get<uint32_t>(), 2340u);
    const json past = reply_of("cdrom_sector_dump", "\"offset\":100000");
    EXPECT_EQ(past["len"], 0);
    EXPECT_EQ(past["hex"], "");
    reply_of("cdrom_sector_history_clear");
    const json h = reply_of("cdrom_sector_history");
    EXPECT_EQ(h["total"], 0);
    EXPECT_EQ(h["oldest"], 0);
    EXPECT_EQ(h["emitted"], 0);
    EXPECT_EQ(reply_of("cdrom_command_history", "\"frame_lo\":100,\"frame_hi\":99")["emitted"], 0);
    EXPECT_EQ(reply_of("warm_cd_route", "\"enable\":2")["configured"], 0);
    EXPECT_EQ(reply_of("gpu_frame_dump", "\"frame\":5,\"count\":0")["frame"], 5);
    EXPECT_EQ(error_of("gpu_frame_dump"), "missing frame");
    EXPECT_EQ(reply_of("get_quads")["count"], 0);
    EXPECT_EQ(error_of("ws_aspect_cone_site", "\"address\":\"0x80010000\""), "aspect-cone site not configured");
    EXPECT_EQ(error_of("ws_aspect_cone_site", "\"address\":\"0x8001zz\""), "address: \"0x8001zz\" is not a hexadecimal number");
    EXPECT_EQ(error_of("ws_aspect_cone_site"), "missing address");
    reply_of("spu_events_reset");
    const json e = reply_of("spu_events");
    EXPECT_EQ(e["total"], 0);
    EXPECT_EQ(e["count"], 0);
    EXPECT_EQ(error_of("audio_wav"), "missing path");
    EXPECT_EQ(error_of("audio_wav", "\"path\":\"out.wav\""), "dump failed (bad tap/path or empty ring)");
    EXPECT_EQ(error_of("sio_trace_window"), "missing seq");
    EXPECT_EQ(error_of("sio_irq_window", "\"byte_seq\":-1"), "missing byte_seq");
    EXPECT_EQ(reply_of("imask_trace")["ok"], true);
    EXPECT_EQ(error_of("evcb_walk_dump"), "evcb ring not allocated");
}

TEST(DeviceListings, QuadCaptureKeepsTheFirst32) {
    gpu_reset(1);
    gpu_gp0_write(0xE3000000);  // draw area from (0, 0)
    gpu_gp0_write(0xE4000000 | (511 << 10) | 1023);
    gpu_gp0_write(0xE5000000 | (2 << 11) | 8);  // offset (8, 2)
    reply_of("capture_quads");
    for (int q = 0; q < 40; ++q) {
        gpu_gp0_write(0x38000000 | uint32_t(q));
        gpu_gp0_write(uint32_t(10 << 16 | (10 + q)));
        gpu_gp0_write(0x00FF00);
        gpu_gp0_write(uint32_t(10 << 16 | (20 + q)));
        gpu_gp0_write(0x0000FF);
        gpu_gp0_write(uint32_t(20 << 16 | (10 + q)));
        gpu_gp0_write(0x112233);
        gpu_gp0_write(uint32_t(20 << 16 | (20 + q)));
    }
    const json r = reply_of("get_quads");
    ASSERT_EQ(r["count"], 32);
    EXPECT_EQ(r["quads"][0]["v"], json::parse("[18,12,28,12,18,22,28,22]"));
    EXPECT_EQ(r["quads"][0]["c"], json::parse("[\"0x000000\",\"0x00FF00\",\"0x0000FF\",\"0x112233\"]"));
    EXPECT_EQ(r["quads"][31]["v"][0], 18 + 31);
    EXPECT_EQ(reply_of("get_quads")["count"], 32) << "kept until the next capture";
    EXPECT_EQ(reply_of("gpu_opcodes")["opcodes"]["0x38"], 40);
}

// The switches are the precise shadow's and the GPU's; the slots and the store ring the
// shadow's own records.
TEST(PrecisionCommands, SwitchesSlotsAndTheStoreRingOfTheShadow) {
    const struct {
        const char* args;
        double tolerance;
    } cases[] = {{"\"tolerance\":0.5", 0.5}, {"", 0.5}, {"\"tolerance\":\"0.25\"", 0.25}, {"\"tolerance\":0.5", 0.5},
                 {"\"tolerance\" : 0.25", 0.25}, {"\"tolerance\":\"x\"", 0.25}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(reply_of("pgxp", c.args)["tolerance"].get<double>(), c.tolerance) << c.args;
    EXPECT_FLOAT_EQ(pgxp_match_tolerance(), 0.25f);
    const std::string text = ask_cmd("pgxp", "\"culling\":1,\"tolerance\":0.5");
    EXPECT_NE(text.find("\"tolerance\":0.500,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"culling\":1,"), std::string::npos) << text;
    EXPECT_EQ(pgxp_culling_enabled(), 1);
    EXPECT_NE(ask_cmd("geom_correction").find("\"tolerance\":0.500,"), std::string::npos);
    reply_of("pgxp", "\"cpu_mode\":1,\"position_fallback\":0,\"preserve_projection\":1");
    EXPECT_EQ(pgxp_cpu_mode_enabled(), 1);
    EXPECT_EQ(pgxp_position_fallback_enabled(), 0);
    EXPECT_EQ(pgxp_extended_range_enabled(), 1);

    if (!pgxp_store_ring(nullptr, nullptr)) {
        EXPECT_EQ(error_of("pgxp_store_ring"), "pgxp store ring not allocated (engine never armed)");
    }
    // Geometry correction with perspective texturing runs precise projection.
    json on = reply_of("pgxp", "\"geometry\":1,\"texture\":1");
    EXPECT_EQ(on["enabled"], 1) << on;
    EXPECT_EQ(on["active"], 1) << on;
    EXPECT_EQ(gpu_geometry_correction(), 1);
    EXPECT_EQ(reply_of("geom_correction")["texture_correction"], 1);

    EXPECT_EQ(reply_of("pgxp_shadow", "\"space\":\"gpr\",\"index\":32,\"count\":5")["slots"].size(), 2u)
        << "registers 32 and 33, then none";
    EXPECT_EQ(reply_of("pgxp_shadow", "\"space\":\"gte\",\"index\":30,\"count\":5")["slots"].size(), 2u);
    const uint32_t sw = 43u << 26 | 8u << 16;  // SW t0
    const uint32_t sh = 41u << 26 | 9u << 16;  // SH t1
    pgxp_cpu_track_store(nullptr, sw, 0x1F800010, 0x00100020);
    pgxp_cpu_track_store(nullptr, sw, 0x80010000, 0x11112222);
    pgxp_cpu_track_store(nullptr, sh, 0x1F800020, 0x3333);
    const json slot = reply_of("pgxp_shadow", "\"addr\":\"0x1F800010\"");
    ASSERT_EQ(slot["slots"].size(), 1u) << slot;
    EXPECT_EQ(slot["slots"][0]["value"], "0x00100020");
    EXPECT_EQ(slot["slots"][0]["live"], 1);
    const json scratch = reply_of("pgxp_store_ring", "\"addr_lo\":\"0x1F800000\",\"addr_hi\":\"0x1F800400\"");
    ASSERT_EQ(scratch["count"], 2) << scratch;
    EXPECT_EQ(scratch["stores"][0]["a"], "0x1F800010") << "oldest first";
    EXPECT_EQ(scratch["stores"][0]["op"], "0x2B");
    EXPECT_EQ(scratch["stores"][1]["a"], "0x1F800020");
    EXPECT_EQ(scratch["stores"][1]["reg"], 9);
    EXPECT_EQ(reply_of("pgxp_store_ring", "\"count\":1")["stores"][0]["a"], "0x1F800020") << "the newest";
    EXPECT_EQ(error_of("pgxp_store_ring", "\"addr_lo\":\"xyz\""), "addr_lo: \"xyz\" is not a hexadecimal number");

    reply_of("pgxp", "\"geometry\":0,\"texture\":0,\"cpu_mode\":0,\"culling\":0,\"position_fallback\":1,"
                     "\"preserve_projection\":0");
    EXPECT_EQ(pgxp_precise_enabled(), 0);
    EXPECT_EQ(reply_of("gte_ring_dump", "\"count\":0")["emitted"], 0);
}

TEST(WatchCommands, EightSlotsLowestFirst) {
    for (int i = 0; i < 8; ++i) {
        const uint32_t addr = i == 1 ? 0x80001000 : 0x80002000 + uint32_t(i);
        char text[64];
        std::snprintf(text, sizeof text, "\"addr\":\"0x%08X\"", addr);
        EXPECT_EQ(reply_of("watch", text)["slot"], i);
    }
    EXPECT_EQ(error_of("watch", "\"addr\":\"0x80003000\""), "all watchpoint slots full (max 8)");
    EXPECT_EQ(reply_of("unwatch", "\"addr\":\"0x80002003\"")["ok"], true);
    EXPECT_EQ(reply_of("watch", "\"addr\":\"80001000\"")["slot"], 3);
    EXPECT_EQ(reply_of("unwatch", "\"addr\":\"0x80001000\"")["ok"], true);
    EXPECT_EQ(reply_of("watch", "\"addr\":\"0x80004000\"")["slot"], 1) << "the lower of the doubled slots was freed";
    EXPECT_EQ(reply_of("unwatch", "\"addr\":\"0x80001000\"")["ok"], true);
    EXPECT_EQ(error_of("unwatch", "\"addr\":\"0x80001000\""), "watchpoint not found");
    EXPECT_EQ(error_of("watch"), "missing addr");
}

class CardScript : public ::testing::Test {
protected:
    void SetUp() override {
        sio_test::power_on();
        memcard_load(dir.path().c_str(), nullptr);
        card_read_log_reset();
        card_data_write_reset();
    }
    // A read of `sector` on slot 0, byte by byte; `after_first_data` runs once the first
    // data byte has been read from RX.
    template <typename Hook>
    void read_sector(uint16_t sector, Hook after_first_data) {
        sio_test::select(0);
        const uint8_t head[] = {0x81, 0x52, 0, 0, uint8_t(sector >> 8), uint8_t(sector), 0, 0, 0, 0};
        for (uint8_t b : head) sio_test::exchange(b);
        for (int i = 0; i < 128; ++i) {
            sio_test::exchange(0);
            if (i == 0) after_first_data();
        }
        sio_test::exchange(0);  // checksum
        sio_test::exchange(0);  // end byte
        sio_test::deselect();
    }
    vt_test::TempDir dir;
};

TEST_F(CardScript, ReadLogAndDataWriteTrace) {
    uint8_t data[128] = {0x5A, 0x11};
    ASSERT_EQ(memcard_write_sector(0, 0x12, data), 0);
    read_sector(0x12, [] {
        mem_write16(0x80001000, 0x0000125B);  // another byte: the match stays armed
        mem_write16(0x80001002, 0x0000125A);
    });
    const json s = reply_of("card_read_summary");
    ASSERT_EQ(s["count"], 1);
    EXPECT_EQ(s["cap"], 32);
    EXPECT_EQ(s["entries"][0]["sector"], 18);
    EXPECT_EQ(s["entries"][0]["dest_ram"], "0x00000000");
    EXPECT_EQ(s["entries"][0]["data_peek"], "5A110000000000000000000000000000");
    const json w = reply_of("card_data_writes");
    ASSERT_GE(w["count"].get<int>(), 1);
    EXPECT_EQ(w["entries"][0]["width"], 2);
    EXPECT_EQ(w["entries"][0]["value"], "0x0000125A");
    EXPECT_EQ(w["entries"][0]["addr"], "0x00001002");
    EXPECT_EQ(w["entries"][0]["seq"], 0);
    reply_of("card_data_writes_reset");
    EXPECT_EQ(reply_of("card_data_writes")["total_seq"], 0);

    for (int i = 1; i < 33; ++i) read_sector(uint16_t(i), [] {});
    EXPECT_EQ(reply_of("card_read_summary")["count"], 32) << "the 33rd read is not logged";
    reply_of("card_read_summary_reset");
    EXPECT_EQ(reply_of("card_read_summary")["count"], 0);

    const json t = reply_of("card_txn_dump", "\"slot\":1");
    EXPECT_EQ(t["emitted"], 0);
    EXPECT_GE(t["total_closed"].get<uint32_t>(), 33u);
    const json t0 = reply_of("card_txn_dump", "\"slot\":0,\"count\":1");
    ASSERT_EQ(t0["emitted"], 1);
    EXPECT_EQ(t0["entries"][0]["end_reason"], "success");
    EXPECT_EQ(t0["entries"][0]["tx"].size(), t0["entries"][0]["bytes"].get<size_t>());
}

TEST_F(CardScript, BufferDumpBounds) {
    const struct {
        const char* args;
        const char* error;
        int len;
    } cases[] = {
        {"\"offset\":131071,\"len\":16", nullptr, 1},
        {"\"offset\":131072", "slot empty or read failed", 0},
        {"\"offset\":131073", "bad offset", 0},
        {"\"slot\":2", "bad slot", 0},
        {"\"len\":0", "bad len", 0},
        {"\"len\":4", nullptr, 4},
    };
    for (const auto& c : cases) {
        const json r = reply_of("card_buffer_dump", c.args);
        if (c.error) {
            EXPECT_EQ(r["error"], c.error) << c.args;
        } else {
            EXPECT_EQ(r["len"], c.len) << c.args;
            EXPECT_EQ(r["hex"].get<std::string>().size(), size_t(c.len) * 2) << c.args;
        }
    }
    EXPECT_EQ(reply_of("card_buffer_dump", "\"len\":2")["hex"], "4d43");
}

TEST_F(CardScript, CardPathsAreJsonText) {
    const std::string folder = dir.path() + "/saves\\\"q\"";
    std::filesystem::create_directories(folder);
    memcard_load(folder.c_str(), nullptr);
    const std::string text = ask_cmd("mc_status");
    EXPECT_NE(text.find("saves\\\\\\\"q\\\"/card1.mcd"), std::string::npos) << text;
    const json r = json::parse(text, nullptr, false);
    ASSERT_FALSE(r.is_discarded()) << text;
    EXPECT_EQ(r["slot0"]["path"], folder + "/card1.mcd");
    EXPECT_EQ(r["slot0"]["magic"], "MC");
    EXPECT_EQ(r["slot0"]["flush_result"], 0);
}

}  // namespace
