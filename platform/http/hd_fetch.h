// The HD movie downloader's one GET: only trusted addresses, an unencoded body asked for, a
// resume by byte range guarded by a strong entity tag, the final answer's headers read by the
// header rules and handed over before the body, and a cancel flag seen at any moment.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/http_headers.h"
#include "platform/http/http_transfer.h"

namespace vantorque::http {

inline constexpr const char* kHdUserAgent = "VantorquePort HD movies";
inline constexpr const char* kUntrustedAddress = "Untrusted HD pack address";
inline constexpr const char* kDownloadTimedOut = "Download timed out";
// What the downloader gives a whole request, body included.
inline constexpr int64_t kHdFetchBudgetMs = 300000;

struct FetchResult {
    HttpHeaders headers;
    bool complete = false;  // the body was read to its end
    std::string error;      // empty: none, also when cancelled or refused by a callback
};

// true: read the body.
using FetchHeaderCallback = std::function<bool(const HttpHeaders&)>;
// true: go on.
using FetchBodyCallback = std::function<bool(std::span<const uint8_t>)>;

// "Accept-Encoding: identity", and from a non-zero offset "Range: bytes=<offset>-" with
// "If-Range: <tag>" when the saved tag is a strong one fit to send back.
std::vector<std::string> fetch_request_headers(uint64_t offset, std::string_view saved_tag);

FetchResult fetch_url(std::string_view address, uint64_t offset, std::string_view saved_tag, HttpCancelFlag cancel,
                      const FetchHeaderCallback& on_headers, const FetchBodyCallback& on_body, int64_t budget_ms);

}  // namespace vantorque::http
