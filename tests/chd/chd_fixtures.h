// BIN/CUE discs of our own and their CHD forms made by chdman.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "chd_image.h"
#include "temp_dir.h"

namespace chd_test {

enum class Fill {
    mode1,     // Mode 1 sectors from our sector wrapper (sync, header, EDC, ECC)
    mode2,     // Mode 2 Form 1 sectors from the wrapper (their parity leaves the header out)
    repeated,  // one raw sector again and again: whole hunks repeat
    random,    // raw noise: hunks that do not compress
    sine,      // CD audio, two tones
};

struct TrackSpec {
    bool audio = false;
    Fill fill = Fill::mode1;
    int frames = 0;
    int index00 = 0;  // frames of pregap stored in the BIN before INDEX 01
    int pregap = 0;   // frames of a PREGAP line (not in the BIN)
};

// The BIN's bytes and the cue sheet naming it (written as dir/name.bin and dir/name.cue);
// returns the cue's path.
std::string write_disc(const vt_test::TempDir& dir, const std::string& name, const std::vector<TrackSpec>& tracks);

// The same disc through chdman: returns the CHD's path (dir/name.chd).
std::string make_chd_disc(const vt_test::TempDir& dir, const std::string& name, const std::vector<TrackSpec>& tracks,
                          const vt_test::ChdOptions& options = {});

// A disc of every kind of track: Mode 1 and Mode 2 data, repeated and random raw data, audio with a
// stored and with a generated pregap; no track a multiple of 4 frames long.
const std::vector<TrackSpec>& mixed_disc();

}  // namespace chd_test
