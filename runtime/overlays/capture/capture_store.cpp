// The capture store: the store path, one snapshot written to its own temporary, and its
// publication into the history folder and as the latest store file.
#include "overlays/capture/capture_store.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/bus/code_pages.h"
#include "core/hash/checksum.h"
#include "overlays/capture/capture_internal.h"
#include "overlays/capture/overlay_capture.h"
#include "platform/atomic_file.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// Writes a snapshot to its own temporary, then publishes it under the store lock: first as a
// history file named by its digest, then as the latest store file if no newer one is there. Text
// and temporary are made outside the lock, so slow writes do not hold up other publishers. The
// copy, compare and digest helpers work in blocks of this size, so file size does not affect their
// memory use.
constexpr size_t kBlock = 64 * 1024;

std::string printed(const char* format, const std::string& text, unsigned long pid, unsigned long long n) {
    // The 64 spare bytes cover two numbers of up to 20 digits, two dots, ".tmp" and the
    // terminator, 47 in all.
    std::vector<char> buffer(text.size() + 64);
    std::snprintf(buffer.data(), buffer.size(), format, text.c_str(), pid, n);
    return buffer.data();
}

// Moves the finished temporary over its target; a folder that could not be synced
// afterwards still holds the new file.
bool move_over(platform_atomic_file* file) {
    int renamed = 0;
    platform_atomic_commit_with(file, nullptr, &renamed);
    return renamed != 0;
}

// Publishes a finished snapshot temporary (its handle moves over the store path or is
// dropped). The digest when the history holds the snapshot, else 0.
uint64_t publish(platform_atomic_file* file, uint32_t sequence, const char* reason) {
    capture_store_record& s = capture_store();
    const std::string temp = platform_atomic_temp_path(file);
    // Taken before the lock, since the temporary belongs to this call alone. Zero doubles as the
    // failure value.
    const uint64_t digest = overlay_capture_file_digest(temp.c_str());
    if (!digest) {
        platform_atomic_abandon(file);
        return 0;
    }
    std::lock_guard<std::mutex> hold(s.lock);
    const std::string folder = s.path + ".d";
    std::error_code ec;
    // An existing folder is no error here; a folder that could not be made shows up when the copy
    // below fails.
    fs::create_directory(folder, ec);
    std::string name;
    bool held = false;
    // Equal digests do not prove equal bytes, so a taken name is compared in full. Different
    // content moves on to "-1", "-2" and so on until a name is free; the same content is already
    // held and needs no copy.
    for (unsigned suffix = 0;; ++suffix) {
        const std::string base = folder + "/" + capture_digest_text(digest);
        name = suffix ? base + "-" + std::to_string(suffix) + ".json" : base + ".json";
        if (!fs::exists(name, ec)) break;
        if (capture_files_equal(name, temp)) {
            held = true;
            break;
        }
    }
    if (!held) {
        const std::string history_temp = printed("%s.%lu.%llu.tmp", name, platform_process_id(), sequence);
        // The history copy reads the temporary, so it has to come before the move or the abandon
        // that uses the temporary up.
        held = capture_copy_file(temp, name, history_temp);
        if (!held) std::fprintf(stderr, "morvelant: ERROR: additive capture history write failed: %s\n", name.c_str());
    }
    // Writers can finish out of order. If 5 is installed and 4 arrives late, 4 goes to the history
    // only and the store file stays at 5.
    if (sequence < s.latest_sequence) {
        platform_atomic_abandon(file);  // a newer snapshot is installed already
    } else if (move_over(file)) {
        s.latest_sequence = sequence;
    } else {
        std::fprintf(stderr, "morvelant: ERROR: latest capture write failed: %s\n", s.path.c_str());
    }
    // Runs with the store lock held, and std::mutex is not recursive, so the callee must not take
    // it again. Content equal to the last appended digest adds no record.
    if (held && s.durable && (!s.appended || digest != s.last_appended)) capture_append_history(name, reason, digest);
    // The history alone decides the result: a failed move over the store file is reported but
    // still returns the digest.
    return held ? digest : 0;
}

}  // namespace

capture_store_record& capture_store() {
    static capture_store_record record;
    return record;
}

