/*
 * Turns the text of a pack manifest into a Manifest, or throws at the first rule the text breaks,
 * so a caller never gets a half-checked one. The size is tested before the TOML parse, then
 * schema, version and asset count, then each asset in order; an asset is compared with those
 * accepted before it, which is how duplicates are found. The pack's id is the hash of the bytes as
 * given, so even one added space makes another pack. The other public functions keep no state and
 * work on their arguments alone.
 */
#include "launcher/shared/hd/hd_manifest.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <tuple>

#include "config/toml_read.h"
#include "launcher/shared/hd_files.h"

namespace vantorque::movies {
namespace {

constexpr size_t kMaxManifestBytes = 262144;
constexpr size_t kMaxAssets = 100;
constexpr int64_t kMaxAssetBytes = int64_t(1) << 30;
constexpr uint64_t kMaxIntroBytes = uint64_t(64) << 20;
constexpr uint64_t kMaxPackBytes = uint64_t(8) << 30;

[[noreturn]] void refuse(const std::string& message) { throw std::runtime_error(message); }

// The key must be there, an integer and in lo..hi.
int64_t manifest_int_field(const toml::value& table, const char* key, int64_t lo, int64_t hi) {
    if (!table.contains(key)) refuse(std::string("Invalid media field: ") + key);
    const toml::value& v = table.at(key);
    // Tested on the full 64-bit value, so the callers' casts to 32 bits lose nothing: a width of
    // 4294967616 is refused, not cut to 320.
    if (!v.is_integer() || v.as_integer() < lo || v.as_integer() > hi)
        refuse(std::string("Invalid media field: ") + key);
    return v.as_integer();
}

bool is_player_language(const std::string& s) {
    return s == "English" || s == "French" || s == "German" || s == "Japanese";
}

void read_movie_fields(const toml::value& t, Asset& a) {
    // read_asset has already put width and height in range. The last test refuses pictures
    // narrower than 4:3: 640x480 compares 1920 with 1920 and passes, 640x482 compares 1920 with
    // 1928 and fails.
    if (a.width % 4 != 0 || a.height % 2 != 0 || int64_t(a.width) * 3 < int64_t(a.height) * 4)
        refuse("Invalid HD movie aspect ratio");
    a.fps = int32_t(manifest_int_field(t, "fps", 25, 30));
    // The range alone would let 26 to 29 through.
    if (a.fps != 25 && a.fps != 30) refuse("Invalid HD movie frame rate");
    a.frames = int32_t(manifest_int_field(t, "frames", 1, 54000));
    a.first_frame = int32_t(manifest_int_field(t, "first_frame", 0, 1000));
    const std::string& codec = toml::find<std::string>(t, "codec");
    if (codec == "av1") a.codec = 1;
    else if (codec == "h264") a.codec = 2;
    else refuse("Unsupported HD movie codec");
}

Asset read_asset(const toml::value& t, const std::vector<Asset>& earlier) {
    Asset a;
    const std::string& kind = toml::find<std::string>(t, "kind");
    if (kind == "intro") a.kind = hd_intro;
    else if (kind == "movie") a.kind = hd_movie;
    else refuse("Unknown HD asset type");
    const bool movie = a.kind == hd_movie;
    // The kind has to be known first, because it sets the limits of the id here and of the size
    // below.
    a.id = uint32_t(manifest_int_field(t, "id", 0, movie ? 19 : 2));
    a.language = toml::find<std::string>(t, "language");
    // Only an intro may be "all", so in a parsed manifest the fallback of find_hd_asset never
    // yields a movie.
    if (!is_player_language(a.language) && (movie || a.language != "all")) refuse("Unknown HD asset language");
    // These three fields also make up the file name, so two accepted assets never share a file in
    // the pack folder.
    for (const Asset& e : earlier)
        if (std::tie(e.kind, e.id, e.language) == std::tie(a.kind, a.id, a.language)) refuse("Duplicate HD asset");
    a.sha256 = toml::find<std::string>(t, "sha256");
    if (!is_hd_hex_digest(a.sha256)) refuse("Invalid HD asset digest");
    a.bytes = uint64_t(manifest_int_field(t, "bytes", 1, kMaxAssetBytes));
    a.width = int32_t(manifest_int_field(t, "width", 320, movie ? 1920 : 2880));
    a.height = int32_t(manifest_int_field(t, "height", movie ? 180 : 240, movie ? 1440 : 2160));
    if (movie) {
        read_movie_fields(t, a);
    } else if (int64_t(a.height) * 4 != int64_t(a.width) * 3 || a.bytes > kMaxIntroBytes) {
        refuse("Invalid HD intro dimensions or size");
    }
    return a;
}

}  // namespace

Manifest parse_hd_pack_manifest(const char* data, size_t size) {
    if (size < 1 || size > kMaxManifestBytes) refuse("Invalid HD pack manifest size");
    const std::string text(data, size);
    const toml::value root = toml_read_text(text, "HD pack manifest");
    // Compared whole: a schema that only matches once cut to 32 bits is another schema.
    if (toml::find<toml::integer>(root, "schema") != 1) refuse("This HD pack needs a newer game version");
    Manifest m;
    m.version = toml::find<std::string>(root, "version");
    if (!parse_hd_version(m.version)) refuse("Invalid HD pack version");
    const toml::array& list = toml::find(root, "asset").as_array();
    if (list.empty() || list.size() > kMaxAssets) refuse("Invalid HD pack asset count");
    for (const toml::value& element : list) {
        Asset a = read_asset(element, m.assets);
        // At most 100 assets of at most 1 GiB each cannot overflow 64 bits, so testing after the
        // addition is enough.
        m.total_bytes += a.bytes;
        if (m.total_bytes > kMaxPackBytes) refuse("HD pack is too large");
        m.assets.push_back(std::move(a));
    }
    m.id = sha256_hex(sha256_of_buffer(text.data(), text.size()));
    m.text = text;
    return m;
}

bool is_hd_hex_digest(std::string_view text) {
    if (text.size() != 64) return false;
    // Upper case is refused, so a digest has one spelling and can be compared as a plain string.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::optional<HdVersion> parse_hd_version(std::string_view text) {
    if (text.empty() || text.size() > 32) return std::nullopt;
    HdVersion out{};
    size_t part = 0;
    size_t begin = 0;
    while (true) {
        const size_t end = std::min(text.find('.', begin), text.size());
        const std::string_view digits = text.substr(begin, end - begin);
        // The test of part comes before out[part] is written, so a fourth number is refused
        // instead of landing past the array. "1.2." fails on its empty last part; "0" passes but
        // "01" does not.
        if (part == out.size() || digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
        for (char c : digits)
            if (c < '0' || c > '9') return std::nullopt;
        // Only digits are left here, so what can still fail is the range: 4294967296 does not fit.
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out[part]);
        if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
        ++part;
        if (end == text.size()) break;
        begin = end + 1;
    }
    if (part != out.size()) return std::nullopt;
    return out;
}

bool hd_version_less(std::string_view a, std::string_view b) {
    const auto va = parse_hd_version(a);
    const auto vb = parse_hd_version(b);
    if (!va || !vb) throw std::invalid_argument("hd_version_less: not a version");
    // Compared number by number, so 1.9.0 comes before 1.10.0, which a string comparison would
    // turn round.
    return *va < *vb;
}

std::string hd_asset_file_name(const Asset& asset) {
    const bool movie = asset.kind == hd_movie;
    return std::string(movie ? "movie-" : "intro-") + asset.language + "-" + std::to_string(asset.id) +
           (movie ? ".mp4" : ".png");
}

const Asset* find_hd_asset(const Manifest& manifest, int32_t kind, uint32_t id, std::string_view language) {
    const Asset* fallback = nullptr;
    for (const Asset& a : manifest.assets) {
        if (a.kind != kind || a.id != id) continue;
        if (a.language == language) return &a;
        // Only remembered, since an exact match may still follow. The result points into
        // manifest.assets and lasts no longer than that vector's elements.
        if (!fallback && a.language == "all") fallback = &a;
    }
    return fallback;
}

}  // namespace vantorque::movies
