// What start-up hands to the running program: the game description's site tables and
// guest timing, the interpreter's dispatch counters in the run report, the drive and
// movie decoder the host frame reads, and the audio pump that keeps the SPU's output
// drained over a long run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "../guest/report_exits/report_exits.h"
#include "../guest/spu_frames/spu_frames.h"
#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp.h"
#include "core/interp/interp_entry.h"
#include "core/time/sched.h"
#include "core/time/vblank.h"
#include "devices/gte/gte_project.h"
#include "devices/gte/pgxp/pgxp_cpu.h"
#include "devices/gte/pgxp/pgxp_options.h"
#include "devices/sio/pad.h"
#include "devices/spu/spu.h"
#include "devices/spu/spu_capture.h"
#include "files.h"
#include "host/audio/audio_output.h"
#include "host/frame/host_frame.h"
#include "host/startup/startup_state.h"
#include "program_run.h"

using namespace startup_test;

namespace {

std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

// The demo's description with site tables after it: ADDU $v0, $a0, $a1 at the entry
// point (clamped on $a0) and an ORI with two replacement immediates.
constexpr uint32_t kAddu = 0x00851021, kOri = 0x34420010;
const std::string kSites =
    "\n[[draw_distance.clamp]]\naddress = \"0x80010000\"\nexpected = \"0x00851021\"\nreg = 4\nmax = 1000\n"
    "\n[[mod_immediate.sites]]\naddress = \"0x80010010\"\nexpected = \"0x34420010\"\ngroup = 3\nvalues = [32, 48]\n";

// The start-up phases on the demo's description with `lines` after it; `report` prints
// what the test reads on standard error.
vt_test::ChildResult demo_phases(const std::string& lines, void (*report)()) {
    Sandbox box;
    const std::string toml = box.write("game.toml", vt_test::read_file(guest_file("demo.toml")) + lines);
    return run_phases_in_child({"--headless", "--bios", boot_rom(), "--game", toml},
                               [report](startup_state&) { report(); });
}

TEST(SiteTables, GameDescriptionTablesAreInstalledAndOff) {
    Sandbox box;
    const std::string toml = box.write("game.toml", vt_test::read_file(guest_file("demo.toml")) + kSites);
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game", toml});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("morvelant: site tables: 1 draw-distance clamp(s) (off until a mod enables it), 1 mod "
                         "immediate site(s)\n"),
              std::string::npos)
        << r.out;

    // The entries as the interpreter looks them up.
    const vt_test::ChildResult c =
        run_phases_in_child({"--headless", "--bios", boot_rom(), "--game", toml}, [](startup_state&) {
            const clamp_site* clamp = clamp_table_find(0x80010000, kAddu);
            std::fprintf(stderr, "clamp=%s reg=%u max=%d active=%d\n", clamp ? "found" : "none", clamp ? clamp->reg : 0,
                         clamp ? clamp->max : 0, clamp_table_active());
            std::fprintf(stderr, "other word=%s\n", clamp_table_find(0x00010000, kAddu + 1) ? "found" : "none");
            // No group is selected, so the word stays; selecting the site's group picks a value.
            std::fprintf(stderr, "unselected=%08X\n", immediate_select(0x80010010, kOri));
            immediate_selector_set(3, 2);
            std::fprintf(stderr, "selected=%08X\n", immediate_select(0x80010010, kOri));
        });
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_NE(c.err.find("clamp=found reg=4 max=1000 active=0\nother word=none\nunselected=34420010\n"
                         "selected=34420030\n"),
              std::string::npos)
        << c.err;
}

TEST(SiteTables, NoTablesNoLine) {
    Sandbox box;
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game", guest_file("demo.toml")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("morvelant: site tables:"), std::string::npos) << r.out;
}

