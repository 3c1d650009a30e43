// The HD movie pack's manifest: the pack's version and its assets. The same text is the
// catalog the launcher downloads, the manifest of every pack folder and what the game
// reads before it plays an HD movie, so both programs accept exactly the same texts.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/shared/hd_asset.h"

namespace vantorque::movies {

enum HdAssetKind : int32_t { hd_intro = 0, hd_movie = 1 };

struct Manifest {
    std::string version;
    std::string id;    // SHA-256 of text, 64 lower-case hex digits
    std::string text;  // exactly as parsed
    std::vector<Asset> assets;
    uint64_t total_bytes = 0;
};

// Every refusal throws std::runtime_error with the player's message; text that is not
// TOML, a missing key and a key of the wrong TOML type give the TOML library's error.
Manifest parse_hd_pack_manifest(const char* data, size_t size);
inline Manifest parse_hd_pack_manifest(std::string_view text) {
    return parse_hd_pack_manifest(text.data(), text.size());
}

// Exactly 64 characters 0-9 or a-f: a digest, a pack id, a staging folder's name.
bool is_hd_hex_digest(std::string_view text);

using HdVersion = std::array<uint32_t, 3>;
// Three dotted decimal numbers without leading zeros, each at most 2^32-1.
std::optional<HdVersion> parse_hd_version(std::string_view text);
// Both must be valid versions (std::invalid_argument otherwise).
bool hd_version_less(std::string_view a, std::string_view b);

// "movie-German-3.mp4", "intro-all-0.png".
std::string hd_asset_file_name(const Asset& asset);
// The asset in that language, else the language-free ("all") one, else none.
const Asset* find_hd_asset(const Manifest& manifest, int32_t kind, uint32_t id, std::string_view language);

}  // namespace vantorque::movies
