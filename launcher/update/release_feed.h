// Our update framework's release feed: "releases.toml" lists the releases with their files
// (path, size, SHA-256), and "releases.toml.sig" is the Ed25519 signature of its bytes,
// checked against the key that the installed "release-manifest.xml" names. A feed that
// this copy's key did not sign is never read, since any source could hand out digests.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantorque::launcher {

struct ReleaseFile {
    std::string path;    // relative, "/" separated, no "." or ".." parts
    uint64_t size = 0;
    std::string sha256;  // 64 lower-case hex digits
};

struct Release {
    std::string version;
    std::string notes;  // Markdown
    std::vector<ReleaseFile> files;
};

using ReleaseKey = std::array<uint8_t, 32>;

inline constexpr const char* kReleaseFeedName = "releases.toml";
inline constexpr const char* kReleaseSignatureName = "releases.toml.sig";
inline constexpr const char* kUnsignedFeed = "the release feed is not signed by this copy's release key";

// Throws std::runtime_error naming the fault for a feed that is not as described.
std::vector<Release> parse_release_feed(const std::string& text);
// The key between "<key>" and "</key>" as 64 hex digits; throws when there is none.
ReleaseKey release_key_from_manifest(const std::string& manifest);
// The file list of the manifest's "<file path=... size=... sha256=.../>" lines.
std::vector<ReleaseFile> files_from_manifest(const std::string& manifest);
bool feed_signature_valid(const std::string& feed, const std::string& signature, const ReleaseKey& key);
// The releases of the feed bytes when the signature holds; else throws kUnsignedFeed.
std::vector<Release> read_signed_feed(const std::string& feed, const std::string& signature, const ReleaseKey& key);
// A path from a feed or manifest is safe to join under a folder.
bool safe_release_path(const std::string& path);

}  // namespace vantorque::launcher
