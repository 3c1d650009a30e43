// The achievements service's HTTP stack, built alike in both programs: a `Transport` with one
// operation, `HttpTransport` over platform/http's blocking exchange, and `Requests`, a worker
// that performs queued requests one at a time on a thread of its own and calls each one's
// completion there. The transport never judges an answer: any status with its body is a
// success; only no answer gives -1 (client error) or -2 (retryable), as rcheevos counts them.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct platform_thread;

namespace vantorque::achievements {

struct Response {
    int32_t status = 0;         // the HTTP status, or -1 / -2 when no answer was had
    std::vector<uint8_t> body;  // complete; empty on failure
    std::string error;          // empty on success, else the reason and " (curl error N)"
};

struct Request {
    std::string url;
    std::vector<uint8_t> body;  // empty: GET
    std::string content_type;   // sent with a POST
    std::function<void(const Response&)> completion;
    // Wiped once performed: a sign-in's body holds the password.
    bool secret_body = false;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Never raises.
    virtual Response request(const Request& request) = 0;
};

// libcurl through platform/http: https, plain http to 127.0.0.1 only, no redirects, 16 MiB.
class HttpTransport : public Transport {
public:
    explicit HttpTransport(std::string user_agent) : user_agent_(std::move(user_agent)) {}
    Response request(const Request& request) override;

private:
    std::string user_agent_;
};

std::unique_ptr<Transport> make_http_transport(const std::string& user_agent);

Response failure_response(int32_t status, std::string_view reason, int code);

// "Linux " and the kernel's release; "Linux" when it cannot be had.
std::string os_version_text();
// VantorqueNative/<version> (<os>) <rcheevos clause>; the version cut to its digits and dots.
std::string format_user_agent(std::string_view version, std::string_view os);
// Both programs' user agent.
std::string user_agent();
// "rcheevos/" and the library's version.
std::string rcheevos_clause();

class Requests {
public:
    // Starts the worker; raises std::system_error when the thread cannot be had.
    explicit Requests(std::unique_ptr<Transport> transport);
    // Drops what is queued, uncalled, lets a request under way finish, then ends the worker.
    // From the worker itself (in a completion) it raises std::system_error.
    ~Requests() noexcept(false);
    Requests(const Requests&) = delete;
    Requests& operator=(const Requests&) = delete;

    // Returns at once; the request runs after every one pushed before it.
    void push(Request request);
    // Nothing is queued and no request or completion is under way.
    bool idle() const;

private:
    static void run_thread(void* self);
    void run();

    std::unique_ptr<Transport> transport_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> queue_;
    bool stopping_ = false;
    bool working_ = false;  // a request taken from the queue is not finished yet
    std::thread::id worker_id_;
    platform_thread* worker_ = nullptr;
};

}  // namespace vantorque::achievements
