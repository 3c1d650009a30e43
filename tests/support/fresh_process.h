// A test body run in a fresh copy of the test program (gtest's threadsafe death-test
// style execs it anew): for what must be the first to start SDL video, or must not
// fork a process that did. The test fails when the body failed there.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

namespace vt_test {

template <typename Body>
void in_fresh_process(Body body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace vt_test
