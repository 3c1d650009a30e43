/*
 * Turns the text of a feed or manifest into checked lists of files and decides whether a feed may
 * be read at all. The feed arrives as TOML and passes an Ed25519 check before it is parsed, while
 * the manifest is scanned with plain text searches for its key and file lines. Both routes end in
 * the same per-file check, so a path, size and digest keep the same rules wherever they came from.
 * Nothing here keeps state between calls, and most bad input ends in an exception.
 */
#include "launcher/update/release_feed.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "config/toml_read.h"

namespace vantorque::launcher {

namespace {

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool lower_hex(const std::string& text, size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!hex_digit(c)) return false;
    return true;
}

// Expects a digit that lower_hex has already accepted. In ASCII the digits sort before the
// letters, so '7' gives 7 and 'c' gives 99 - 97 + 10 = 12.
uint8_t hex_value(char c) { return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); }

// The text between `open` and the next `close`; empty, with *end untouched, when either is missing.
std::string between(const std::string& text, size_t from, const std::string& open, const std::string& close,
                    size_t* end) {
    const size_t start = text.find(open, from);
    if (start == std::string::npos) return {};
    const size_t stop = text.find(close, start + open.size());
    if (stop == std::string::npos) return {};
    *end = stop + close.size();
    return text.substr(start + open.size(), stop - start - open.size());
}

// Takes the size signed, as both callers read it, so that a negative value is refused before the
// cast would turn it into a huge unsigned one.
ReleaseFile checked_file(std::string path, int64_t size, std::string sha256) {
    if (!safe_release_path(path)) throw std::runtime_error("The release feed names an unsafe path: " + path);
    if (size < 0) throw std::runtime_error("The release feed gives a negative size for " + path);
    if (!lower_hex(sha256, 64)) throw std::runtime_error("The release feed gives no SHA-256 for " + path);
    return {std::move(path), static_cast<uint64_t>(size), std::move(sha256)};
}

}  // namespace

bool safe_release_path(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // The bound is <= because start lands one past the end after the last part. For "a/b" the
    // parts are 0 to 1 and 2 to 3, then start is 4 and the loop ends; "a//b" yields an empty part
    // and is refused.
    while (start <= path.size()) {
        const size_t stop = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, stop - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = stop + 1;
    }
    return true;
}

std::vector<Release> parse_release_feed(const std::string& text) {
    const toml::value root = toml_read_text(text, kReleaseFeedName);
    std::vector<Release> releases;
    // A feed with no "release" entry is an empty list, not an error.
    if (!root.is_table() || !root.contains("release")) return releases;
    for (const toml::value& entry : toml::find(root, "release").as_array()) {
        Release release;
        release.version = toml::find<std::string>(entry, "version");
        if (release.version.empty()) throw std::runtime_error("The release feed has a release without a version");
        if (entry.contains("notes")) release.notes = toml::find<std::string>(entry, "notes");
        if (entry.contains("file"))
            for (const toml::value& file : toml::find(entry, "file").as_array())
                release.files.push_back(checked_file(toml::find<std::string>(file, "path"),
                                                     toml::find<int64_t>(file, "size"),
                                                     toml::find<std::string>(file, "sha256")));
        releases.push_back(std::move(release));
    }
    return releases;
}

ReleaseKey release_key_from_manifest(const std::string& manifest) {
    size_t end = 0;
    const std::string hex = between(manifest, 0, "<key>", "</key>", &end);
    if (!lower_hex(hex, 64)) throw std::runtime_error("This copy's release-manifest.xml names no release key");
    ReleaseKey key{};
    // Two digits make one byte, high half first: "3f" becomes 3 << 4 | 15 = 63. The length check
    // above guarantees 64 digits for the 32 bytes.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(hex_value(hex[2 * i]) << 4 | hex_value(hex[2 * i + 1]));
    return key;
}

std::vector<ReleaseFile> files_from_manifest(const std::string& manifest) {
    std::vector<ReleaseFile> files;
    for (size_t at = 0;;) {
        size_t end = 0;
        const std::string line = between(manifest, at, "<file ", "/>", &end);
        if (end == 0) return files;
        size_t cursor = 0;
        const std::string path = between(line, 0, "path=\"", "\"", &cursor);
        const std::string size = between(line, 0, "size=\"", "\"", &cursor);
        const std::string sha256 = between(line, 0, "sha256=\"", "\"", &cursor);
        // At most 18 decimal digits stay below the limit of a 64-bit signed integer, so stoll
        // below can neither overflow nor meet a sign or a stray character.
        if (size.empty() || size.size() > 18 || size.find_first_not_of("0123456789") != std::string::npos)
            throw std::runtime_error("This copy's release-manifest.xml gives no size for " + path);
        files.push_back(checked_file(path, std::stoll(size), sha256));
        at = end;
    }
}

bool feed_signature_valid(const std::string& feed, const std::string& signature, const ReleaseKey& key) {
    if (signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument is null because Ed25519 does its own hashing; OpenSSL wants the whole
    // message in one EVP_DigestVerify call for it.
    if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Only 1 means a match. OpenSSL can also return 0 or a negative value, which a plain truth
    // test would take for success.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(feed.data()), feed.size()) == 1;
}

std::vector<Release> read_signed_feed(const std::string& feed, const std::string& signature, const ReleaseKey& key) {
    // The signature covers the exact bytes, so the text must come here unchanged, without
    // converted line ends or trimming.
    if (!feed_signature_valid(feed, signature, key)) throw std::runtime_error(kUnsignedFeed);
    return parse_release_feed(feed);
}

}  // namespace vantorque::launcher
