// One compile run: the child started in a process group of its own, its output read on
// one thread, the shards it announces prepared on another, installed by the poll.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/report/host_spans.h"
#include "overlays/autocompile/autocompile_internal.h"
#include "overlays/overlay_loader.h"
#include "platform/clock.h"

namespace autocompile {
namespace {

using Lock = std::unique_lock<std::mutex>;

// The entries follow the order of ShardOps: prepare, install, discard, rescan.
const ShardOps kLoader = {overlay_publish_shard, overlay_register_published, overlay_discard_published,
                          overlay_rescan};
const ShardOps* ops = &kLoader;

// Whole milliseconds, the rest dropped: 2,500,000 ns gives 2.
uint64_t monotonic_ms() { return platform_monotonic_ns() / 1000000u; }
uint64_t (*clock_fn)() = monotonic_ms;

// Gives back each prepared handoff before its entry is dropped. Entries in published still carry
// null and those in ready carry a handoff, so one function serves both queues.
void discard_all(std::deque<Publication>& queue) {
    for (Publication& p : queue)
        if (p.handoff) ops->discard(p.handoff);
    queue.clear();
}

// Under the lock: one finished line of output.
void take_line(Worker& w) {
    // A line past the limit was stored only in part, and a cut path or count could pass for a real
    // one. It is counted as bad instead of parsed, which makes the run count as failed.
    if (w.overflow) {
        ++w.bad_lines;
    } else {
        uint32_t counts[3];
        static const char kPublished[] = "PSX_SHARD_PUBLISHED ";
        if (parse_result_line(w.line, counts)) {
            w.shard_ok = counts[0];
            w.shard_failed = counts[1];
            w.shard_skipped = counts[2];
            w.result_seen = true;
        } else if (w.line.compare(0, sizeof kPublished - 1, kPublished) == 0 && w.line.size() > sizeof kPublished - 1) {
            std::string path = w.line.substr(sizeof kPublished - 1);
            // A path over 767 characters is counted as bad and not shortened, since a shortened
            // path would name another file.
            if (path.size() > AUTOCOMPILE_PUBLISH_LIMIT) {
                ++w.bad_lines;
            } else {
                // The handoff stays null until the preparer has made one. The preparer is the one
                // thread that waits on wake, so a single notify is enough.
                w.published.push_back(Publication{std::move(path), nullptr});
                w.wake.notify_one();
            }
        }
    }
    w.line.clear();
    w.overflow = false;
}

// Blocks from the pipe can end in the middle of a line, so the unfinished part stays in w.line for
// the next call. Called under the lock.
void feed(Worker& w, const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\r') continue;
        if (c == '\n') {
            take_line(w);
        } else if (w.line.size() < kLineBytes) {
            w.line += c;
        } else {
            // The line keeps its first 1023 characters; the 1024th sets this flag, and take_line
            // clears it at the next newline.
            w.overflow = true;
        }
    }
    w.tail.append(data, size);
    // Keeps the newest 8192 bytes. A tail of 8000 bytes with a block of 1024 is 9024 long, so the
    // first 832 are dropped.
    if (w.tail.size() > kTailBytes) w.tail.erase(0, w.tail.size() - kTailBytes);
}

void read_output(void*) {
    platform_thread_set_name("ovl-ac-read");
    Worker& w = worker();
    char block[1024];
    for (;;) {
        {
            // Looked at before each wait for output, so a stop is noticed even when the child
            // prints nothing. The lock is let go before waiting, which leaves poll and the
            // preparer free.
            Lock hold(w.lock);
            if (w.stop) break;
        }
        if (!platform_child_output_ready(&w.child, 100)) continue;
        const long n = platform_child_read(&w.child, block, sizeof block);
        if (n <= 0) break;
        Lock hold(w.lock);
        feed(w, block, size_t(n));
    }
    platform_child_close_output(&w.child);
    const uint64_t t0 = host_span_now();
    int code = -1;
    // A wait that fails is stored as -1, which finish_run treats as a failed run like other
    // nonzero codes.
    if (platform_child_wait_end(&w.child, &code) != 0) code = -1;
    host_span_record(12, t0, uint64_t(uint32_t(code)));
    Lock hold(w.lock);
    // Text left without a newline at the end is not parsed here. It counts as a bad line, since it
    // may be a message that was cut off.
    if (!w.line.empty() || w.overflow) ++w.bad_lines;
    w.line.clear();
    w.last_exit.store(code);
    // Set under the lock after the exit code and the last line, so whoever sees it sees those too.
    // It lets the preparer leave once published is empty.
    w.finished = true;
    w.wake.notify_all();
}

// Under the lock: wait until there is work, the end or a stop; false to leave.
bool wait_for_work(Worker& w, Lock& hold) {
    for (;;) {
        if (w.stop) return false;
        // An ended child does not end the work: with two paths still queued, both are prepared
        // before this returns false.
        if (w.published.empty() && w.finished) return false;
        // One shard at a time: the next is not begun until the previous one has left ready and its
        // install has returned.
        if (!w.published.empty() && w.ready.empty() && w.installing == 0) return true;
        w.wake.wait(hold);
    }
}

void prepare_one(Worker& w, Lock& hold) {
    Publication p = std::move(w.published.front());
    w.published.pop_front();
    // Marks the shard as in hand while it is in neither queue, so poll does not take the run for
    // finished and a new start is refused.
    ++w.preparing;
    // Preparing runs without the lock, so the reader can go on taking output and poll does not
    // stall a frame on it.
    hold.unlock();
    overlay_handoff* handoff = nullptr;
    uint64_t last_us = 0;
    // At most three attempts with 100 ms between them, so a shard that keeps failing costs 200 ms
    // of sleep besides the attempts. last_us is overwritten on each one, so the timings below
    // cover the final attempt.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const uint64_t t0 = host_span_now();
        const auto begin = std::chrono::steady_clock::now();
        handoff = ops->prepare(p.path.c_str());
        last_us = uint64_t(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin).count());
        host_span_record(11, t0, handoff ? 1 : 0);
        if (handoff || attempt == 3) break;
        hold.lock();
        ++w.prepare_retry;
        const bool stop = w.stop;
        hold.unlock();
        // A stop ends the retries early, so shutdown does not wait for the remaining attempts.
        if (stop) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    hold.lock();
    w.prepare_total_us += last_us;
    w.prepare_last_us = last_us;
    w.prepare_max_us = std::max(w.prepare_max_us, last_us);
    ++w.prepare_count;
    --w.preparing;
    if (!handoff) {
        ++w.prepare_fail;
        ++w.prepare_giveup;
        ++w.install_fail;
        return;
    }
    while (!w.ready.empty() && !w.stop) w.wake.wait(hold);
    // After a stop the shard will not be installed, and this thread still owns the handoff, so it
    // is given back here and not queued.
    if (w.stop) {
        ops->discard(handoff);
        return;
    }
    p.handoff = handoff;
    w.ready.push_back(std::move(p));
    w.ready_high = std::max<uint32_t>(w.ready_high, uint32_t(w.ready.size()));
}

