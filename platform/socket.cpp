// Loopback TCP over POSIX sockets. Writes use MSG_NOSIGNAL: a peer that went away is a
// -1 result, never a SIGPIPE.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int fail(int fd, int* error) {
    if (error) *error = errno;
    if (fd >= 0) close(fd);
    return -1;
}

}  // namespace

extern "C" {

int platform_listen_loopback(int port, int* bound, int* error) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(-1, error);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = loopback(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) return fail(fd, error);
    if (bound) *bound = platform_socket_local_port(fd);
    return fd;
}

int platform_accept(int listener) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

int platform_connect_loopback(int port, int* error) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(-1, error);
    sockaddr_in a = loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return fail(fd, error);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

long platform_socket_read(int socket, void* buffer, size_t size) {
    const ssize_t n = recv(socket, buffer, size, 0);
    if (n >= 0) return long(n);
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : -2;
}

long platform_socket_write(int socket, const void* data, size_t size) {
    const ssize_t n = send(socket, data, size, MSG_NOSIGNAL);
    if (n >= 0) return long(n);
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

int platform_socket_wait(platform_socket_wait_item* items, int count, int timeout_ms) {
    std::vector<pollfd> fds;
    for (int i = 0; i < count; ++i) {
        items[i].readable = items[i].writable = 0;
        if (items[i].socket < 0) continue;
        const short events = short((items[i].want_read ? POLLIN : 0) | (items[i].want_write ? POLLOUT : 0));
        fds.push_back({items[i].socket, events, 0});
    }
    const int n = poll(fds.data(), nfds_t(fds.size()), timeout_ms);
    if (n <= 0) return 0;
    size_t k = 0;
    for (int i = 0; i < count; ++i) {
        if (items[i].socket < 0) continue;
        const short got = fds[k++].revents;
        items[i].readable = (got & (POLLIN | POLLHUP | POLLERR)) != 0;
        items[i].writable = (got & POLLOUT) != 0;
    }
    return n;
}

void platform_socket_close(int socket) {
    if (socket >= 0) close(socket);
}

int platform_socket_local_port(int socket) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

}  // extern "C"
