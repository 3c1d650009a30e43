// The device command families on a headless console that booted the demo disc in
// process: what the GTE, GPU, CD-ROM, SPU, serial port and cards kept of the boot.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "../guest/demo/demo.h"
#include "console_machine.h"
#include "core/time/sched.h"
#include "debug/server/debug_server.h"
#include "debug_fixture.h"
#include "devices/sio/memcard.h"
#include "devices/sio/pad.h"
#include "temp_dir.h"

using debug_test::ask_cmd;
using debug_test::reply_of;
using nlohmann::json;

namespace {

std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

// Writes the word to RAM lowest byte first, as the guest reads it, without going through the bus:
// 0x80001000 is stored as 00 10 00 80.
void put32(uint32_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) mem_ram()[offset + i] = uint8_t(value >> (8 * i));
}

// The demo is booted once for the whole suite, and the tests then query that one machine. What a
// test writes to RAM or to the input route stays for those after it.
class DemoMachine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static because the debug side keeps a pointer to the state after this function returns;
        // the card directory likewise has to last through the tests.
        static cpu_state cpu;
        static vt_test::TempDir cards;
        vt_test::reset_console(cpu, guest_file("bootrom.rom"), guest_file("demo.cue"));
        memcard_load(cards.path().c_str(), nullptr);
        // Pad bits are active low, so 0xFFFF means that no button is held.
        sio_set_pad_buttons(0, 0xFFFF);
        cpu_state_enter_reset(&cpu);
        sched_run(&cpu);
        debug_set_context(&cpu);
    }
};

// Control registers 24 and 25 hold the screen offset in 16.16 fixed point: 0x00A00000 is 160 and
// 0x00780000 is 120, the centre of the demo's 320x240 picture. Register 26 is the projection
// distance, 256.
TEST_F(DemoMachine, GteRegistersOfTheRememberedContext) {
    const json r = reply_of("gte_state");
    ASSERT_EQ(r["ok"], true);
    ASSERT_EQ(r["gte_ctrl"].size(), 32u);
    ASSERT_EQ(r["gte_data"].size(), 32u);
    EXPECT_EQ(r["gte_ctrl"][24], "0x00A00000");
    EXPECT_EQ(r["gte_ctrl"][25], "0x00780000");
    EXPECT_EQ(r["gte_ctrl"][26], "0x00000100");
}

TEST_F(DemoMachine, GpuDisplayOpcodesAndUploads) {
    const json s = reply_of("gpu_state");
    EXPECT_EQ(s["width"], 320);
    // The demo's vertical range is NTSC's lines 16..256.
    EXPECT_EQ(s["height"], 240);
    EXPECT_EQ(s["display_x"], 0);
    EXPECT_EQ(s["display_y"], 0);
    EXPECT_EQ(s["depth"], 15);
    EXPECT_EQ(s["ws"]["configured"], 0);
    // The count covers the whole run and comes to one 0x20 command for each demo frame.
    EXPECT_EQ(reply_of("gpu_opcodes")["opcodes"]["0x20"], DEMO_FRAMES);
    const json a0 = reply_of("a0_history");
    ASSERT_GE(a0["count"].get<int>(), 1);
    const json& first = a0["uploads"][0];
    EXPECT_EQ(first["x"], 640);
    EXPECT_EQ(first["y"], 0);
    EXPECT_EQ(first["w"], 16);
    EXPECT_EQ(first["h"], 16);
    EXPECT_EQ(first["stk"].size(), 10u);
}

TEST_F(DemoMachine, CdromStateAndTheBootsReadCommands) {
    const json s = reply_of("cdrom_state");
    EXPECT_EQ(s["has_disc"], 1);
    const json h = reply_of("cdrom_command_history", "\"count\":8192");
    int reads = 0;
    for (const json& e : h["entries"])
        if (e["kind"] == "exec" && (e["cmd"] == "0x06" || e["cmd"] == "0x1B")) ++reads;
    EXPECT_GT(reads, 0) << h.dump().substr(0, 2000);
    EXPECT_EQ(h["emitted"].get<size_t>(), h["entries"].size());
    // Newest first.
    ASSERT_GE(h["entries"].size(), 2u);
    EXPECT_GT(h["entries"][0]["seq"].get<uint64_t>(), h["entries"][1]["seq"].get<uint64_t>());
    // A frame range whose low end is above its high end selects nothing and is not an error.
    EXPECT_EQ(reply_of("cdrom_command_history", "\"frame_lo\":100,\"frame_hi\":99")["emitted"], 0);
}

