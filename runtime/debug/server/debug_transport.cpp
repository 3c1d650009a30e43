// The loopback transport: one thread accepts a client on 127.0.0.1, takes its request
// lines into the mailbox and sends each answer back as "REPLY <length> <overflow>\n"
// and the reply text. It never blocks the guest nor the exit path: every wait is short
// and shutdown gives the thread a bounded time before it lets go of it.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "debug/server/debug_internal.h"
#include "debug/server/request_lines.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "platform/thread.h"

using namespace debug_detail;

namespace {

// A client not reading its reply for 10 s is dropped (tests shorten the wait).
std::atomic<int64_t> send_limit_ns{10'000'000'000};
// A newcomer waits this long for the slot before it is turned away: a client that just
// closed may still hold it, its hang-up not yet seen (on a loaded machine the loopback
// can deliver the newcomer's connect first).
constexpr int64_t kNewcomerWaitNs = 500'000'000;

struct Transport {
    std::atomic<int> listener{-1}, client{-1};
    std::atomic<int32_t> port{DEBUG_DEFAULT_PORT};
    std::atomic<int32_t> dropped{0};
    std::atomic<int32_t> newcomers{0};  // connected, waiting for the slot
    std::atomic<int64_t> stall_ms{0};
    platform_thread* thread = nullptr;
    std::atomic<bool> finished{false};
    std::atomic<unsigned long> thread_id{0};
};
Transport T;

std::string error_text(int32_t id, const char* message) {
    char text[160];
    std::snprintf(text, sizeof text, "{\"id\":%d,\"ok\":false,\"error\":\"%s\"}\n", id, message);
    return text;
}

std::string frame_head(size_t length, int32_t overflow) {
    char head[64];
    std::snprintf(head, sizeof head, "REPLY %zu %d\n", length, overflow);
    return head;
}

// One write attempt of a whole frame: for answers given on the way out.
void send_once(int fd, const std::string& text) {
    const std::string frame = frame_head(text.size(), 0) + text;
    platform_socket_write(fd, frame.data(), frame.size());
}

void drop_client(bool counted) {
    if (counted) ++T.dropped;
    platform_socket_close(T.client.exchange(-1));
}

class Session {
public:
    void run() {
        while (mailbox() && mailbox()->running.load()) step();
        leave();
    }

private:
    enum class Phase { idle, waiting, sending };
    Phase phase_ = Phase::idle;
    RequestLines lines_;
    std::string head_;
    const char* body_ = nullptr;
    size_t body_length_ = 0, sent_ = 0;
    int64_t last_progress_ = 0;
    int32_t pending_id_ = 0;

    void step() {
        if (phase_ == Phase::waiting && mailbox_wait(5) == kAnswered) start_sending();
        const int client = T.client.load();
        platform_socket_wait_item items[2] = {
            {T.listener.load(), 1, 0, 0, 0},
            {client, phase_ == Phase::idle && !lines_.has_line(), phase_ == Phase::sending, 0, 0}};
        platform_socket_wait(items, 2, phase_ == Phase::waiting ? 0 : 20);
        if (items[1].readable) read_client();
        if (items[0].readable) accept_clients();
        seat_newcomers();
        if (phase_ == Phase::idle) take_line();
        if (phase_ == Phase::sending) send_some();
    }

    struct Newcomer {
        int fd;
        int64_t since;
    };
    std::vector<Newcomer> newcomers_;

    void accept_clients() {
        for (int fd; (fd = platform_accept(T.listener.load())) >= 0;)
            newcomers_.push_back({fd, int64_t(platform_monotonic_ns())});
        T.newcomers.store(int32_t(newcomers_.size()));
    }

    // The first newcomer takes a free slot; those that waited too long are turned away.
    void seat_newcomers() {
        if (newcomers_.empty()) return;
        int none = -1;
        if (T.client.compare_exchange_strong(none, newcomers_.front().fd)) {
            lines_.clear();
            newcomers_.erase(newcomers_.begin());
        }
        const int64_t now = int64_t(platform_monotonic_ns());
        for (auto it = newcomers_.begin(); it != newcomers_.end();) {
            if (now - it->since < kNewcomerWaitNs) {
                ++it;
                continue;
            }
            ++T.dropped;
            send_once(it->fd, error_text(0, "debug server busy: another client is connected"));
            platform_socket_close(it->fd);
            it = newcomers_.erase(it);
        }
        T.newcomers.store(int32_t(newcomers_.size()));
    }

    void close_newcomers() {
        for (const Newcomer& n : newcomers_) platform_socket_close(n.fd);
        newcomers_.clear();
        T.newcomers.store(0);
    }

    void read_client() {
        char chunk[65536];
        const long n = platform_socket_read(T.client.load(), chunk, sizeof chunk);
        if (n > 0) return lines_.feed(chunk, size_t(n));
        if (n == -1) return;
        // The client went away; a request in flight is still answered into the void.
        drop_client(false);
        lines_.clear();
        if (phase_ == Phase::sending) finish_reply();
    }

    void take_line() {
        std::string line;
        LineFault fault;
        if (T.client.load() < 0 || !lines_.next(&line, &fault)) return;
        if (fault == LineFault::too_long) return reply_direct(error_text(0, "request too long (at most 8191 bytes)"));
        if (fault == LineFault::nul) return reply_direct(error_text(0, "request holds a NUL byte"));
        pending_id_ = request_id(line.c_str());
        mailbox_post(line.data(), line.size());
        phase_ = Phase::waiting;
    }

    // Error answers the transport gives itself go out through the same sending phase.
    std::string direct_;
    void reply_direct(std::string text) {
        direct_ = std::move(text);
        begin(direct_.data(), direct_.size(), 0);
    }

    void start_sending() {
        const ReplyBuffer& r = reply_buffer();
        begin(r.text ? r.text : "", size_t(r.length), r.overflow);
    }

    void begin(const char* body, size_t length, int32_t overflow) {
        head_ = frame_head(length, overflow);
        body_ = body;
        body_length_ = length;
        sent_ = 0;
        last_progress_ = int64_t(platform_monotonic_ns());
        phase_ = Phase::sending;
        if (T.client.load() < 0) finish_reply();
    }

    bool write_pending() {
        const int fd = T.client.load();
        while (fd >= 0 && sent_ < head_.size() + body_length_) {
            const bool in_head = sent_ < head_.size();
            const char* from = in_head ? head_.data() + sent_ : body_ + (sent_ - head_.size());
            const size_t left = in_head ? head_.size() - sent_ : body_length_ - (sent_ - head_.size());
            const long n = platform_socket_write(fd, from, left);
            if (n < 0) {
                drop_client(false);
                return true;
            }
            if (n == 0) return false;
            sent_ += size_t(n);
            last_progress_ = int64_t(platform_monotonic_ns());
        }
        return true;
    }

    void send_some() {
        if (write_pending()) return finish_reply();
        const int64_t stalled = int64_t(platform_monotonic_ns()) - last_progress_;
        if (stalled / 1'000'000 > T.stall_ms.load()) T.stall_ms.store(stalled / 1'000'000);
        if (stalled >= send_limit_ns.load()) {
            drop_client(true);
            lines_.clear();
            finish_reply();
        }
    }

    void finish_reply() {
        if (body_ != direct_.data()) mailbox_release();
        body_ = nullptr;
        phase_ = Phase::idle;
    }

    // On the way out: an answered reply gets one more write; an unanswered request is
    // told why it never will be.
    void leave() {
        if (phase_ == Phase::waiting) {
            if (mailbox_wait(0) == kAnswered) {
                start_sending();
            } else {
                if (T.client.load() >= 0) send_once(T.client.load(), error_text(pending_id_, "the game program is shutting down"));
                mailbox_release();
                phase_ = Phase::idle;
            }
        }
        if (phase_ == Phase::sending) {
            write_pending();
            finish_reply();
        }
        close_newcomers();
    }
};

void serve(void*) {
    platform_thread_block_stop_signals();
    T.thread_id.store(platform_thread_os_id());
    Session().run();
    T.finished.store(true);
}

}  // namespace

namespace debug_detail {
void set_send_limit(int64_t ns) { send_limit_ns.store(ns); }
}  // namespace debug_detail

extern "C" {

int debug_transport_start(int32_t port) {
    if (T.listener.load() >= 0) return 1;
    int bound = 0, error = 0;
    const int fd = platform_listen_loopback(port, &bound, &error);
    if (fd < 0) {
        std::fprintf(stderr, "morvelant: WARNING: debug server could not listen on 127.0.0.1:%d (%s); the run goes on without it\n",
                     port, std::strerror(error));
        return 0;
    }
    T.listener.store(fd);
    T.port.store(bound);
    T.finished.store(false);
    mailbox_open();
    int thread_error = 0;
    T.thread = platform_thread_start(serve, nullptr, &thread_error);
    if (!T.thread) {
        mailbox_close();
        platform_socket_close(T.listener.exchange(-1));
        std::fprintf(stderr, "morvelant: WARNING: debug server thread could not start (%s); the run goes on without it\n",
                     std::strerror(thread_error));
        return 0;
    }
    std::printf("morvelant: debug server listening on 127.0.0.1:%d\n", bound);
    std::fflush(stdout);
    return 1;
}

void shutdown_debug_transport(void) {
    if (Mailbox* m = mailbox()) {
        m->running.store(0);
        m->answered.notify_all();  // without the lock: the exit path may hold it already
    }
    if (T.thread) {
        if (T.thread_id.load() == platform_thread_os_id()) return;
        const uint64_t until = platform_monotonic_ns() + 2'000'000'000ull;
        while (!T.finished.load() && platform_monotonic_ns() < until) platform_sleep_ns(1'000'000);
        if (!T.finished.load()) {
            // Stuck behind a lock the interrupted guest thread holds: the process ends anyway.
            platform_thread_detach(T.thread);
            T.thread = nullptr;
            return;
        }
        platform_thread_join(T.thread);
        T.thread = nullptr;
    }
    platform_socket_close(T.client.exchange(-1));
    platform_socket_close(T.listener.exchange(-1));
    mailbox_close();
}

void debug_server_status(int32_t* listening, int32_t* port) {
    if (listening) *listening = T.listener.load() >= 0;
    if (port) *port = T.port.load();
}

int debug_client_connected(void) { return T.client.load() >= 0; }
int32_t debug_server_clients_dropped(void) { return T.dropped.load(); }
int32_t debug_server_newcomers_waiting(void) { return T.newcomers.load(); }
int64_t debug_server_send_stall_ms(void) { return T.stall_ms.load(); }

}  // extern "C"
