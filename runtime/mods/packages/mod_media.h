// Files the player owns that a package needs: verified media (a disc track, a plain file
// or an N64 ROM of known size and SHA-256) and the preparers that turn inputs into outputs
// before the game starts.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "mods/mod_plan.h"

struct cd_image;

namespace MorvelantV4 {

// Formats "psx-mode2", "psx-disc", "file" and "n64-rom". On success `out` holds the
// normalised content, which the SHA-256 covers; on false it is null and `error` (when
// given) says why.
bool load_verified_media(const std::filesystem::path& path, const std::string& format, int64_t expected_size,
                         const std::string& expected_sha256, ModPayload& out, std::string* error);

// The 2048 user bytes of one sector of an open image; throws std::runtime_error.
void read_donor_volume(cd_image* image, uint32_t sector, uint8_t* out);

using ModMediaProgress = std::function<bool(float, const std::string&)>;

struct MediaPreparationRequest {
    const ModPackage& package;
    std::string feature;
    std::filesystem::path disc;
    std::filesystem::path imports;
    std::filesystem::path data;  // the parent of the mods root
    std::map<std::string, std::filesystem::path> inputs;  // empty path: optional, not chosen
    ModMediaProgress progress;  // may be empty; false asks to cancel
};

using MediaPreparerCall = std::function<bool(const MediaPreparationRequest&,
                                             std::map<std::string, std::filesystem::path>& outputs,
                                             std::string& error)>;
struct MediaPreparer {
    MediaPreparerCall prepare;
    MediaPreparerCall variant;
};

// Preparer id -> preparer. The system registers none.
std::map<std::string, MediaPreparer>& media_preparer_registry();
void register_media_preparer(const std::string& id, MediaPreparer preparer);

}  // namespace MorvelantV4
