/*
 * Performs one blocking request on a fresh libcurl handle and collects the answer's body in
 * memory. Options are set through a helper that remembers the first error, with checks placed so
 * that a bad address is told apart from a failed setup. After the transfer, libcurl's code, the
 * status and the connect time together decide which ExchangeFailure is reported. An HTTP error
 * status such as 404 is still a successful exchange.
 */
#include "platform/http/http_exchange.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/http/http_address.h"

namespace vantorque::http {
namespace {

struct EasyFree { void operator()(CURL* e) const { curl_easy_cleanup(e); } };
struct ListFree { void operator()(curl_slist* l) const { curl_slist_free_all(l); } };
struct UrlFree { void operator()(CURLU* u) const { curl_url_cleanup(u); } };

constexpr long kConnectTimeoutMs = 15000;
// Together with the limit of 1 byte per second set below, this ends a stalled transfer; one that
// keeps moving has no overall time limit.
constexpr long kLowSpeedSeconds = 15;

struct Reading {
    std::vector<uint8_t> body;
    bool too_large = false;
};

size_t body_bytes(char* data, size_t size, size_t count, void* user) {
    Reading& reading = *static_cast<Reading*>(user);
    const size_t n = size * count;
    // A body of exactly kExchangeMaxBody bytes is still accepted.
    if (reading.body.size() + n > kExchangeMaxBody) {
        reading.too_large = true;
        // Taking fewer bytes than offered makes libcurl abort the transfer with a write error.
        return 0;
    }
    reading.body.insert(reading.body.end(), data, data + n);
    return n;
}

// Where libcurl stopped, told by its code and whether an answer had begun.
ExchangeFailure failure_of(CURLcode rc, long status, CURL* easy) {
    if (rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL) return ExchangeFailure::address;
    // A status means the answer had begun, so the connection and the request were already through.
    if (status != 0) return ExchangeFailure::broke_off;
    curl_off_t connected = 0;
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return ExchangeFailure::connect;
    default:
        // The connect time stays 0 until a connection exists; a timeout with 0 is therefore a
        // connect failure, and with a value above 0 a send failure.
        return connected ? ExchangeFailure::send : ExchangeFailure::connect;
    }
}

}  // namespace

ExchangeResult http_exchange(const Exchange& exchange) {
    ExchangeResult result;
    // The body needs no clearing, as it is moved into the result only on success.
    auto fail = [&](ExchangeFailure failure, int code) {
        result.failed = failure;
        result.code = code;
        result.status = 0;
        return result;
    };
    static std::once_flag once;
    // Kept for the whole process: a failed global start is reported again by every later call.
    static CURLcode started = CURLE_OK;
    std::call_once(once, [] { started = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (started != CURLE_OK) return fail(ExchangeFailure::start, started);
    const std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    if (!easy) return fail(ExchangeFailure::start, CURLE_FAILED_INIT);
    // Plain HTTP only to this machine, so a test server needs no certificate.
    const bool loopback = is_loopback_address(exchange.address);
    const bool post = !exchange.body.empty();
    curl_slist* raw = nullptr;
    if (post) raw = curl_slist_append(nullptr, ("Content-Type: " + exchange.content_type).c_str());
    // libcurl keeps only the pointer, so the list has to live until the transfer is over.
    const std::unique_ptr<curl_slist, ListFree> headers(raw);
    if (post && !headers) return fail(ExchangeFailure::start, CURLE_OUT_OF_MEMORY);

    Reading reading;
    CURLcode rc = CURLE_OK;
    // After the first error the remaining options are skipped and rc keeps that error.
    auto set = [&](auto option, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(easy.get(), option, value);
    };
    // Parsed without guessing a scheme: "example.org/x" is no address here.
    const std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url) return fail(ExchangeFailure::start, CURLE_OUT_OF_MEMORY);
    if (curl_url_set(url.get(), CURLUPART_URL, exchange.address.c_str(), 0) != CURLUE_OK)
        return fail(ExchangeFailure::address, CURLE_URL_MALFORMAT);
    set(CURLOPT_PROTOCOLS_STR, loopback ? "http" : "https");
    set(CURLOPT_CURLU, url.get());
    // Checked here so that a refused protocol or address is not reported as a start failure.
    if (rc != CURLE_OK) return fail(ExchangeFailure::address, rc);
    set(CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_USERAGENT, exchange.user_agent.c_str());
    set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    // An empty proxy string also overrides proxy settings from the environment.
    if (loopback) set(CURLOPT_PROXY, "");
    if (post) {
        set(CURLOPT_POSTFIELDS, exchange.body.data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(exchange.body.size()));
        set(CURLOPT_HTTPHEADER, headers.get());
    }
    set(CURLOPT_WRITEFUNCTION, body_bytes);
    set(CURLOPT_WRITEDATA, &reading);
    if (rc != CURLE_OK) return fail(ExchangeFailure::start, rc);

    // The POST body is read from the caller's memory during this call.
    rc = curl_easy_perform(easy.get());
    long status = 0;
    // Asked for before rc is judged, because failure_of needs the status of a broken transfer too.
    const CURLcode info = curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // Comes first: the abort also sets rc, and would otherwise be reported as broke_off.
    if (reading.too_large) return fail(ExchangeFailure::too_large, rc);
    if (rc != CURLE_OK) return fail(failure_of(rc, status, easy.get()), rc);
    if (info != CURLE_OK || status == 0) return fail(ExchangeFailure::status, info);
    result.status = int32_t(status);
    result.body = std::move(reading.body);
    return result;
}

}  // namespace vantorque::http
