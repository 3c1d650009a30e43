/*
 * Gives the report tests a known starting state and readers that turn written files into values to
 * check. SetUp clears sources, guest memory and watchdog, points the report folder at the test's
 * own directory, then installs a cpu source that looks up registered_cpu when called, so a test
 * may register its context later. TearDown removes these hooks again.
 */
#include "report_fixture.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>

#include "core/bus/mem.h"
#include "core/report/freeze_watchdog.h"
#include "core/report/report_paths.h"
#include "core/report/report_sources.h"

namespace report_test {

cpu_state* registered_cpu = nullptr;

std::string read_file(const std::string& path) {
    // A file that cannot be opened yields an empty string, which read_json turns into a test
    // failure.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

json read_json(const std::string& path) {
    const std::string text = read_file(path);
    EXPECT_FALSE(text.empty()) << path;
    // With exceptions off, bad JSON comes back as a discarded value and the path and text can be
    // printed.
    json parsed = json::parse(text, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << path << " is not JSON:\n" << text.substr(0, 4000);
    return parsed;
}

std::vector<std::string> files_with_prefix(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> keys_of(const json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

void ReportTest::SetUp() {
    report_source = report_sources{};
    registered_cpu = nullptr;
    watchdog_reset();
    std::memset(mem_ram(), 0, MEM_RAM_BUFFER_SIZE);
    std::memset(mem_scratchpad(), 0, MEM_SCRATCHPAD_SIZE);
    ASSERT_EQ(report_set_data_dir(dir_.path().c_str()), 1);
    report_source.cpu = [] { return registered_cpu; };
}

void ReportTest::TearDown() {
    report_source = report_sources{};
    // The context is usually the fixture's own member, so the pointer must not outlive the test.
    registered_cpu = nullptr;
    report_set_data_dir("");
    watchdog_reset();
}

}  // namespace report_test