TEST(RunReport, HoldsTheInterpreterDispatchCounters) {
    Sandbox box;
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game", guest_file("demo.toml")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const nlohmann::json report =
        nlohmann::json::parse(vt_test::read_file(box.user_dir() + "/psx_last_run_report.json"), nullptr, false);
    ASSERT_TRUE(report.is_object());
    for (const char* name : {"reentry_interp_8001A954", "dispatch_8001A954", "dispatch_80046264"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(report.contains(name));
        const nlohmann::json& c = report[name];
        EXPECT_TRUE(c["history"].is_array());
        // The demo never enters the game's two functions: no frame was counted.
        EXPECT_EQ(c["cur_frame"], 0xFFFFFFFFu);
        EXPECT_EQ(c["max_per_frame"], 0);
    }
    // The counters come among the optional members, before the native stack.
    const std::string text = vt_test::read_file(box.user_dir() + "/psx_last_run_report.json");
    EXPECT_LT(text.find("\"recent_fn\""), text.find("\"reentry_interp_8001A954\""));
    EXPECT_LT(text.find("\"dispatch_80046264\""), text.find("\"native_stack\""));
}

// The interpreter's own records reach the report: the block run that ended on a word
// it has no instruction for, and the entry at which the recursion guard stopped the run.
TEST(RunReport, HoldsTheInterpretersAbortAndRecursionRecords) {
    struct Case {
        const char* rom;
        int exit_code;
        const char* reason;  // of interp_unsupported
        std::string pc, insn;
        unsigned insns;
        std::string recursion_func;
    } const cases[] = {
        {"report_abort.rom", 0, "primary opcode", "0xBFC00010", "0xFC000000", 4, "0x00000000"},
        {"report_recurse.rom", 1, "(none)", "0x00000000", "0x00000000", 0, "0xBFC00010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rom);
        Sandbox box;
        const ProgramResult r = box.run({"--headless", "--bios", guest_file(c.rom)});
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        const nlohmann::json report =
            nlohmann::json::parse(vt_test::read_file(box.user_dir() + "/psx_last_run_report.json"), nullptr, false);
        ASSERT_TRUE(report.is_object());
        const nlohmann::json& u = report["interp_unsupported"];
        EXPECT_EQ(u["reason"], c.reason);
        EXPECT_EQ(u["pc"], c.pc);
        EXPECT_EQ(u["insn"], c.insn);
        EXPECT_EQ(u["insns_into_block"], c.insns);
        if (c.insns) {
            EXPECT_EQ(u["block_entry"], "0xBFC00000");
            EXPECT_EQ(u["midblock_count"], 1);
        }
        EXPECT_EQ(report["recursion_func"], c.recursion_func);
    }
    static_assert(REPORT_RECURSE_PC == 0xBFC00010 && REPORT_ABORT_WORD == 0xFC000000, "the cases' addresses");
}

// The fatal freeze dump holds the serial port's own state: its status register stands at
// the value the port's reset gives it (it read 0 while nothing handed the port's state on).
TEST(FreezeDump, HoldsTheSerialPortsState) {
    Sandbox box;
    const ProgramResult r = box.run({"--headless", "--bios", guest_file("report_recurse.rom")});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    std::string dump;
    for (const auto& e : std::filesystem::directory_iterator(box.user_dir()))
        if (e.path().filename().string().rfind("psx_freeze_dump_", 0) == 0) dump = e.path().string();
    ASSERT_FALSE(dump.empty());
    const nlohmann::json d = nlohmann::json::parse(vt_test::read_file(dump), nullptr, false);
    ASSERT_TRUE(d.is_object());
    EXPECT_EQ(d["wedge_kind_name"], "fatal");
    EXPECT_EQ(d["sio_stat"], "0x0005");
    EXPECT_EQ(d["sio_ctrl"], "0x0000");
    EXPECT_EQ(d["tx_writes"], 0);
}

// The game description's timing keys and their switches reach the core before the run.
struct TimingCase {
    const char* name;
    std::string toml;  // after the demo's description
    std::map<std::string, std::string> env;
    std::string line;  // expected on standard output
};

const TimingCase kTimingCases[] = {
    {"a guest clock divisor with a RAM gate",
     "\n[timing]\nguest_cycle_scale = 2\nguest_cycle_scale_gate = {addr = 0x80000200, value = 1}\n",
     {},
     "[timing] guest_cycle_scale 2, RAM gate (instructions charge 1/2 of their guest cycles; VBlank/timers/CD/SPU/DMA "
     "unchanged)\n"},
    {"the divisor switch over the description",
     "\n[timing]\nguest_cycle_scale = 2\n",
     {{"PSX_GUEST_CYCLE_SCALE", "3"}},
     "[timing] guest_cycle_scale 3 (instructions charge 1/3 of their guest cycles; VBlank/timers/CD/SPU/DMA "
     "unchanged)\n"},
    {"the thread scheduler's default",
     "\n[runtime]\nhle_scheduler = false\n",
     {},
     "morvelant: thread scheduler = LLE (host fibers) (PSX_HLE_SCHEDULER)\n"},
    {"the scheduler switch over the default",
     "\n[runtime]\nhle_scheduler = false\n",
     {{"PSX_HLE_SCHEDULER", "1"}},
     "morvelant: thread scheduler = HLE (deterministic TCB) (PSX_HLE_SCHEDULER)\n"},
};

class GuestTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(GuestTiming, ReachesTheRun) {
    const TimingCase& c = GetParam();
    Sandbox box;
    for (const auto& [k, v] : c.env) box.env[k] = v;
    const std::string toml = box.write("game.toml", vt_test::read_file(guest_file("demo.toml")) + c.toml);
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game", toml});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, GuestTiming, ::testing::ValuesIn(kTimingCases),
                         [](const auto& info) { return case_name(info.param.name); });

// The game text's window reaches the memory bus: its end as the overlay floor, its base
// as the low bound, [runtime] overlay_region_floor and PSX_OVERLAY_REGION_FLOOR over it.
struct WindowCase {
    const char* name;
    const char* load_address;
    std::string runtime;  // [runtime] lines
    const char* env;      // PSX_OVERLAY_REGION_FLOOR, or null
    uint32_t floor, text_lo;
};

const WindowCase kWindowCases[] = {
    {"the text's end", "0x80010000", "", nullptr, 0x10800, 0x10000},
    {"a text above the kernel", "0x80020000", "", nullptr, 0x20800, 0x20000},
    {"the description's floor", "0x80020000", "overlay_region_floor = \"0x80120000\"\n", nullptr, 0x120000, 0x20000},
    {"the switch over the description's floor, masked", "0x80020000", "overlay_region_floor = \"0x80120000\"\n",
     "0xA0130000", 0x130000, 0x20000},
    {"a switch below the kernel's end is left", "0x80020000", "", "0x8000", 0x20800, 0x20000},
};

class ImageWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ImageWindow, ReachesTheBus) {
    const WindowCase& c = GetParam();
    Sandbox box;
    std::string text = vt_test::read_file(guest_file("demo.toml")) + "\n[runtime]\n" + c.runtime;
    const std::string demo_base = "\"0x80010000\"";
    text.replace(text.find("load_address = " + demo_base) + 15, demo_base.size(),
                 std::string("\"") + c.load_address + "\"");
    const std::string toml = box.write("game.toml", text);
    if (c.env) setenv("PSX_OVERLAY_REGION_FLOOR", c.env, 1);
    const vt_test::ChildResult r =
        run_phases_in_child({"--headless", "--bios", boot_rom(), "--game", toml}, [](startup_state&) {
            std::fprintf(stderr, "floor=%X text_lo=%X\n", mem_overlay_region_floor(), mem_text_image_lo());
        });
    unsetenv("PSX_OVERLAY_REGION_FLOOR");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    char line[128], seen[64];
    std::snprintf(line, sizeof line,
                  "morvelant: overlay_region_floor = 0x%05X (game text end), text_image_lo = 0x%05X\n", c.floor,
                  c.text_lo);
    std::snprintf(seen, sizeof seen, "floor=%X text_lo=%X\n", c.floor, c.text_lo);
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(seen), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageWindow, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return case_name(info.param.name); });

