/*
 * Keeps one decoded intro picture in memory and hands it out, darkened if the game is fading.
 * Selecting a new slot loads its file through a chain of checks, after which the picture is stored
 * opaque in pixels_. The fade is only noted at that point; current works out the darkened copy
 * when the host asks for it. An empty pixels_ means there is nothing to show, whether after a
 * clear or a failed load.
 */
#include "game/hd/intro_picture.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "launcher/shared/hd_files.h"
#include "texpacks/image_decode.h"

namespace vantorque::movies {
namespace {

std::unique_ptr<IntroPicture>& picture() {
    static std::unique_ptr<IntroPicture> p;
    return p;
}

void refuse_shape(int slot) {
    std::fprintf(stderr, "vantorque: HD intro slot %u: expected a 4:3 PNG, 240-2160 pixels high\n", unsigned(slot));
}

// Laid over black and made opaque.
uint32_t over_black(const uint8_t* rgba) {
    // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    const uint32_t a = rgba[3];
    const auto c = [a](uint32_t v) { return (v * a + 127) / 255; };
    return 0xFF000000u | c(rgba[0]) << 16 | c(rgba[1]) << 8 | c(rgba[2]);
}

}  // namespace

void IntroPicture::select(int slot, uint8_t fade, const std::filesystem::path& path, const Asset& asset) {
    if (slot > 2 || slot < 0) {
        clear();
        return;
    }
    // Only the slot is compared, so a new path or asset for the same slot needs a clear first. The
    // slot is set before loading, which keeps a failed file from being read again on each call.
    if (slot != slot_) {
        clear();
        slot_ = slot;
        try {
            load(slot, path, asset);
        } catch (const std::exception& e) {
            // An exception can come after pixels_ was sized; emptying it keeps current from
            // showing a half-made picture.
            width_ = height_ = 0;
            pixels_.clear();
            darkened_.clear();
            std::fprintf(stderr, "vantorque: HD intro slot %u: %s\n", unsigned(slot), e.what());
        }
    }
    fade_ = fade;
}

bool IntroPicture::load(int slot, const std::filesystem::path& path, const Asset& asset) {
    // Read once: what is checked is what is decoded.
    std::vector<uint8_t> bytes;
    if (!is_plain_file(path) || !texpack_read_image_file(path, &bytes)) return false;
    // The cheap size comparison comes first and spares the digest when it already differs.
    if (bytes.size() != asset.bytes || sha256_hex(sha256_of_buffer(bytes.data(), bytes.size())) != asset.sha256)
        return false;
    TexpackImageInfo info;
    std::string message;
    const bool probed = texpack_validate_image(bytes.data(), bytes.size(), kIntroDecodeBudget, &info, &message);
    const uint64_t w = info.width, h = info.height;
    // The shape is tested without division: 1440 x 1080 passes as 4320 = 4320. An asset width of 0
    // also skips the height comparison.
    if (!probed || info.format != TEXPACK_IMAGE_PNG || w == 0 || h < 240 || h > 2160 || w * 3 != h * 4 ||
        (asset.width != 0 && (w != uint64_t(asset.width) || h != uint64_t(asset.height)))) {
        refuse_shape(slot);
        return false;
    }
    texpack::Image image;
    if (!texpack_decode_image(bytes.data(), bytes.size(), kIntroDecodeBudget, &image, &message)) {
        std::fprintf(stderr, "vantorque: HD intro slot %u: %s\n", unsigned(slot), message.c_str());
        return false;
    }
    // The loop below reads four bytes for each pixel, so the decoded buffer must have exactly that
    // size.
    if (image.width != w || image.height != h || image.pixels.size() != w * h * 4) return false;
    pixels_.resize(w * h);
    for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = over_black(&image.pixels[i * 4]);
    // Sized here so that current can write by index; it holds no usable picture until a fade is
    // applied.
    darkened_.resize(pixels_.size());
    width_ = uint32_t(w);
    height_ = uint32_t(h);
    std::fprintf(stderr, "vantorque: HD intro slot %u: %dx%d\n", unsigned(slot), int(w), int(h));
    return true;
}

void IntroPicture::clear() {
    if (slot_ < 0) return;
    slot_ = -1;
    width_ = height_ = 0;
    // No fade value equals -1, so the next picture is darkened afresh even if its fade is the same
    // as the last one's.
    cached_fade_ = -1;
    // Swapping with an empty vector gives the memory back, which clear() on the vector need not
    // do.
    std::vector<uint32_t>().swap(pixels_);
    std::vector<uint32_t>().swap(darkened_);
}

bool IntroPicture::current(IntroPictureOut* out) {
    *out = {};
    if (pixels_.empty()) return false;
    const uint32_t* shown = pixels_.data();
    if (fade_ != 0) {
        if (cached_fade_ != fade_) {
            const uint32_t f = fade_;
            // The fade is subtracted from each channel and stops at 0: with fade 0x60, 0xA0
            // becomes 0x40 and 0x50 becomes 0. Without the stop, the result would wrap and spill
            // into other channels.
            const auto down = [f](uint32_t p, int shift) {
                const uint32_t c = (p >> shift) & 0xFFu;
                return (c > f ? c - f : 0u) << shift;
            };
            for (size_t i = 0; i < pixels_.size(); ++i) {
                const uint32_t p = pixels_[i];
                darkened_[i] = 0xFF000000u | down(p, 16) | down(p, 8) | down(p, 0);
            }
            cached_fade_ = fade_;
        }
        shown = darkened_.data();
    }
    *out = {shown, width_, height_};
    return true;
}

void select_intro_picture(int slot, uint8_t fade, const std::filesystem::path& path, const Asset& asset) {
    if (!picture()) picture() = std::make_unique<IntroPicture>();
    picture()->select(slot, fade, path, asset);
}

void clear_intro_picture() {
    if (picture()) picture()->clear();
}

bool current_intro_picture(IntroPictureOut* out) {
    if (!picture()) {
        *out = {};
        return false;
    }
    return picture()->current(out);
}

}  // namespace vantorque::movies
