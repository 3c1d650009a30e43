/*
 * Hands out job indices to the calling thread and its helpers, and decodes one replacement picture
 * per index. A job marks itself started, reads its file, learns the size from the picture's
 * header, reserves that many RGBA bytes from the shared budget and only then decodes. The
 * reservation is given back on every way out except success, so the budget's used count ends as
 * the total of the kept pictures. States and results are sized before the pool starts, because
 * jobs write their slots without a lock.
 */
#include "texpacks/preload_pool.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/thread.h"
#include "texpacks/image_decode.h"
#include "texpacks/pack_paths.h"
#include "texpacks/tree_pack.h"

namespace {

// The standard lets this return 0 when the count is unknown; texpack_run_jobs raises it to 1.
unsigned machine_threads() { return std::thread::hardware_concurrency(); }

std::atomic<TexpackThreadCount> thread_count{machine_threads};

struct Shared {
    size_t jobs;
    TexpackJob job;
    void* context;
    std::atomic<size_t> next{0};
    std::atomic<uint64_t> errors{0};
};

// Run by every worker, the caller included. fetch_add gives each index to one worker, and each
// worker stops at the first index past the end: with 3 jobs and 2 workers, `next` finishes at 5.
void job_loop(void* arg) {
    Shared& s = *static_cast<Shared*>(arg);
    for (;;) {
        const size_t i = s.next.fetch_add(1);
        if (i >= s.jobs) return;
        // An exception leaving a started thread would end the program, and in the caller it would
        // skip the joins while threads still use `shared`. The job's state stays at
        // TEXPACK_JOB_STARTED, which means failed.
        try {
            s.job(s.context, i);
        } catch (...) {
            s.errors.fetch_add(1);
        }
    }
}

// A reservation given back unless the job kept its picture.
class Reservation {
  public:
    Reservation(TexpackBudget& budget, uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    // Runs on early returns and on exceptions alike, for instance when the pixel vector cannot be
    // allocated.
    ~Reservation() {
        if (!kept_) texpack_budget_release(budget_, bytes_);
    }
    void keep() { kept_ = true; }

  private:
    TexpackBudget& budget_;
    uint64_t bytes_;
    bool kept_ = false;
};

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

void hashes_job(void* context, size_t i) {
    HashesPreloadJobs& c = *static_cast<HashesPreloadJobs*>(context);
    c.states[i] = TEXPACK_JOB_STARTED;
    std::vector<uint8_t> bytes;
    if (!texpack_read_image_file(c.paths[i], &bytes)) return;
    int w = 0, h = 0, channels = 0;
    // The limit is in bytes and is divided by 4 to compare pixels, so a 1024 x 1024 picture
    // (1048576 pixels) needs a limit of at least 4194304.
    if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels) || w <= 0 || h <= 0 ||
        uint64_t(w) * uint64_t(h) > c.image_limit / 4)
        return;
    const uint64_t rgba = uint64_t(w) * uint64_t(h) * 4;
    if (!texpack_budget_reserve(c.budget, rgba)) {
        c.states[i] = TEXPACK_JOB_OVER_CAP;
        return;
    }
    // Made only after the reservation succeeded; otherwise its destructor would give back bytes
    // that were never taken.
    Reservation held(c.budget, rgba);
    int lw = 0, lh = 0;
    const std::unique_ptr<stbi_uc, StbFree> loaded(
        stbi_load_from_memory(bytes.data(), int(bytes.size()), &lw, &lh, &channels, 4));
    // The copy below reads `rgba` bytes, a count taken from the header's size, so a buffer of
    // another size must not get that far.
    if (!loaded || lw != w || lh != h) return;
    auto image = std::make_shared<DecodedImage>();
    image->pixels.assign(loaded.get(), loaded.get() + rgba);
    image->width = uint32_t(w);
    image->height = uint32_t(h);
    c.results[i] = std::move(image);
    c.states[i] = TEXPACK_JOB_LOADED;
    held.keep();
}

