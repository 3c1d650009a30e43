// Runs the Debian tools the tests make their fixtures with (genisoimage, chdman).
#pragma once
#include <string>
#include <vector>

namespace vt_test {

// Runs args[0], found on PATH, with its output thrown away; its exit code, -1 when it
// could not be started or did not exit.
int run_tool(const std::vector<std::string>& args);

}  // namespace vt_test
