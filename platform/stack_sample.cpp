#include "platform/stack_sample.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <pthread.h>
#include <ucontext.h>

#include "platform/clock.h"

namespace {

// A real-time signal: the default ones (SIGUSR1/2) are left to the rest of the program.
int sample_signal() { return SIGRTMIN + 4; }

enum : int { kIdle = 0, kRequested = 1, kWriting = 2, kDone = 3 };

struct sampler_state {
    std::atomic<int> phase{kIdle};
    std::atomic_flag busy = ATOMIC_FLAG_INIT;  // one sample at a time
    std::atomic<int> installed{0};
    // Read by the handler before it may claim the request: atomic, as the phase is.
    std::atomic<pthread_t> target{};
    void* frames[PLATFORM_STACK_SAMPLE_MAX_FRAMES + 8];
    int count = 0;
};

sampler_state sampler;

uintptr_t interrupted_ip(void* context) {
#if defined(__x86_64__)
    return uintptr_t(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uintptr_t(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
    (void)context;
    return 0;
#endif
}

void on_sample_signal(int, siginfo_t*, void* context) {
    const int saved_errno = errno;
    int expected = kRequested;
    if (pthread_equal(pthread_self(), sampler.target.load()) &&
        sampler.phase.compare_exchange_strong(expected, kWriting)) {
        int n = backtrace(sampler.frames, int(sizeof sampler.frames / sizeof sampler.frames[0]));
        // Drop the handler's own frames: start at the interrupted instruction when the
        // unwinder shows it, else after the handler and the signal trampoline.
        const uintptr_t ip = interrupted_ip(context);
        int first = n > 2 ? 2 : n;
        for (int i = 0; i < n; ++i)
            if (uintptr_t(sampler.frames[i]) == ip) {
                first = i;
                break;
            }
        std::memmove(sampler.frames, sampler.frames + first, size_t(n - first) * sizeof(void*));
        sampler.count = n - first;
        sampler.phase.store(kDone);
    }
    errno = saved_errno;
}

int install_handler() {
    if (sampler.installed.load()) return 0;
    // backtrace loads the unwinder on first use, which allocates: do that here, outside
    // any signal handler.
    void* warm[4];
    backtrace(warm, 4);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = on_sample_signal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(sample_signal(), &action, nullptr) != 0) return errno;
    sampler.installed.store(1);
    return 0;
}

}  // namespace

extern "C" {

int platform_sample_target_self(platform_sample_target* out) {
    out->valid = 0;
    out->handle = 0;
    const int rc = install_handler();
    if (rc != 0) return rc;
    out->handle = uint64_t(pthread_self());
    out->valid = 1;
    return 0;
}

int platform_sample_target_is_self(const platform_sample_target* target) {
    return target && target->valid && pthread_equal(pthread_t(target->handle), pthread_self());
}

int platform_sample_thread_stack(const platform_sample_target* target, uintptr_t* frames,
                                 int max, uint64_t timeout_ns) {
    if (!target || !target->valid || platform_sample_target_is_self(target) || max <= 0)
        return -1;
    if (sampler.busy.test_and_set()) return -1;
    sampler.target.store(pthread_t(target->handle));
    sampler.count = 0;
    sampler.phase.store(kRequested);
    int result = -1;
    if (pthread_kill(sampler.target.load(), sample_signal()) == 0) {
        const uint64_t until = platform_monotonic_ns() + timeout_ns;
        for (;;) {
            const int phase = sampler.phase.load();
            if (phase == kDone) break;
            if (phase == kRequested && platform_monotonic_ns() >= until) {
                int expected = kRequested;
                if (sampler.phase.compare_exchange_strong(expected, kIdle)) break;
                continue;  // the handler started writing just now: let it finish
            }
            platform_sleep_ns(50000);
        }
        if (sampler.phase.load() == kDone) {
            result = sampler.count < max ? sampler.count : max;
            for (int i = 0; i < result; ++i) frames[i] = uintptr_t(sampler.frames[i]);
        }
    }
    sampler.phase.store(kIdle);
    sampler.busy.clear();
    return result;
}

}  // extern "C"