extern "C" {

int overlay_capture_set_store_path(const char* path) {
    const size_t length = path ? std::strlen(path) : 0;
    // 767 bytes is the longest path taken; a refused one leaves the current path in place.
    if (length >= CAPTURE_STORE_PATH_MAX) {
        std::fprintf(stderr, "morvelant: overlay capture path is too long (%zu bytes)\n", length);
        return 0;
    }
    capture_store_record& s = capture_store();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.path = length ? path : CAPTURE_STORE_DEFAULT;
    }
    overlay_capture_preserve_writer_start();
    return 1;
}

const char* overlay_capture_store_path_now(void) { return capture_store().path.c_str(); }

// fetch_add gives the value before the addition, hence the extra one.
uint32_t overlay_capture_next_sequence(void) { return capture_store().sequence.fetch_add(1) + 1; }

uint64_t overlay_capture_write_snapshot(uint32_t page_words, const uint32_t* pages, const uint32_t* dispatch,
                                        const uint32_t* const segments[3], const uint32_t* executed,
                                        const uint8_t* ram, const char* reason, uint32_t sequence) {
    std::string store;
    {
        capture_store_record& s = capture_store();
        std::lock_guard<std::mutex> hold(s.lock);
        store = s.path;
    }
    const std::string temp = printed("%s.%lu.%llu.tmp", store, platform_process_id(), sequence);
    platform_atomic_file* file = platform_atomic_begin_named(store.c_str(), temp.c_str(), nullptr);
    if (!file) return 0;
    const capture_evidence e{page_words, pages, dispatch, segments, executed, ram};
    const std::string text = capture_snapshot_text(e, mem_overlay_region_floor());
    // The temporary must be finished before publishing, because publish reads it back by its path.
    if (platform_atomic_write(file, text.data(), text.size()) != 0 || platform_atomic_finish(file) != 0) {
        platform_atomic_abandon(file);
        return 0;
    }
    return publish(file, sequence, reason);
}

uint64_t overlay_capture_file_digest(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    std::vector<uint8_t> block(kBlock);
    uint64_t hash = XLATE_HASH_BASIS;
    size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) hash = xlate_hash_update(hash, block.data(), n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // A read error gives 0 rather than the digest of the part that was read.
    return failed ? 0 : hash;
}

void overlay_capture_store_reset(void) {
    capture_store_record& s = capture_store();
    std::lock_guard<std::mutex> hold(s.lock);
    s.path = CAPTURE_STORE_DEFAULT;
    // Both counters go back together: with the old latest value kept, new snapshots numbered from
    // 1 would count as outdated and not be installed.
    s.latest_sequence = 0;
    s.sequence = 0;
    s.durable = false;
    s.immutable_dir.clear();
    s.game = "UNKNOWN";
    s.session.clear();
    s.addendum_path.clear();
    s.addendum_sequence = 0;
    s.last_appended = 0;
    s.appended = false;
}

}  // extern "C"

bool capture_files_equal(const std::string& a, const std::string& b) {
    FILE* fa = std::fopen(a.c_str(), "rb");
    FILE* fb = fa ? std::fopen(b.c_str(), "rb") : nullptr;
    bool same = fa && fb;
    std::vector<uint8_t> x(kBlock), y(kBlock);
    while (same) {
        const size_t na = std::fread(x.data(), 1, kBlock, fa), nb = std::fread(y.data(), 1, kBlock, fb);
        // Lengths are compared first, so memcmp never looks at bytes left over from an earlier
        // block. A file of exactly 128 KiB ends on a third, empty read.
        same = na == nb && std::memcmp(x.data(), y.data(), na) == 0 && !std::ferror(fa) && !std::ferror(fb);
        if (na < kBlock) break;
    }
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return same;
}

bool capture_copy_file(const std::string& from, const std::string& to, const std::string& temp) {
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    platform_atomic_file* out = platform_atomic_begin_named(to.c_str(), temp.c_str(), nullptr);
    bool ok = out != nullptr;
    std::vector<uint8_t> block(kBlock);
    size_t n;
    while (ok && (n = std::fread(block.data(), 1, kBlock, in)) > 0) ok = platform_atomic_write(out, block.data(), n) == 0;
    ok = ok && !std::ferror(in);
    std::fclose(in);
    if (!ok) {
        platform_atomic_abandon(out);
        return false;
    }
    // Only a temporary that was finished without error may replace the target.
    return platform_atomic_finish(out) == 0 ? move_over(out) : (platform_atomic_abandon(out), false);
}
