/* Loopback TCP sockets for the debug server and its client: listening on 127.0.0.1
 * only, non-blocking accept, read and write, a wait over several sockets, close.
 * Handles are ints; -1 is no socket. */
#ifndef VT_PLATFORM_SOCKET_H
#define VT_PLATFORM_SOCKET_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Listens on 127.0.0.1:port (0: a free port), non-blocking. The socket, with *bound set
 * to the port in use; -1 with *error = errno. */
int platform_listen_loopback(int port, int* bound, int* error);
/* Takes one waiting connection as a non-blocking socket; -1 when none waits. */
int platform_accept(int listener);
/* Connects to 127.0.0.1:port, then makes the socket non-blocking; -1 with *error. */
int platform_connect_loopback(int port, int* error);

/* Bytes read (> 0), 0 when the peer closed, -1 when nothing waits, -2 on an error. */
long platform_socket_read(int socket, void* buffer, size_t size);
/* Bytes written (0 when the socket takes nothing now), -1 when the link is gone. */
long platform_socket_write(int socket, const void* data, size_t size);

typedef struct platform_socket_wait_item {
    int socket;
    int want_read, want_write;
    int readable, writable; /* out; a closed or failed link reads as readable */
} platform_socket_wait_item;
/* Waits up to timeout_ms (-1: no limit) until an item is ready; the ready count, 0 on
 * a timeout. Items whose socket is -1 are skipped. */
int platform_socket_wait(platform_socket_wait_item* items, int count, int timeout_ms);

void platform_socket_close(int socket);
/* The port a socket is bound to locally (0 when unknown). */
int platform_socket_local_port(int socket);

#ifdef __cplusplus
}
#endif
#endif
