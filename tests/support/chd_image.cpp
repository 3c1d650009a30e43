/*
 * Turns the options into a chdman command line, runs it, then has chdman check the finished image,
 * so a test never starts on a bad one.
 */
#include "chd_image.h"

#include <stdexcept>
#include <vector>

#include "tool_run.h"

namespace vt_test {

void make_chd(const std::string& cue, const std::string& chd, const ChdOptions& options) {
    std::vector<std::string> create = {"chdman", "createcd", "-f", "-i", cue, "-o", chd};
    // An option left at its default adds no argument; hunk_bytes 4096 adds "-hs" and "4096".
    if (!options.codecs.empty()) create.insert(create.end(), {"-c", options.codecs});
    if (options.hunk_bytes) create.insert(create.end(), {"-hs", std::to_string(options.hunk_bytes)});
    if (run_tool(create) != 0)
        throw std::runtime_error("chdman createcd failed for " + cue + " (scripts/setup installs mame-tools)");
    if (run_tool({"chdman", "verify", "-i", chd}) != 0) throw std::runtime_error("chdman verify refused " + chd);
}

}  // namespace vt_test
