// The client side of the debug server's protocol: one request line out, one frame
// "REPLY <length> <overflow>\n" and <length> bytes of reply text back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vt_debug {

class Link {
public:
    explicit Link(int port);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool linked() const { return fd_ >= 0; }
    // Sends one request; a missing line feed is added. False when the link is gone.
    bool send(const std::string& request);
    // The next frame's text and overflow flag; false when the link ended or the whole
    // frame did not come within timeout_ms (-1 waits without limit; timed_out says so).
    bool frame(std::string* text, int* overflow = nullptr, int timeout_ms = -1);
    bool timed_out() const { return timed_out_; }

private:
    int fd_;
    std::string held_;
    bool timed_out_ = false;
    bool more(uint64_t until_ns);
};

// {"cmd":CMD,"id":1,...} from key=value words: all-digit values bare, others quoted.
std::string build_request(const std::string& cmd, const std::vector<std::string>& pairs);
// One line of requests: as it is when it begins with "{", else "CMD key=value..." split
// at blanks; empty when the line holds nothing.
std::string request_of_line(const std::string& line);
// Every line of a reply says "ok":true (an empty reply does not).
bool reply_ok(const std::string& text);

}  // namespace vt_debug
