// CHD images made with chdman (Debian's mame-tools) for the tests that read them.
#pragma once
#include <cstdint>
#include <string>

namespace vt_test {

struct ChdOptions {
    std::string codecs;       // chdman's -c list; empty: its default
    uint32_t hunk_bytes = 0;  // 0: chdman's default
};

// chdman createcd of the cue sheet into chd, then chdman verify of the result; throws when
// either fails.
void make_chd(const std::string& cue, const std::string& chd, const ChdOptions& options = {});

}  // namespace vt_test