void prepare_published(void*) {
    platform_thread_set_name("ovl-ac-prep");
    Worker& w = worker();
    Lock hold(w.lock);
    while (wait_for_work(w, hold)) prepare_one(w, hold);
    // Reached with the child ended and published empty, which is what poll waits for. After a stop
    // the state is left alone, because the thread that asked for the stop sets it to idle after
    // the join.
    if (!w.stop) w.state.store(kDone);
}

// Clears what belongs to one run. The run and failure totals, the back-off and the warning flag
// carry over. Clearing stop lets a start succeed after a kill. Called under the lock with no
// worker thread running.
void reset_run(Worker& w) {
    w.alloc_fail = w.install_fail = w.bad_lines = 0;
    w.ready_high = w.prepare_count = w.prepare_fail = w.prepare_retry = w.prepare_giveup = 0;
    w.prepare_total_us = w.prepare_max_us = w.prepare_last_us = 0;
    w.overflow = w.finished = w.stop = false;
    w.line.clear();
    w.tail.clear();
    w.last_exit.store(-1);
    w.shard_ok = w.shard_failed = w.shard_skipped = 0;
    w.result_seen = false;
}

// The child's environment: the cache and store, and temporaries inside the cache.
bool child_environment(const Worker& w, std::vector<std::string>* env) {
    std::vector<std::string> set = {"PSX_OVERLAY_LIVE_AUTOCOMPILE=1", "PSX_OVERLAY_FLAVOR=0",
                                    "PSX_OVERLAY_ARCH_ABI=linux-x64"};
    if (!w.captures.empty()) set.push_back("PSX_OVERLAY_CAPTURES=" + w.captures);
    if (!w.cache.empty()) {
        set.push_back("PSX_OVERLAY_CACHE_DIR=" + w.cache);
        const std::string tmp = w.cache + "/tmp";
        std::error_code ec;
        std::filesystem::create_directories(tmp, ec);
        // The error from creating the folder is not looked at; what decides is whether it is there
        // afterwards, so one left by an earlier run passes. False makes the start count as a
        // failure.
        if (tmp.size() > 516 || !std::filesystem::is_directory(tmp, ec)) return false;
        for (const char* name : {"TMPDIR", "TEMP", "TMP"}) set.push_back(std::string(name) + "=" + tmp);
    }
    for (const std::string& extra : w.identity) set.push_back(extra);
    *env = platform_environment_with(set, {});
    return true;
}

