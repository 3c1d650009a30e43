// The watch tables, dirty-code reports, dormant traces, disc and CD timing, overlays and
// run status, asked as a client would; edge cases of each family as a table.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/hash/checksum.h"
#include "core/interp/interp.h"
#include "core/time/sched.h"
#include "core/report/report_paths.h"
#include "debug/machine/debug_host_view.h"
#include "debug/machine/mod_view.h"
#include "debug_fixture.h"
#include "temp_dir.h"

using debug_test::ask_cmd;
using debug_test::reply_of;
using nlohmann::json;

namespace {

// Gives the spelling used for addresses in the replies, "0x" and eight uppercase digits, so a
// result can go into a command or be compared with a reply: 0x1000 becomes "0x00001000". Ten
// characters and the terminator fit the 16-byte buffer.
std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// The range table belongs to the process and not to one request, so the test empties it before it
// relies on slot numbers, again before filling it, and once more at the end for the tests that
// follow.
TEST(WatchedRanges, ArmListRemoveAndTheFullTable) {
    reply_of("wtrace_disarm_all");
    // A number without the 0x prefix is still read as hexadecimal: "1000" comes back as
    // 0x00001000, not as decimal 1000. The reply repeats the bounds even though this empty range
    // takes no slot.
    const json same = reply_of("wtrace_range", "\"lo\":\"1000\",\"hi\":\"1000\"");
    EXPECT_EQ(same["lo"], "0x00001000");
    EXPECT_EQ(reply_of("wtrace_ranges")["count"], 0) << "lo equal to hi leaves no range in use";

    // Bounds are stored as physical addresses: the segment bits are dropped, so 0x80010000 is kept
    // as 0x00010000. Slot 0 also shows that the empty range above left nothing behind.
    const json phys = reply_of("wtrace_arm", "\"lo\":\"0x80010000\",\"hi\":\"0x80020000\"");
    EXPECT_EQ(phys["slot"], 0);
    EXPECT_EQ(phys["lo"], "0x00010000");
    EXPECT_EQ(phys["hi"], "0x00020000");
    reply_of("wtrace_add", "\"lo\":\"0x1000\",\"hi\":\"0x2000\"");
    reply_of("wtrace_add", "\"lo\":\"0x3000\",\"hi\":\"0x4000\"");
    // Removing a slot closes the gap. Slots 0, 1 and 2 are in use here; once 0 is gone, 0x1000
    // moves down to slot 0 and 0x3000 to slot 1, which makes slot 2 invalid. A client must
    // therefore list the ranges again after a removal.
    EXPECT_EQ(reply_of("wtrace_del", "\"slot\":0")["ok"], true);
    json list = reply_of("wtrace_ranges");
    ASSERT_EQ(list["count"], 2);
    EXPECT_EQ(list["ranges"][0]["lo"], "0x00001000");
    EXPECT_EQ(list["ranges"][1]["slot"], 1);
    EXPECT_EQ(list["ranges"][1]["lo"], "0x00003000");
    EXPECT_EQ(reply_of("wtrace_del", "\"slot\":2")["error"], "invalid slot");
    EXPECT_EQ(reply_of("wtrace_arm", "\"hi\":\"0x10\"")["error"], "missing lo");
    EXPECT_EQ(reply_of("wtrace_arm", "\"lo\":\"0x10\"")["error"], "missing hi");

    reply_of("wtrace_disarm_all");
    // Fills the table with four-byte ranges spaced 0x100 apart, so an entry's address tells its
    // slot: slot 63 begins at 63 * 0x100 = 0x3F00. The assertion stops at the first wrong slot,
    // since the checks of the full table would mean nothing after it.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(reply_of("wtrace_arm", "\"lo\":\"" + hex(i * 0x100) + "\",\"hi\":\"" + hex(i * 0x100 + 4) + "\"")["slot"], i);
    // One range more than the table holds is refused with an error and replaces nothing: the list
    // below still has 64 entries and its last one is unchanged.
    const json full = reply_of("wtrace_arm", "\"lo\":\"0x9000\",\"hi\":\"0x9004\"");
    EXPECT_EQ(full["ok"], false);
    EXPECT_EQ(full["error"], "all 64 watched ranges are in use");
    list = reply_of("wtrace_ranges");
    EXPECT_EQ(list["count"], 64);
    EXPECT_EQ(list["ranges"].size(), 64u);
    EXPECT_EQ(list["ranges"][63]["lo"], "0x00003F00");
    // Arming a range records nothing by itself. The counters and sequence numbers stay at zero
    // while the range count already shows the full table.
    const json stats = reply_of("wtrace_stats");
    EXPECT_EQ(stats["total"], 0);
    EXPECT_EQ(stats["oldest_seq"], 0);
    EXPECT_EQ(stats["newest_seq"], 0);
    EXPECT_EQ(stats["ranges"], 64);
    reply_of("wtrace_disarm_all");
}

// Holds as long as nothing in this process has started these traces. A dump then fails with the
// fixed text of its own trace, while the statistics commands still answer and report the capacity
// the trace would have.
TEST(WriteTraces, UnrecordedTracesAnswerTheirFixedForms) {
    struct Case {
        const char* cmd;
        const char* error;
    } dumps[] = {{"wtrace_dump", "trace not initialized"},       {"wtrace_boot_dump", "boot trace not initialized"},
                 {"wtrace_boot_summary", "boot trace not initialized"}, {"wtrace_all_dump", "wtrace_all not initialized"},
                 {"wtrace_trans_dump", "wtrace_trans not initialized"}, {"call_focus_dump", "call_focus not initialized"}};
    for (const Case& c : dumps) EXPECT_EQ(reply_of(c.cmd)["error"], c.error) << c.cmd;
    // The capacities are 4 * 1024 * 1024 and 1024 * 1024 records, reported although the matching
    // dumps are refused above.
    EXPECT_EQ(reply_of("wtrace_all_stats")["capacity"], 4194304);
    EXPECT_EQ(reply_of("call_focus_stats")["capacity"], 1048576);
    const json boot = reply_of("wtrace_boot_stats");
    EXPECT_EQ(boot["full"], false);
    EXPECT_EQ(boot["env_error"], "");
    EXPECT_EQ(reply_of("wtrace_trans_stats")["capacity"], 1048576);
}

TEST(DirtyRam, CountersGateAndBreakRange) {
    // Puts the interpreter's record of an unsupported instruction back to its empty state, so the
    // two checks that follow do not depend on which tests ran earlier.
    interp_reset();  // before any abort
    const json u = reply_of("dirty_ram_unsupported");
    EXPECT_EQ(u["reason"], "");
    EXPECT_EQ(u["entry"], "0x00000000");
    const json stats = reply_of("dirty_ram_stats");
    // The expected lengths come from the memory module and not from a constant, so the check
    // follows the module's page count. Likewise per_pc_emitted is compared with the list it
    // describes, whatever that list holds.
    EXPECT_EQ(stats["dirty_bitmap_words"].size(), size_t(mem_dirty_page_words()));
    EXPECT_EQ(stats["text_modified_bitmap_words"].size(), size_t(mem_dirty_page_words()));
    EXPECT_EQ(stats["per_pc_emitted"], stats["per_pc"].size());

    // Sets both bounds first, so that the next command, which gives only hi, has an earlier lo to
    // keep. Unlike the watched write ranges, the gate returns its addresses with their segment
    // bits.
    reply_of("dirty_insn_gate", "\"lo\":\"0x80010000\",\"hi\":\"0x80020000\"");
    const json gate = reply_of("dirty_insn_gate", "\"hi\":\"0x80030000\"");
    EXPECT_EQ(gate["gate_lo"], "0x80010000") << "only hi keeps the earlier lo";
    EXPECT_EQ(gate["gate_hi"], "0x80030000");

    // Equal bounds are an error here, whereas wtrace_range accepts them as an empty range. The
    // state is read right afterwards, before a valid range is set, because only then can it show
    // that the refusal armed nothing.
    EXPECT_EQ(reply_of("dirty_break_range", "\"lo\":\"0x100\",\"hi\":\"0x100\"")["error"], "invalid range");
    EXPECT_EQ(reply_of("dirty_break_state")["active"], false) << "a refused range changes nothing";
    EXPECT_EQ(reply_of("dirty_break_range", "\"hi\":\"0x100\"")["error"], "missing lo");
    EXPECT_EQ(reply_of("dirty_break_range", "\"lo\":\"0x100\",\"hi\":\"0x200\"")["active"], true);
    const json s = reply_of("dirty_break_state");
    EXPECT_EQ(s["active"], true);
    EXPECT_EQ(s["hits"], 0);
    EXPECT_EQ(s["paused"], false);
    EXPECT_EQ(s["lo"], "0x00000100");
    // Takes the break range out again, so that code interpreted by a later test in this process
    // cannot run into it.
    reply_of("dirty_break_clear");
    EXPECT_EQ(reply_of("dirty_break_state")["active"], false);

    // The flag is reduced to 0 or 1, so 5 is reported as 1. With no upper bound given, the filter
    // runs to the highest 32-bit address.
    const json log = reply_of("dirty_insn_log", "\"changed_only\":5");
    EXPECT_EQ(log["changed_only"], 1);
    EXPECT_EQ(log["pc_hi"], "0xFFFFFFFF");
    EXPECT_EQ(reply_of("dirty_flow_log", "\"target_lo\":\"0x10\"")["target_lo"], "0x00000010");
}

TEST(PcProbe, PresetsListsAndLimits) {
    // A request, the number of distinct addresses it should arm and the first of them in physical
    // form. The second row repeats an address of its preset and still gives 8 slots. In the last
    // row commas, blanks and tabs separate the items, 0 is skipped and 0xA0010000 is the same
    // physical address as 0x80010000, which leaves 2 slots.
    struct Case {
        std::string extra;
        int slots;
        const char* first;
    } cases[] = {
        {"\"nd_intro\":2", 8, "0x00044580"},
        {"\"nd_intro\":2,\"pcs\":\"0x80044580\"", 8, "0x00044580"},
        {"\"nd_intro\":7", 9, "0x00044580"},
        {"\"nd_intro\":4", 9, "0x0006A608"},
        {"\"pcs\":\"0x80010000, 0 0xA0010000\t0x80010004\"", 2, "0x00010000"},
    };
    // Arming replaces the earlier list and starts its counters again, so the cases need no reset
    // between them: the dump has exactly the slots of the current case, with zero counts and no
    // samples.
    for (const Case& c : cases) {
        const json armed = reply_of("pc_probe_arm", c.extra);
        EXPECT_EQ(armed["n_pcs"], c.slots) << c.extra;
        const json dump = reply_of("pc_probe_dump");
        ASSERT_EQ(dump["slots"].size(), size_t(c.slots)) << c.extra;
        EXPECT_EQ(dump["slots"][0]["pc"], c.first) << c.extra;
        EXPECT_EQ(dump["slots"][0]["count"], 0);
        EXPECT_TRUE(dump["samples"].empty());
    }
    const json preset7 = reply_of("pc_probe_dump");
    std::string twenty;
    // Twenty addresses, with a comma left at the end, are more than the probe holds. The first 16
    // are kept, so the last slot is 0x80050000 + 4 * 15, shown as 0x0005003C; the sample count of
    // 500 is cut to 64.
    for (int i = 0; i < 20; ++i) twenty += hex(0x80050000 + 4 * i) + ",";
    const json many = reply_of("pc_probe_arm", "\"pcs\":\"" + twenty + "\",\"n\":500");
    EXPECT_EQ(many["n_pcs"], 16);
    EXPECT_EQ(many["sample_max"], 64);
    EXPECT_EQ(reply_of("pc_probe_dump")["slots"][15]["pc"], "0x0005003C");
    // A request without addresses is an error but not without effect: it disarms the probe that
    // the previous request set, and its n of 0 is raised to 1 and stored.
    const json none = reply_of("pc_probe_arm", "\"n\":0");
    EXPECT_EQ(none["error"], "pc_probe_arm needs pcs=... and/or nd_intro=1..5");
    const json after = reply_of("pc_probe_dump");
    EXPECT_EQ(after["armed"], 0);
    EXPECT_EQ(after["sample_max"], 1) << "the new sample maximum is kept";
}

TEST(CycleWatch, HitLimitIsClampedAndClearEmpties) {
    EXPECT_EQ(reply_of("cyc_watch")["error"], "cyc_watch requires pc");
    // The hit limit is held between 1 and 1024, so 0 becomes 1 and the 5000 below becomes 1024,
    // without an error in either case.
    EXPECT_EQ(reply_of("cyc_watch", "\"pc\":\"0x80044580\",\"n\":0")["max_hits"], 1);
    // The anchor and the end use different segments, 0x80 and 0xA0. Both are reduced to physical
    // addresses, which makes them comparable. With an end given, the reply marks the watch as a
    // region.
    const json big = reply_of("cyc_watch", "\"pc\":\"0x80044580\",\"n\":5000,\"end\":\"0xA0044600\"");
    EXPECT_EQ(big["max_hits"], 1024);
    EXPECT_EQ(big["anchor_phys"], "0x00044580");
    EXPECT_EQ(big["end_phys"], "0x00044600");
    EXPECT_EQ(big["region"], 1);
    // Armed but never reached, since no guest code runs in this test, so the list of hits is
    // empty.
    const json dump = reply_of("cyc_watch_dump");
    EXPECT_EQ(dump["armed"], 1);
    EXPECT_TRUE(dump["entries"].empty());
    reply_of("cyc_watch_clear");
    EXPECT_EQ(reply_of("cyc_watch_dump")["armed"], 0);
    EXPECT_EQ(reply_of("mmio_dump")["error"], "mmio trace not initialized");
}

TEST(DormantTraces, StoredSettingsAndEmptyRings) {
    // Empties the read-trace ranges, so that the slots handed out in the loop begin at 0.
    reply_of("rtrace_clear");
    // Takes all eight slots, which the refusal below needs. The bounds are given in the 0xA0
    // segment and listed as physical addresses, so slot 0 begins at 0x00010000.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(reply_of("rtrace_arm", "\"lo\":\"" + hex(0xA0010000 + i * 16) + "\",\"hi\":\"0xA0020000\"")["slot"], i);
    EXPECT_EQ(reply_of("rtrace_ranges")["ranges"][0]["lo"], "0x00010000");
    EXPECT_EQ(reply_of("rtrace_arm")["error"], "max ranges reached") << "tested before the keys";
    EXPECT_EQ(reply_of("rtrace_stats")["ranges"], 8);

    // The filter's bounds survive fn_disable. A later command with hi alone therefore keeps the
    // old lo of 0x80010000 and also switches the filter on again.
    reply_of("fn_filter", "\"lo\":\"0x80010000\",\"hi\":\"0x80020000\"");
    reply_of("fn_disable");
    const json only_hi = reply_of("fn_filter", "\"hi\":\"0x80030000\"");
    EXPECT_EQ(only_hi["lo"], "0x80010000");
    EXPECT_EQ(only_hi["active"], 1);
    EXPECT_EQ(reply_of("fn_stats")["filter_hi"], "0x80030000");

    // A missing byte number is an error, and restore_trace_window treats -1 the same way. A valid
    // number that was never recorded is not an error: the reply succeeds with an empty window.
    EXPECT_EQ(reply_of("sio_pc_window")["error"], "missing byte_seq");
    const json window = reply_of("sio_pc_window", "\"byte_seq\":5");
    EXPECT_EQ(window["emitted"], 0);
    EXPECT_TRUE(window["entries"].empty());
    EXPECT_EQ(reply_of("restore_trace_window", "\"byte_seq\":-1")["error"], "missing byte_seq");

    // Frame 0 is accepted and stored as the frame to freeze at, but it does not freeze the
    // capture.
    const json frozen = reply_of("capture_freeze", "\"frame\":0");
    EXPECT_EQ(frozen["freeze_frame"], 0);
    EXPECT_EQ(frozen["frozen"], 0);

    // Commands that report a trace not yet started as an error. Those in the next loop answer in
    // the same situation with success and an empty list, so a client has to handle both forms.
    struct Case {
        const char* cmd;
        const char* error;
    } errors[] = {{"rtrace_dump", "rtrace not initialized"}, {"gp1_dump", "gp1 trace not initialized"},
                  {"fn_entry_dump", "not initialized"},     {"fn_entry_tail", "not initialized"},
                  {"fn_exit_dump", "not initialized"}};
    for (const Case& c : errors) EXPECT_EQ(reply_of(c.cmd)["error"], c.error) << c.cmd;
    for (const char* cmd : {"thread_trace", "sreg_trace_dump", "probe_trace", "sio_ctrl_reg_trace", "restore_trace",
                            "card_mgr_trace", "sreg_trace_find"}) {
        const json r = reply_of(cmd);
        EXPECT_EQ(r["ok"], true) << cmd;
        EXPECT_TRUE(r["entries"].empty()) << cmd;
    }
}

TEST(CdTiming, CapTurboAndLbaBounds) {
    // A value beyond the limit and a negative one both end up as 4096, while a value in between,
    // such as 12, is taken as it is.
    EXPECT_EQ(reply_of("cdrom_instant_rate", "\"n\":10000")["instant_max_per_frame"], 4096);
    EXPECT_EQ(reply_of("cdrom_instant_rate", "\"n\":-3")["instant_max_per_frame"], 4096);
    EXPECT_EQ(reply_of("cdrom_instant_rate", "\"n\":12")["instant_max_per_frame"], 12);
    // Reads the switch first, because an n of 2 must leave it as it was and the test does not
    // assume which state that is.
    const json before = reply_of("turbo_loads");
    EXPECT_EQ(reply_of("turbo_loads", "\"n\":2")["enabled"], before["enabled"]);
    EXPECT_EQ(reply_of("turbo_audio_sink", "\"n\":1")["enabled"], 1);
    // Reversed bounds select nothing and are not reported as an error. A count of 0 for the load
    // transitions below gives an empty list in the same way.
    EXPECT_TRUE(reply_of("cdrom_timing_dump", "\"lba_lo\":100,\"lba_hi\":50")["entries"].empty());
    EXPECT_EQ(reply_of("cdrom_timing", "\"reset\":1")["records"], 0);
    EXPECT_EQ(reply_of("cd_overwrite")["first"]["prev_int"], 0);
    EXPECT_TRUE(reply_of("load_transitions", "\"count\":0")["edges"].empty());
}

TEST(DiscRoster, NoRosterSelectionAndTheReinsertHistory) {
    EXPECT_EQ(reply_of("disc_select", "\"n\":1")["error"], "no multi-disc roster registered");
    // The tray history runs on for the whole process, so the expected values are offsets from the
    // total found here.
    const uint64_t before = reply_of("disc_tray_log")["total"];
    // Forty events go into a history that keeps 32. The oldest 8 of them drop out, so the list
    // starts at number before + 8 and ends at before + 39, while the total still counts all 40.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(reply_of("cd_reinsert")["ok"], true);
    const json log = reply_of("disc_tray_log");
    EXPECT_EQ(log["total"], before + 40);
    ASSERT_EQ(log["events"].size(), 32u);
    EXPECT_EQ(log["events"][0]["seq"], before + 8);
    EXPECT_EQ(log["events"][31]["origin"], "debug_reinsert");
    EXPECT_EQ(log["events"][31]["requested"], 0);
    EXPECT_EQ(log["events"][31]["result"], "ok");
    // Opening the menu fails here, but asking for its status works. The status shows the same
    // event total as the tray log, so the failed request added no event.
    EXPECT_EQ(reply_of("runtime_menu", "\"op\":\"open\"")["ok"], false);
    const json status = reply_of("runtime_menu", "\"op\":\"status\"");
    EXPECT_EQ(status["ok"], true);
    EXPECT_EQ(status["tray_events"], before + 40);
    EXPECT_TRUE(reply_of("cd_read_log", "\"tail\":0")["entries"].empty());
}

// The event granularity: "conservative" steps native code, any other mode is normal, no
// mode changes nothing.
TEST(Overlays, EventGranularityOfNativeCode) {
    // The order of the rows matters. The request without a mode runs while the setting is still 1,
    // which shows that the error leaves it alone. The last row, with an unknown mode, brings it
    // back to 0, so no later test runs with stepping on.
    struct Case {
        const char* args;
        const char* reply;
        int32_t after;
    } const cases[] = {
        {R"("mode":"conservative")", R"({"id":1,"ok":true,"event_granularity":"conservative"})", 1},
        {"", R"j({"id":1,"ok":false,"error":"missing mode (conservative|normal)"})j", 1},
        {R"("mode":"fast")", R"({"id":1,"ok":true,"event_granularity":"normal"})", 0},
    };
    for (const Case& c : cases) {
        // Compares the entire reply, so an extra or missing key fails the case too. The variable
        // itself is read next, as the reply alone would not show that the scheduler's setting
        // changed.
        EXPECT_EQ(reply_of("overlay_native_event_granularity", c.args), json::parse(c.reply)) << c.args;
        EXPECT_EQ(sched_native_event_granularity, c.after) << c.args;
    }
}

// The compile backend, which is not built in, says so in one form; the capture dump of a
// run not yet armed writes nothing and counts no entry; the static entry list answers its
// own fixed error.
TEST(Overlays, CommandsOfTheMissingCaptureSaySo) {
    for (const char* cmd : {"autocompile_status", "autocompile_run"})
        EXPECT_EQ(reply_of(cmd)["error"], "the overlay capture, autocompile and data shards are not in this build") << cmd;
    // Unlike the two commands above, the dump succeeds with nothing to write, so a client must
    // look at the entry count and not at ok alone.
    const json dump = reply_of("overlay_capture_dump");
    EXPECT_EQ(dump["ok"], true);
    EXPECT_EQ(dump["capture_entries"], 0);
    EXPECT_EQ(reply_of("overlay_static_entries")["error"],
              "no static overlay dispatcher linked (GAME_OVERLAY_STATIC_C unset)");
}

// The loader's switches answer with what they set; the block list holds an address once
// and at most 64.
TEST(Overlays, LoaderSwitchesAndTheBlockList) {
    EXPECT_EQ(reply_of("overlay_native_off")["native_exec"], 0);
    EXPECT_EQ(reply_of("overlay_native_on")["native_exec"], 1);
    EXPECT_EQ(reply_of("overlay_diff_on")["diff_mode"], 1);
    EXPECT_EQ(reply_of("overlay_diff_off")["diff_mode"], 0);
    // A rate limit of 0 is raised to 1.
    EXPECT_EQ(reply_of("overlay_irq_ratelimit", "\"n\":0")["ratelimit"], 1);
    EXPECT_EQ(reply_of("overlay_irq_suppress_on")["irq_suppress"], 1);
    EXPECT_EQ(reply_of("overlay_irq_suppress_off")["irq_suppress"], 0);
    // The list and its hit counter outlast a request. Clearing them first makes the exact list and
    // the count below independent of earlier use.
    const json cleared = reply_of("overlay_native_block", "\"clear\":1");
    EXPECT_EQ(cleared["count"], 0);
    EXPECT_EQ(cleared["hits"], 0);
    reply_of("overlay_native_block", "\"addr\":\"0x80011208\"");
    // The second request for the same address succeeds but adds nothing. The list holds the
    // physical form, 0x00011208.
    const json twice = reply_of("overlay_native_block", "\"addr\":\"0x80011208\"");
    EXPECT_EQ(twice["blocked"], json::parse(R"(["0x00011208"])"));
    // Offers 69 new addresses on top of the one already blocked. The list stops at 64 without the
    // later requests being checked for an error, so the count is what shows the limit.
    for (uint32_t i = 1; i < 70; ++i) {
        char arg[48];
        std::snprintf(arg, sizeof arg, "\"addr\":\"0x%08X\"", 0x80020000u + 4 * i);
        reply_of("overlay_native_block", arg);
    }
    EXPECT_EQ(reply_of("overlay_native_block")["count"], 64);
    reply_of("overlay_native_block", "\"clear\":1");
    const json status = reply_of("overlay_loader_status");
    EXPECT_EQ(status["ok"], true);
    EXPECT_EQ(status["active"], 0);
    EXPECT_EQ(reply_of("overlay_candidates")["candidates"], json::array());
    EXPECT_EQ(reply_of("overlay_shadow_dump")["shadow"]["records"], json::array());
    EXPECT_EQ(reply_of("overlay_shadow_detail")["detail"]["captured"], 0);
    EXPECT_EQ(reply_of("overlay_native_ring")["ring"]["recent"], json::array());
    const json probe = reply_of("overlay_cps_probe", "\"addr\":\"0x80101000\"");
    EXPECT_EQ(probe["probe_pc"], "0x00101000");
    EXPECT_EQ(probe["outcome"], -2);
    // The command answers ok even when its file cannot be opened, here because the folder does not
    // exist. The entry count of -1 tells this apart from the 0 of a dump that found no entries.
    const json fp = reply_of("overlay_fp_dump", "\"path\":\"no_such_folder/fp.json\"");
    EXPECT_EQ(fp["ok"], true);
    EXPECT_EQ(fp["entries"], -1);
    EXPECT_EQ(reply_of("overlay_rescan"), json::parse(R"({"id":1,"ok":true})"));
    EXPECT_EQ(reply_of("overlay_fp_dump")["entries"], 0);
}

// Sends the debug output to a temporary folder and clears the page records before and after the
// test. Without that, pages written by another test would show up as extra regions, and this
// test's pages would show up in others.
class OverlayDump : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running. That matters because the body
        // creates, removes and links files below this folder.
        ASSERT_TRUE(report_set_data_dir(data.path().c_str()));
        code_pages_reset();
    }
    void TearDown() override {
        code_pages_reset();
        report_set_data_dir("");
    }
    vt_test::TempDir data;
};

