// The worker's one record, shared by its start, threads, poll and status, and the seams
// the tests drive it through.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "overlays/autocompile/autocompile.h"
#include "platform/child_process.h"
#include "platform/thread.h"

typedef struct overlay_handoff overlay_handoff;

namespace autocompile {

enum State { kIdle = 0, kRunning = 1, kDone = 2 };

constexpr size_t kTailBytes = 8192;
constexpr size_t kLineBytes = 1023;
constexpr size_t kReasonBytes = 599;

struct Publication {
    std::string path;
    overlay_handoff* handoff = nullptr;
};

// The loader's side of a publication; the tests put in their own.
struct ShardOps {
    overlay_handoff* (*prepare)(const char* path);
    int (*install)(overlay_handoff* handoff);
    void (*discard)(overlay_handoff* handoff);
    void (*rescan)(void);
};
void set_shard_ops(const ShardOps* ops);
const ShardOps& shard_ops();

struct Worker {
    std::vector<std::string> words;  // empty: not configured
    std::string program;             // words[0] found on PATH
    std::string working, cache, captures;
    std::vector<std::string> identity;  // the game's entries of the child's environment
    std::string reason;
    bool lock_made = false;
    bool warned = false;

    std::atomic<int> state{kIdle};
    std::atomic<int> last_exit{-1};
    uint64_t retry_not_before = 0;
    uint32_t runs = 0, fails = 0, rescans = 0, consecutive = 0;
    uint32_t shard_ok = 0, shard_failed = 0, shard_skipped = 0, shard_fail_total = 0;
    bool result_seen = false;

    std::deque<Publication> published, ready;
    uint32_t preparing = 0, installing = 0;
    uint32_t ready_high = 0, prepare_count = 0, prepare_fail = 0, prepare_retry = 0, prepare_giveup = 0;
    uint64_t prepare_total_us = 0, prepare_max_us = 0, prepare_last_us = 0;
    uint32_t alloc_fail = 0, install_fail = 0, bad_lines = 0;
    std::string tail, line;
    bool overflow = false, finished = false, stop = false;

    platform_child child{0, -1};
    platform_thread* reader = nullptr;
    platform_thread* preparer = nullptr;
    std::mutex lock;
    std::condition_variable wake;
};
Worker& worker();
uint64_t now_ms();

// A result line: "PSX_SHARD_RESULT ok=%u failed=%u skipped=%u" and only key=digits
// tokens after it. The three counts into out.
bool parse_result_line(const std::string& line, uint32_t out[3]);
// The result line found last in the output tail (a line of at most 255 characters).
bool result_from_tail(const std::string& tail, uint32_t out[3]);
// The wait after the n-th failure in a row: 1 s, 2 s, 4 s ... capped at 300 s.
uint64_t backoff_ms(uint32_t consecutive);
// A failed run (or start): counts, back-off and the one warning.
void count_failure();
// JSON string escaping of the status object.
void escape_json(const std::string& text, size_t limit, std::string* out);

}  // namespace autocompile