// The backdrop's functions reach the GTE, which projects them unsqueezed.
TEST(WidescreenSection, UnsquashFunctionsAreExemptFromTheSquash) {
    const vt_test::ChildResult c =
        demo_phases("\n[widescreen.backdrop]\nunsquash_funcs = [\"0x80012340\", \"0x80012380\"]\n",
                    [] { std::fprintf(stderr, "exempt=%u\n", gte_aspect_exception_count()); });
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_NE(c.err.find("exempt=2\n"), std::string::npos) << c.err;
}

// The demo leaves its magic word at 0x80000F80: the option's value is kept at exit.
TEST(GameOptions, ArmedAtStartAndKeptAtExit) {
    Sandbox box;
    const std::string toml = box.write("game.toml", vt_test::read_file(guest_file("demo.toml")));
    box.write("game_options.toml", "[[option]]\nname = \"magic\"\naddr = \"0x80000F80\"\nsize = 2\n");
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game", toml});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string kept = box.user_dir() + "/SLUS-99999.options";
    EXPECT_NE(r.out.find("morvelant: game options persistence armed (1 field(s)) -> " + kept + "\n"), std::string::npos)
        << r.out;
    EXPECT_NE(vt_test::read_file(kept).find("magic=" + std::to_string(0x4544)), std::string::npos)
        << vt_test::read_file(kept);

    box.write("game_options.toml", "[[option]]\nname = \"magic\"\n");
    const ProgramResult broken = box.run({"--headless", "--bios", boot_rom(), "--game", toml});
    EXPECT_EQ(broken.exit_code, 0) << broken.err;
    EXPECT_NE(broken.err.find("morvelant: game_options.toml ignored: "), std::string::npos) << broken.err;
    EXPECT_EQ(broken.out.find("game options persistence armed"), std::string::npos);
}