TEST_F(OverlayDump, WrittenPageRunsBecomeFilesNamedByTheirCrc) {
    // With no page written there is no region. The lower bound is given because the default start
    // lies above the low pages used here.
    EXPECT_TRUE(reply_of("overlay_dump", "\"lo\":\"0\",\"dir\":\"none\"")["regions"].empty());
    uint8_t* ram = mem_ram();
    // Pages 2 and 3 touch and form one region of 8192 bytes at 0x2000. Page 9 and page 0xA0 stand
    // alone, which makes three regions in total.
    for (uint32_t page : {0x2u, 0x3u, 0x9u, 0xA0u}) {
        // Fills RAM directly, past the guest's store path, so the pages have to be marked as
        // written by hand afterwards. The same byte is used throughout, which gives the two
        // single-page regions equal contents on purpose.
        std::memset(ram + page * 4096, 0x5A, 4096);
        mem_mark_pages_dirty(page * 4096, 4096);
    }
    const json all = reply_of("overlay_dump", "\"lo\":\"0\",\"dir\":\"pages\"");
    ASSERT_EQ(all["regions"].size(), 3u) << all.dump();
    EXPECT_EQ(all["regions"][0]["addr"], "0x00002000");
    EXPECT_EQ(all["regions"][0]["size"], 8192);
    // Reads the files back and computes size and checksum from what is on disk, so a reply that is
    // right about RAM but wrong about the file is caught.
    for (const json& r : all["regions"]) {
        const std::string file = r["file"];
        std::ifstream in(data.path() + "/debug/pages/" + file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string b = bytes.str();
        EXPECT_EQ(int(b.size()), r["size"]) << file;
        EXPECT_EQ(hex(crc32(b.data(), b.size())), r["crc32"]) << file;
    }
    EXPECT_EQ(all["regions"][1]["file"], all["regions"][2]["file"]) << "same contents share one name";
    // A region whose file cannot be written is listed without a file name.
    const std::string first = data.path() + "/debug/pages/" + all["regions"][0]["file"].get<std::string>();
    // Puts a folder where the first region's file was, which makes opening that name for writing
    // fail. The dump must still report the region with its checksum, and the other regions must
    // keep their files.
    std::filesystem::remove(first);
    std::filesystem::create_directory(first);
    const json again = reply_of("overlay_dump", "\"lo\":\"0\",\"dir\":\"pages\"");
    EXPECT_EQ(again["regions"][0]["file"], "");
    EXPECT_EQ(again["regions"][0]["crc32"], all["regions"][0]["crc32"]);
    EXPECT_EQ(again["regions"][1]["file"], all["regions"][1]["file"]);
    // Of the three regions, the page at 0xA0000 is the one above the default start of 0x98000.
    EXPECT_EQ(reply_of("overlay_dump", "\"dir\":\"pages\"")["regions"].size(), 1u) << "lo defaults to 0x98000";
    // A folder name that climbs out is refused, and the next check makes sure that the refused
    // request did not create the folder first.
    EXPECT_EQ(reply_of("overlay_dump", "\"dir\":\"../pages\"")["error"], "path must stay inside the debug output folder");
    EXPECT_FALSE(std::filesystem::exists(data.path() + "/pages"));
    // A link planted in the folder is not followed.
    vt_test::TempDir outside;
    // The name "out/p" has no ".." in it and stays inside the debug folder as text, but the link
    // leads elsewhere. The request must fail and leave the link's target empty.
    std::filesystem::create_directory_symlink(outside.path(), data.path() + "/debug/out");
    EXPECT_EQ(reply_of("overlay_dump", "\"lo\":\"0\",\"dir\":\"out/p\"")["ok"], false);
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    EXPECT_EQ(reply_of("overlay_dump", "\"lo\":\"zz\",\"dir\":\"pages\"")["error"], "lo: \"zz\" is not a number");
    const json dump = reply_of("dirty_block_dump_file");
    EXPECT_EQ(dump["file"], "dirty_block_log.json");
    // An empty log still produces a complete JSON document, an empty array and a newline, so a
    // reader of the file can parse it without a special case.
    std::ifstream in(data.path() + "/debug/dirty_block_log.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[]\n");
}

// Stands in for a mod runtime that knows one command. A return of -1 means the name is unknown,
// and other values are passed on as the result. The text contains a line break, quotes and a
// control byte, which the reply has to turn into valid JSON.
int32_t test_command(const char* name, const char*, char* reply, size_t size) {
    if (std::strcmp(name, "echo") != 0) return -1;
    std::snprintf(reply, size, "line one\nsay \"hi\"\x01");
    return 7;
}

// The number of entries that override_entry offers. The test changes it between requests, so one
// installed view serves the empty, the short and the overlong list.
int32_t override_total = 0;
// Returns 1 and fills the entry for an index below override_total, and returns 0 outside that
// range, leaving the output untouched.
int override_entry(int32_t index, debug_detail::OverrideEntry* out) {
    if (index < 0 || index >= override_total) return 0;
    *out = debug_detail::OverrideEntry{};
    // Makes the name 59 characters long, 56 letters and a three-digit index, so that 128 entries
    // cannot fit into one reply.
    std::snprintf(out->name, sizeof out->name, "%s%03d", std::string(56, 'n').c_str(), index);
    out->pc = 0x80010000 + 4 * uint32_t(index);
    // The first entry has the credit -1, which the reply shows as the word "self"; the others
    // carry a plain number.
    out->credit = index == 0 ? -1 : 12;
    return 1;
}

TEST(RunStatus, RepliesWithoutTheirOwnersAndTheModViews) {
    const json net = reply_of("netplay_status");
    EXPECT_EQ(net["architecture"], "off");
    EXPECT_EQ(net["stall"], "off");
    for (const char* key : {"active", "host", "rollback", "max_players", "players", "tick", "desync", "local_hash"})
        EXPECT_EQ(net[key], 0) << key;
    EXPECT_EQ(reply_of("resident_status")["packs"], json::array());
    const json events = reply_of("resident_events");
    EXPECT_EQ(events["capacity"], 8192);
    EXPECT_EQ(events["total"], 0);
    EXPECT_EQ(reply_of("resident_events", "\"count\":0")["error"], "count must be positive");
    // The two commands report the same condition. Comparing them with each other checks that they
    // agree without fixing which value is right.
    EXPECT_EQ(reply_of("rewind_status")["title_blocked"], reply_of("overlay_status")["rewind_blocked"]);
    // The name is checked before the runtime is looked for, so even without a runtime a nameless
    // request is told what it lacks.
    EXPECT_EQ(reply_of("mod_cmd")["error"], "name required");
    // Without a mod runtime its commands say it is missing.
    for (const char* cmd : {"host_launch_timings", "mod_counters", "func_override"})
        EXPECT_EQ(reply_of(cmd)["error"], "the mod runtime is not in this build") << cmd;
    EXPECT_EQ(reply_of("mod_cmd", "\"name\":\"anything\"")["error"], "the mod runtime is not in this build");

    // With a view installed, the error changes from a missing runtime to an unknown command, which
    // comes from the -1 of test_command.
    debug_detail::set_mod_view({test_command, [] { return override_total; }, override_entry});
    EXPECT_EQ(reply_of("mod_cmd", "\"name\":\"anything\"")["error"], "unknown mod command");
    EXPECT_TRUE(reply_of("func_override")["overrides"].empty());
    // Looks at the raw reply, because a parser would undo the escapes being tested. The closing
    // quote follows right after the escaped one, so the control byte 0x01 was left out of the
    // text.
    const std::string echo = ask_cmd("mod_cmd", "\"name\":\"echo\"");
    EXPECT_NE(echo.find("line one\\nsay \\\"hi\\\"\""), std::string::npos) << echo;
    EXPECT_EQ(json::parse(echo)["result"], 7);
    override_total = 2;
    const json two = reply_of("func_override");
    EXPECT_EQ(two["overrides"][0]["credit"], "self");
    EXPECT_EQ(two["overrides"][1]["credit"], 12);
    override_total = 128;
    // The names alone take 128 * 59 = 7552 bytes, and with the other keys the list outgrows the
    // reply. It is cut between entries, as the text still parses. The count keeps the real total,
    // so a client can see that the list is incomplete. The lower limit of 50 catches a list cut
    // far too early.
    const std::string full = ask_cmd("func_override");
    EXPECT_LT(full.size(), 16128u + 2);
    const json listed = json::parse(full);
    EXPECT_EQ(listed["count"], 128);
    EXPECT_LT(listed["overrides"].size(), 128u);
    EXPECT_GT(listed["overrides"].size(), 50u);
    // Removes the callbacks, so later tests again see a process without a mod runtime.
    debug_detail::set_mod_view({});
}

TEST(Mdec, SnapshotBeforeAnyMovie) {
    const json m = reply_of("mdec_state");
    EXPECT_EQ(m["trace_total"], 0);
    EXPECT_EQ(reply_of("fmv_state")["config_path"], "(null)");
    // The requested lower bound is returned unchanged although the trace is empty and its end is
    // 0. A range that starts past its end lists nothing.
    const json t = reply_of("mdec_trace", "\"seq_lo\":100");
    EXPECT_EQ(t["seq_lo"], 100);
    EXPECT_EQ(t["seq_hi"], 0);
    EXPECT_TRUE(t["entries"].empty());

    // Plays the host's part for the movie settings and the turbo switch. The quotes in the path
    // show that the reply escapes text that comes from the host.
    debug_detail::HostView view;
    view.fmv_config = [](debug_detail::HostFmvConfig* c) {
        c->config_path = "movies \"skip\".toml";
        c->auto_skip = 1;
    };
    // Static, so that the two lambdas can reach it without a capture. Both use the same variable,
    // so the reply to a set command shows what the setter stored.
    static int32_t turbo = 0;
    view.turbo_loads = [] { return turbo; };
    view.set_turbo_loads = [](int32_t on) { turbo = on; };
    debug_detail::set_host_view(view);
    const std::string fmv = ask_cmd("fmv_state");
    EXPECT_NE(fmv.find("\"config_path\":\"movies \\\"skip\\\".toml\""), std::string::npos) << fmv;
    EXPECT_EQ(json::parse(fmv)["auto_skip_fmv"], 1);
    // Turns the switch on first, so that the n of 2 that follows has a nonzero state to preserve,
    // and then turns it off.
    EXPECT_EQ(reply_of("turbo_loads", "\"n\":1")["enabled"], 1);
    EXPECT_EQ(reply_of("turbo_loads", "\"n\":2")["enabled"], 1) << "n 2 changes nothing";
    EXPECT_EQ(reply_of("turbo_loads", "\"n\":0")["enabled"], 0);
    debug_detail::set_host_view({});
}

}  // namespace
