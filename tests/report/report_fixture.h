// Shared pieces of the report tests: a clean report state around every test, the
// report folder in a temporary directory, a registered guest context, JSON readers.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/cpu/cpu_state.h"
#include "temp_dir.h"

namespace report_test {

using json = nlohmann::ordered_json;

// The registered context the sources hand out (null until a test registers it).
extern cpu_state* registered_cpu;

// Reads and parses a file; fails the test when it is missing or not JSON.
json read_json(const std::string& path);
std::string read_file(const std::string& path);
// The names of the files in `dir` that begin with `prefix`, sorted.
std::vector<std::string> files_with_prefix(const std::string& dir, const std::string& prefix);
// The member names of an object, in file order.
std::vector<std::string> keys_of(const json& object);

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
    vt_test::TempDir dir_;
    cpu_state cpu_{};
};

}  // namespace report_test
