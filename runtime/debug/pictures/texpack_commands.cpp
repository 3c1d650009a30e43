// The texture-pack session's commands: hd_textures reloads or switches it and prints its
// status, hd_uploads lists the uploads still shown at a texel.
#include <cstdio>
#include <string>

#include "debug/pictures/picture_view.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_server.h"
#include "gpu/renderer/renderer.h"
#include "texpacks/session/texpack_session.h"

namespace {

// Reports and changes the texture-pack session for the debug console. A request without changes
// goes straight to the status reply; one with changes is checked, needs a configured root, is
// applied to the session, and ends in the same status reply. Failures return the session's own
// message, escaped for JSON. A separate command lists the uploads found at one texel.
const char* flag(uint32_t on) { return on ? "true" : "false"; }

void reply_status(int32_t id) {
    texpack_diag_info d{};
    texpack_diag(&d);
    // Static buffers keep 12 KiB off the stack, but they are shared by all calls, so two status
    // replies must not be built at the same time.
    static char root[8192], diagnostic[4096];
    // A path can contain backslashes or quotes, which would break the JSON string if printed as
    // they are.
    debug_json_escape_hex(d.root, root, sizeof root);
    debug_json_escape_hex(d.diagnostic, diagnostic, sizeof diagnostic);
    using ull = unsigned long long;
    // Whether the backend supports replacements is worked out here from the current renderer, not
    // taken from the session's status. The counters are cast because %llu needs exactly that
    // width.
    debug_reply("{\"id\":%d,\"ok\":true,\"root\":\"%s\",\"active\":%s,\"replacements\":%s,\"dump\":%s,\"format\":%d,"
                "\"backend\":\"%s\",\"replacement_backend_supported\":%s,\"replacement_count\":%llu,"
                "\"draw_queries\":%llu,\"matched_draws\":%llu,\"ready_draws\":%llu,\"applied_draws\":%llu,"
                "\"dumped_textures\":%llu,\"pending_dump_sources\":%llu,\"composition_hits\":%llu,"
                "\"composition_builds\":%llu,\"composition_pixels\":%llu,\"gl_uploads\":%llu,\"gl_evictions\":%llu,"
                "\"decoded_images\":%llu,\"decode_evictions\":%llu,\"decoded_bytes\":%llu,\"diagnostic\":\"%s\"}",
                id, root, flag(d.active), flag(d.replacements), flag(d.dump), d.format,
                debug_detail::renderer_backend_name(), flag(gpu_renderer_kind() == RENDERER_KIND_OPENGL),
                ull(d.replacement_count), ull(d.draw_queries), ull(d.matched_draws), ull(d.ready_draws),
                ull(d.applied_draws), ull(d.dumped_textures), ull(d.pending_dump_sources), ull(d.composition_hits),
                ull(d.composition_builds), ull(d.composition_pixels), ull(d.gl_uploads), ull(d.gl_evictions),
                ull(d.decoded_images), ull(d.decode_evictions), ull(d.decoded_bytes), diagnostic);
}

// -1 means "leave as it is", so it has to pass along with the two real values.
bool switch_value(int32_t v) { return v == -1 || v == 0 || v == 1; }

}  // namespace

void cmd_hd_textures(int32_t id, const char* request) {
    const int32_t r = debug_arg_int(request, "replacements", -1);
    const int32_t d = debug_arg_int(request, "dump", -1);
    const int32_t reload = debug_arg_int(request, "reload", 0);
    // Negative values count as not given here, so -5 for both returns the status. With
    // replacements -5 and dump 1 the request goes on and is refused by the next check.
    if (r < 0 && d < 0 && reload == 0) return reply_status(id);
    if (!switch_value(r) || !switch_value(d)) return debug_reply_error(id, "replacements and dump must be 0 or 1");
    texpack_diag_info status{};
    texpack_diag(&status);
    // The null test must come before the look at the first character; an empty root counts as no
    // pack.
    if (!status.root || !*status.root)
        return debug_reply_error(id, "no texture pack is configured; enable the mod and click Play");
    char message[512] = "";
    char escaped[1024];
    if (r >= 0) {
        // The root belongs to the session that is about to be reloaded. The copy keeps the path
        // valid whatever the reload does to the session's text.
        const std::string root = status.root;
        // This path reloads anyway, so the reload argument adds nothing. A dump value not given is
        // filled with the current one, so switching replacements doesn't change dumping.
        if (!texpack_session_reload(root.c_str(), r, d >= 0 ? d : int(status.dump), message, sizeof message)) {
            debug_json_escape(message, escaped, sizeof escaped);
            return debug_reply_error(id, escaped);
        }
    } else {
        // Dumping is switched before the reload, so the change stays even when the reload then
        // fails and the reply is an error.
        if (d >= 0) texpack_set_dumping(d);
        if (reload && !texpack_session_reload_current(message, sizeof message)) {
            debug_json_escape(message, escaped, sizeof escaped);
            return debug_reply_error(id, escaped);
        }
    }
    // The status is read afresh, so the reply shows the session after the changes and not the copy
    // taken above.
    reply_status(id);
}

void cmd_hd_uploads(int32_t id, const char* request) {
    const int32_t x = debug_arg_int(request, "x", 0);
    const int32_t y = debug_arg_int(request, "y", 0);
    static char uploads[16384];
    // The text goes between the reply's brackets as it is, so it must be a list of JSON values
    // without its own brackets.
    const int count = texpack_uploads_at(x, y, uploads, sizeof uploads);
    debug_reply("{\"id\":%d,\"ok\":true,\"count\":%d,\"uploads\":[%s]}", id, count, uploads);
}
