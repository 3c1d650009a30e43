/*
 * Performs web requests on one worker thread and hands each answer to that request's completion.
 * push() queues under mutex_ and wakes the worker; run() takes the oldest request, performs it
 * through the transport with the lock released, wipes a secret body, then calls the completion.
 * The destructor sets stopping_, empties the queue and joins the worker. The user agent text
 * naming program, system and library is built here too.
 */
#include "launcher/shared/achievements/http_requests.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdio>
#include <system_error>

#include "platform/http/http_exchange.h"
#include "platform/secret_seal/secret_seal.h"
#include "platform/thread.h"

namespace vantorque::achievements {

namespace {

using http::ExchangeFailure;

constexpr std::string_view kProgramVersion = "0.20.0";
// The Debian package's version; its headers do not name it.
constexpr std::string_view kRcheevosVersion = "10.6";

// The status and reason of each way an exchange fails.
Response failure_of(ExchangeFailure failure, int code) {
    // -1 marks failures that another try would meet again, -2 those a retry may cure. `none` never
    // gets here, since HttpTransport::request tests for it first.
    switch (failure) {
    case ExchangeFailure::start: return failure_response(-1, "The HTTP transport did not start", code);
    case ExchangeFailure::address: return failure_response(-1, "The address is not a URL", code);
    case ExchangeFailure::connect: return failure_response(-2, "No connection", code);
    case ExchangeFailure::send: return failure_response(-2, "No answer", code);
    case ExchangeFailure::status: return failure_response(-2, "No status", code);
    case ExchangeFailure::too_large: return failure_response(-1, "The answer is too large", code);
    default: return failure_response(-2, "The answer broke off", code);
    }
}

// A secret body is wiped however its request ends.
void forget(Request& request) {
    if (request.secret_body) platform::wipe_secret(request.body);
}

}  // namespace

Response failure_response(int32_t status, std::string_view reason, int code) {
    Response response;
    response.status = status;
    // failure_response(-2, "No connection", 7) gives "No connection (curl error 7)"; the body
    // stays empty.
    response.error = std::string(reason) + " (curl error " + std::to_string(code) + ")";
    return response;
}

Response HttpTransport::request(const Request& request) {
    http::ExchangeResult result =
        http::http_exchange({request.url, request.body, request.content_type, user_agent_});
    if (result.failed != ExchangeFailure::none) return failure_of(result.failed, result.code);
    Response response;
    response.status = result.status;
    response.body = std::move(result.body);
    return response;
}

std::unique_ptr<Transport> make_http_transport(const std::string& user_agent) {
    return std::make_unique<HttpTransport>(user_agent);
}

std::string os_version_text() {
    utsname names{};
    if (uname(&names) != 0) return "Linux";
    return std::string("Linux ") + names.release;
}

std::string rcheevos_clause() { return "rcheevos/" + std::string(kRcheevosVersion); }

std::string format_user_agent(std::string_view version, std::string_view os) {
    if (!version.empty() && (version[0] == 'v' || version[0] == 'V')) version.remove_prefix(1);
    size_t kept = 0;
    // `kept` ends one past the last digit, and a dot counts only with a digit behind it.
    // "v0.20.0-beta" loses the v, stops at the hyphen with kept at 6 and gives "0.20.0"; "1.2."
    // gives "1.2"; a text that starts with no digit gives "0.0.0".
    if (!version.empty() && std::isdigit(static_cast<unsigned char>(version[0]))) {
        for (size_t at = 0; at < version.size(); ++at) {
            const char c = version[at];
            if (std::isdigit(static_cast<unsigned char>(c))) {
                kept = at + 1;
            } else if (c != '.' || at + 1 >= version.size() || !std::isdigit(static_cast<unsigned char>(version[at + 1]))) {
                break;
            }
        }
    }
    const std::string digits = kept ? std::string(version.substr(0, kept)) : "0.0.0";
    return "VantorqueNative/" + digits + " (" + std::string(os) + ") " + rcheevos_clause();
}

std::string user_agent() { return format_user_agent(kProgramVersion, os_version_text()); }

Requests::Requests(std::unique_ptr<Transport> transport) : transport_(std::move(transport)) {
    int error = 0;
    // The thread starts in the body, when every member run() uses is built. If it cannot start,
    // the throw leaves no object, so the destructor never joins a null worker.
    worker_ = platform_thread_start(&Requests::run_thread, this, &error);
    if (!worker_) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

Requests::~Requests() noexcept(false) {
    {
        std::lock_guard lock(mutex_);
        // A worker that joined itself would wait for ever. Until run() has stored its id,
        // worker_id_ equals no running thread, so the test cannot match by mistake.
        if (std::this_thread::get_id() == worker_id_)
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        stopping_ = true;
        for (Request& dropped : queue_) forget(dropped);
        queue_.clear();
    }
    wake_.notify_all();
    platform_thread_join(worker_);
}

void Requests::push(Request request) {
    {
        std::lock_guard lock(mutex_);
        // During shutdown the request is dropped without its completion being called, but a secret
        // body is still wiped.
        if (stopping_) {
            forget(request);
            return;
        }
        queue_.push_back(std::move(request));
    }
    wake_.notify_one();
}

bool Requests::idle() const {
    std::lock_guard lock(mutex_);
    return queue_.empty() && !working_;
}

void Requests::run_thread(void* self) { static_cast<Requests*>(self)->run(); }

void Requests::run() {
    std::unique_lock lock(mutex_);
    worker_id_ = std::this_thread::get_id();
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Waking with an empty queue means stopping_ is set, and push() adds nothing after that,
        // so the thread can end.
        if (queue_.empty()) return;
        Request request = std::move(queue_.front());
        queue_.pop_front();
        // Set under the same lock as the pop, so idle() never sees an empty queue while the
        // request taken from it still runs.
        working_ = true;
        // Neither the exchange nor the completion runs under the lock, so a completion may itself
        // call push() or idle() without a deadlock.
        lock.unlock();
        const Response response = transport_->request(request);
        forget(request);
        if (request.completion) {
            // A completion's failure is its own: the others still run.
            try {
                request.completion(response);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "vantorque: achievements: a request's completion failed: %s\n", error.what());
            } catch (...) {
                std::fprintf(stderr, "vantorque: achievements: a request's completion failed: unknown\n");
            }
        }
        lock.lock();
        working_ = false;
    }
}

}  // namespace vantorque::achievements