// Waits without a limit, so both threads must already be ending, either by themselves or through
// stop. The pointers are nulled so that a kill after a finished run does not join them twice.
void join_threads(Worker& w) {
    if (w.preparer) platform_thread_join(w.preparer);
    if (w.reader) platform_thread_join(w.reader);
    w.preparer = w.reader = nullptr;
}

}  // namespace

// Null puts the loader's own functions back.
void set_shard_ops(const ShardOps* table) { ops = table ? table : &kLoader; }
const ShardOps& shard_ops() { return *ops; }
uint64_t now_ms() { return clock_fn(); }

void count_failure() {
    Worker& w = worker();
    ++w.fails;
    // Stops at 31, which bounds the number handed to backoff_ms however long the failures go on.
    if (w.consecutive < 31) ++w.consecutive;
    // The third failure in a row, at clock 10,000, allows the next start from 14,000.
    w.retry_not_before = now_ms() + backoff_ms(w.consecutive);
    // The warning comes at the third failure in a row and once until reset; a good run in between
    // does not bring it back.
    if (w.warned || w.consecutive < 3) return;
    w.warned = true;
    const int last = w.last_exit.load();
    overlay_autocompile_report(
        "overlay autocompile failed %u consecutive runs (last exit %d); nothing is being compiled to native code, "
        "so overlay execution stays in the interpreter. Check [runtime] overlay_autocompile_cmd in game.toml: every "
        "path in it must resolve from the process working directory.",
        w.consecutive, last);
    std::string output = w.tail.size() > 8191 ? w.tail.substr(w.tail.size() - 8191) : w.tail;
    if (output.empty()) output = "    (no output captured)\n";
    std::printf(
        "morvelant: WARNING: overlay autocompile has failed %u consecutive runs (last exit %d).\n"
        "  Nothing is being compiled to native code, so overlay execution stays in the interpreter and\n"
        "  frame times will be far worse than this build is capable of.\n"
        "  Check [runtime] overlay_autocompile_cmd in game.toml: every path in it must resolve from the\n"
        "  process working directory, and the recompiler and tools/compile_overlays.py it names must exist.\n"
        "  Last compiler output:\n%s%s",
        w.consecutive, last, output.c_str(), output.back() == '\n' ? "" : "\n");
    std::fflush(stdout);
}

}  // namespace autocompile

using namespace autocompile;