// The game description's switches reach their devices: the enhanced-audio choice the
// SPU's shadow mix, legacy_pad_config the pads' configuration replies.
TEST(GameOptions, SwitchesReachTheirDevices) {
    const struct {
        const char* key;
        void (*report)();
    } cases[] = {
        {"[audio]\nspu_hq", [] { std::fprintf(stderr, "got=%d\n", spu_shadow_enabled()); }},
        {"[controller]\nlegacy_pad_config", [] { std::fprintf(stderr, "got=%u\n", sio_legacy_pad_config()); }},
    };
    for (const auto& c : cases)
        for (const char* value : {"true", "false"}) {
            SCOPED_TRACE(std::string(c.key) + " = " + value);
            const vt_test::ChildResult r = demo_phases("\n" + std::string(c.key) + " = " + value + "\n", c.report);
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_NE(r.err.find(std::string("got=") + (value[0] == 't' ? "1" : "0") + "\n"), std::string::npos)
                << r.err;
        }
}

// The game description's precise-geometry keys reach the shadow's switches.
TEST(GameOptions, PreciseGeometryKeysReachTheShadow) {
    setenv("PSX_GEOMETRY_CORRECTION", "1", 1);
    const vt_test::ChildResult c = demo_phases(
        "\n[video]\npgxp_cpu_mode = true\npgxp_tolerance = 0.25\npgxp_position_fallback = false\n"
        "pgxp_preserve_projection = true\n",
        [] {
            std::fprintf(stderr, "cpu=%d tolerance=%.3f fallback=%d extended=%d\n", pgxp_cpu_mode_enabled(),
                         double(pgxp_match_tolerance()), pgxp_position_fallback_enabled(),
                         pgxp_extended_range_enabled());
        });
    unsetenv("PSX_GEOMETRY_CORRECTION");
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_NE(c.err.find("cpu=1 tolerance=0.250 fallback=0 extended=1\n"), std::string::npos) << c.err;
}

// Exact stepping is read before the devices run (a whole run in it would be slow).
TEST(GuestTiming, ConservativeSteppingSwitch) {
    for (const char* value : {"1", "0"}) {
        setenv("PSX_EVENT_STEP_CONSERVATIVE", value, 1);
        const vt_test::ChildResult c = run_phases_in_child({"--headless", "--bios", boot_rom()}, [](startup_state&) {
            std::fprintf(stderr, "stepped=%d\n", sched_state.stepped);
        });
        unsetenv("PSX_EVENT_STEP_CONSERVATIVE");
        EXPECT_EQ(c.exit_code, 0) << c.err;
        EXPECT_NE(c.err.find(std::string("stepped=") + value + "\n"), std::string::npos) << c.err;
    }
}