TEST_F(DemoMachine, SpuRamAndVoiceZero) {
    EXPECT_EQ(reply_of("spu_ram", "\"addr\":4096,\"len\":16")["hex"], "00077777777777777777888888888888");
    const json v = reply_of("spu_voices");
    ASSERT_EQ(v["voices"].size(), 24u);
    EXPECT_EQ(v["voices"][0]["active"], 1);
    // Sound RAM is 0x80000 bytes long. From 0x7FFF0 only 16 of the 64 bytes asked for remain, and
    // 524288 is the first address past the end, which gives an empty reply.
    const json tail = reply_of("spu_ram", "\"addr\":\"0x7FFF0\",\"len\":64");
    EXPECT_EQ(tail["len"], 16);
    EXPECT_EQ(tail["hex"].get<std::string>().size(), 32u);
    const json past = reply_of("spu_ram", "\"addr\":524288");
    EXPECT_EQ(past["len"], 0);
    EXPECT_EQ(past["hex"], "");
}

TEST_F(DemoMachine, SerialTraceHasThePadsIdAnswer) {
    const json t = reply_of("sio_trace", "\"count\":4096");
    bool found = false;
    // The link is full duplex: the pad sends its ID byte 0x41 while the console is still sending
    // 0x42, so both appear in one entry.
    for (const json& e : t["entries"]) found = found || (e["tx"] == "0x42" && e["rx"] == "0x41");
    EXPECT_TRUE(found);
    EXPECT_GT(t["total"].get<uint32_t>(), 0u);
    // A count of 0 is raised to 1.
    EXPECT_EQ(reply_of("sio_trace", "\"count\":0")["entries"].size(), 1u);
}

TEST_F(DemoMachine, PadStatusAtStartAndANewCard) {
    const json p = reply_of("pad_status");
    EXPECT_EQ(p["override"], -1);
    EXPECT_EQ(p["override_frames"], 0);
    EXPECT_EQ(p["override_axes"], json::parse("[128,128,128,128]"));
    EXPECT_EQ(p["host_buttons"], "0xFFFF");
    EXPECT_EQ(p["slot0"]["connected"], true);
    // The card directory started out empty, so the card found in slot 0, with its "MC" mark, comes
    // from loading the cards.
    const json m = reply_of("mc_status");
    EXPECT_EQ(m["slot0"]["magic"], "MC");
    EXPECT_EQ(m["slot0"]["magic_hex"], "4D43");
    EXPECT_EQ(m["slot0"]["present"], true);
}

// The command takes the table's address from 0x120 and its size in bytes from 0x124 at the time of
// the request. An entry is 28 bytes: 0x1C0 / 28 gives 16 entries, 0x400 / 28 gives 36, which is
// cut to 32, and 27 bytes hold none.
TEST_F(DemoMachine, EventBlocksAreReadLive) {
    const struct {
        uint32_t size;
        size_t entries;
    } cases[] = {{0x1C0, 16}, {0x400, 32}, {27, 0}};
    for (const auto& c : cases) {
        put32(0x120, 0x80001000);
        put32(0x124, c.size);
        put32(0x1000 + 28, 0xF0000009);  // entry 1's class
        const json r = reply_of("evcb_snapshot");
        ASSERT_EQ(r["ok"], true) << c.size;
        const json& s = r["snapshot"];
        EXPECT_EQ(s["entries"].size(), c.entries) << c.size;
        EXPECT_EQ(s["entry_count"], c.entries);
        EXPECT_EQ(s["evcb_total_bytes"], c.size);
        EXPECT_EQ(s["evcb_base"], "0x80001000");
        EXPECT_EQ(s["tag"], "entry");
        EXPECT_EQ(s["seq"], 18446744073709551615ull);
        if (c.entries > 1) {
            EXPECT_EQ(s["entries"][1]["class"], "0xF0000009");
        }
    }
}

TEST_F(DemoMachine, TheRouteStartsAtAFrameStillAhead) {
    const uint64_t now = reply_of("frame")["frame"];
    // Frame 1 has to lie in the past for the first start below. The guest does not run between the
    // requests, so the frame number stays the same throughout.
    ASSERT_GT(now, 1u);
    reply_of("input_route_clear");
    reply_of("input_route_append", "\"frames\":4,\"buttons\":65535");
    EXPECT_EQ(reply_of("input_route_start", "\"at_frame\":1")["start_frame"], now) << "a frame gone by: at once";
    // Stopping keeps the appended step, so the second start still has all 4 frames to go.
    reply_of("input_route_stop");
    const json later = reply_of("input_route_start", "\"at_frame\":" + std::to_string(now + 100));
    EXPECT_EQ(later["start_frame"], now + 100);
    EXPECT_EQ(later["waiting_for_load"], false);
    const json s = reply_of("input_route_status");
    EXPECT_EQ(s["remaining"], 4);
    EXPECT_EQ(s["index"], 0);
    EXPECT_EQ(reply_of("pad_status")["pad"], "0xFFFF") << "the guest's pad is not changed";
    // The route belongs to the shared machine, so it is emptied again for whatever test runs next.
    reply_of("input_route_clear");
}

}  // namespace