namespace {

int ops_configured() { return worker().words.empty() ? 0 : 1; }
// A run in the done state is still busy: its threads are not joined until poll finishes it.
int ops_busy() { return worker().state.load() != kIdle ? 1 : 0; }

int ops_start() {
    Worker& w = worker();
    // Returns 0 without counting a failure when there is no command, a run is not yet finished, or
    // the back-off has time left.
    if (w.words.empty() || w.state.load() != kIdle || now_ms() < w.retry_not_before) return 0;
    {
        Lock hold(w.lock);
        if (w.preparing || w.installing) return 0;
        // Handoffs left in the queues are given back before the new run's counters start from
        // zero.
        discard_all(w.published);
        discard_all(w.ready);
        reset_run(w);
    }
    std::vector<std::string> env;
    if (!child_environment(w, &env)) {
        count_failure();
        return 0;
    }
    std::vector<std::string> words = w.words;
    // The child sees the resolved program as its first argument; the configured words stay
    // unchanged for later runs.
    words[0] = w.program;
    std::vector<char*> argv = platform_argv(words), envp = platform_argv(env);
    platform_child_start_request r{};
    r.program = w.program.c_str();
    r.argv = argv.data();
    r.envp = envp.data();
    r.working_dir = w.working.empty() ? nullptr : w.working.c_str();
    r.below_normal_priority = 1;
    const uint64_t t0 = host_span_now();
    if (platform_child_start(&r, &w.child) != 0) {
        count_failure();
        return 0;
    }
    // Set before the threads exist. The preparer may store done very soon for a short run, and
    // storing running after that would overwrite it, so poll would wait forever.
    w.state.store(kRunning);
    ++w.runs;
    w.preparer = platform_thread_start(prepare_published, nullptr, nullptr);
    // Not started when the preparer failed, so the one test below covers a failure of either
    // thread.
    w.reader = w.preparer ? platform_thread_start(read_output, nullptr, nullptr) : nullptr;
    if (!w.reader) {
        {
            Lock hold(w.lock);
            // A preparer that did start is waiting on wake, and the join below would hang without
            // the stop and the notify.
            w.stop = true;
            w.wake.notify_all();
        }
        join_threads(w);
        platform_child_release(&w.child);
        w.state.store(kIdle);
        count_failure();
        return 0;
    }
    host_span_record(9, t0, w.runs);
    return 1;
}

// Ends a run on the polling thread, once state is done and nothing is queued or in hand. After the
// join no worker thread is left, so the record is read without the lock.
void finish_run(Worker& w) {
    const uint64_t t0 = host_span_now();
    join_threads(w);
    platform_child_release(&w.child);
    host_span_record(10, t0, 0);
    uint32_t counts[3];
    // Used when no complete result line was seen, for example when the output ended without a
    // newline.
    if (!w.result_seen && result_from_tail(w.tail, counts)) {
        w.shard_ok = counts[0];
        w.shard_failed = counts[1];
        w.shard_skipped = counts[2];
        w.result_seen = true;
    }
    if (w.result_seen) w.shard_fail_total += w.shard_failed;
    w.state.store(kIdle);
    ops->rescan();
    ++w.rescans;
    // Exit code 0 alone is not success: the run also needs a result line, no failed shard, no
    // failed install and no bad line.
    const bool failed = w.last_exit.load() != 0 || !w.result_seen || w.shard_failed > 0 || w.alloc_fail ||
                        w.install_fail || w.bad_lines;
    if (failed) {
        count_failure();
    } else {
        // One good run clears the back-off, so the next failure waits 1 s again.
        w.consecutive = 0;
        w.retry_not_before = 0;
    }
}

// Installs at most one shard per call, which spreads the work over frames, and finishes the run
// once everything has drained.
void ops_poll() {
    Worker& w = worker();
    if (!w.lock_made) return;
    Lock hold(w.lock);
    if (!w.ready.empty()) {
        Publication p = std::move(w.ready.front());
        w.ready.pop_front();
        // Stands for the shard while it is out of the queue and the lock is released, so the
        // preparer does not begin the next one.
        ++w.installing;
        hold.unlock();
        const int installed = ops->install(p.handoff);
        hold.lock();
        if (installed <= 0) ++w.install_fail;
        --w.installing;
        // The preparer may be waiting for ready to be empty and the install to be over; both are
        // now true.
        w.wake.notify_all();
        ++w.rescans;
    }
    // Done alone is not enough, since the last shard may still sit in ready after the preparer has
    // left.
    if (w.state.load() != kDone || !w.published.empty() || !w.ready.empty() || w.preparing || w.installing) return;
    // Released so that the joins and the rescan in finish_run run without it.
    hold.unlock();
    finish_run(w);
}

const AutocompileOps kOps = {"gcc", ops_configured, ops_start, ops_busy, ops_poll};

}  // namespace

extern "C" {

const AutocompileOps* overlay_autocompile_ops(void) { return &kOps; }

void overlay_autocompile_kill(void) {
    Worker& w = worker();
    if (!w.lock_made) return;
    {
        Lock hold(w.lock);
        // Set before the child is killed, so the preparer takes up no further shard and the reader
        // leaves its loop.
        w.stop = true;
        w.wake.notify_all();
    }
    // Has to come before the join: the reader waits for the child to end, so joining first could
    // wait as long as the compile runs. A pid of 0 means no child.
    if (w.child.pid > 0) platform_child_kill(&w.child);
    join_threads(w);
    platform_child_release(&w.child);
    Lock hold(w.lock);
    // With both threads gone nothing can refill the queues, so shards prepared but not installed
    // are given back here.
    discard_all(w.published);
    discard_all(w.ready);
    w.state.store(kIdle);
}

// Null restores the monotonic clock. A retry time already set is kept and compared with the new
// clock.
void overlay_autocompile_set_clock(uint64_t (*now)(void)) { clock_fn = now ? now : monotonic_ms; }

}  // extern "C"
