// Durable capture history: the addendum log beside the store, one line per new snapshot
// content, and the immutable copies in the project's history folder.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

#include "overlays/capture/capture_internal.h"
#include "overlays/capture/capture_store.h"
#include "platform/process.h"
#include "platform/stream_file.h"
#include "platform/thread.h"

namespace fs = std::filesystem;

namespace {

// Keeps a log of snapshots as JSON lines, each carrying the snapshot itself or the path of a copy.
// overlay_capture_history_init fills the shared store record with names, paths and a sequence of
// 0, and must run before capture_append_history uses them. That function tries to copy the
// snapshot when a history folder is set, then builds a line with record_head and adds it through
// append_line. The digest is remembered only after full success, so a failed attempt does not
// count as recorded.
std::string game_name(const char* id) {
    std::string name;
    for (const char* p = id; p && *p && name.size() < 63; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        // Replacing all other characters lets the name stand unescaped both in file names and in
        // the JSON head.
        name += plain ? c : '_';
    }
    // A null or empty id ends up here, so the name is never empty.
    return name.empty() ? "UNKNOWN" : name;
}

// The process id tells apart two runs that start within the same second.
std::string session_id() {
    const std::time_t now = std::time_t(platform_wall_seconds());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32], text[64];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::snprintf(text, sizeof text, "%s-p%d", stamp, int(platform_process_id()));
    return text;
}

// Opens the log for appending with every record on a line of its own: a last line cut
// off is ended first.
FILE* open_log(const std::string& path) {
    bool ends_open = false;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // The seek fails on an empty file, so a new log does not begin with a blank line.
        if (std::fseek(f, -1, SEEK_END) == 0) ends_open = std::fgetc(f) != '\n';
        std::fclose(f);
    }
    // Append mode leaves earlier records alone and creates the log when it is missing.
    FILE* f = std::fopen(path.c_str(), "ab");
    if (f && ends_open) std::fputc('\n', f);
    return f;
}

// Leaves the object open after a comma: the caller must add the last member and the closing brace.
// A null or empty reason becomes "snapshot".
std::string record_head(int version, const char* reason, uint64_t digest, uint32_t sequence) {
    const capture_store_record& s = capture_store();
    char text[512];
    std::snprintf(text, sizeof text,
                  "{\"schema\":\"morvelant overlay capture addendum v%d\",\"game\":\"%s\",\"session\":\"%s\","
                  "\"sequence\":%u,\"reason\":\"%s\",\"fnv64\":\"%s\",",
                  version, s.game.c_str(), s.session.c_str(), sequence, reason && *reason ? reason : "snapshot",
                  capture_digest_text(digest).c_str());
    return text;
}

bool append_line(const std::string& line) {
    FILE* f = open_log(capture_store().addendum_path);
    if (!f) return false;
    bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fflush(f) == 0;
    ok = ok && platform_stream_flush(fileno(f)) == 0;
    // The close comes first in the expression, so the file is closed even after a failed write.
    // Success needs the write, both flushes and the close.
    return std::fclose(f) == 0 && ok;
}

std::string quoted_path(const std::string& path) {
    std::string out = "\"";
    for (unsigned char c : path) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", c);
            out += esc;
        } else {
            // Bytes from 0x80 up pass unchanged, so a UTF-8 path stays UTF-8.
            out += char(c);
        }
    }
    return out + "\"";
}

}  // namespace

extern "C" {

void overlay_capture_history_init(int durable, const char* immutable_dir, const char* game_id) {
    capture_store_record& s = capture_store();
    std::lock_guard<std::mutex> hold(s.lock);
    s.addendum_sequence = 0;
    s.appended = false;
    s.last_appended = 0;
    s.durable = durable != 0;
    s.game = game_name(game_id);
    s.immutable_dir = immutable_dir && *immutable_dir ? immutable_dir : "";
    // The log lies beside the store, so the store's path must be set before this call, as
    // setup_overlay_autocompile does. A bare file name has no parent and means the current folder.
    const fs::path folder = fs::path(s.path).parent_path();
    s.addendum_path = (folder.empty() ? fs::path(".") : folder).string() + "/overlay_captures.addendum.jsonl";
    s.session = session_id();
    // The fields above are filled either way; without durable history only the message is left
    // out.
    if (!s.durable) return;
    std::printf("morvelant: durable overlay capture history enabled (%s%s%s)\n", s.addendum_path.c_str(),
                s.immutable_dir.empty() ? "" : "; immutable dir=", s.immutable_dir.c_str());
}

// Puts the whole snapshot into the line. The log is opened only after the file has been read and
// compacted, so an unreadable or cut-off snapshot returns 0 and adds nothing.
int write_capture_addendum(const char* history_file, const char* reason, uint64_t digest, uint32_t sequence) {
    FILE* f = std::fopen(history_file, "rb");
    if (!f) return 0;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> block(64 * 1024);
    size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) bytes.insert(bytes.end(), block.data(), block.data() + n);
    // The error flag has to be read before the close, since the stream is gone afterwards.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    std::string line = record_head(1, reason, digest, sequence) + "\"captures\":";
    if (failed || !capture_compact_json(bytes.data(), bytes.size(), line)) return 0;
    return append_line(line + "}\n");
}

// Stores only the copy's path, which keeps the line short however large the snapshot is.
int write_capture_addendum_ref(const char* immutable_path, const char* reason, uint64_t digest, uint32_t sequence) {
    return append_line(record_head(2, reason, digest, sequence) + "\"snapshot\":" + quoted_path(immutable_path) + "}\n");
}

}  // extern "C"

void capture_append_history(const std::string& history_file, const char* reason, uint64_t digest) {
    capture_store_record& s = capture_store();
    // Counted before the outcome is known, so a failed attempt leaves a gap but its number is not
    // used again in the session.
    const uint32_t sequence = ++s.addendum_sequence;
    bool ok = false, settled = true;
    if (s.immutable_dir.empty()) {
        ok = write_capture_addendum(history_file.c_str(), reason, digest, sequence);
    } else {
        char name[1400];
        std::snprintf(name, sizeof name, "%s/%s_%s_%04u_%s.json", s.immutable_dir.c_str(), s.game.c_str(),
                      s.session.c_str(), sequence, capture_digest_text(digest).c_str());
        char temp[1500];
        // The process id in the temporary name keeps two processes from writing the same one.
        std::snprintf(temp, sizeof temp, "%s.tmp-p%d", name, int(platform_process_id()));
        if (capture_copy_file(history_file, name, temp)) {
            // The reference is written only after the copy succeeded, so a line does not name a
            // copy that could not be made.
            ok = write_capture_addendum_ref(name, reason, digest, sequence);
        } else {
            std::fprintf(stderr, "morvelant: failed to persist overlay capture snapshot %s\n", name);
            // Without a copy the content itself goes into the log, so the snapshot is still
            // recorded.
            ok = write_capture_addendum(history_file.c_str(), reason, digest, sequence);
            settled = false;  // the same content is tried again with the next snapshot
        }
    }
    if (!ok) std::fprintf(stderr, "morvelant: failed to append overlay capture history %s\n", s.addendum_path.c_str());
    // Both are needed: a line in the log whose copy failed is not marked as done.
    if (ok && settled) {
        s.last_appended = digest;
        s.appended = true;
    }
}
