// The HD fetch over libcurl against a scripted server on 127.0.0.1: which addresses go out,
// what each request carries, the final answer's headers, redirects judged hop by hop, the
// body undecoded, and how callbacks, a cancel, the budget and a cut connection end it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "loopback_http_server.h"
#include "platform/http/hd_fetch.h"
#include "untrusted_tls_server.h"

namespace {

using namespace vantorque::http;
using vt_test::http_reply;
using vt_test::HttpReply;
using vt_test::LoopbackHttpServer;

// What one call of fetch leaves behind: the result, how often the header callback ran, and the
// body bytes handed over, including those of a transfer that ended early.
struct Fetched {
    FetchResult result;
    int header_calls = 0;
    std::string body;
};

// Runs fetch_url with callbacks that record into the returned value. read_body is the header
// callback's answer, and stop_after is the body size at which the body callback asks to stop; its
// default, SIZE_MAX, is never reached here.
Fetched fetch(const std::string& address, uint64_t offset = 0, const std::string& tag = "",
              HttpCancelFlag cancel = nullptr, int64_t budget_ms = kHdFetchBudgetMs, bool read_body = true,
              size_t stop_after = SIZE_MAX) {
    Fetched f;
    f.result = fetch_url(
        address, offset, tag, cancel,
        [&](const HttpHeaders&) {
            ++f.header_calls;
            return read_body;
        },
        [&](std::span<const uint8_t> bytes) {
            // The bytes are appended before the size is tested, so the piece that reaches
            // stop_after is still kept in the body.
            f.body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return f.body.size() < stop_after;
        },
        budget_ms);
    return f;
}

// The line must have a line break on both sides, so a longer line that merely begins or ends with
// the text does not match. The request line has no break before it and can't be found this way.
bool has_line(const std::string& head, const std::string& line) {
    return head.find("\r\n" + line + "\r\n") != std::string::npos;
}

// Sets an environment variable for the length of a test.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; string literals
    // do. The old value is copied, because setenv may invalidate what getenv returned.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was set to an empty text is restored as such, while one that did not
        // exist is removed again; had_ tells the two apart.
        if (had_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(HdFetch, UntrustedAddressesSendNothing) {
    LoopbackHttpServer server({});
    // The addresses use the port of a server that is listening, so the empty request list at the
    // end means they were refused, not that nobody could be reached.
    for (const std::string& address : {server.address("/a?b"), server.address("/a#b"), server.address("/a%20b"),
                                       "http://x@127.0.0.1:" + std::to_string(server.port()) + "/",
                                       "http://localhost:" + std::to_string(server.port()) + "/",
                                       "https://127.0.0.1:" + std::to_string(server.port()) + "/"}) {
        const Fetched f = fetch(address);
        EXPECT_EQ(f.result.error, kUntrustedAddress) << address;
        EXPECT_EQ(f.header_calls, 0) << address;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(HdFetch, LoopbackIsFetchedPlainAndWithoutTheProxy) {
    // Through the proxy the fetch would fail: nothing listens there.
    const std::string dead = "http://127.0.0.1:" + std::to_string(vt_test::dead_loopback_port());
    // Both variables stay set until the test ends, so they cover the whole fetch. A fetch that
    // obeyed either would go to the dead port and report an error.
    const ScopedEnv http_proxy("http_proxy", dead), all_proxy("ALL_PROXY", dead);
    LoopbackHttpServer server({http_reply(200, {"ETag: \"v1\""}, "catalog bytes")});
    const Fetched f = fetch(server.address("/catalog.toml"));
    EXPECT_EQ(f.result.error, "");
    EXPECT_TRUE(f.result.complete);
    EXPECT_EQ(f.result.headers.status, 200);
    EXPECT_EQ(f.result.headers.etag, "\"v1\"");
    EXPECT_EQ(f.result.headers.content_length, 13u);
    EXPECT_EQ(f.body, "catalog bytes");
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string head = server.requests()[0];
    EXPECT_TRUE(head.starts_with("GET /catalog.toml HTTP/1.1\r\n")) << head;
    EXPECT_TRUE(has_line(head, "Accept-Encoding: identity")) << head;
    EXPECT_TRUE(has_line(head, "User-Agent: VantorquePort HD movies")) << head;
    // Searching for the bare word covers Range and If-Range alike; a fetch from offset 0 without a
    // tag sends neither.
    EXPECT_EQ(head.find("Range"), std::string::npos) << head;
    EXPECT_EQ(head.find("Cookie"), std::string::npos) << head;
    EXPECT_EQ(head.find("Authorization"), std::string::npos) << head;
}

TEST(HdFetch, RangeFromAnOffsetAndIfRangeOnlyForAStrongShortTag) {
    // 254 letters and two quotes make 256 characters, the longest tag that is still sent. The
    // third case below has 255 letters, 257 characters in all, and loses its If-Range but keeps
    // its Range.
    const std::string tag256 = "\"" + std::string(254, 't') + "\"";
    const struct {
        uint64_t offset;
        std::string tag;
        bool range, if_range;
    } cases[] = {
        {100, "\"abc\"", true, true},
        {100, tag256, true, true},
        {100, "\"" + std::string(255, 't') + "\"", true, false},
        {100, "W/\"abc\"", true, false},
        {100, "", true, false},
        {0, "\"abc\"", false, false},
    };
    for (const auto& c : cases) {
        // The server answers 206 in each case, even when no range was asked for, because the case
        // is about what the request carries. An offset of 0 sends no If-Range either, however good
        // the tag is.
        LoopbackHttpServer server({http_reply(206, {"Content-Range: bytes 100-101/102"}, "xy")});
        const Fetched f = fetch(server.address("/movie.mp4"), c.offset, c.tag);
        EXPECT_EQ(f.result.error, "");
        ASSERT_EQ(server.requests().size(), 1u);
        const std::string head = server.requests()[0];
        EXPECT_EQ(has_line(head, "Range: bytes=100-"), c.range) << c.offset << " " << c.tag.substr(0, 10);
        EXPECT_EQ(has_line(head, "If-Range: " + c.tag), c.if_range) << c.tag.substr(0, 10);
        EXPECT_EQ(f.result.headers.content_range, "bytes 100-101/102");
    }
}

TEST(HdFetch, EncodedBodiesAreMarkedAndNeverDecoded) {
    // Identity may be repeated and written in any case without being foreign. In the last case the
    // second header line decides: identity followed by br is still marked.
    const struct {
        std::vector<std::string> headers;
        bool foreign;
    } cases[] = {
        {{}, false},
        {{"Content-Encoding: identity, IDENTITY"}, false},
        {{"Content-Encoding: gzip"}, true},
        {{"Content-Encoding: identity", "Content-Encoding: br"}, true},
    };
    for (const auto& c : cases) {
        // Not gzip at all: a client that decoded it would fail.
        LoopbackHttpServer server({http_reply(200, c.headers, "plain bytes")});
        const Fetched f = fetch(server.address("/x"));
        EXPECT_EQ(f.result.error, "");
        EXPECT_EQ(f.result.headers.foreign_encoding, c.foreign) << (c.headers.empty() ? "none" : c.headers[0]);
        EXPECT_EQ(f.body, "plain bytes");
    }
}

TEST(HdFetch, ChunkedBodyWithPausesComesWhole) {
    const std::string head = "HTTP/1.1 100 Continue\r\nETag: \"interim\"\r\n\r\n"
                             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // Each part is sent after its pause in milliseconds. The chunk sizes count the bytes of
    // "hello" (5) and " world" with its leading blank (6), and the zero-sized chunk ends the body.
    LoopbackHttpServer server({HttpReply{{{0, head}, {30, "5\r\nhello\r\n"}, {30, "6\r\n world\r\n"}, {30, "0\r\n\r\n"}}}});
    const Fetched f = fetch(server.address("/x"));
    EXPECT_EQ(f.result.error, "");
    EXPECT_TRUE(f.result.complete);
    EXPECT_EQ(f.body, "hello world");
    // The interim answer's headers are not the final one's.
    EXPECT_EQ(f.result.headers.etag, "");
    // A chunked answer states no length, so the field must stay unset rather than hold 0 or the 11
    // bytes received.
    EXPECT_FALSE(f.result.headers.content_length);
}

TEST(HdFetch, RedirectsAreFollowedHopByHopEightAtMost) {
    const struct {
        int hops;
        std::string error;
    } cases[] = {{1, ""}, {8, ""}, {9, "Download interrupted (curl 47)"}};
    for (const auto& c : cases) {
        std::vector<HttpReply> script;
        // Answer i sends the client on to /hop(i + 1), so with 8 hops the requests run from /start
        // through /hop1 to /hop8, nine in all. The "hop" tag on each redirect would be seen below
        // if an earlier answer's headers leaked into the result.
        for (int i = 0; i < c.hops; ++i)
            script.push_back(http_reply(302, {"ETag: \"hop\"", "Location: /hop" + std::to_string(i + 1)}, "moved"));
        script.push_back(http_reply(200, {"ETag: \"final\""}, "payload"));
        LoopbackHttpServer server(std::move(script));
        const Fetched f = fetch(server.address("/start"));
        EXPECT_EQ(f.result.error, c.error) << c.hops;
        if (c.error.empty()) {
            EXPECT_TRUE(f.result.complete);
            EXPECT_EQ(f.body, "payload");
            EXPECT_EQ(f.result.headers.etag, "\"final\"");
            // The redirects' own headers don't reach the callback; it runs once, for the final
            // answer.
            EXPECT_EQ(f.header_calls, 1);
            const std::vector<std::string> requests = server.requests();
            ASSERT_EQ(requests.size(), size_t(c.hops + 1));
            EXPECT_TRUE(requests.back().starts_with("GET /hop" + std::to_string(c.hops) + " ")) << requests.back();
        } else {
            EXPECT_EQ(f.header_calls, 0);
            // The ninth redirect is received but not followed: nine requests went out, and the
            // payload was never asked for.
            EXPECT_EQ(server.requests().size(), size_t(kMaxRedirects + 1));
        }
    }
}

TEST(HdFetch, ARedirectToPlainHttpElsewhereIsNotFollowed) {
    LoopbackHttpServer server({});
    const std::string elsewhere = "http://localhost:" + std::to_string(server.port()) + "/next";
    LoopbackHttpServer first({http_reply(302, {"Location: " + elsewhere}, "moved")});
    const Fetched f = fetch(first.address("/start"));
    // The refused redirect is the answer, as it came.
    EXPECT_EQ(f.result.error, "");
    EXPECT_EQ(f.result.headers.status, 302);
    EXPECT_EQ(f.body, "moved");
    EXPECT_TRUE(server.requests().empty());
}

TEST(HdFetch, ATlsHopChecksItsPeer) {
    vt_test::UntrustedTlsServer tls;
    // Without a running TLS server the fetch would fail for another reason, and the certificate
    // check would not be tested.
    ASSERT_TRUE(tls.ready());
    LoopbackHttpServer first({http_reply(302, {"Location: " + tls.address()}, "moved")});
    // The redirect to TLS is followed, and the certificate no authority signed refused.
    EXPECT_EQ(fetch(first.address("/start")).result.error, "Download interrupted (curl 60)");
}

TEST(HdFetch, RedirectRules) {
    const std::string loop = "http://127.0.0.1:9/a";
    // From plain loopback a redirect may go to another loopback port or up to HTTPS. From HTTPS it
    // may only go to HTTPS, not even back to loopback. A user name in the target is refused under
    // either scheme.
    const struct {
        std::string from, to;
        bool allowed;
    } cases[] = {
        {loop, "http://127.0.0.1:10/b", true},
        {loop, "https://example.test/b", true},
        {"https://example.test/a", "https://cdn.example.test/b?sig=1", true},
        {"https://example.test/a", "http://127.0.0.1:10/b", false},
        {"https://example.test/a", "http://example.test/b", false},
        {loop, "http://localhost:10/b", false},
        {loop, "ftp://example.test/b", false},
        {"https://example.test/a", "https://user:pw@example.test/b", false},
        {loop, "http://user@127.0.0.1:10/b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(redirect_allowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

TEST(HdFetch, CallbacksThatSayStopEndWithoutAnError) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\nConnection: close\r\n\r\n";
    {
        // The first part brings 4 of the 8 promised bytes, which is exactly stop_after, so the
        // body callback says stop before "efgh" is sent. The result is then incomplete, yet has no
        // error.
        LoopbackHttpServer server({HttpReply{{{0, head + "abcd"}, {50, "efgh"}}}});
        const Fetched f = fetch(server.address("/x"), 0, "", nullptr, kHdFetchBudgetMs, true, 4);
        EXPECT_EQ(f.result.error, "");
        EXPECT_FALSE(f.result.complete);
        EXPECT_EQ(f.body, "abcd");
    }
    {
        LoopbackHttpServer server({http_reply(200, {}, "body")});
        // Here the header callback itself declines the body: it has run once, and no body byte is
        // handed over.
        const Fetched f = fetch(server.address("/x"), 0, "", nullptr, kHdFetchBudgetMs, false);
        EXPECT_EQ(f.result.error, "");
        EXPECT_FALSE(f.result.complete);
        EXPECT_EQ(f.header_calls, 1);
        EXPECT_EQ(f.body, "");
    }
}

TEST(HdFetch, CancelOnASilentServerComesBackWithoutAnError) {
    LoopbackHttpServer server({vt_test::http_silence()});
    std::atomic<bool> cancel{false};
    // A plain variable is enough although two threads use it: the canceller writes it before
    // raising the flag, and this thread reads it only after the join.
    std::chrono::steady_clock::time_point set_at;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        set_at = std::chrono::steady_clock::now();
        cancel = true;
    });
    const Fetched f = fetch(server.address("/x"), 0, "", &cancel);
    const auto back = std::chrono::steady_clock::now();
    canceller.join();
    EXPECT_EQ(f.result.error, "");
    EXPECT_FALSE(f.result.complete);
    EXPECT_EQ(f.header_calls, 0);
    // Well before the 8-second low-speed limit or the budget could have ended it.
    EXPECT_LT(back - set_at, std::chrono::seconds(3));

    // A flag set before the start sends nothing.
    LoopbackHttpServer quiet({});
    // The flag is still set from the first half, which is what makes this a fetch cancelled before
    // its start.
    EXPECT_EQ(fetch(quiet.address("/x"), 0, "", &cancel).result.error, "");
    EXPECT_TRUE(quiet.requests().empty());
}

TEST(HdFetch, FailuresOfTheTransferAreNamed) {
    const std::string cut_head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n";
    // The budget of 300 ms runs out once with no answer at all and once in mid-body, where the
    // second half comes only after 600 ms. The cut reply promises 100 bytes and closes after 10.
    // The last case sends 300 filler lines of about 1 kB each, some 300 kB of headers.
    const struct {
        HttpReply reply;
        int64_t budget_ms;
        std::string error;
    } cases[] = {
        {vt_test::http_silence(), 300, kDownloadTimedOut},
        {HttpReply{{{0, cut_head + "only ten b"}}}, kHdFetchBudgetMs, "Download interrupted (curl 18)"},
        {HttpReply{{{0, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab"}, {600, "cd"}}}, 300, kDownloadTimedOut},
        {http_reply(200, std::vector<std::string>(300, "X-Filler: " + std::string(1000, 'f')), "body"),
         kHdFetchBudgetMs, "Download interrupted (curl 8)"},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer server({c.reply});
        const Fetched f = fetch(server.address("/x"), 0, "", nullptr, c.budget_ms);
        EXPECT_EQ(f.result.error, c.error);
        // This holds also where part of the body had arrived, so received bytes alone don't mean a
        // complete download.
        EXPECT_FALSE(f.result.complete);
    }
    const Fetched refused = fetch("http://127.0.0.1:" + std::to_string(vt_test::dead_loopback_port()) + "/x");
    EXPECT_EQ(refused.result.error, "Download interrupted (curl 7)");
}

}  // namespace
