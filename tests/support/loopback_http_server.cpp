#include "loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace vt_test {
namespace {

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
    }
}

sockaddr_in loopback_at(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A socket bound to 127.0.0.1 on a port of the system's choice.
int bound_socket(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in a = loopback_at(0);
    socklen_t size = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        ::close(fd);
        throw std::runtime_error("bind on 127.0.0.1 failed");
    }
    // The bind asked for port 0; getsockname has since put the port actually given into the
    // address.
    port = ntohs(a.sin_port);
    return fd;
}

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that has gone
// into a false return instead of a SIGPIPE that would end the test program.
bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

// The whole reply is one piece without a pause. Content-Length is worked out here (a body of "{}"
// gives 2), so callers leave it and Connection out of `headers`.
HttpReply http_reply(int status, const std::vector<std::string>& headers, const std::string& body) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    for (const std::string& h : headers) head += h + "\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    return HttpReply{{{0, head + body}}, false};
}

// With no pieces and silent_after set, the client gets no byte on a connection that stays open
// until it leaves or the server stops.
HttpReply http_silence() { return HttpReply{{}, true}; }

uint16_t dead_loopback_port() {
    // Bound but not listening: a connection there is refused, and no one else gets the port
    // while it is bound, so it is closed only at exit.
    static uint16_t port = 0;
    // Runs on the first call only, so later calls return the same port.
    static const int fd = bound_socket(port);
    (void)fd;
    return port;
}

// The socket is closed again before the return, so the port can be bound by the caller but is not
// reserved for it.
uint16_t free_loopback_port() {
    uint16_t port = 0;
    ::close(bound_socket(port));
    return port;
}

// A scripted LoopbackHttpServer sees this probe as a connection without a request: it logs an
// empty string and uses up one reply.
bool loopback_port_answers(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = loopback_at(port);
    const bool answers = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) ::close(fd);
    return answers;
}

LoopbackHttpServer::LoopbackHttpServer(std::vector<HttpReply> script) : script_(std::move(script)) { start(); }

LoopbackHttpServer::LoopbackHttpServer(Responding, HttpResponder responder) : responder_(std::move(responder)) { start(); }

// Listening begins before the thread does, so a client may connect as soon as the constructor
// returns; the system queues it until serve() accepts.
void LoopbackHttpServer::start() {
    listener_ = bound_socket(port_);
    if (::listen(listener_, 8) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
        ::close(listener_);
        throw std::runtime_error("listen on 127.0.0.1 failed");
    }
    thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Nobody reads this byte, so the pipe stays readable and every later poll sees the stop as
    // well. The descriptors are closed only after the join, as the thread uses them until then.
    const char stop = 1;
    (void)!::write(stop_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
}

std::string LoopbackHttpServer::address(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Waits `ms`; false when the server is stopping or the client has gone.
bool LoopbackHttpServer::pause(int connection, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        // Worked out anew each round, since bytes from the client can end a poll early. A negative
        // `ms` has no deadline and waits for the stop or the client's leaving.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (ms >= 0 && left <= 0) return true;
        pollfd fds[2] = {{stop_[0], POLLIN, 0}, {connection, POLLIN, 0}};
        if (::poll(fds, 2, ms < 0 ? -1 : static_cast<int>(left)) < 0) return false;
        if (fds[0].revents) return false;
        if (fds[1].revents) {
            char byte;
            // A result of 0 means the client closed its end. A byte that did arrive is dropped and
            // the wait goes on.
            if (::recv(connection, &byte, 1, MSG_DONTWAIT) <= 0) return false;
        }
    }
}

// Each pause comes before its piece. A stop, a vanished client or a failed send abandons the
// remaining pieces, and serve() closes the connection.
void LoopbackHttpServer::answer(int connection, const HttpReply& reply) {
    for (const HttpPiece& piece : reply.pieces)
        if ((piece.pause_ms > 0 && !pause(connection, piece.pause_ms)) || !send_all(connection, piece.bytes)) return;
    if (reply.silent_after) pause(connection, -1);
}

// Reads on until the request holds its head and the body its Content-Length gives.
bool LoopbackHttpServer::read_body(int connection, std::string& request) {
    const size_t head_end = request.find("\r\n\r\n");
    if (head_end == std::string::npos) return false;
    size_t length = 0;
    std::string head = request.substr(0, head_end);
    // Header names may come in any case, so the search runs on a lowercased copy and the request
    // itself stays unchanged.
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t field = head.find("\r\ncontent-length:");
    // 17 is the length of "\r\ncontent-length:"; strtoul skips the blanks after it. Without the
    // field the length stays 0 and no body is awaited.
    if (field != std::string::npos) length = std::strtoul(head.c_str() + field + 17, nullptr, 10);
    char buffer[4096];
    // serve() may already have read part of the body with the head. With head_end 100 and a length
    // of 20, reading goes on until 124 bytes are there, the 4 being the blank line's "\r\n\r\n".
    while (request.size() < head_end + 4 + length) {
        pollfd in[2] = {{stop_[0], POLLIN, 0}, {connection, POLLIN, 0}};
        if (::poll(in, 2, -1) < 0 || in[0].revents) return false;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        request.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

void LoopbackHttpServer::serve() {
    // Index of the next scripted reply; only this thread uses it, so it needs no lock.
    size_t next = 0;
    while (true) {
        pollfd fds[2] = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[0].revents) return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::string head;
        char buffer[4096];
        // One recv may bring just part of the head, so bytes are gathered until the blank line. A
        // stop or a closed connection leaves the loop with what has come so far.
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd in[2] = {{stop_[0], POLLIN, 0}, {connection, POLLIN, 0}};
            if (::poll(in, 2, -1) < 0 || in[0].revents) break;
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<size_t>(n));
        }
        // With a responder, an incomplete request is neither logged nor answered.
        if (responder_ && !read_body(connection, head)) {
            ::close(connection);
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(head);
        }
        // The log's lock is released by now, so requests() need not wait for a slow reply, and the
        // request is already logged when the client gets its answer. Requests beyond the end of
        // the script get a 404.
        if (responder_) answer(connection, responder_(head));
        else answer(connection, next < script_.size() ? script_[next++] : http_reply(404, {}, ""));
        ::close(connection);
    }
}

}  // namespace vt_test
