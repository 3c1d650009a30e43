/*
 * Hands finished pictures to a background thread through a bounded queue and writes each one to
 * disk as a PNG. texpack_queue_dump skips names in the history, starts the thread on first need,
 * waits for room and pushes a job; texpack_write_dump_png pops it and lets run_job do the file
 * work outside the queue's lock. One condition variable carries every change of the queue, so each
 * waiter rechecks its own condition after waking. The first failure makes later queueing return
 * false, while jobs already queued are still attempted.
 */
#include "texpacks/dump_writer.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "core/image/png_write.h"
#include "platform/file_publish.h"
#include "texpacks/tree_pack.h"

namespace fs = std::filesystem;
using texpack::DumpJob;
using texpack::DumpWriter;

namespace {

// Process-wide: an old pack still draining during a reload writes beside its successor.
std::mutex encoding_lock;
// Temporary names are unique in the process; the first is "<target>.partial-1".
std::atomic<uint64_t> temp_counter{0};

// Its text becomes the writer's error by way of run_job's catch.
struct WriteFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

uint64_t bytes_of(const DumpJob& job) { return job.image ? job.image->pixels.size() : 0; }

// Called with the queue's lock held, so the new thread's first look at the queue waits until the
// caller has pushed its job or let go of the lock.
void start_writer(DumpWriter& w) {
    int error = 0;
    w.thread =
        platform_thread_start([](void* arg) { texpack_write_dump_png(static_cast<DumpWriter*>(arg)); }, &w, &error);
    if (!w.thread) throw std::system_error(error, std::generic_category(), "cannot start the texture dump writer");
}

// Steps of one job after it left the queue; throws what fails it. `made` tells the
// caller whether the temporary file is ours to remove.
void write_job(const DumpJob& job, const std::string& temp, bool* made) {
    if (!job.image) return;
    std::error_code ec;
    fs::create_directories(job.target.parent_path(), ec);
    if (ec) throw WriteFailure("cannot create texture dump directory: " + ec.message());
    // Whatever is at the name already (a file, a folder, a link) is the dump.
    if (fs::exists(fs::symlink_status(job.target, ec))) return;
    int error = 0;
    FILE* file = platform_fopen_exclusive(temp.c_str(), &error);
    if (!file) throw WriteFailure("cannot create temporary texture dump PNG");
    *made = true;
    bool written;
    {
        std::lock_guard<std::mutex> hold(encoding_lock);
        written = write_png(file, job.image->pixels.data(), job.image->width, job.image->height, 4);
    }
    // Closing comes before the check of `written`, so a failed encode still releases the file. Its
    // result counts too, because buffered bytes may reach the disk only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) throw WriteFailure("cannot write texture dump PNG");
    const int moved = platform_rename_noreplace(temp.c_str(), job.target.c_str());
    // EEXIST: another writer published the name first; its file stands.
    if (moved != 0 && moved != EEXIST) throw WriteFailure("cannot publish texture dump PNG");
    // After the rename the temporary name is gone and must not be removed. On EEXIST `made` stays
    // true, and run_job deletes our copy.
    if (moved == 0) *made = false;
}

void run_job(DumpWriter& w, const DumpJob& job) {
    // The temporary file sits in the target's own folder, so publishing is a rename within one
    // directory.
    const std::string temp = job.target.string() + ".partial-" + std::to_string(++temp_counter);
    bool made = false;
    std::string failure;
    try {
        write_job(job, temp, &made);
    } catch (const std::exception& e) {
        // An empty `failure` means success below, so an exception without text gets a message of
        // its own.
        failure = *e.what() ? e.what() : "texture dump allocation failed";
    } catch (...) {
        failure = "texture dump allocation failed";
    }
    if (made) {
        std::error_code ignored;
        fs::remove(temp, ignored);
    }
    if (failure.empty()) return;
    std::lock_guard<std::mutex> hold(w.lock);
    w.error = failure;
}

}  // namespace

void texpack::DumpHistory::add(const std::string& name) {
    // Expects a name that is not held yet, which texpack_queue_dump checks first. A repeat would
    // stand twice in `order` but once in `names`, and dropping the older copy would forget the
    // name too early.
    if (order.size() >= TEXPACK_DUMP_HISTORY_NAMES) {
        names.erase(order.front());
        order.pop_front();
    }
    names.insert(name);
    order.push_back(name);
}

texpack::DumpWriter::~DumpWriter() {
    if (!thread) return;
    {
        // Setting `stop` under the lock keeps the thread from missing it between testing its
        // condition and going to sleep. The join must end before the members the thread uses are
        // destroyed.
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    wake.notify_all();
    platform_thread_join(thread);
}

void texpack_write_dump_png(DumpWriter* writer) {
    DumpWriter& w = *writer;
    platform_thread_lower_priority();
    for (;;) {
        DumpJob job;
        {
            std::unique_lock<std::mutex> hold(w.lock);
            w.wake.wait(hold, [&] { return !w.queue.empty() || w.stop; });
            if (w.queue.empty()) return;  // stopped, and every queued job is written
            job = std::move(w.queue.front());
            w.queue.pop_front();
            // Set in the same locked step as the pop, otherwise texpack_wait_dump_writer could see
            // an empty queue and an idle writer while this job is still unwritten.
            w.busy = true;
        }
        w.wake.notify_all();  // room for the producer
        run_job(w, job);
        {
            std::lock_guard<std::mutex> hold(w.lock);
            // The bytes are given back only after the write, so the picture in hand still counts
            // against the budget, though no longer against the 8 jobs. This also runs after a
            // failure, and the notify below then wakes a waiting producer to find the error.
            w.queued_bytes -= bytes_of(job);
            w.busy = false;
        }
        w.wake.notify_all();
    }
}

bool texpack_queue_dump(ReplacementTreePack& pack, const std::string& name,
                        std::shared_ptr<const texpack::Image> image) {
    if (pack.history->contains(name)) return true;
    DumpWriter& w = pack.writer;
    const uint64_t bytes = image ? image->pixels.size() : 0;
    {
        std::unique_lock<std::mutex> hold(w.lock);
        if (!w.thread) start_writer(w);
        for (;;) {
            // Tested before the room check and again after each wake, so a failed writer refuses
            // the job even when there is space.
            if (!w.error.empty()) {
                pack.last_error = w.error;
                return false;
            }
            // A 2048 x 2048 RGBA picture takes 16777216 bytes: two reach the limit of 33554432
            // exactly and pass, a third waits.
            if (w.queue.size() < TEXPACK_MAX_DUMP_JOBS && w.queued_bytes + bytes <= TEXPACK_MAX_DUMP_QUEUE_BYTES) break;
            w.wake.wait(hold);
        }
        // The name is remembered only once the job is sure of its place, so a refused dump does
        // not pass for one already made.
        pack.history->add(name);
        w.queued_bytes += bytes;
        w.queue.push_back(DumpJob{pack.dumps_dir / (name + ".png"), std::move(image)});
        ++pack.dumps_queued;
    }
    w.wake.notify_all();
    return true;
}

std::string texpack_wait_dump_writer(DumpWriter& w) {
    std::unique_lock<std::mutex> hold(w.lock);
    // Returns at once when no dump was ever queued, as no thread is needed for the condition to
    // hold.
    w.wake.wait(hold, [&] { return w.queue.empty() && !w.busy; });
    return w.error;
}

std::mutex& texpack_dump_encoding_lock() { return encoding_lock; }

std::string texpack_dump_writer_error(DumpWriter& w) {
    std::lock_guard<std::mutex> hold(w.lock);
    return w.error;
}
