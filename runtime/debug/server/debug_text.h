// A reply text built in one block of a fixed size, handed over with one reply write.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "debug/server/debug_server.h"

namespace debug_detail {

class ReplyText {
public:
    explicit ReplyText(size_t capacity) : text_(static_cast<char*>(std::malloc(capacity))), cap_(capacity) {
        if (text_) text_[0] = '\0';
    }
    ~ReplyText() { std::free(text_); }
    ReplyText(const ReplyText&) = delete;
    ReplyText& operator=(const ReplyText&) = delete;

    bool ok() const { return text_ != nullptr; }
    size_t length() const { return n_; }
    size_t room() const { return text_ ? cap_ - n_ : 0; }
    // Appends while it fits; a piece that does not fit is cut at the block's end.
    void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (!text_ || n_ + 1 >= cap_) return;
        va_list args;
        va_start(args, format);
        const int k = std::vsnprintf(text_ + n_, cap_ - n_, format, args);
        va_end(args);
        if (k > 0) n_ = n_ + size_t(k) < cap_ ? n_ + size_t(k) : cap_ - 1;
    }
    void send() const { debug_reply_text(text_); }

private:
    char* text_;
    size_t cap_;
    size_t n_ = 0;
};

}  // namespace debug_detail
