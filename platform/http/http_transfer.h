// One HTTP GET over libcurl, driven on the calling thread: the multi interface polled at most
// 50 ms at a time, so that a cancel flag and a deadline are seen even while a server is silent.
// Redirects are followed here, not by libcurl, so that each hop can be judged: TLS always, or
// plain HTTP from 127.0.0.1 to 127.0.0.1 only (never from TLS to plain), and without a proxy.
// No cookies or credentials are kept or sent, and no content coding is undone.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorque::http {

using HttpCancelFlag = const std::atomic<bool>*;

inline constexpr int kMaxRedirects = 8;

struct TransferRequest {
    std::string address;
    std::vector<std::string> headers;  // extra request lines, "Name: value"
    std::string user_agent;
    HttpCancelFlag cancel = nullptr;
    std::chrono::steady_clock::time_point deadline;
    // The final response's status and header lines ("Name: value\r\n"); false: leave the body.
    std::function<bool(int32_t status, const std::vector<std::string>& lines)> on_headers;
    // Each piece of the body, at most 64 KiB; false: stop reading.
    std::function<bool(std::span<const uint8_t> bytes)> on_body;
};

// Where a transfer failed; each stage but `none` comes with libcurl's code.
enum class TransferStage { none, start, timeouts, redirect_policy, address, request, status, transfer };

struct TransferResult {
    TransferStage failed = TransferStage::none;
    int code = 0;
    bool cancelled = false;  // the cancel flag stopped it
    bool timed_out = false;  // the deadline passed, or libcurl's timeouts struck
    bool stopped = false;    // a callback returned false
    bool complete = false;   // the body was read to its end
    int32_t status = 0;
};

// Whether a redirect from the hop at `from` may go on to `to` (an absolute address).
bool redirect_allowed(std::string_view from, std::string_view to);

TransferResult http_transfer(const TransferRequest& request);

}  // namespace vantorque::http
