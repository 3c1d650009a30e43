// The fiber primitives under the host-fiber thread mode.
#include <string>

#include "platform/fiber.h"
#include "platform/sleep.h"
#include <gtest/gtest.h>

namespace {

std::string steps;
psx_fiber* main_fiber;

// Never returns during the test: the main fiber switches here just twice, and the second visit
// ends at the last switch.
void worker(void* param) {
    steps += static_cast<const char*>(param);
    psx_fiber_switch(main_fiber);
    steps += "2";
    psx_fiber_switch(main_fiber);
}

TEST(Fiber, SwitchesResumeWhereEachFiberLeftOff) {
    main_fiber = psx_fiber_convert_thread();
    ASSERT_NE(main_fiber, nullptr);
    EXPECT_EQ(psx_fiber_convert_thread(), main_fiber);  // already a fiber
    EXPECT_EQ(psx_fiber_current(), main_fiber);
    // Without an entry function there is nothing to run, so creation must fail.
    EXPECT_EQ(psx_fiber_create(64 * 1024, nullptr, nullptr), nullptr);
    char tag[] = "1";
    psx_fiber* f = psx_fiber_create(256 * 1024, worker, tag);
    ASSERT_NE(f, nullptr);
    steps.clear();
    psx_fiber_switch(f);
    steps += "m";
    psx_fiber_switch(f);
    // "1" comes from the first visit, "m" from the main fiber in between, and "2" from the worker
    // going on after its first switch.
    EXPECT_EQ(steps, "1m2");
    EXPECT_EQ(psx_fiber_current(), main_fiber);
    psx_fiber_delete(main_fiber);  // the running fiber is never deleted
    EXPECT_EQ(psx_fiber_current(), main_fiber);
    psx_fiber_delete(f);
    psx_fiber_delete(nullptr);
    host_sleep_us(0);
}

}  // namespace
