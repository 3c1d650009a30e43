/* The parallel decode of a pack's preload: the caller and the threads it starts take
 * jobs by an atomic index, and a shared byte budget is reserved before each picture is
 * decoded, so pictures past it are never decoded. Each job writes only its own state and
 * result slot; the caller reads them once every thread has been joined. */
#ifndef MORVELANT_TEXPACKS_PRELOAD_POOL_H
#define MORVELANT_TEXPACKS_PRELOAD_POOL_H
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "texpacks/rgba_image.h"

struct ReplacementTreePack;

/* One byte per job. */
enum : uint8_t {
    TEXPACK_JOB_NOT_RUN = 0,
    TEXPACK_JOB_LOADED = 1,
    TEXPACK_JOB_STARTED = 2,  // a job that ends here failed
    TEXPACK_JOB_OVER_CAP = 3,
};

/* RGBA bytes; `used` changes only by compare-and-exchange and subtraction. */
struct TexpackBudget {
    uint64_t limit = 0;
    std::atomic<uint64_t> used{0};
};

/* False, changing nothing, when `bytes` no longer fit under the limit. */
bool texpack_budget_reserve(TexpackBudget& budget, uint64_t bytes);
void texpack_budget_release(TexpackBudget& budget, uint64_t bytes);

struct HashesPreloadJobs {
    std::vector<uint8_t> states;
    std::vector<std::string> paths;  // one picture file per job
    uint64_t image_limit = 0;        // RGBA bytes of one picture
    TexpackBudget budget;
    std::vector<std::shared_ptr<const DecodedImage>> results;
};

struct TreePreloadJobs {
    std::vector<uint8_t> states;
    const ReplacementTreePack* pack = nullptr;
    std::vector<uint32_t> entries;  // per job, the entry's index in the pack's table plus one
    uint64_t image_limit = 0;
    TexpackBudget budget;
    std::vector<std::shared_ptr<const texpack::Image>> results;
};

/* Runs jobs 0 to jobs - 1 (the context's lists hold that many; states and results are
 * sized here) on min(hardware threads, requested) workers, and returns the number of
 * jobs that ended with an exception. */
uint64_t texpack_run_preload_jobs(size_t jobs, unsigned requested, HashesPreloadJobs& context);
uint64_t texpack_run_preload_jobs(size_t jobs, unsigned requested, TreePreloadJobs& context);

/* The pool under both: `job(context, index)` for every index, an exception counted and
 * the next index taken. Also tells how many threads it started beside the caller. */
struct TexpackPoolRun {
    uint64_t worker_errors = 0;
    unsigned extra_threads = 0;
};
using TexpackJob = void (*)(void* context, size_t index);
TexpackPoolRun texpack_run_jobs(size_t jobs, unsigned requested, TexpackJob job, void* context);

/* The machine's hardware thread count, or what a test set in its place (null sets the
 * machine's back). */
using TexpackThreadCount = unsigned (*)();
void texpack_set_hardware_threads(TexpackThreadCount count);
unsigned texpack_hardware_threads();

#endif
