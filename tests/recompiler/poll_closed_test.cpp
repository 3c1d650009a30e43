// Poll loops whose batches go at once (a pass that reads I_STAT or I_MASK and does
// register arithmetic alone repeats itself until something is due): natively against
// their passes asked for one by one (the same slices and service slices too) and against
// the interpreter, the same guest state, cycles and register reads; and the closed form
// only where the pass does repeat.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/bus/io.h"
#include "core/dispatch/run_loop.h"
#include "core/dispatch/site_tables.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "core/time/slice_quiet.h"
#include "machine.h"

using namespace recomp_test;

namespace {

struct Seen {
    GuestRun run;
    uint64_t slices = 0, reads = 0;
    uint32_t slice_counter = 0;
    int32_t nesting = 0;
    std::vector<std::pair<uint64_t, uint32_t>> services;  // cycle and pc
};

Seen* seen;
bool one_by_one;

Seen run_closed(const game_tables& tables, bool single) {
    Seen s;
    seen = &s;
    one_by_one = single;
    machine_set_devices([] {
        slice_hooks extra{};
        extra.debug_service = [](cpu_state*, uint32_t pc) { seen->services.emplace_back(sched_now(), pc); };
        run_loop_install_slice_hooks(&extra);
        slice_quiet.passes_one_by_one = one_by_one;
    });
    const uint64_t reads = io_access_count();
    s.run = run_game(tables, game_symbol("case_poll_closed"));
    s.reads = io_access_count() - reads;
    sched_slice_stats(&s.slices, nullptr, &s.slice_counter, nullptr, nullptr, nullptr);
    s.nesting = sched_slice_nesting();
    machine_set_devices(nullptr);
    slice_quiet.passes_one_by_one = 0;
    seen = nullptr;
    return s;
}

// Root counter 2's line arriving inside would-be batches, a wait longer than the service
// period, a slot stepping what the pass's answer depends on, counters stepped by another
// counter, set after their step or set by the branch's link, I_MASK polled (by a byte too)
// across interrupts, a count read at I_STAT's offset from another base, and a base the
// slot moves off the interrupt registers.
TEST(PollClosed, BatchesEndAsPassByPassAndAsInterpreted) {
    const Seen batched = run_closed(vt_gamecases_game_tables, false);
    const Seen single = run_closed(vt_gamecases_game_tables, true);
    const Seen interp = run_closed(hooks_only(vt_gamecases_game_tables), false);
    ASSERT_EQ(batched.run.state, uint32_t(SCHED_COMPLETED));
    for (const Seen* other : {&single, &interp}) {
        const char* as = other == &single ? "passes one by one" : "interpreted";
        EXPECT_EQ(difference(batched.run, other->run), "") << as;
        EXPECT_EQ(batched.reads, other->reads) << as;
    }
    // the interpreter's checkpoints fall elsewhere
    EXPECT_EQ(batched.slices, single.slices);
    EXPECT_EQ(batched.slice_counter, single.slice_counter);
    EXPECT_EQ(batched.nesting, single.nesting);
    EXPECT_EQ(batched.services, single.services);
    const auto out = [&](uint32_t i) { return ram_word(batched.run, 0x80001000u + 4 * i); };
    for (uint32_t k = 0; k < 6; ++k) {
        EXPECT_GT(out(2 * k), 10u) << k;  // passes of each wait
        EXPECT_EQ(out(2 * k + 1), out(2 * k) * (3 + k)) << k;
    }
    EXPECT_EQ(out(13), out(12) * (out(12) + 1) / 2);
    EXPECT_GT(out(14), uint32_t(SLICE_SERVICE_PERIOD));  // the long wait's passes
    EXPECT_EQ(out(16), 0x400u);
    EXPECT_GT(out(17), 1000u);
    EXPECT_GT(out(18), 1000u);
    EXPECT_EQ(out(20), 0x12340000u);
    EXPECT_EQ(out(21), game_symbol("poll_stat_set") + 4 * 17);  // the link
    EXPECT_EQ(out(22), 0x1F801070u);
    EXPECT_GT(out(19), 0x1F801074u);
    EXPECT_GE(batched.services.size(), 3u);
}

// The generated poll loops: those whose pass repeats take their batches at once, the
// others pass by pass; the count's loop has the form but its load finds no interrupt
// register, which the runtime tells apart.
TEST(PollClosed, TakenAtOnceOnlyWhereThePassRepeats) {
    const std::string text = text_of(VT_GAME_NATIVE_C);
    const struct {
        const char* name;
        uint32_t loop;  // the loop's offset in the function
        bool closed;
    } loops[] = {
        {"poll_stat_counted", 12, true}, {"poll_stat_summed", 12, false}, {"poll_mask_walk", 8, false},
        {"poll_mask_raised", 8, true},   {"poll_count_at_stat", 12, true}, {"poll_stat_set", 12, false},
        {"poll_stat_set", 44, false},    {"poll_walk_base", 4, false},
    };
    for (const auto& l : loops) {
        char label[16];
        std::snprintf(label, sizeof label, "%08X", game_symbol(l.name) + l.loop);
        EXPECT_NE(text.find(std::string("LF_") + label + ": si = 0;"), std::string::npos) << l.name << ": a held poll";
        EXPECT_EQ(text.find(std::string("(void)qp; goto LF_") + label + ";") != std::string::npos, l.closed) << l.name;
    }
}

}  // namespace
