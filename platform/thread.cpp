/*
 * Wraps pthreads and a few clock calls. Starting a thread allocates a record with its entry and
 * argument; thread_main runs the entry from that record and then the end hook. Joining frees the
 * record, so a handle must not be used after it. Most other calls act on the calling thread, and
 * the end hook is the state that all started threads share.
 */
#include "platform/thread.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// fn and arg are filled in before pthread_create, so the new thread can read them at once. id is
// written by the creating thread and is not read by thread_main.
struct platform_thread {
    pthread_t id;
    platform_thread_fn fn;
    void* arg;
};

namespace {

std::atomic<void (*)(void)> end_hook{nullptr};

void* thread_main(void* raw) {
    auto* t = static_cast<platform_thread*>(raw);
    t->fn(t->arg);
    // The hook is loaded once into a local, so clearing it at the same moment cannot put a null
    // between the test and the call. It runs on the ending thread, before a join returns.
    if (void (*hook)(void) = end_hook.load()) hook();
    return nullptr;
}

}  // namespace

extern "C" {

platform_thread* platform_thread_start(platform_thread_fn fn, void* arg, int* error) {
    // The nothrow form turns lack of memory into ENOMEM, so no exception crosses the C interface.
    auto* t = new (std::nothrow) platform_thread{};
    if (!t) {
        if (error) *error = ENOMEM;
        return nullptr;
    }
    t->fn = fn;
    t->arg = arg;
    const int rc = pthread_create(&t->id, nullptr, thread_main, t);
    if (rc != 0) {
        delete t;
        // pthread_create returns its error number and does not report through errno.
        if (error) *error = rc;
        return nullptr;
    }
    return t;
}

void platform_thread_set_end_hook(void (*hook)(void)) { end_hook.store(hook); }

void platform_thread_join(platform_thread* thread) {
    if (!thread) return;
    pthread_join(thread->id, nullptr);
    delete thread;
}

void platform_thread_set_name(const char* name) {
    char cut[16] = {};
    // Linux refuses names longer than 15 bytes plus the terminator, so a longer one is cut. The
    // zeroed buffer ends the text, and a null name becomes an empty one.
    for (size_t i = 0; name && name[i] && i < 15; ++i) cut[i] = name[i];
    pthread_setname_np(pthread_self(), cut);
}

void platform_thread_detach(platform_thread* thread) {
    if (!thread) return;
    // The record stays alive for the thread's entry: it reads fn and arg once it runs,
    // which may be after this returns, so it is not freed here.
    pthread_detach(thread->id);
}

void platform_thread_block_stop_signals(void) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // Threads that the caller creates afterwards inherit this mask.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int platform_thread_lower_priority(void) {
    // On Linux the nice value is the thread's own, inherited from its creator.
    const id_t self = id_t(syscall(SYS_gettid));
    // -1 is also a valid nice value, so only an errno cleared beforehand can tell it from a
    // failure.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (nice == -1 && errno != 0) return errno;
    if (nice >= 19) return 0;
    return setpriority(PRIO_PROCESS, self, nice + 1) == 0 ? 0 : errno;
}

unsigned long platform_thread_os_id(void) {
    return static_cast<unsigned long>(syscall(SYS_gettid));
}

uintptr_t platform_thread_stack_top(void) {
    // Asked once per thread: for the main thread glibc reads /proc each time.
    thread_local uintptr_t top = 0;
    // 0 means not known yet, so a failed query is tried again on the next call.
    if (top) return top;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* base = nullptr;
    size_t size = 0;
    // The base is the lowest address: base 0x1000 with size 0x2000 gives 0x3000, one past the last
    // byte.
    if (pthread_attr_getstack(&attr, &base, &size) == 0) top = reinterpret_cast<uintptr_t>(base) + size;
    pthread_attr_destroy(&attr);
    return top;
}

int64_t platform_wall_seconds(void) {
    timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return 0;
    return int64_t(ts.tv_sec);
}

size_t platform_utc_timestamp(char* out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    const time_t now = time(nullptr);
    tm parts;
    if (now == time_t(-1) || !gmtime_r(&now, &parts)) return 0;
    // The text has 20 characters, so a buffer under 21 bytes makes strftime return 0.
    return strftime(out, size, "%Y-%m-%dT%H:%M:%SZ", &parts);
}

}  // extern "C"
