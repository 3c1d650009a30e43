/* Texture dumping of a tree pack: a snapshot's use records become RGBA pictures named by
 * their texture keys, each name once (the history), and go through a small bounded queue
 * to the pack's writer thread, which writes each as a PNG file under a temporary name
 * and publishes it without replacing a file another writer made first. */
#ifndef MORVELANT_TEXPACKS_DUMP_WRITER_H
#define MORVELANT_TEXPACKS_DUMP_WRITER_H
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/thread.h"
#include "texpacks/dump_sources.h"
#include "texpacks/rgba_image.h"

struct ReplacementTreePack;

constexpr size_t TEXPACK_MAX_DUMP_JOBS = 8;
constexpr uint64_t TEXPACK_MAX_DUMP_QUEUE_BYTES = 33554432;  // pixels queued and being written
constexpr size_t TEXPACK_DUMP_HISTORY_NAMES = 8192;

namespace texpack {

struct DumpJob {
    std::filesystem::path target;
    std::shared_ptr<const Image> image;
};

/* The names queued so far, the oldest forgotten first once 8192 are held. A reload that
 * keeps the tracking hands it to the new pack. */
struct DumpHistory {
    std::unordered_set<std::string> names;
    std::deque<std::string> order;  // oldest first

    bool contains(const std::string& name) const { return names.count(name) != 0; }
    void add(const std::string& name);
};

/* One per pack; the queue's fields are guarded by `lock`, which both sides wait on. */
struct DumpWriter {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<DumpJob> queue;
    uint64_t queued_bytes = 0;          // of the queued jobs and the one being written
    bool busy = false;                  // a job is being written
    bool stop = false;                  // the pack is going away: write what is queued, then end
    std::string error;                  // empty until a write fails; then set for good
    platform_thread* thread = nullptr;  // started by the first queued dump
    // The decoded-image cache's counters, read with the lock held.
    uint64_t decoded_images = 0, decode_evictions = 0, decoded_bytes = 0;

    DumpWriter() = default;
    DumpWriter(const DumpWriter&) = delete;
    DumpWriter& operator=(const DumpWriter&) = delete;
    ~DumpWriter();  // stops the thread once the queue is written
};

}  // namespace texpack

/* Dumps the snapshot's use records that pass the options and are not in the history.
 * False when a dump could not be queued (the writer failed; the pack's last error holds
 * its message): the uses and the changed flag then stay. Otherwise the changed flag is
 * cleared and, unless `keep_uses`, the uses are released. A snapshot of another pack is
 * left alone (true). */
bool texpack_flush_source_dumps(ReplacementTreePack& pack, texpack::Source& source, bool keep_uses);

/* Queues the picture under the name unless the history has it (true, nothing queued);
 * waits while 8 jobs or 32 MiB are queued. False when the writer has failed, with its
 * message as the pack's last error. Starts the writer thread on first use and throws
 * std::system_error when it cannot. */
bool texpack_queue_dump(ReplacementTreePack& pack, const std::string& name,
                        std::shared_ptr<const texpack::Image> image);

/* The writer thread's body: writes jobs until stopped with nothing left queued. */
void texpack_write_dump_png(texpack::DumpWriter* writer);

/* Waits until nothing is queued or being written; the writer's error, empty for none. */
std::string texpack_wait_dump_writer(texpack::DumpWriter& writer);

/* The writer's error, empty for none. */
std::string texpack_dump_writer_error(texpack::DumpWriter& writer);

/* Held by every pack's writer while it encodes a PNG (the core's PNG writer is shared);
 * never taken with a queue's lock held. */
std::mutex& texpack_dump_encoding_lock();

#endif
