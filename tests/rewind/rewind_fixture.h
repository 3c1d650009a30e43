// A console of ours with rewind switched on by PSX_REWIND, and back to off.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/dispatch/run_loop.h"
#include "state/rewind/rewind.h"
#include "state_machine.h"

namespace rewind_test {

// Returns the start line rewind_init wrote.
inline std::string start_rewind(cpu_state& cpu) {
    state_test::reset_machine(cpu);
    rewind_reset();
    setenv("PSX_REWIND", "1", 1);
    ::testing::internal::CaptureStderr();
    rewind_init(state_test::kBios, state_test::kEntry);
    cpu.pc = 0xBFC00000;
    return ::testing::internal::GetCapturedStderr();
}

inline void stop_rewind() {
    unsetenv("PSX_REWIND");
    rewind_reset();
    run_loop_reset();
}

}  // namespace rewind_test
