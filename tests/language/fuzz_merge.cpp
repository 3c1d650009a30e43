// Fuzz entry of the disc comparison: a French disc pair whose other disc takes from the
// input, in turn, the start of its WAD.IN index (1620 bytes), its level's header sector
// (2048), the stretch of its menu piece holding the string table (4096) and its
// executable's bytes from the briefing waits on (the rest). A refusal must give a reason;
// an accepted merge must be a disc whose runs cover it without gaps and whose root
// directory still lists every USA file.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "disc_pair.h"
#include "game/language/disc/executable_bytes.h"
#include "game/language/disc/iso_root.h"
#include "game/language/disc/merge_discs.h"
#include "game/language/disc/usa_layout.h"

namespace {

using namespace vantorque;

// Copies as much of the input as the chunk takes over `to`, and moves the input on.
void take(const uint8_t*& data, size_t& size, size_t chunk, uint8_t* to) {
    const size_t n = std::min(size, chunk);
    std::copy_n(data, n, to);
    data += n;
    size -= n;
}

bool runs_cover(const MergedDisc& disc) {
    uint32_t next = 0;
    for (const DiscRun& run : disc.runs) {
        if (run.first != next || run.count == 0) return false;
        next += run.count;
    }
    return next == disc.total_sectors &&
           std::all_of(disc.replaced.begin(), disc.replaced.end(), [&](const auto& r) { return r.first < next; });
}

}  // namespace

bool fuzz_merge(const uint8_t* data, size_t size) {
    language_test::DiscPair pair(0);
    pair.other.index_over.assign(data, data + std::min<size_t>(size, 1620));
    data += pair.other.index_over.size();
    size -= pair.other.index_over.size();
    take(data, size, 2048, pair.other.piece(163)->bytes.data());
    take(data, size, 4096, pair.other.piece(306)->bytes.data() + kFontsEnd);
    language_test::Bytes& exe = pair.other_exe();
    const size_t waits = executable_offset(pair.edition.movie_table_address - 32);
    take(data, size, exe.size() - waits, exe.data() + waits);
    pair.build();

    MergedDisc disc;
    std::string reason;
    if (!merge_discs(disc, *pair.usa_disc, *pair.other_disc, reason)) return !reason.empty();
    if (!reason.empty() || !runs_cover(disc)) return false;
    language_test::MergedImage image(disc);
    RootDirectory root;
    if (!read_root_directory(image, root)) return false;
    for (const auto& [name, first] : pair.usa.first)
        if (!root.files.count(name)) return false;
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_merge(data, size)) __builtin_trap();
    return 0;
}
#endif
