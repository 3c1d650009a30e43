/*
 * Checks the address and the cancel flag before any network work, then describes one GET as a
 * TransferRequest and hands it to http_transfer. The final answer's headers are parsed into the
 * result before the caller's header callback sees them, so they remain there even when the
 * callback refuses the body. Afterwards the outcome is reduced to a complete flag and an error
 * text.
 */
#include "platform/http/hd_fetch.h"

#include "platform/http/http_address.h"

namespace vantorque::http {
namespace {

const char* stage_text(TransferStage stage) {
    switch (stage) {
    case TransferStage::start: return "Cannot start HTTP";
    case TransferStage::timeouts: return "Cannot set HTTP timeouts";
    case TransferStage::redirect_policy: return "Cannot set redirect policy";
    case TransferStage::address: return "Invalid HTTP address";
    case TransferStage::request: return "Cannot request HD file";
    case TransferStage::status: return "Cannot read HTTP status";
    case TransferStage::transfer: return "Download interrupted";
    case TransferStage::none: break;
    }
    return "";
}

}  // namespace

std::vector<std::string> fetch_request_headers(uint64_t offset, std::string_view saved_tag) {
    std::vector<std::string> lines{"Accept-Encoding: identity"};
    // Offsets count bytes of the file as stored, so a compressed body would not line up with a
    // partly saved one.
    if (offset > 0) {
        // An offset of 1000 asks for "bytes=1000-", from byte 1000 to the end.
        lines.push_back("Range: bytes=" + std::to_string(offset) + "-");
        // If the tag no longer matches, the server sends the whole new file instead of a range
        // that would not fit the saved part.
        if (http_if_range_tag(saved_tag)) lines.push_back("If-Range: " + std::string(saved_tag));
    }
    return lines;
}

FetchResult fetch_url(std::string_view address, uint64_t offset, std::string_view saved_tag, HttpCancelFlag cancel,
                      const FetchHeaderCallback& on_headers, const FetchBodyCallback& on_body, int64_t budget_ms) {
    FetchResult result;
    if (!is_trusted_address(address, built_in_addresses())) {
        result.error = kUntrustedAddress;
        return result;
    }
    // Cancelled before the start: complete stays false and error empty.
    if (cancel && cancel->load()) return result;
    TransferRequest request;
    request.address = std::string(address);
    request.headers = fetch_request_headers(offset, saved_tag);
    request.user_agent = kHdUserAgent;
    request.cancel = cancel;
    request.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budget_ms);
    request.on_headers = [&](int32_t status, const std::vector<std::string>& lines) {
        result.headers = read_http_headers(status, lines);
        return on_headers(result.headers);
    };
    request.on_body = on_body;
    const TransferResult done = http_transfer(request);
    result.complete = done.complete;
    if (done.failed != TransferStage::none) {
        // A failed stage wins over the timeout check; a broken transfer with code 18 reads
        // "Download interrupted (curl 18)".
        result.error = std::string(stage_text(done.failed)) + " (curl " + std::to_string(done.code) + ")";
    } else if (done.timed_out || (done.stopped && std::chrono::steady_clock::now() >= request.deadline)) {
        // A body stopped past the deadline was cut short by the budget, whatever its callback said.
        result.error = kDownloadTimedOut;
    }
    return result;
}

}  // namespace vantorque::http
