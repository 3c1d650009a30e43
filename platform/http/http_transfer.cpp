/*
 * Performs one GET as a chain of hops, each with a fresh easy handle on one multi handle that
 * lasts for the whole chain. For each hop set_up fills in the options and drive runs the transfer,
 * during which curl calls header_line and body_bytes. Those callbacks can only answer curl with a
 * byte count, so they note the reason for an early end in Hop and return 0. http_transfer
 * therefore reads Hop before curl's own code; a redirect noted there starts the next hop, and
 * other outcomes end the loop.
 */
#include "platform/http/http_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/http/http_address.h"
#include "platform/http/http_headers.h"

namespace vantorque::http {
namespace {

using Clock = std::chrono::steady_clock;

struct EasyFree { void operator()(CURL* e) const { curl_easy_cleanup(e); } };
struct MultiFree { void operator()(CURLM* m) const { curl_multi_cleanup(m); } };
struct UrlFree { void operator()(CURLU* u) const { curl_url_cleanup(u); } };
struct ListFree { void operator()(curl_slist* l) const { curl_slist_free_all(l); } };
using Easy = std::unique_ptr<CURL, EasyFree>;
using Multi = std::unique_ptr<CURLM, MultiFree>;
using Url = std::unique_ptr<CURLU, UrlFree>;
using List = std::unique_ptr<curl_slist, ListFree>;

constexpr long kConnectTimeoutMs = 8000;
constexpr long kLowSpeedSeconds = 8;
constexpr long kReadBufferBytes = 65536;
constexpr long kPollMs = 50;
// All the header lines of one hop together; a server that sends more is not an HTTP server.
constexpr size_t kMaxHeaderBytes = 256 * 1024;

// A null flag means the transfer cannot be cancelled. Relaxed order is enough, since no other data
// is read on the strength of the flag.
bool flag_set(HttpCancelFlag cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// One request of the chain: what its callbacks learnt.
struct Hop {
    const TransferRequest* request = nullptr;
    CURL* easy = nullptr;
    std::string address;
    bool last_allowed = false;  // no further redirect may be followed
    std::vector<std::string> lines;
    size_t header_bytes = 0;
    std::string redirect;       // the next hop, when this answer is one to follow
    bool delivered = false;     // the caller saw this answer's headers
    bool reading = false;       // and asked for its body
    bool cancelled = false, stopped = false;
    TransferStage failed = TransferStage::none;
    int code = 0;
    int32_t status = 0;
};

// The absolute address the answer's Location names, resolved against the hop's; empty when
// there is none.
std::string redirect_target(const Hop& hop) {
    const std::optional<std::string> location = first_http_header(hop.lines, "Location");
    const Url url(curl_url());
    char* absolute = nullptr;
    // Setting a second URL on a handle resolves it against the first: from a hop at path /a/b, a
    // Location of "c" gives /a/c and "/c" gives /c.
    if (!location || location->empty() || !url ||
        curl_url_set(url.get(), CURLUPART_URL, hop.address.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location->c_str(), 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_URL, &absolute, 0) != CURLUE_OK)
        return {};
    std::string target(absolute);
    curl_free(absolute);
    return target;
}

// curl calls this once for each header line, the closing blank one included. A return other than
// `n` makes curl end the transfer with a write error, so each path that returns 0 first records
// why.
size_t header_line(char* data, size_t size, size_t count, void* user) {
    Hop& hop = *static_cast<Hop*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (hop.delivered) return n;  // trailers
    // Not reset when a new status line clears `lines`, so interim answers count against the same
    // limit.
    hop.header_bytes += n;
    if (hop.header_bytes > kMaxHeaderBytes) {
        hop.failed = TransferStage::transfer;
        hop.code = CURLE_WEIRD_SERVER_REPLY;
        return 0;
    }
    if (line.starts_with("HTTP/")) hop.lines.clear();  // a new answer, after an interim one
    // Lines are only gathered until the blank one, where the whole answer is judged at once.
    if (line != "\r\n" && line != "\n") {
        hop.lines.emplace_back(line);
        return n;
    }
    long status = 0;
    if (const CURLcode rc = curl_easy_getinfo(hop.easy, CURLINFO_RESPONSE_CODE, &status); rc != CURLE_OK) {
        hop.failed = TransferStage::status;
        hop.code = rc;
        return 0;
    }
    if (status < 200) return n;  // the final answer follows
    // A 304 without a Location leaves this empty and is delivered like an ordinary answer.
    const std::string location = status >= 300 && status < 400 ? redirect_target(hop) : std::string();
    if (!location.empty() && redirect_allowed(hop.address, location)) {
        if (hop.last_allowed) {
            hop.failed = TransferStage::transfer;
            hop.code = CURLE_TOO_MANY_REDIRECTS;
        } else {
            hop.redirect = location;
        }
        return 0;  // its body is of no use
    }
    // A redirect that may not be followed is handed over as the answer, as it came.
    hop.delivered = true;
    // Set only for an answer that is delivered; a hop that fails earlier reports status 0.
    hop.status = static_cast<int32_t>(status);
    if (flag_set(hop.request->cancel)) {
        hop.cancelled = true;
        return 0;
    }
    if (!hop.request->on_headers(hop.status, hop.lines)) {
        hop.stopped = true;
        return 0;
    }
    // Only now may body_bytes pass data on, and only with this set can http_transfer call the
    // result complete.
    hop.reading = true;
    return n;
}

size_t body_bytes(char* data, size_t size, size_t count, void* user) {
    Hop& hop = *static_cast<Hop*>(user);
    const size_t n = size * count;
    // Body bytes that come before on_headers has agreed to them end the hop and never reach
    // on_body.
    if (!hop.reading) {
        hop.failed = TransferStage::transfer;
        hop.code = CURLE_WEIRD_SERVER_REPLY;
        return 0;
    }
    if (flag_set(hop.request->cancel)) {
        hop.cancelled = true;
        return 0;
    }
    if (!hop.request->on_body({reinterpret_cast<const uint8_t*>(data), n})) {
        hop.stopped = true;
        return 0;
    }
    return n;
}

// Runs the transfer until it ends, the flag is set or the deadline passes.
CURLcode drive(CURLM* multi, Hop& hop, bool& timed_out) {
    while (true) {
        if (flag_set(hop.request->cancel)) {
            hop.cancelled = true;
            return CURLE_ABORTED_BY_CALLBACK;
        }
        // The cast drops fractions, so less than one whole millisecond left already counts as
        // timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(hop.request->deadline - Clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            return CURLE_OPERATION_TIMEDOUT;
        }
        int running = 0;
        // The callbacks run inside this call, on this thread, so Hop needs no lock.
        if (const CURLMcode mc = curl_multi_perform(multi, &running); mc != CURLM_OK) return CURLE_FAILED_INIT;
        int queued = 0;
        // The multi handle holds a single easy handle at a time, so the first finished message
        // belongs to this hop.
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
            if (msg->msg == CURLMSG_DONE) return msg->data.result;
        if (running == 0) return CURLE_OK;
        // Wakes early on network activity. The cap bounds how late a cancel is noticed; with 20 ms
        // left the wait is 20, not 50.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<long>(kPollMs, left.count())), nullptr);
    }
}

// The options of one hop; a failing one names its stage.
TransferStage set_up(CURL* easy, CURLU* url, const curl_slist* headers, Hop& hop, int& code) {
    // Judged anew for each hop; it decides the one scheme curl may use and whether a proxy is
    // ruled out.
    const bool loopback = is_loopback_address(hop.address);
    // At least 1, because curl reads a timeout of 0 as no timeout, which would turn a deadline
    // that has just passed into no limit at all.
    const long left_ms = std::max<long>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(hop.request->deadline - Clock::now()).count());
    CURLcode rc = CURLE_OK;
    // After the first failure the remaining options are skipped, so `rc` keeps the code that
    // `failed` reports for the group. The value goes through a variadic call, so numeric options
    // must be passed as long (1L, not 1).
    auto set = [&](auto option, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(easy, option, value);
    };
    auto failed = [&] {
        code = rc;
        return rc != CURLE_OK;
    };
    set(CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    set(CURLOPT_TIMEOUT_MS, left_ms);
    if (failed()) return TransferStage::timeouts;
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_PROTOCOLS_STR, loopback ? "http" : "https");
    if (failed()) return TransferStage::redirect_policy;
    // curl keeps a pointer to this handle and to the header list, not copies, so both must live
    // until the transfer is over.
    if (const CURLUcode uc = curl_url_set(url, CURLUPART_URL, hop.address.c_str(), 0); uc != CURLUE_OK) {
        code = uc;
        return TransferStage::address;
    }
    set(CURLOPT_CURLU, url);
    if (failed()) return TransferStage::address;
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_USERAGENT, hop.request->user_agent.c_str());
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    set(CURLOPT_BUFFERSIZE, kReadBufferBytes);
    if (loopback) set(CURLOPT_PROXY, "");  // never through a proxy, whatever the environment says
    set(CURLOPT_HEADERFUNCTION, header_line);
    set(CURLOPT_HEADERDATA, &hop);
    set(CURLOPT_WRITEFUNCTION, body_bytes);
    set(CURLOPT_WRITEDATA, &hop);
    return failed() ? TransferStage::request : TransferStage::none;
}

