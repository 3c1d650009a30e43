// The reply buffer and its writers.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug/server/debug_internal.h"
#include "debug/server/missing_owner.h"

namespace debug_detail {

int32_t in_dispatch;

namespace {

ReplyBuffer reply;

// A line goes in whole or not at all; the block only grows, up to 64 MiB.
void append_line(const char* text, size_t n) {
    // Outside a dispatch the line is dropped silently; debug_reply still returns its length.
    if (!in_dispatch) return;
    // The 2 covers the newline and the NUL. Length counts only the newline, so the next line
    // overwrites the NUL.
    const uint64_t needed = reply.length + n + 2;
    if (needed > reply.capacity) {
        // Doubling from 65536 lands exactly on the 64 MiB limit; a need of 70000 bytes gives
        // 131072.
        uint64_t cap = reply.capacity ? reply.capacity : 65536;
        while (cap < needed) cap *= 2;
        // A refused or failed growth leaves the old block and its lines intact. Only this line is
        // lost, and a later, shorter one may still fit.
        char* grown = cap > DEBUG_REPLY_MAX ? nullptr : static_cast<char*>(std::realloc(reply.text, cap));
        if (!grown) {
            reply.overflow = 1;
            return;
        }
        reply.text = grown;
        reply.capacity = cap;
    }
    std::memcpy(reply.text + reply.length, text, n);
    reply.text[reply.length + n] = '\n';
    reply.text[reply.length + n + 1] = '\0';
    reply.length += n + 1;
}

}  // namespace

const ReplyBuffer& reply_buffer() { return reply; }

// Keeps the block and its capacity for the next command; only the content and the overflow mark
// are reset.
void reply_begin() {
    reply.length = 0;
    reply.overflow = 0;
    if (reply.text) reply.text[0] = '\0';
    in_dispatch = 1;
}

void reply_end() { in_dispatch = 0; }

}  // namespace debug_detail

using namespace debug_detail;

namespace {

// Line feed, carriage return and tab by their short forms when `short_forms` is set,
// every other control character as \\u00XX.
size_t json_escape(const char* text, char* out, size_t size, bool short_forms) {
    if (!out || size == 0) return 0;
    size_t n = 0;
    auto put = [&](const char* piece, size_t k) {
        // Keeps one byte for the NUL and takes a piece whole or not at all, so an escape is never
        // cut. With size 4, the text ab" yields ab: 2 + 2 leaves no room for the NUL.
        if (n + k >= size) return false;
        std::memcpy(out + n, piece, k);
        n += k;
        return true;
    };
    for (const char* p = text ? text : ""; *p; ++p) {
        // Unsigned, or bytes from 0x80 up could compare below 0x20 and be escaped; UTF-8 passes
        // through unchanged.
        const unsigned char c = static_cast<unsigned char>(*p);
        char esc[8];
        size_t k = 0;
        if (c == '"' || c == '\\') esc[0] = '\\', esc[1] = char(c), k = 2;
        else if (short_forms && c == '\n') k = 2, std::memcpy(esc, "\\n", 2);
        else if (short_forms && c == '\r') k = 2, std::memcpy(esc, "\\r", 2);
        else if (short_forms && c == '\t') k = 2, std::memcpy(esc, "\\t", 2);
        else if (c < 0x20) k = size_t(std::snprintf(esc, sizeof esc, "\\u%04X", c));
        else esc[0] = char(c), k = 1;
        if (!put(esc, k)) break;
    }
    out[n] = '\0';
    return n;
}

}  // namespace

extern "C" {

int debug_reply(const char* format, ...) {
    // Static rather than on the stack: commands may run on a guest fiber's small stack.
    static char line[65536];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return n;
    // The count excludes the NUL: 65535 characters still fit, 65536 take the heap path.
    if (size_t(n) < sizeof line) {
        append_line(line, size_t(n));
        return n;
    }
    char* big = static_cast<char*>(std::malloc(size_t(n) + 1));
    if (!big) return -1;
    // The first pass used up the argument list, so it must be started again.
    va_start(args, format);
    std::vsnprintf(big, size_t(n) + 1, format, args);
    va_end(args);
    append_line(big, size_t(n));
    std::free(big);
    return n;
}

// Skips formatting, so percent signs are plain text and no second buffer is needed.
void debug_reply_text(const char* text) {
    if (text) append_line(text, std::strlen(text));
}

void debug_reply_ok(int32_t id) { debug_reply("{\"id\":%d,\"ok\":true}", id); }

// The message goes in as it is; a caller must pass text already escaped for JSON.
void debug_reply_error(int32_t id, const char* message) {
    debug_reply("{\"id\":%d,\"ok\":false,\"error\":\"%s\"}", id, message);
}

size_t debug_json_escape(const char* text, char* out, size_t size) { return json_escape(text, out, size, true); }

size_t debug_json_escape_hex(const char* text, char* out, size_t size) { return json_escape(text, out, size, false); }

}  // extern "C"

namespace debug_detail {

void debug_reply_missing(int32_t id, const MissingOwner& owner) { debug_reply_error(id, owner.text); }

}  // namespace debug_detail
