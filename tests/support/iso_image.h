// ISO 9660 volumes made with genisoimage for the tests that build their own discs.
#pragma once
#include <map>
#include <string>

#include "temp_dir.h"

namespace vt_test {

// An ISO 9660 image of the given files (relative names, "/" for folders); work files go
// in dir and are removed again.
std::string make_iso(const TempDir& dir, const std::map<std::string, std::string>& files,
                     const std::string& volume_label);

// Writes dir/name.bin and dir/name.cue (one MODE2/2352 track) and returns the cue's path.
std::string write_cue_bin(const TempDir& dir, const std::string& name, const std::string& bin);

}  // namespace vt_test
