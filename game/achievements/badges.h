// The badge pictures of achievements and games, from the service's media host: kept in
// memory for the run and in a folder across runs, fetched on a worker of their own when
// missing. Only addresses of the media host's two picture folders with a plain name are
// fetched; anything else is unavailable at once. A picture that failed is not asked again
// in the same run.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "launcher/shared/achievements/http_requests.h"

namespace vantorque::achievements {

// The largest picture taken, in bytes.
constexpr size_t kBadgeMaxBytes = 262144;

// "Badge_<name>.png" or "Images_<name>.png" for an address of the media prefix's "Badge/"
// or "Images/" with a name of 1 to 40 of 0-9, A-Z, a-z and "_"; else empty.
std::string badge_file_name(const std::string& url, const std::string& media_prefix);
// 8 to 262144 bytes that begin with the PNG signature.
bool accepted_picture(const std::string& bytes);

class Badges {
public:
    using Png = std::shared_ptr<const std::string>;

    // The media prefix is the service address's.
    Badges(std::filesystem::path folder, std::unique_ptr<Transport> transport);
    Badges(const Badges&) = delete;
    Badges& operator=(const Badges&) = delete;

    // The picture, or none while it is not available (being fetched, or for good).
    Png png(const std::string& url);
    std::string badge_file_name(const std::string& url) const;
    // No fetch waits or runs.
    bool idle() const { return worker_->idle(); }

private:
    enum class State { pending, present, unavailable };
    struct Entry {
        State state = State::pending;
        Png bytes;
    };

    void fetched(const std::string& url, const std::string& file, const Response& response);
    Png settle(const std::string& url, State state, Png bytes);

    std::filesystem::path folder_;
    std::string media_prefix_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    // Last: it goes first, so that no answer arrives once the rest is gone.
    std::unique_ptr<Requests> worker_;
};

}  // namespace vantorque::achievements
