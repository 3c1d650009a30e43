// Overlay capture, autocompile, the cache rescan and the code-page dump. The capture
// writer and its trigger are the overlay capture's: until it is built in, its dump says
// it is missing and the status shows its values at zero. The autocompile commands ask
// the worker, overlay_rescan the overlay loader; overlay_dump writes the RAM pages
// written since the image was loaded.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/hash/checksum.h"
#include "debug/server/debug_args.h"
#include "overlays/autocompile/autocompile.h"
#include "overlays/overlay_loader.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_files.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "debug/server/missing_owner.h"

using namespace debug_detail;

namespace {

constexpr uint32_t kPage = 4096;

bool page_written(uint32_t page) { return (mem_dirty_page_bits(page / 32) >> (page % 32)) & 1u; }

// A file that cannot be written is left out of the folder (the listing says so with an
// empty name rather than naming a file that is not there).
bool write_region(const std::string& dir, const char* name, const uint8_t* bytes, uint32_t size) {
    const std::string path = dir + "/" + name;
    const char* error = nullptr;
    FILE* f = debug_file_open(path.c_str(), "wb", &error);
    if (!f) return false;
    const bool ok = std::fwrite(bytes, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

const char* gate_name(int32_t gate) {
    static const char* const kNames[] = {"none", "write-join", "write-retry", "provider-pending", "disabled",
                                         "write-busy", "interval"};
    return gate >= 1 && gate <= 6 ? kNames[gate] : kNames[0];
}

void reply_autocompile_status(int32_t id) {
    overlay_capture_status c;
    overlay_autocompile_capture_status(&c);
    char compile[4096];
    if (overlay_autocompile_status_json(compile, sizeof compile) < 0) std::snprintf(compile, sizeof compile, "{}");
    const int wedged = c.autocapture_enabled && c.ms_since_sample > 30000 ? 1 : 0;
    char text[5120];
    std::snprintf(text, sizeof text,
                  "{\"id\":%d,\"ok\":true,\"autocapture_enabled\":%d,\"triggers\":%u,\"futile_skips\":%u,"
                  "\"backoff_mult\":%u,\"last_pressure\":%llu,\"last_insns_pressure\":%llu,\"autocapture\":{"
                  "\"wedged\":%d,\"gate\":\"%s\",\"ms_since_sample\":%llu,\"capture_active\":%d,\"write_state\":%d,"
                  "\"write_job_pending\":%d,\"write_job_attempts\":%u,\"provider_pending\":%d,"
                  "\"provider_attempts\":%u},\"compile\":%s}\n",
                  id, c.autocapture_enabled, c.triggers, c.futile_skips, c.backoff_mult,
                  (unsigned long long)c.last_pressure, (unsigned long long)c.last_insns_pressure, wedged,
                  gate_name(c.gate), (unsigned long long)c.ms_since_sample, c.capture_active, c.write_state,
                  c.write_job_pending, c.write_job_attempts, c.provider_pending, c.provider_attempts, compile);
    debug_reply_text(text);
}

}  // namespace

void cmd_autocompile_status(int32_t id, const char*) { reply_autocompile_status(id); }
void cmd_autocompile_run(int32_t id, const char*) {
    const AutocompileOps* ops = overlay_autocompile_ops();
    const int started = ops && ops->start ? ops->start() : 0;
    char text[128];
    std::snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"started\":%d,\"backend\":\"%s\"}\n", id, started,
                  ops ? ops->name : "");
    debug_reply_text(text);
}
void cmd_overlay_rescan(int32_t id, const char*) {
    overlay_rescan();
    debug_reply_ok(id);
}
void cmd_overlay_capture_dump(int32_t id, const char*) { debug_reply_missing(id, kOverlayCapture); }

void cmd_overlay_dump(int32_t id, const char* request) {
    // lo in C notation; absent or empty: 0x98000.
    char text[32] = "";
    int64_t lo = 0x98000;
    if (debug_arg_str(request, "lo", text, sizeof text) && *text &&
        !arg_number(id, request, "lo", DEBUG_NUMBER_C, 0, 0xFFFFFFFFll, &lo))
        return;
    char dir[512];
    if (!debug_arg_str(request, "dir", dir, sizeof dir) || !*dir) std::snprintf(dir, sizeof dir, "overlays");
    const char* error = nullptr;
    if (!debug_folder_make(dir, &error)) return debug_reply_error(id, error);
    ReplyText t(64 * 1024);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"regions\":[", id);
    const uint32_t pages = 32 * mem_dirty_page_words();
    const uint32_t ram_pages = mem_ram_size() / kPage;
    const uint32_t last = pages < ram_pages ? pages : ram_pages;
    int listed = 0;
    for (uint32_t page = uint32_t(lo) / kPage; page < last;) {
        if (!page_written(page)) {
            ++page;
            continue;
        }
        const uint32_t first = page;
        while (page < last && page_written(page)) ++page;
        const uint32_t addr = first * kPage, size = (page - first) * kPage;
        const uint8_t* bytes = mem_ram() + addr;
        const uint32_t crc = crc32(bytes, size);
        char name[16];
        std::snprintf(name, sizeof name, "%08X.bin", crc);
        const bool written = write_region(dir, name, bytes, size);
        if (t.room() < 128) continue;
        t.add("%s{\"addr\":\"0x%08X\",\"size\":%u,\"crc32\":\"0x%08X\",\"file\":\"%s\"}", sep(listed++), addr, size, crc,
              written ? name : "");
    }
    t.add("]}\n");
    t.send();
}
