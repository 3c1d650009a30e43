// The PATH search every desktop tool and prompt is found by.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "platform/spawn.h"
#include "temp_dir.h"

namespace {

// Builds three directories that each hold a file of the same name, two of them executable, and
// points PATH at them in different orders to see which file the search returns. PATH belongs to
// the whole process, so its value is taken before the cases and put back after the last check.
TEST(FindOnPath, TheFirstExecutableOfTheNameInPathOrder) {
    vt_test::TempDir dir;
    const std::string plain = dir.write("a/tool", "#!/bin/sh\n"), first = dir.write("b/tool", "#!/bin/sh\n"),
                      second = dir.write("c/tool", "#!/bin/sh\n");
    chmod(first.c_str(), 0755);
    chmod(second.c_str(), 0755);
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    const struct {
        std::string path;
        std::string found;  // empty: none
    } cases[] = {
        {dir.path() + "/a:" + dir.path() + "/b:" + dir.path() + "/c", first},  // a's is not executable
        {"::" + dir.path() + "/c:" + dir.path() + "/b", second},               // empty entries skipped
        {dir.path() + "/a", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        setenv("PATH", c.path.c_str(), 1);
        char found[4096];
        const int ok = platform_find_on_path("tool", found, sizeof found);
        EXPECT_EQ(ok ? std::string(found) : std::string(), c.found) << c.path;
    }
    setenv("PATH", (dir.path() + "/b").c_str(), 1);
    // "/b/tool" and its terminator alone fill eight bytes, so with the directory in front the path
    // cannot fit, and the search must report failure although b/tool is executable.
    char small[8];
    EXPECT_EQ(platform_find_on_path("tool", small, sizeof small), 0) << "a name that does not fit";
    setenv("PATH", saved.c_str(), 1);
}

}  // namespace
