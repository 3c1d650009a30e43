// An exact round trip on the long demo: the 60 frames after a load are the 60 frames
// after the save, in RAM, VRAM, SPU RAM, the scratchpad, the cycle counter and the
// memory captures at the end; in the slot file form and the memory form.
#include <gtest/gtest.h>

#include "../guest/demo/demo.h"
#include "blob_edit.h"
#include "core/dispatch/run_loop.h"
#include "temp_dir.h"
#include "trip.h"

using namespace state_test;

namespace {

// In the demo's frame loop, a few frames in.
bool demo_running() { return demo_word(DEMO_MAGIC_OFF) == DEMO_MAGIC && demo_word(DEMO_FRAMES_OFF) >= 5; }

// The saved blob (a file's sections inflated) against the capture right after the load.
void expect_same_start(const TripEnd& saved, const TripEnd& loaded) {
    ASSERT_FALSE(saved.start.empty());
    ASSERT_FALSE(loaded.start.empty());
    const Blob a = parse(saved.start), b = parse(loaded.start);
    ASSERT_EQ(a.records.size(), b.records.size());
    for (size_t i = 0; i < a.records.size(); ++i) {
        EXPECT_EQ(a.records[i].id, b.records[i].id);
        EXPECT_TRUE(payload(a.records[i]) == payload(b.records[i])) << "section " << a.records[i].id;
    }
}

void expect_same_end(const TripEnd& a, const TripEnd& b) {
    ASSERT_EQ(a.state, uint32_t(SCHED_EXIT));
    ASSERT_EQ(b.state, uint32_t(SCHED_EXIT));
    EXPECT_EQ(a.machine.cycles, b.machine.cycles);
    EXPECT_TRUE(a.machine.ram == b.machine.ram) << "RAM";
    EXPECT_TRUE(a.machine.vram == b.machine.vram) << "VRAM";
    EXPECT_TRUE(a.machine.spu_ram == b.machine.spu_ram) << "SPU RAM";
    EXPECT_TRUE(a.machine.scratchpad == b.machine.scratchpad) << "scratchpad";
    EXPECT_TRUE(a.blob == b.blob) << "memory captures";
}

struct FormCase {
    const char* what;
    Form form;
};

TEST(RoundTrip, SixtyFramesAfterALoadAreTheSixtyAfterTheSave) {
    const FormCase forms[] = {{"slot file", Form::slot}, {"memory capture", Form::memory}};
    for (const FormCase& f : forms) {
        SCOPED_TRACE(f.what);
        vt_test::TempDir dir;
        TripPlan plan;
        plan.form = f.form;
        plan.when = demo_running;
        plan.folder = dir.path();
        cpu_state cpu{};
        const TripEnd saved = run_saving(plan, cpu);
        const uint32_t frames_at_end = demo_word(DEMO_FRAMES_OFF);
        EXPECT_GT(frames_at_end, 60u);
        const TripEnd loaded = run_loading(plan, cpu);
        expect_same_start(saved, loaded);
        expect_same_end(saved, loaded);
        EXPECT_EQ(demo_word(DEMO_FRAMES_OFF), frames_at_end);
    }
}

}  // namespace
