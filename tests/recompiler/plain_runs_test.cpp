// The interpreter's runs of plain code against its one-instruction step: the benchmark
// suite's kernels (hashing, a sort, a decompressor, fixed-point and GTE math, lists, a
// jump table, calls through pointers, strings, a sieve, unaligned words, copies, division,
// GP0 words and an I_STAT poll through vblanks) end with the same guest state, cycle for
// cycle, when every instruction takes the step with its per-instruction extras instead;
// and so do the cases where a decoded run's fast form must stop or refuse.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/bus/code_pages.h"
#include "core/bus/io.h"
#include "core/dispatch/run_loop.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/callret_watch.h"
#include "core/interp/interp.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "bench_program.h"
#include "machine.h"

using namespace recomp_test;

namespace {

const vt_test::BenchProgram& bench_program() {
    static const vt_test::BenchProgram program(VT_GUEST_DIR, "bench_o2");
    return program;
}

// The suite's program with `kernel` run with its default row but `size` and `rounds` where
// they are not 0.
GameExe bench_exe(const char* kernel, uint32_t size = 0, uint32_t rounds = 0) {
    const vt_test::BenchProgram& program = bench_program();
    const uint32_t entry = program.symbol(kernel);
    vt_test::BenchParams p;
    GameExe exe = program.exe();
    if (!program.row(entry, &p)) return GameExe{};
    if (size) p.size = size;
    if (rounds) p.rounds = rounds;
    exe.text = program.text_for(entry, p, 0);
    return exe;
}

TEST(PlainRuns, EndAsTheOneInstructionStepLeavesThem) {
    const game_tables none{};
    for (const char* kernel : {"k_crc32", "k_sha256", "k_qsort", "k_lz", "k_fixmath", "k_gte", "k_list", "k_vm", "k_fnptr",
                               "k_strings", "k_sieve", "k_unaligned", "k_mem", "k_div", "k_frames", "k_memasm",
                               "k_matasm"}) {
        const GameExe exe = bench_exe(kernel);
        ASSERT_FALSE(exe.text.empty()) << kernel;
        const uint32_t entry = bench_program().symbol(kernel);
        const GuestRun plain = run_exe(exe, none, entry);
        // A tracking bit with nothing tracked: every instruction takes the extras' step.
        interp_extras_note(INTERP_EXTRA_TRACK, 1);
        const GuestRun stepped = run_exe(exe, none, entry);
        interp_extras_note(INTERP_EXTRA_TRACK, 0);
        EXPECT_EQ(difference(plain, stepped), "") << kernel;
        EXPECT_EQ(plain.interpreted, stepped.interpreted) << kernel;
        EXPECT_GT(plain.interpreted, 1000000u) << kernel;
    }
}

// Each case against the extras' step: runs entered with a load's counter pending (from a
// device load and a RAM load by turns too), devices, the scratchpad and I_STAT met inside
// runs, code rewritten inside a run and between its passes, a JAL's slot reading its link,
// I_STAT polled in runs as a root counter raises its bit, a polling run whose base turns
// from I_STAT to RAM, runs going on to runs on other pages through branches and calls,
// the first ones with root counter interrupts falling inside runs, runs going on
// through links gone stale (the target's words rewritten, its slot taken by another) or
// entered from runs leaving other states, and runs gone on to through their links again
// after their words were rewritten, by a run on the way and by the exact steps between;
// runs with HI/LO waits stalling by turns, cut short after stalls (at a device and at a
// load turning to I_STAT), and with merging loads and stores meeting RAM and the
// scratchpad by turns.
TEST(PlainRuns, DecodedRunsStopWhereTheirFastFormCannotGoOn) {
    static const GameExe exe = vt_test::read_guest_exe(guest_file("plain_runs.exe"));
    const game_tables none{};
    for (const char* name : {"after_loads", "with_io", "rewrite", "mixed_last", "link_slot", "polls", "poll_turns",
                             "far_hops", "under_irqs", "links", "link_entries", "kept_rewrites", "hilo_runs",
                             "hilo_irq_turns", "merge_runs"}) {
        const uint32_t entry = guest_symbol("plain_runs.sym", name);
        ASSERT_NE(entry, 0u) << name;
        const GuestRun plain = run_exe(exe, none, entry);
        interp_extras_note(INTERP_EXTRA_TRACK, 1);
        const GuestRun stepped = run_exe(exe, none, entry);
        interp_extras_note(INTERP_EXTRA_TRACK, 0);
        EXPECT_EQ(difference(plain, stepped), "") << name;
        EXPECT_EQ(plain.interpreted, stepped.interpreted) << name;
        EXPECT_NE(ram_word(plain, 0x80001000), 0u) << name;
    }
}

// Register calls that close decoded runs are each recorded while the register-call watch
// covers them (the watched call is the exact step's), and the run ends as unwatched.
TEST(PlainRuns, WatchedRegisterCallsAreEachRecorded) {
    static const GameExe exe = vt_test::read_guest_exe(guest_file("plain_runs.exe"));
    const game_tables none{};
    const uint32_t entry = guest_symbol("plain_runs.sym", "link_slot");
    const GuestRun unwatched = run_exe(exe, none, entry);
    callret_watch_set(entry, guest_symbol("plain_runs.sym", "link_slot_end"));
    const GuestRun watched = run_exe(exe, none, entry);
    const uint64_t recorded = callret_total();
    callret_watch_set(0, 0);
    EXPECT_EQ(recorded, 600u);
    EXPECT_EQ(difference(unwatched, watched), "");
}

// A run's stores into its own image are noted for the code checks as the bus's stores
// are: the code epoch moves once for each word newly stored into the image.
TEST(PlainRuns, StoresIntoTheImageAreNotedForTheCodeChecks) {
    static const GameExe exe = vt_test::read_guest_exe(guest_file("plain_runs.exe"));
    const uint32_t entry = guest_symbol("plain_runs.sym", "image_stores");
    ASSERT_NE(entry, 0u);
    const auto run = [&](uint64_t* moves) {
        const uint64_t before = mem_code_epoch();
        const GuestRun r = run_exe(exe, game_tables{}, entry);
        *moves = mem_code_epoch() - before;
        return r;
    };
    uint64_t plain_moves, stepped_moves;
    const GuestRun plain = run(&plain_moves);
    interp_extras_note(INTERP_EXTRA_TRACK, 1);
    const GuestRun stepped = run(&stepped_moves);
    interp_extras_note(INTERP_EXTRA_TRACK, 0);
    EXPECT_EQ(difference(plain, stepped), "");
    EXPECT_EQ(ram_word(plain, 0x80001000), 0x1238u);
    EXPECT_EQ(plain_moves, stepped_moves);
}

// The slices a run counted (the machine's reset clears them), where it left their
// counter and its nesting.
struct Slices {
    uint64_t counted;
    uint32_t counter;
    int32_t nesting;
};
Slices slices_of(const GameExe& exe, uint32_t entry, GuestRun* run) {
    *run = run_exe(exe, game_tables{}, entry);
    Slices s{};
    sched_slice_stats(&s.counted, nullptr, &s.counter, nullptr, nullptr, nullptr);
    s.nesting = sched_slice_nesting();
    return s;
}

// Runs looping on themselves, taken pass after pass with their checkpoints inline, against
// the extras' step: the same guest state, cycles and slice counts, with interrupts landing
// inside the passes, and with a pass that stops after writing a register.
TEST(PlainRuns, LoopingRunsEndAsTheOneInstructionStep) {
    static const GameExe exe = vt_test::read_guest_exe(guest_file("plain_runs.exe"));
    struct Case {
        const char* name;
        uint32_t at, least;  // a result word and its least value
    };
    for (const Case c : {Case{"loops", 0x80001004, 1000}, Case{"loops", 0x80001008, 60},
                         Case{"loop_undo", 0x80001004, 0x1F800000}}) {
        const uint32_t entry = guest_symbol("plain_runs.sym", c.name);
        ASSERT_NE(entry, 0u) << c.name;
        GuestRun plain, stepped;
        const Slices a = slices_of(exe, entry, &plain);
        interp_extras_note(INTERP_EXTRA_TRACK, 1);
        const Slices b = slices_of(exe, entry, &stepped);
        interp_extras_note(INTERP_EXTRA_TRACK, 0);
        EXPECT_EQ(difference(plain, stepped), "") << c.name;
        EXPECT_EQ(plain.interpreted, stepped.interpreted) << c.name;
        EXPECT_EQ(a.counted, b.counted) << c.name;
        EXPECT_EQ(a.counter, b.counter) << c.name;
        EXPECT_EQ(a.nesting, b.nesting) << c.name;
        EXPECT_GE(ram_word(plain, c.at), c.least) << c.name;
    }
}

// Runs looping on themselves with stores, whose pass meets where the fast form cannot go
// after it stored (a store turning to the scratchpad, to the run's own first word or to a
// kernel page the code pages' hook marks; a load turning to the scratchpad or to I_STAT),
// or whose first word is a store turning to the scratchpad,
// end as the extras' step leaves them and as when their passes are asked for one by one:
// the same guest state and RAM, cycles, slices, code notes, coverage and last store's pc,
// and (passes one by one) the same blocks, guard yields and block profile.
TEST(PlainRuns, LoopingRunsWithStoresStopAsTheOneInstructionStep) {
    static const GameExe exe = vt_test::read_guest_exe(guest_file("plain_runs.exe"));
    struct Seen {
        GuestRun run;
        Slices slices;
        uint64_t epoch_moves, blocks, guard_yields;
        uint32_t store_pc;
        std::vector<uint32_t> executed;  // the covered RAM words' offsets
        std::vector<std::array<uint64_t, 3>> profile;  // the blocks' entry pc, entries, instructions
    };
    const auto run = [](uint32_t entry, bool stepped, bool one_by_one) {
        Seen s;
        interp_extras_note(INTERP_EXTRA_TRACK, stepped);
        slice_quiet.passes_one_by_one = one_by_one;
        const uint64_t before = mem_code_epoch();
        s.slices = slices_of(exe, entry, &s.run);
        s.epoch_moves = mem_code_epoch() - before;
        interp_extras_note(INTERP_EXTRA_TRACK, 0);
        slice_quiet.passes_one_by_one = 0;
        s.store_pc = last_store_pc;
        s.blocks = interp_get_counters().blocks_run;
        s.guard_yields = interp_get_counters().guard_yields;
        for (uint32_t off = 0; off < 0x200000; off += 4)
            if (interp_executed(off)) s.executed.push_back(off);
        for (uint32_t n = 0; n < INTERP_PROFILE_SIZE; ++n)
            if (const InterpBlockProfile* b = interp_profile_at(n); b->pc) s.profile.push_back({b->pc, b->entries, b->insns});
        return s;
    };
    for (const char* name : {"store_to_scratch", "store_to_itself", "store_to_kernel", "load_from_scratch",
                             "load_from_istat", "store_first_to_scratch"}) {
        const uint32_t entry = guest_symbol("plain_runs.sym", name);
        ASSERT_NE(entry, 0u) << name;
        const Seen plain = run(entry, false, false), stepped = run(entry, true, false), single = run(entry, false, true);
        for (const Seen* other : {&stepped, &single}) {
            const char* as = other == &stepped ? " against the step" : " against passes one by one";
            EXPECT_EQ(difference(plain.run, other->run), "") << name << as;
            EXPECT_EQ(plain.run.interpreted, other->run.interpreted) << name << as;
            EXPECT_EQ(plain.slices.counted, other->slices.counted) << name << as;
            EXPECT_EQ(plain.slices.counter, other->slices.counter) << name << as;
            EXPECT_EQ(plain.slices.nesting, other->slices.nesting) << name << as;
            EXPECT_EQ(plain.epoch_moves, other->epoch_moves) << name << as;
            EXPECT_EQ(plain.store_pc, other->store_pc) << name << as;
            EXPECT_EQ(plain.executed, other->executed) << name << as;
        }
        EXPECT_EQ(plain.blocks, single.blocks) << name;
        EXPECT_EQ(plain.guard_yields, single.guard_yields) << name;
        EXPECT_EQ(plain.profile, single.profile) << name;
        // Every pass counted once: 80 of them.
        EXPECT_EQ(ram_word(plain.run, 0x80001008), 80u) << name;
    }
}

// The vblank waits of the frame loop: one wait's I_STAT poll is more passes than a service
// period and more instructions than a block's guard. Its passes, taken in batches, end as
// when each is asked for one by one: the same state and slices, the service slices at
// the same cycles and pcs, and the blocks cut at the same guards. So do the passes of the
// CRC loop, whose loads go over a table. Both runs come after one of the same
// kernel: where a block's guard falls moves with what the decoded runs it meets were
// decoded from, which the first run of a kernel after another one finds otherwise.
TEST(PlainRuns, LongPollsInBatchesEndAsAskedPassByPass) {
    struct Seen {
        GuestRun run;
        Slices slices;
        std::vector<std::pair<uint64_t, uint32_t>> services;
        uint64_t blocks, guard_yields;
        std::vector<std::array<uint64_t, 3>> profile;  // the blocks' entry pc, entries, instructions
    };
    static Seen* seen;
    static bool one_by_one;
    const auto run = [](const char* kernel, bool single) {
        Seen s;
        seen = &s;
        one_by_one = single;
        machine_set_devices([] {
            slice_hooks extra{};
            extra.debug_service = [](cpu_state*, uint32_t pc) {
                if (seen) seen->services.emplace_back(sched_now(), pc);
            };
            run_loop_install_slice_hooks(&extra);
            slice_quiet.passes_one_by_one = one_by_one;
        });
        // thirty frames; the CRC over 240 rounds: some ten million instructions each
        const bool crc = std::string(kernel) == "k_crc32";
        s.slices = slices_of(bench_exe(kernel, crc ? 0 : 30, crc ? 240 : 0), bench_program().symbol(kernel), &s.run);
        s.blocks = interp_get_counters().blocks_run;  // the machine's reset clears them
        s.guard_yields = interp_get_counters().guard_yields;
        for (uint32_t n = 0; n < INTERP_PROFILE_SIZE; ++n)
            if (const InterpBlockProfile* b = interp_profile_at(n); b->pc) s.profile.push_back({b->pc, b->entries, b->insns});
        machine_set_devices(nullptr);
        slice_quiet.passes_one_by_one = 0;
        seen = nullptr;
        return s;
    };
    for (const char* workload : {"k_frames", "k_crc32"}) {
        run(workload, false);  // the decoded runs as the next run finds them
        const Seen batched = run(workload, false), single = run(workload, true);
        EXPECT_EQ(difference(batched.run, single.run), "") << workload;
        EXPECT_EQ(batched.slices.counted, single.slices.counted) << workload;
        EXPECT_EQ(batched.slices.counter, single.slices.counter) << workload;
        EXPECT_EQ(batched.slices.nesting, single.slices.nesting) << workload;
        EXPECT_EQ(batched.services, single.services) << workload;
        EXPECT_EQ(batched.blocks, single.blocks) << workload;
        EXPECT_EQ(batched.guard_yields, single.guard_yields) << workload;
        EXPECT_EQ(batched.profile, single.profile) << workload;
        EXPECT_GT(batched.services.size(), 20u) << workload;
        EXPECT_GT(batched.guard_yields, 2u) << workload;
    }
}

// An I_STAT read brings the serial port up to date while its update is armed, and the
// update may raise an interrupt (here root counter 2's, taken at once): a looping poll
// whose reads raise it ends as the one-instruction step leaves it, slices counted alike,
// each read bringing the port up to the same time.
TEST(PlainRuns, APollWhoseReadRaisesAnInterruptTakesItAsTheOneInstructionStep) {
    static const GameExe exe = vt_test::read_guest_exe(guest_file("plain_runs.exe"));
    const uint32_t entry = guest_symbol("plain_runs.sym", "polls_taken");
    ASSERT_NE(entry, 0u);
    const io_quiet_record io_before = io_quiet_state;
    machine_set_devices(attach_sio_raising_timer2);
    GuestRun plain, stepped;
    const Slices a = slices_of(exe, entry, &plain);
    const uint64_t plain_times = sio_update_times();
    interp_extras_note(INTERP_EXTRA_TRACK, 1);
    const Slices b = slices_of(exe, entry, &stepped);
    interp_extras_note(INTERP_EXTRA_TRACK, 0);
    machine_set_devices(nullptr);
    io_quiet_state = io_before;
    EXPECT_EQ(difference(plain, stepped), "");
    EXPECT_EQ(a.counted, b.counted);
    EXPECT_EQ(plain_times, sio_update_times());
    EXPECT_GT(ram_word(plain, 0x80001000), 1000u);
}

}  // namespace
