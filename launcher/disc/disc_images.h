// What kind of disc image a named path is, the one CUE layout the launcher accepts, and
// the two sector readers over a raw image and a CHD file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "game/language/disc/disc_image.h"

struct cd_image;

namespace vantorque::launcher {

// The file that holds the sectors: the path itself for a BIN, ISO, IMG or CHD (untouched),
// the file a CUE sheet names after the sheet was validated. Throws std::runtime_error.
std::filesystem::path open_disc_candidate(const std::filesystem::path& path);

// The extension of the file name, dot included, upper-cased in ASCII; empty without a dot.
std::string upper_extension(const std::filesystem::path& path);

// True for a file name ending in ".chd" in any letter case.
bool is_chd_path(const std::filesystem::path& path);

// Validates the text of a CUE sheet and returns the name its FILE line gives (as written).
// Throws std::runtime_error with the layout messages.
std::string validate_cue_text(std::string_view text);

// A file of raw 2352-byte sectors.
class RawImage final : public DiscImage {
public:
    explicit RawImage(const std::filesystem::path& path);
    bool read(uint32_t sector, uint8_t* buffer) override;
    uint32_t sector_count() const override { return count_; }

private:
    std::ifstream stream_;
    uint32_t count_ = 0;
};

// A CHD file through the runtime's disc image reader. A bad image leaves the sector count
// 0 and says why in error(); it never throws.
class ChdImage final : public DiscImage {
public:
    explicit ChdImage(const std::filesystem::path& path);
    ~ChdImage() override;
    bool read(uint32_t sector, uint8_t* buffer) override;
    uint32_t sector_count() const override { return count_; }
    const std::string& error() const { return error_; }

private:
    struct Release {
        void operator()(cd_image* image) const;
    };
    std::unique_ptr<cd_image, Release> image_;
    uint32_t count_ = 0;
    std::string error_;
};

// A ChdImage for a CHD path, else a RawImage; throws when the image cannot be used.
std::unique_ptr<DiscImage> open_installed_image(const std::filesystem::path& path);

// Throws the CHD's message when it cannot be used.
void require_usable(const ChdImage& image);

}  // namespace vantorque::launcher
