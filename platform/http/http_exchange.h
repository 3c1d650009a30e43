// One HTTP request and its whole answer over libcurl, blocking the calling thread: a GET,
// or a POST when there is a body. TLS, or plain HTTP to 127.0.0.1 only; no redirect is
// followed (a redirect answer comes back as it is), no proxy for the loopback host, no
// cookies, no content decoding. Each phase waits at most 15 s.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantorque::http {

inline constexpr size_t kExchangeMaxBody = 16u * 1024 * 1024;

struct Exchange {
    std::string address;
    std::span<const uint8_t> body;  // empty: GET; not copied (it may hold a password)
    std::string content_type;   // sent with a POST
    std::string user_agent;
};

// Where an exchange failed; each but `none` comes with libcurl's code.
enum class ExchangeFailure { none, start, address, connect, send, status, broke_off, too_large };

struct ExchangeResult {
    ExchangeFailure failed = ExchangeFailure::none;
    int code = 0;
    int32_t status = 0;          // the answer's status when it arrived
    std::vector<uint8_t> body;   // complete; empty on failure
};

ExchangeResult http_exchange(const Exchange& exchange);

}  // namespace vantorque::http
