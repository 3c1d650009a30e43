// The execution traces on the running demo, tried as a new user would: the kernel call
// the demo makes each frame (its memcpy of the result words to the scratchpad) in the
// dispatch ring, the call trace and the freeze on that target, the pointer call to the
// frame step in the register-call watch, the guest cycle profile and the event ring.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/time/vblank.h"
#include "files.h"
#include "guest_symbols.h"
#include "program_client.h"

using namespace debug_test;
using nlohmann::json;

namespace {

constexpr const char* kKernelCall = "0x000000A0";  // the A0 vector the demo's memcpy enters
constexpr const char* kScratchCopy = "0x1F8003C0";  // where it copies the result words

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

TEST(DebugProgram, ExecutionTracesOnTheRunningDemo) {
    startup_test::Sandbox box;
    const int pid = box.start(live_run(), "run");
    const int port = listening_port(box, "run");
    ASSERT_GT(port, 0);
    wait_for_drawn_frame(box, port);
    const auto ask = [&](std::vector<std::string> args) {
        const json j = ask_json(box, port, args);
        EXPECT_EQ(j.value("ok", false), true) << args[0] << ": " << j.dump();
        return j;
    };
    // Asks until `done` holds for the answer (30 s at most).
    const auto ask_until = [&](std::vector<std::string> args, const std::function<bool(const json&)>& done) {
        json j;
        for (int i = 0; i < 1500 && !done(j = ask(args)); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(done(j)) << j.dump();
        return j;
    };
    const auto symbols = vt_test::read_guest_symbols(guest_file("demo-live.sym"));

    // The kernel call is dispatched once a frame, a frame of cycles apart, once the demo's
    // loop runs (its start-up made a kernel call of its own, two frames earlier).
    ask_until({"read_ram", "addr=0x80000F84", "len=1"}, [](const json& j) {
        return std::stoul(j.value("hex", "00"), nullptr, 16) >= 4;  // frames drawn
    });
    const json disp = ask({"disp_ring", "count=128"});
    std::vector<uint64_t> calls;
    for (const json& e : disp["entries"])
        if (e["target"] == kKernelCall) calls.push_back(e["cycle"]);
    ASSERT_GE(calls.size(), 2u) << disp.dump();
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_NEAR(double(calls[i] - calls[i - 1]), VBLANK_CYCLES_NTSC, 20000.0);

    // The call trace on that target: one call a frame, the frames rising by one.
    EXPECT_EQ(ask({"fntrace_arm", std::string("target=") + kKernelCall})["armed"], 1);
    const json trace = ask_until({"fntrace_dump", "count=6"}, [](const json& j) { return j.value("emitted", 0) >= 6; });
    const json& calls_newest_first = trace["entries"];
    for (size_t i = 0; i < calls_newest_first.size(); ++i) {
        const json& e = calls_newest_first[i];
        EXPECT_EQ(e["target"], kKernelCall) << e.dump();
        EXPECT_EQ(e["a0"], kScratchCopy) << e.dump();
        if (i) {
            EXPECT_EQ(e["frame"].get<int>() + 1, calls_newest_first[i - 1]["frame"].get<int>()) << trace.dump();
        }
    }

    // Freezing on it: the first dispatch after the request is the snapshot.
    EXPECT_EQ(ask({"insn_freeze_target", std::string("target=") + kKernelCall})["freeze_on_target"], kKernelCall);
    const json snap = ask_until({"insn_freeze_snapshot"}, [](const json& j) { return j.value("valid", 0) == 1; });
    EXPECT_EQ(snap["pc"], kKernelCall);
    EXPECT_EQ(snap["regs"]["a0"], kScratchCopy);

    // The register-call watch over the demo's text sees the pointer call to the frame step.
    const std::string text_lo = hex(symbols.at("_start")), text_hi = hex(symbols.at("kQuarterSine"));
    EXPECT_EQ(ask({"callret_watch", "lo=" + text_lo, "hi=" + text_hi})["armed"], true);
    const json watch = ask_until({"callret_watch"}, [](const json& j) { return j.value("total", 0) >= 3; });
    const std::string step = hex(symbols.at("draw_frame"));
    const json& watched = watch["entries"];
    ASSERT_GE(watched.size(), 3u);
    for (size_t i = 0; i < watched.size(); ++i) {
        EXPECT_EQ(watched[i]["tgt"], step) << watched[i].dump();
        EXPECT_EQ(watched[i]["path"], 14) << "followed inline: " << watched[i].dump();
        if (i) {
            EXPECT_EQ(watched[i]["f"].get<int>(), watched[i - 1]["f"].get<int>() + 1) << watch.dump();
        }
    }
    ask({"callret_watch", "disarm=1"});

    // The guest cycle profile: the default period, a growing total, shares and the file.
    const json first = ask({"gcp_ring"});
    EXPECT_EQ(first["period"], 4096);
    ask_until({"gcp_ring"}, [&](const json& j) { return j.value("total", 0ull) > first["total"].get<uint64_t>(); });
    const json top = ask({"gcp_ring", "key=fn", "top=3"});
    ASSERT_FALSE(top["top"].empty()) << top.dump();
    EXPECT_LE(top["top"].size(), 3u);
    uint64_t shown = 0;
    for (const json& t : top["top"]) {
        shown += t["weight"].get<uint64_t>();
        EXPECT_NEAR(t["share"].get<double>(), double(t["weight"].get<uint64_t>()) / top["weight"].get<double>(), 1e-4);
    }
    EXPECT_LE(shown + top["drops"].get<uint64_t>(), top["weight"].get<uint64_t>());
    const json csv = ask({"gcp_ring", "path=p.csv"});
    const std::string file = vt_test::read_file(box.user_dir() + "/debug/p.csv");
    EXPECT_EQ(file.rfind("seq,cycle,frame,weight,phase,flags,block,fn,ra,native,disp\n", 0), 0u);
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), csv["rows"].get<long>() + 1);

    // The event ring: status raises, and the vblank's and the pad ACKs' device events.
    const json ring = ask({"event_ring_tail", "n=400"});
    bool raise = false, vblank_event = false, ack_event = false;
    for (const json& e : ring["ring"]["events"]) {
        raise = raise || e["kind"] == "ISTAT_RAISE";
        vblank_event = vblank_event || (e["kind"] == "DEQ" && e["detail"] == 16);
        ack_event = ack_event || (e["kind"] == "DEQ" && e["detail"] == 28);
    }
    EXPECT_TRUE(raise && vblank_event && ack_event) << ring.dump();

    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
}

}  // namespace
