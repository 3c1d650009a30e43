// Puts guest time, the counters, the slice and the delivery back to power-on, and
// scripted stand-ins for the outside devices.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/bus/irq.h"
#include "core/cpu/cpu_state.h"
#include "core/cpu/cpu_timing.h"
#include "core/time/irq_delivery.h"
#include "core/time/load_timing.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "core/time/timers.h"
#include "core/time/vblank.h"

namespace time_test {

// A device whose events sit at fixed cycles of its own clock (the sum of the cycles
// it was advanced by). It checks that no advance ever jumps over one of them.
struct ScriptedDevice {
    char tag = '?';
    uint32_t irq_line = 0;
    std::vector<uint64_t> events;  // ascending
    size_t next = 0;
    uint64_t time = 0;
    std::vector<uint32_t> steps;
    std::vector<uint64_t> hits;    // device time of each event it processed
    int jumped_over = 0;
    bool raise_irq = false;

    uint32_t next_event(uint32_t mask) const {
        if (next >= events.size() || !(mask & (1u << irq_line))) return SCHED_NO_EVENT;
        return uint32_t(events[next] - time);
    }
    void advance(uint32_t n) {
        time += n;
        steps.push_back(n);
        while (next < events.size() && events[next] <= time) {
            if (events[next] < time) ++jumped_over;
            else hits.push_back(time);
            if (raise_irq) irq_raise(irq_line, 100);
            ++next;
        }
    }
};

// Registers `dev` as the stand-in for `slot` (one device per slot at a time).
void install(sched_device slot, ScriptedDevice* dev);

// The order in which stand-ins and the vblank hook were called, as tags.
extern std::string call_order;

void reset_guest_time();

// A context as start-up builds it, with the CAUSE pointer installed.
struct Guest {
    cpu_state cpu;
    Guest() {
        cpu_state_init(&cpu);
        irq_set_cause_pointer(&cpu.cop0[COP0_CAUSE]);
        slice_set_context(&cpu);
    }
    ~Guest() {
        irq_set_cause_pointer(nullptr);
        slice_set_context(nullptr);
    }
};

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override { reset_guest_time(); }
    void TearDown() override { reset_guest_time(); }
};

}  // namespace time_test
