// Runs a piece of code in a forked child so tests can check fatal paths:
// the exit code and everything the child printed.
#pragma once
#include <functional>
#include <string>

namespace vt_test {

struct ChildResult {
    int exit_code = -1;      // -1 when the child died of a signal
    int signal = 0;
    std::string out;         // standard output
    std::string err;         // standard error
};

// The child runs `body` and exits with 0 if it returns.
ChildResult run_in_child(const std::function<void()>& body);

}  // namespace vt_test
