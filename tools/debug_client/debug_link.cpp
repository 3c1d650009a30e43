/*
 * Carries requests to the debug server over a loopback socket and cuts the replies out of the byte
 * stream. Received bytes gather in one buffer, which more() extends and frame() consumes, so a
 * reply may arrive in pieces or together with the next one. The free functions below turn command
 * words into a JSON request and judge the reply's text.
 */
#include "debug_link.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/socket.h"

namespace vt_debug {

// A failed connection leaves a negative descriptor, so callers check linked() before they send.
Link::Link(int port) : fd_(platform_connect_loopback(port, nullptr)) {}
Link::~Link() { platform_socket_close(fd_); }

bool Link::send(const std::string& request) {
    const std::string line = request.empty() || request.back() != '\n' ? request + "\n" : request;
    for (size_t at = 0; at < line.size();) {
        const long n = platform_socket_write(fd_, line.data() + at, line.size() - at);
        if (n < 0) return false;
        at += size_t(n);
        // Nothing was accepted this time: wait up to 100 ms for room, then try the same remainder
        // again.
        if (n == 0) {
            platform_socket_wait_item item{fd_, 0, 1, 0, 0};
            platform_socket_wait(&item, 1, 100);
        }
    }
    return true;
}

// until_ns 0: no limit.
bool Link::more(uint64_t until_ns) {
    for (;;) {
        char chunk[65536];
        const long n = platform_socket_read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            held_.append(chunk, size_t(n));
            return true;
        }
        // Both results end the read for good; other negative ones mean that nothing has arrived
        // yet.
        if (n == 0 || n == -2) return false;
        // Checked only after a read found nothing, so bytes already here are taken even past the
        // deadline. This is the one place that sets the flag telling lateness from a lost link.
        if (until_ns && platform_monotonic_ns() >= until_ns) return (timed_out_ = true), false;
        platform_socket_wait_item item{fd_, 1, 0, 0, 0};
        // Short waits under a deadline let it be checked about every 50 ms.
        platform_socket_wait(&item, 1, until_ns ? 50 : 1000);
    }
}

bool Link::frame(std::string* text, int* overflow, int timeout_ms) {
    timed_out_ = false;
    // The added 1 keeps the deadline from being 0, which would mean no limit.
    const uint64_t until = timeout_ms < 0 ? 0 : platform_monotonic_ns() + uint64_t(timeout_ms) * 1'000'000 + 1;
    size_t lf;
    while ((lf = held_.find('\n')) == std::string::npos)
        if (!more(until)) return false;
    // For "REPLY 5 0" the line feed is at 9, so the text starts at 10 and the frame is complete at
    // 15 bytes.
    size_t length = 0;
    int flag = 0;
    if (std::sscanf(held_.c_str(), "REPLY %zu %d", &length, &flag) != 2) return false;
    while (held_.size() < lf + 1 + length)
        if (!more(until)) return false;
    *text = held_.substr(lf + 1, length);
    if (overflow) *overflow = flag;
    // Bytes past this frame stay for the next call. After a timeout nothing is erased, so a later
    // call can finish the same frame.
    held_.erase(0, lf + 1 + length);
    return true;
}

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Empty text does not count as a number, so it is sent as "" and not as a missing value. A sign or
// a point also makes the value a string.
bool all_digits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string build_request(const std::string& cmd, const std::vector<std::string>& pairs) {
    std::string out = "{\"cmd\":" + quoted(cmd) + ",\"id\":1";
    for (const std::string& pair : pairs) {
        // Splits at the first "=", so a value may contain more of them; a word without one becomes
        // a key with an empty string. The words addr=16 and name=x add "addr":16 and "name":"x".
        const size_t eq = pair.find('=');
        const std::string key = pair.substr(0, eq), value = eq == std::string::npos ? "" : pair.substr(eq + 1);
        out += "," + quoted(key) + ":" + (all_digits(value) ? value : quoted(value));
    }
    return out + "}";
}

std::string request_of_line(const std::string& line) {
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos) return {};
    if (line[start] == '{') return line.substr(start);
    std::vector<std::string> words;
    for (size_t at = start; at < line.size();) {
        const size_t end = line.find_first_of(" \t\r", at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // Skips a whole run of blanks, so no empty words arise; trailing blanks end the loop.
        at = end == std::string::npos ? line.size() : line.find_first_not_of(" \t\r", end);
        if (at == std::string::npos) break;
    }
    return build_request(words[0], std::vector<std::string>(words.begin() + 1, words.end()));
}

bool reply_ok(const std::string& text) {
    if (text.empty()) return false;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Blank lines are passed over, so a closing line feed does not spoil a good reply.
        if (!line.empty() && line.find("\"ok\":true") == std::string::npos) return false;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return true;
}

}  // namespace vt_debug
