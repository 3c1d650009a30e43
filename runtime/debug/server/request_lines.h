// Splits the bytes a client sends into request lines (LF-terminated): a line longer
// than the request limit is read to its end and reported, as is a line with a NUL.
#pragma once
#include <cstddef>
#include <cstring>
#include <deque>
#include <string>

#include "debug/server/debug_server.h"

namespace debug_detail {

enum class LineFault { none, too_long, nul };

class RequestLines {
public:
    void feed(const char* data, size_t n) {
        while (n > 0) {
            const char* lf = static_cast<const char*>(std::memchr(data, '\n', n));
            const size_t k = lf ? size_t(lf - data) : n;
            if (!too_long_) {
                if (partial_.size() + k > DEBUG_REQUEST_MAX) {
                    too_long_ = true;
                    partial_.clear();
                } else {
                    partial_.append(data, k);
                }
            }
            if (!lf) return;
            const LineFault fault = too_long_ ? LineFault::too_long
                                    : partial_.find('\0') != std::string::npos ? LineFault::nul
                                                                                 : LineFault::none;
            ready_.push_back({fault == LineFault::none ? partial_ : std::string(), fault});
            partial_.clear();
            too_long_ = false;
            data = lf + 1;
            n -= k + 1;
        }
    }
    // The next complete line (without its LF) and its fault; false when none is whole.
    bool next(std::string* line, LineFault* fault) {
        if (ready_.empty()) return false;
        *line = std::move(ready_.front().text);
        *fault = ready_.front().fault;
        ready_.pop_front();
        return true;
    }
    bool has_line() const { return !ready_.empty(); }
    void clear() {
        ready_.clear();
        partial_.clear();
        too_long_ = false;
    }

private:
    struct Line {
        std::string text;
        LineFault fault;
    };
    std::deque<Line> ready_;
    std::string partial_;
    bool too_long_ = false;
};

}  // namespace debug_detail