void tree_job(void* context, size_t i) {
    TreePreloadJobs& c = *static_cast<TreePreloadJobs*>(context);
    c.states[i] = TEXPACK_JOB_STARTED;
    // The list holds indices plus one. An entry of 0 would wrap to a huge index, which at() turns
    // into an exception that the pool counts.
    const std::string& path = c.pack->table.entries.at(c.entries[i] - 1).path;
    std::vector<uint8_t> bytes;
    if (!texpack_read_image_file(texpack_path_from_utf8(path), &bytes)) return;
    uint32_t w = 0, h = 0;
    if (!texpack_image_info(bytes.data(), bytes.size(), c.image_limit, &w, &h, nullptr)) return;
    const uint64_t rgba = uint64_t(w) * h * 4;
    if (!texpack_budget_reserve(c.budget, rgba)) {
        c.states[i] = TEXPACK_JOB_OVER_CAP;
        return;
    }
    Reservation held(c.budget, rgba);
    auto image = std::make_shared<texpack::Image>();
    // The decoded size must equal the reserved size, or the budget would no longer match the
    // memory held.
    if (!texpack_decode_image(bytes.data(), bytes.size(), rgba, image.get(), nullptr) || image->pixels.size() != rgba)
        return;
    c.results[i] = std::move(image);
    c.states[i] = TEXPACK_JOB_LOADED;
    held.keep();
}

template <typename Jobs>
uint64_t run_with(size_t jobs, unsigned requested, Jobs& context, TexpackJob job) {
    context.states.assign(jobs, TEXPACK_JOB_NOT_RUN);
    context.results.assign(jobs, nullptr);
    return texpack_run_jobs(jobs, requested, job, &context).worker_errors;
}

}  // namespace

bool texpack_budget_reserve(TexpackBudget& budget, uint64_t bytes) {
    uint64_t used = budget.used.load();
    do {
        // Compared by subtraction so that nothing overflows: with limit 100, used 70 and bytes 40,
        // 70 > 60 refuses. The first test keeps the subtraction from wrapping.
        if (bytes > budget.limit || used > budget.limit - bytes) return false;
    } while (!budget.used.compare_exchange_weak(used, used + bytes));
    return true;
}

void texpack_budget_release(TexpackBudget& budget, uint64_t bytes) { budget.used.fetch_sub(bytes); }

TexpackPoolRun texpack_run_jobs(size_t jobs, unsigned requested, TexpackJob job, void* context) {
    // Both sides are at least 1: 8 hardware threads and 4 requested give 4 workers, and 0
    // requested gives 1.
    const unsigned workers = std::min(std::max(texpack_hardware_threads(), 1u), std::max(requested, 1u));
    Shared shared{jobs, job, context};
    std::vector<platform_thread*> started;
    started.reserve(workers);  // nothing may throw once a thread holds `shared`
    // Counting starts at 1 because the caller is a worker too. For 2 jobs and 4 workers one thread
    // is started.
    for (size_t i = 1; i < workers && i < jobs; ++i) {
        platform_thread* thread = platform_thread_start(job_loop, &shared, nullptr);
        if (!thread) break;  // fewer workers, the same work
        started.push_back(thread);
    }
    job_loop(&shared);
    // `shared` lives on this stack frame, so every thread must be joined before the function
    // returns.
    for (platform_thread* thread : started) platform_thread_join(thread);
    return TexpackPoolRun{shared.errors.load(), unsigned(started.size())};
}

uint64_t texpack_run_preload_jobs(size_t jobs, unsigned requested, HashesPreloadJobs& context) {
    return run_with(jobs, requested, context, hashes_job);
}

uint64_t texpack_run_preload_jobs(size_t jobs, unsigned requested, TreePreloadJobs& context) {
    return run_with(jobs, requested, context, tree_job);
}

void texpack_set_hardware_threads(TexpackThreadCount count) { thread_count.store(count ? count : machine_threads); }

unsigned texpack_hardware_threads() { return thread_count.load()(); }
