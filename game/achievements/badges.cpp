/*
 * Finds a badge picture by its address, looking first in memory, then in the folder, then on the
 * network. png() enters the address as pending before it looks further, so a second request for it
 * meanwhile starts no second search. The file name made from the address decides both whether it
 * may be fetched and where it is kept. The worker's answer comes back through fetched(), which
 * checks, saves and settles it. mutex_ guards the map alone and is not held while files are read
 * or written.
 */
#include "game/achievements/badges.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "game/achievements/service_address.h"
#include "platform/atomic_file.h"

namespace vantorque::achievements {

namespace {

constexpr size_t kNameMaxChars = 40;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// No dot, slash or colon passes, so a name taken from an address cannot point outside the cache
// folder.
bool name_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The cached file, when it is a picture taken whole.
std::optional<std::string> read_cached(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // Checked before the read, so an oversized file is not loaded just to be refused; a missing
    // file ends here too, without an exception.
    if (error || size > kBadgeMaxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != size || !accepted_picture(bytes)) return std::nullopt;
    return bytes;
}

// Through "<path>.new", renamed over the path once whole.
void write_cached(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code error;
    // A failure here or below only leaves the picture off the disk: fetched() still hands it out
    // from memory.
    std::filesystem::create_directories(path.parent_path(), error);
    const std::string target = path.string();
    platform_atomic_file* file = platform_atomic_begin_named(target.c_str(), (target + ".new").c_str(), nullptr);
    if (!file) return;
    if (platform_atomic_write(file, bytes.data(), bytes.size()) != 0) {
        platform_atomic_abandon(file);
        return;
    }
    platform_atomic_commit(file);
}

}  // namespace

// With the prefix "m/", "m/Badge/00123.png" gives "Badge_00123.png"; "m/Badge/a.b.png" gives an
// empty name because of the inner dot. The folder in front keeps equal names of the two folders
// apart.
std::string badge_file_name(const std::string& url, const std::string& media_prefix) {
    if (media_prefix.empty() || url.compare(0, media_prefix.size(), media_prefix) != 0) return "";
    std::string_view rest = std::string_view(url).substr(media_prefix.size());
    std::string folder;
    for (const char* candidate : {"Badge", "Images"}) {
        const size_t length = std::strlen(candidate);
        // The size must exceed the length, or rest[length] would lie past the end.
        if (rest.size() > length && rest.substr(0, length) == candidate && rest[length] == '/') {
            folder = candidate;
            rest.remove_prefix(length + 1);
            break;
        }
    }
    constexpr std::string_view kPng = ".png";
    if (folder.empty() || rest.size() <= kPng.size() || rest.substr(rest.size() - kPng.size()) != kPng) return "";
    const std::string_view name = rest.substr(0, rest.size() - kPng.size());
    if (name.size() > kNameMaxChars) return "";
    for (const char c : name)
        if (!name_char(c)) return "";
    return folder + "_" + std::string(name) + ".png";
}

// Signature and size are all that is checked; whether the picture decodes is not known here.
bool accepted_picture(const std::string& bytes) {
    return bytes.size() >= 8 && bytes.size() <= kBadgeMaxBytes && bytes.compare(0, 8, kPngSignature, 8) == 0;
}

Badges::Badges(std::filesystem::path folder, std::unique_ptr<Transport> transport)
    : folder_(std::move(folder)),
      media_prefix_(service_address().media_prefix),
      worker_(std::make_unique<Requests>(std::move(transport))) {}

std::string Badges::badge_file_name(const std::string& url) const {
    return achievements::badge_file_name(url, media_prefix_);
}

Badges::Png Badges::settle(const std::string& url, State state, Png bytes) {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[url];
    entry.state = state;
    entry.bytes = std::move(bytes);
    return entry.bytes;
}

Badges::Png Badges::png(const std::string& url) {
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(url);
        // Null here means pending or unavailable; neither starts another fetch.
        if (found != entries_.end()) return found->second.bytes;
        entries_[url] = Entry{};
    }
    const std::string file = badge_file_name(url);
    if (file.empty()) return settle(url, State::unavailable, nullptr);
    if (auto cached = read_cached(folder_ / file))
        return settle(url, State::present, std::make_shared<const std::string>(std::move(*cached)));
    Request request;
    request.url = url;
    // url and file are captured by value, as png() may have returned long before the answer comes.
    request.completion = [this, url, file](const Response& response) { fetched(url, file, response); };
    worker_->push(std::move(request));
    return nullptr;
}

void Badges::fetched(const std::string& url, const std::string& file, const Response& response) {
    std::string body(response.body.begin(), response.body.end());
    if (response.status != 200 || !accepted_picture(body)) {
        settle(url, State::unavailable, nullptr);
        return;
    }
    // Saved before settling, which moves the body away.
    write_cached(folder_ / file, body);
    settle(url, State::present, std::make_shared<const std::string>(std::move(body)));
}

}  // namespace vantorque::achievements