// A state load drops what the interpreter held over from the state before it: the
// delayed load of a ROM instruction, and the instructions counted towards its next slice.
TEST(GuestTiming, ARestoreDropsTheInterpretersDelayedLoadAndSliceCount) {
    const vt_test::ChildResult c = run_phases_in_child({"--headless", "--bios", boot_rom()}, [](startup_state& s) {
        startup_run(s);
        cpu_state& cpu = s.cpu;
        constexpr uint32_t kWord = 0x80000200, kOld = 0x11111111;
        const uint32_t loaded = 0x22222222;
        std::memcpy(mem_ram() + (kWord & 0x1FFFFF), &loaded, 4);
        cpu.r[9] = kWord;
        cpu.r[8] = kOld;
        uint32_t next = 0;
        interp_step(&cpu, 0xBFC00100, 0x8D280000, &next);  // lw t0, 0(t1) in ROM: the load is delayed
        const uint64_t counted = *interp_slice.insns_run - *interp_slice.last_slice_mark;
        sched_reset_after_restore(&cpu);
        interp_load_delay_flush(&cpu);
        std::fprintf(stderr, "t0=%08X counted_before=%d counted_after=%llu\n", cpu.r[8], counted > 0,
                     (unsigned long long)(*interp_slice.insns_run - *interp_slice.last_slice_mark));
    });
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_NE(c.err.find("t0=11111111 counted_before=1 counted_after=0\n"), std::string::npos) << c.err;
}

// The host frame's load and movie rules read the drive and the movie decoder.
TEST(FrameNeighbours, TheDriveAndTheMovieDecoderAreWired) {
    const vt_test::ChildResult c = run_phases_in_child({"--headless", "--bios", boot_rom()}, [](startup_state&) {
        const host_frame_neighbours& n = host_frame_neighbours_in_use();
        if (!n.drive_busy || !n.disc_recently_read || !n.mdec_decode_count || !n.seconds_since_mdec_decode ||
            !n.xa_playing) {
            std::fputs("unwired\n", stderr);
            return;
        }
        std::fprintf(stderr, "busy=%d read=%d decodes=%u since=%g xa=%d\n", n.drive_busy(), n.disc_recently_read(),
                     n.mdec_decode_count(), n.seconds_since_mdec_decode(), n.xa_playing());
    });
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_NE(c.err.find("busy=0 read=0 decodes=0 since=1e+09 xa=0\n"), std::string::npos) << c.err;
}

// The boot ROM reads the SPU status once a frame for `frames` frames; each catch-up of
// the SPU pushes every frame mixed since the last into the 16,384-frame FIFO.
struct SpuRun {
    unsigned frames = 0;
    unsigned long long overflow = 0, dropped = 0;
};

SpuRun run_spu_frames(uint32_t frames, bool pump) {
    const vt_test::ChildResult r =
        run_phases_in_child({"--headless", "--bios", guest_file("spu_frames.rom")}, [=](startup_state& s) {
            if (!pump) {
                // Both drains go: the interrupt-time pump and the per-frame push.
                irq_set_audio_pump(nullptr);
                host_frame_neighbours n = host_frame_neighbours_in_use();
                n.audio_frame_push = nullptr;
                host_set_frame_neighbours(&n);
            }
            std::memcpy(mem_ram() + (SPU_FRAMES_LIMIT & 0x1FFFFF), &frames, 4);
            startup_run(s);
            uint32_t done = 0;
            std::memcpy(&done, mem_ram() + (SPU_FRAMES_DONE & 0x1FFFFF), 4);
            std::fprintf(stderr, "frames=%u overflow=%llu dropped=%llu\n", done,
                         (unsigned long long)spu_output_overflow_count(), (unsigned long long)audio_output_lost_frames());
        });
    SpuRun run;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t at = r.err.rfind("frames=");
    EXPECT_NE(at, std::string::npos) << r.err;
    if (at != std::string::npos) {
        EXPECT_EQ(std::sscanf(r.err.c_str() + at, "frames=%u overflow=%llu dropped=%llu", &run.frames, &run.overflow,
                              &run.dropped),
                  3);
    }
    return run;
}

TEST(AudioPump, SixHundredFramesNeverOverflowTheSpuFifo) {
    const SpuRun run = run_spu_frames(SPU_FRAMES_COUNT, true);
    EXPECT_EQ(run.frames, unsigned(SPU_FRAMES_COUNT));
    EXPECT_EQ(run.overflow, 0u);
    // About 735 sound frames a video frame were mixed and dropped by the pump.
    EXPECT_GT(run.dropped, 700ull * SPU_FRAMES_COUNT);
}

// A few dozen frames already hold more than the FIFO when nothing drains it.
TEST(AudioPump, WithoutThePumpTheFifoOverflows) {
    const SpuRun run = run_spu_frames(60, false);
    EXPECT_EQ(run.frames, 60u);
    EXPECT_GT(run.overflow, 0u);
    EXPECT_EQ(run.dropped, 0u);
}

}  // namespace
