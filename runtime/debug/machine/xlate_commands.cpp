// The debug command "xlate": the translation module's reply to its "sub" field.
#include <cstdlib>

#include "debug/server/debug_commands.h"
#include "debug/server/debug_server.h"
#include "mods/xlate.h"

void cmd_xlate(int32_t id, const char* request) {
    constexpr size_t kReplyBytes = 1u << 20;
    char sub[32];
    const char* name = debug_arg_str(request, "sub", sub, sizeof sub);
    char* text = static_cast<char*>(std::malloc(kReplyBytes));
    if (!text) return debug_reply_error(id, "oom");
    xlate_debug_query(name ? name : "stats", text, kReplyBytes);
    debug_reply("{\"id\":%d,\"ok\":true,\"xlate\":%s}", id, text);
    std::free(text);
}
