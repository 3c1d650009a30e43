// The translation query without a translation module: empty tables, nothing captured.
#include <cstdio>
#include <cstring>

#include "debug/machine/xlate_query.h"

extern "C" size_t xlate_debug_query(const char* sub, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    const char* text = "[]";
    if (!sub || std::strcmp(sub, "stats") == 0) text = "{\"entries\":0,\"captured\":0,\"translated\":0}";
    else if (std::strcmp(sub, "reload") == 0) text = "{\"reloaded\":true,\"entries\":0}";
    const int n = std::snprintf(buffer, size, "%s", text);
    return n > 0 ? size_t(n) : 0;
}
