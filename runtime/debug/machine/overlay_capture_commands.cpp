// Overlay capture, autocompile, the cache rescan and the code-page dump. The compile
// backend is not built in: its commands say it is missing. overlay_capture_dump writes a
// snapshot now; overlay_rescan asks the overlay loader; overlay_dump writes the RAM pages
// written since the image was loaded.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/hash/checksum.h"
#include "debug/server/debug_args.h"
#include "overlays/capture/overlay_capture.h"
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

}  // namespace

void cmd_autocompile_status(int32_t id, const char*) { debug_reply_missing(id, kOverlayCapture); }
void cmd_autocompile_run(int32_t id, const char*) { debug_reply_missing(id, kOverlayCapture); }
void cmd_overlay_rescan(int32_t id, const char*) {
    overlay_rescan();
    debug_reply_ok(id);
}
// A synchronous snapshot of every page with executed code, as at shutdown.
void cmd_overlay_capture_dump(int32_t id, const char*) {
    overlay_capture_flush_shutdown();
    debug_reply("{\"id\":%d,\"ok\":true,\"capture_entries\":%u}", id, overlay_capture_entry_count());
}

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
