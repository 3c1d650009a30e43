// Overlay shards: the functions of captured overlay code as a shard library's C (the
// exports the overlay loader checks, one "func_%08X" per entry) and its manifest.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "discover.h"
#include "image.h"

namespace recomp {

struct OverlayOptions {
    uint32_t base = 0;             // where the image lies in guest RAM
    std::vector<uint32_t> entries;  // the functions the shard exports
    bool has_pair = false;
    uint64_t pair = 0;
    int provenance = 0;  // 0 none, 1 hosted, 2 orphan
};

struct OverlayResult {
    std::string code, manifest, notes;
    uint32_t functions = 0, refused = 0;
};

OverlayResult emit_overlay(const GuestImage& image, Program& program, const OverlayOptions& options);
// The manifest with its "# morvelant shard sha256" line naming the compiled library's
// bytes (a line it had before is replaced).
std::string seal_manifest(const std::string& manifest, const std::vector<uint8_t>& library);

}  // namespace recomp
