// The pad pipeline over a recording operation table, the frame normaliser, a frame's
// store into the serial port and the capture blockers.
#include <string>

#include "devices/input/host_pad_pipeline.h"
#include "pads_env.h"

namespace {

// Runs the pad pipeline on fake operations that append their names to a string, so one comparison
// checks both which operations ran and their order. A Trace carries the answers the fakes give and
// the calls they log, and reaches them through the table's user pointer. The other tests call the
// frame normaliser, the store into the serial port and the capture check directly, with no device
// behind them.
struct Trace {
    std::string calls;
    int suppressed = 0, read_answer = 1;
    uint8_t mode = 0;
};

// The lambdas capture nothing, so that they convert to plain function pointers; all their state
// comes through user. The table keeps a pointer to the Trace, which must outlive it.
HostPadOps recording_ops(Trace* t) {
    HostPadOps o{};
    o.user = t;
    // This one logs nothing; its answer shows as the "s" after the slot number in the read entry.
    o.suppressed = [](void* u, int, const HostPadFrame*) { return static_cast<Trace*>(u)->suppressed; };
    o.read_host = [](void* u, int slot, HostPadFrame* f, int suppressed) {
        Trace* t = static_cast<Trace*>(u);
        t->calls += "read" + std::to_string(slot) + (suppressed ? "s " : " ");
        *f = HostPadFrame{0xBFFF, 1, 2, 3, 4, t->mode, 1};
        return t->read_answer;
    };
    o.source = [](void* u, int, HostPadSourceFrame*, int*) {
        static_cast<Trace*>(u)->calls += "source ";
        return 0;
    };
    o.finish = [](void* u) { static_cast<Trace*>(u)->calls += "finish "; };
    o.report = [](void* u, int, int, uint16_t, uint8_t* rx, uint8_t*) {
        static_cast<Trace*>(u)->calls += "report ";
        *rx = 0x99;
    };
    o.transform = [](void* u, int, const HostPadFrame*, const HostPadSourceFrame*, HostPadFrame*) {
        static_cast<Trace*>(u)->calls += "transform ";
        return 0;
    };
    return o;
}

TEST(Pipeline, OperationsInOrder) {
    // In these rows slot 0 ends in either a report or a finish, while slot 1 gets neither. A read
    // that answers 0 skips the transform, and the result equals the read's answer.
    const struct {
        int slot, suppressed, read_answer;
        uint8_t mode;
        int result;
        const char* calls;
    } cases[] = {
        {0, 0, 1, 1, 1, "source read0 transform report "},
        {0, 1, 1, 1, 1, "source read0s transform finish "},  // the guard holds: no report, capture released
        {0, 0, 1, 3, 1, "source read0 transform finish "},   // NeGcon frames are not reported
        {0, 0, 0, 1, 0, "source read0 finish "},
        {1, 0, 0, 1, 0, "source read1 "},
        {1, 1, 1, 1, 1, "source read1s transform "},
    };
    for (const auto& c : cases) {
        // A new Trace per case starts the call string empty.
        Trace t;
        t.suppressed = c.suppressed;
        t.read_answer = c.read_answer;
        t.mode = c.mode;
        const HostPadOps ops = recording_ops(&t);
        HostPadFrame f{};
        EXPECT_EQ(host_pad_pipeline_run(&ops, c.slot, &f), c.result) << c.calls;
        EXPECT_EQ(t.calls, c.calls);
    }
}

TEST(Pipeline, Normalize) {
    // Mode 0 centres all four axes. Mode 1 centres small offsets: 151 is 23 from 128 and becomes
    // 128, while 152 is 24 away and is kept. Mode 3 centres only lx and keeps 110 on the others.
    // The unknown mode 5 becomes mode 0.
    const struct {
        HostPadFrame in, out;
    } cases[] = {
        {{0xFFFF, 0, 255, 7, 200, 0, 0}, {0xFFFF, 128, 128, 128, 128, 0, 1}},
        {{0xFFFF, 110, 152, 105, 151, 1, 0}, {0xFFFF, 128, 152, 128, 128, 1, 1}},
        {{0xFFFF, 110, 110, 110, 110, 3, 0}, {0xFFFF, 128, 110, 110, 110, 3, 1}},
        {{0xFFFF, 9, 9, 9, 9, 5, 0}, {0xFFFF, 128, 128, 128, 128, 0, 1}},
    };
    for (const auto& c : cases) {
        HostPadFrame f = c.in;
        host_pad_frame_normalize(&f);
        EXPECT_EQ(f.lx, c.out.lx);
        EXPECT_EQ(f.ly, c.out.ly);
        EXPECT_EQ(f.rx, c.out.rx);
        EXPECT_EQ(f.ry, c.out.ry);
        EXPECT_EQ(f.mode, c.out.mode);
        EXPECT_EQ(f.valid, 1);
    }
}

TEST(Pipeline, SetFrameStoresIntoThePadAndRefusesOtherSlots) {
    // No fixture resets the port here, so the test does it first.
    sio_init();
    sio_pad_init(2);
    const HostPadFrame negcon{0xFFF7, 10, 20, 30, 40, 3, 1};
    EXPECT_EQ(host_pad_set_frame(0, &negcon), 1);
    uint8_t sticks[4] = {}, inputs[3] = {};
    sio_pad_sticks(0, sticks);
    sio_pad_negcon(0, inputs);
    EXPECT_EQ(sio_pad_buttons(0), 0xFFF7);
    // In a NeGcon frame lx stays a stick byte (10 is 0x0A), and ly, rx and ry become the three
    // inputs: 20, 30 and 40 are 0x14, 0x1E and 0x28.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sticks), 4), std::string("\x0A\x80\x80\x80", 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(inputs), 3), std::string("\x14\x1E\x28", 3));
    const HostPadFrame analog{0xBFFF, 1, 2, 3, 4, 1, 1};
    for (int slot : {-1, 2, 7}) EXPECT_EQ(host_pad_set_frame(slot, &analog), 0) << slot;
    // The refused slots must leave the earlier frame in pad 0 alone.
    EXPECT_EQ(sio_pad_buttons(0), 0xFFF7);
    EXPECT_EQ(host_pad_set_frame(1, &analog), 1);
    sio_pad_sticks(1, sticks);
    EXPECT_EQ(sticks[3], 4);
    EXPECT_EQ(sio_pad_buttons(1), 0xBFFF);
}

TEST(Pipeline, CaptureBlockers) {
    HostCaptureBlockers b{};
    EXPECT_EQ(host_capture_blockers_clear(&b), 1);
    b.ui_capture = 1;
    EXPECT_EQ(host_capture_blockers_clear(&b), 0);
    // A null record counts as blocked, not as clear.
    EXPECT_EQ(host_capture_blockers_clear(nullptr), 0);
}

}  // namespace