// Threads that arrive together wait for the one initialisation and share its result; a failure is
// remembered and not tried again.
CURLcode global_init() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return result;
}

}  // namespace

bool redirect_allowed(std::string_view from, std::string_view to) {
    const Url url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(to).c_str(), 0) != CURLUE_OK) return false;
    // Credentials in an address would be sent.
    char* part = nullptr;
    // curl_url_get succeeds only when the part is present, so success here is the reason to
    // refuse.
    for (const CURLUPart p : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS})
        if (curl_url_get(url.get(), p, &part, 0) == CURLUE_OK) {
            curl_free(part);
            return false;
        }
    // An https target passes from a loopback hop too; for other targets both ends must be
    // loopback.
    return to.starts_with("https://") || (is_loopback_address(from) && is_loopback_address(to));
}

TransferResult http_transfer(const TransferRequest& request) {
    TransferResult result;
    auto fail = [&](TransferStage stage, int code) {
        result.failed = stage;
        result.code = code;
        return result;
    };
    if (const CURLcode rc = global_init(); rc != CURLE_OK) return fail(TransferStage::start, rc);
    const Multi multi(curl_multi_init());
    if (!multi) return fail(TransferStage::start, CURLE_FAILED_INIT);
    curl_slist* raw = nullptr;
    for (const std::string& line : request.headers) {
        curl_slist* next = curl_slist_append(raw, line.c_str());
        // A failed append leaves the old list as it was, so it has to be freed here; `headers`
        // takes ownership only once the list is whole.
        if (!next) {
            curl_slist_free_all(raw);
            return fail(TransferStage::request, CURLE_OUT_OF_MEMORY);
        }
        raw = next;
    }
    const List headers(raw);
    std::string address = request.address;
    for (int hops = 0;; ++hops) {
        Hop hop;
        hop.request = &request;
        hop.address = address;
        // With kMaxRedirects at 8, hops 0 to 7 may be followed; the ninth request, hop 8, must
        // bring the final answer.
        hop.last_allowed = hops == kMaxRedirects;
        // Declared after `hop`, so it is destroyed first and curl never holds a pointer to a dead
        // Hop.
        const Easy easy(curl_easy_init());
        const Url url(curl_url());
        if (!easy || !url) return fail(TransferStage::start, CURLE_FAILED_INIT);
        hop.easy = easy.get();
        int code = 0;
        if (const TransferStage s = set_up(easy.get(), url.get(), headers.get(), hop, code); s != TransferStage::none)
            return fail(s, code);
        if (const CURLMcode mc = curl_multi_add_handle(multi.get(), easy.get()); mc != CURLM_OK)
            return fail(TransferStage::request, mc);
        bool timed_out = false;
        const CURLcode rc = drive(multi.get(), hop, timed_out);
        // Must come before `easy` is cleaned up at the end of this pass, since the multi handle
        // lives on for the next hop.
        curl_multi_remove_handle(multi.get(), easy.get());
        result.status = hop.status;
        // Checked before `rc`, which would show only the write error that a callback's 0 causes.
        if (hop.failed != TransferStage::none) return fail(hop.failed, hop.code);
        // The flag is read once more, so a cancel that arrives as the transfer ends still counts
        // as cancelled.
        if (hop.cancelled || flag_set(request.cancel)) {
            result.cancelled = true;
            return result;
        }
        if (!hop.redirect.empty() && !timed_out) {
            address = hop.redirect;
            continue;
        }
        if (hop.stopped) {
            result.stopped = true;
        } else if (rc == CURLE_OK) {
            // A clean end is complete only if on_headers accepted the body.
            result.complete = hop.reading;
        } else if (timed_out || rc == CURLE_OPERATION_TIMEDOUT) {
            // Also reached through curl's connect and low-speed limits. `failed` stays none here;
            // timed_out carries the outcome.
            result.timed_out = true;
            result.code = CURLE_OPERATION_TIMEDOUT;
        } else {
            return fail(TransferStage::transfer, rc);
        }
        return result;
    }
}

}  // namespace vantorque::http
