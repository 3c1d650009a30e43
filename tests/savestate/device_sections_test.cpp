// The blob with the serial port, CD-ROM and SPU sections of their owners: bad fields
// refused whole, and a save while the drive reads on the boot road.
#include <gtest/gtest.h>

#include "../guest/demo/demo.h"
#include "blob_edit.h"
#include "core/dispatch/run_loop.h"
#include "devices/cdrom/cdrom.h"
#include "state/savestate_blob.h"
#include "state_machine.h"
#include "temp_dir.h"
#include "trip.h"

using namespace state_test;

namespace {

// A field of each device section set out of its range: refused, the machine untouched.
TEST(DeviceSections, BadFieldsAreRefusedBeforeAnythingChanges) {
    cpu_state cpu{};
    reset_machine(cpu);
    vt_test::TempDir dir;
    const std::vector<uint8_t> base = file_blob(cpu, dir.path() + "/a.pst");
    const std::vector<uint8_t> machine = capture(cpu);
    struct Case {
        const char* what;
        uint32_t id;
        std::function<void(std::vector<uint8_t>&)> edit;
    };
    const Case cases[] = {
        {"SIO of an earlier size minus one", 13, [](auto& p) { p.resize(p.size() - 1); }},
        {"CD-ROM ring_write 8", 11, [](auto& p) { put32(p, 4935 + 8, 8); }},
        {"CD-ROM of 23,740 bytes", 11, [](auto& p) { p.resize(23740); }},
        {"SPU of 3,320 bytes", 9, [](auto& p) { p.resize(3320); }},
    };
    for (const Case& c : cases) {
        Blob b = parse(base);
        Record& r = *find(b, c.id);
        std::vector<uint8_t> raw = payload(r);
        c.edit(raw);
        set_payload(r, raw);
        const std::vector<uint8_t> bad = build(b);
        EXPECT_FALSE(savestate_load_blob(bad.data(), bad.size(), kBios, kEntry, &cpu, nullptr, 0)) << c.what;
        EXPECT_TRUE(capture(cpu) == machine) << c.what;
    }
}

// A save asked for while the boot road reads the disc. The loader reads four dispatch
// levels deep, where no forced slice may serve it: the save waits for the first point
// the safe-point rule allows, the kernel call after the last sector, where the drive
// holds a sector for the DMA and still owes the Pause its answers (a load that lost
// them would start the demo at another cycle).
TEST(DeviceSections, ASaveDuringASectorReadRoundTrips) {
    vt_test::TempDir dir;
    TripPlan plan;
    plan.form = Form::slot;
    plan.when = [] { return demo_word(DEMO_MAGIC_OFF) != DEMO_MAGIC && cdrom_data_reading() != 0; };
    static uint32_t words_held;
    words_held = 0;
    plan.serve_when = [] {  // holds nothing: notes what the drive holds at the service
        words_held = cdrom_dma_words_pending();
        return true;
    };
    plan.drive_boost = false;
    plan.folder = dir.path();
    cpu_state cpu{};
    const TripEnd saved = run_saving(plan, cpu);
    ASSERT_EQ(saved.state, uint32_t(SCHED_EXIT)) << "the save was served";
    EXPECT_EQ(words_held, 512u) << "a sector waits for the DMA";
    const TripEnd loaded = run_loading(plan, cpu);
    EXPECT_EQ(saved.machine, loaded.machine);
    EXPECT_TRUE(saved.blob == loaded.blob);
}

}  // namespace
