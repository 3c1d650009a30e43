// Test names for table cases: the case's description with every other character
// than a letter or digit turned into '_'.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace gpu_test {

template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum((unsigned char)*p) ? *p : '_';
    return name;
}

// Shown by the test runner in place of the case's bytes.
#define GPU_TEST_PRINTS_NAME(Case) \
    inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

}  // namespace gpu_test
