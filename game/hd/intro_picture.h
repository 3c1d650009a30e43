// The one decoded HD intro picture: checked against its asset on the very bytes that are
// decoded, laid over black once per slot, darkened by the game's fade only when the fade
// changes. Emulation thread only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "game/hd/hd_movies.h"

namespace vantorque::movies {

// 2880 x 2160 RGBA pixels.
inline constexpr uint64_t kIntroDecodeBudget = 24883200;

class IntroPicture {
public:
    // slot above 2 clears; a new slot loads its file (a failed load stays selected).
    void select(int slot, uint8_t fade, const std::filesystem::path& path, const Asset& asset);
    // The asset's size and digest on the bytes read, then a 4:3 PNG of its width and
    // height (any size when the asset's width is 0).
    bool load(int slot, const std::filesystem::path& path, const Asset& asset);
    void clear();
    bool current(IntroPictureOut* out);

    int slot() const { return slot_; }
    uint8_t fade() const { return fade_; }

private:
    int slot_ = -1;
    uint32_t width_ = 0, height_ = 0;
    uint8_t fade_ = 0;
    int cached_fade_ = -1;
    std::vector<uint32_t> pixels_, darkened_;
};

// The module's picture, set up on first use.
void select_intro_picture(int slot, uint8_t fade, const std::filesystem::path& path, const Asset& asset);

}  // namespace vantorque::movies
