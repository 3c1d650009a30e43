// A scripted HTTP/1.1 server on 127.0.0.1 for the tests of the HTTP client: each connection
// gets one request read and the next reply of the script played to it (pieces sent after
// their pauses, then a close, or silence until the client leaves). Every request head is
// kept. Its own thread, on a port of its own, is stopped and joined when it goes.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vt_test {

struct HttpPiece {
    int pause_ms = 0;  // before the bytes go
    std::string bytes;
};

struct HttpReply {
    std::vector<HttpPiece> pieces;
    bool silent_after = false;  // hold the connection open without a word, instead of closing it
};

// A whole answer in one piece: the status line, the header lines, Content-Length,
// "Connection: close" and the body.
HttpReply http_reply(int status, const std::vector<std::string>& headers, const std::string& body);
// An answer that accepts the request and says nothing.
HttpReply http_silence();

// Answers a whole request (its head and its body, read to its Content-Length) on the
// server's thread.
using HttpResponder = std::function<HttpReply(const std::string& request)>;
struct Responding {};

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(std::vector<HttpReply> script);
    // Every request is read whole and answered by the responder; requests() keeps them whole.
    LoopbackHttpServer(Responding, HttpResponder responder);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string address(std::string_view path) const;
    // The heads of the requests received so far, in order.
    std::vector<std::string> requests() const;

private:
    void serve();
    void answer(int connection, const HttpReply& reply);
    bool pause(int connection, int ms);

    void start();
    bool read_body(int connection, std::string& request);

    std::vector<HttpReply> script_;
    HttpResponder responder_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
uint16_t dead_loopback_port();
// A port on 127.0.0.1 just given up: free for a child to take (unless another takes it first).
uint16_t free_loopback_port();
// Something on 127.0.0.1 takes connections at the port.
bool loopback_port_answers(uint16_t port);

}  // namespace vt_test
