// The sanitizers' option variables of the test's own environment ("ASAN_OPTIONS=..."),
// for a child started with an environment of its own: its reports then go where the
// test's go (scripts/test --sanitize: one log folder) and follow the same suppressions.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

namespace vt_test {

inline std::vector<std::string> sanitizer_options() {
    std::vector<std::string> out;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) out.push_back(std::string(name) + "=" + value);
    return out;
}

// The test's ASAN_OPTIONS with the leak check off ("" outside an ASan run), for a child
// whose only leaks lie in a library unloaded before the check runs: with no name to
// suppress them by, they would fail every run.
inline std::string asan_options_without_leak_check() {
    const char* value = std::getenv("ASAN_OPTIONS");
    return value ? std::string(value) + ":detect_leaks=0" : std::string();
}

}  // namespace vt_test
