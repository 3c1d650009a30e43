// The achievements HTTP stack against the scripted loopback server: the size limit at its
// edge, statuses passed through, redirects not followed, bad and dead addresses, the user
// agent; and the worker's order, its stop and a completion that throws.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "launcher/shared/achievements/http_requests.h"
#include "loopback_http_server.h"

using namespace vantorque::achievements;

namespace {

// Exercises HttpTransport over real sockets, and the Requests worker over a scripted transport
// that opens none. get sends one request and hands back its Response: an HTTP status with the
// body, or a negative status with a text in error. The Requests tests push requests with
// completions that run on the worker's thread. ScriptedTransport returns the URL as the body, so
// text_of tells a completion which request it was given.
std::string text_of(const Response& response) { return {response.body.begin(), response.body.end()}; }

// get takes its answer as a return value and needs no completion; the tests of Requests pass one.
Request request_to(std::string url, std::function<void(const Response&)> completion = {}) {
    Request request;
    request.url = std::move(url);
    request.completion = std::move(completion);
    return request;
}

Response get(const std::string& url) { return HttpTransport(user_agent()).request(request_to(url)); }

// Answers at once, or holds the first request until released.
class ScriptedTransport : public Transport {
public:
    // Has to be set before the first push, because the worker looks at it during its first call.
    std::atomic<bool> hold_first{false};
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::atomic<int> calls{0};
    Response request(const Request& request) override {
        // calls++ gives the count before this call, so 0 marks the first request. holding tells
        // the test that the worker is inside it, and release lets it go on.
        if (calls++ == 0 && hold_first) {
            holding = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Response response;
        response.status = 200;
        response.body.assign(request.url.begin(), request.url.end());
        return response;
    }
};

}  // namespace

TEST(AchievementsHttp, AnswersUpTo16MiBAndNoMore) {
    const std::string limit(16u * 1024 * 1024, 'x');
    // The limit is 16 × 1024 × 1024 = 16777216 bytes; the second body is one byte longer.
    vt_test::LoopbackHttpServer server({vt_test::http_reply(200, {}, limit), vt_test::http_reply(200, {}, limit + "y")});
    const Response whole = get(server.address("/a"));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body.size(), limit.size());
    EXPECT_EQ(whole.error, "");
    const Response over = get(server.address("/b"));
    // What had arrived before the limit is dropped, not handed over cut short. Error 23 is curl's
    // write error, which it gives when the receiving side does not take all the data.
    EXPECT_EQ(over.status, -1);
    EXPECT_TRUE(over.body.empty());
    EXPECT_EQ(over.error, "The answer is too large (curl error 23)");
}

TEST(AchievementsHttp, StatusesComeBackWithTheirBodies) {
    struct Case {
        int status;
        std::vector<std::string> headers;
    };
    // A redirect is an answer like any other, whether it points to the same server or to another
    // host.
    const Case cases[] = {{404, {}}, {500, {}}, {301, {"Location: /elsewhere"}}, {302, {"Location: https://example.org/"}}};
    for (const Case& c : cases) {
        // The second reply would be served if the relative redirect were followed; the count of
        // one request shows it was not.
        vt_test::LoopbackHttpServer server({vt_test::http_reply(c.status, c.headers, "said " + std::to_string(c.status)),
                                            vt_test::http_reply(200, {}, "followed")});
        const Response response = get(server.address("/x"));
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(text_of(response), "said " + std::to_string(c.status));
        // error stays empty even for 404 and 500: it tells of transport failures, not of HTTP
        // statuses.
        EXPECT_EQ(response.error, "");
        EXPECT_EQ(server.requests().size(), 1u) << c.status;
    }
}

TEST(AchievementsHttp, BadAndDeadAddressesFail) {
    struct Case {
        std::string url;
        int32_t status;
        std::string error;
    };
    // An address that is refused gives -1, a connection that fails gives -2. The last row shows
    // curl error 1, an unsupported protocol; a name lookup would have failed with error 6 instead,
    // so the address is refused before any lookup.
    const Case cases[] = {
        {"example.org/x", -1, "The address is not a URL (curl error 3)"},
        {"", -1, "The address is not a URL (curl error 3)"},
        {"http://127.0.0.1:" + std::to_string(vt_test::dead_loopback_port()) + "/x", -2, "No connection (curl error 7)"},
        // Plain HTTP goes to this machine only.
        {"http://example.invalid/x", -1, "The address is not a URL (curl error 1)"},
    };
    for (const Case& c : cases) {
        const Response response = get(c.url);
        EXPECT_EQ(response.status, c.status) << c.url;
        EXPECT_EQ(response.error, c.error) << c.url;
        EXPECT_TRUE(response.body.empty());
    }
}

TEST(AchievementsHttp, PostsItsBodyAndNamesTheProgram) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    // The kernel release comes from uname, so the text fits any Linux machine. Both version
    // numbers are written out here and have to follow the program's.
    const std::string agent = "VantorqueNative/0.20.0 (Linux " + std::string(names.release) + ") rcheevos/10.6";
    EXPECT_EQ(user_agent(), agent);
    vt_test::LoopbackHttpServer server({vt_test::http_reply(200, {}, "{}")});
    Request request = request_to(server.address("/dorequest.php"));
    const std::string form = "r=login2&u=me";
    // Nothing here asks for POST by name, yet the request below goes out as one with this body.
    request.body.assign(form.begin(), form.end());
    request.content_type = "application/x-www-form-urlencoded";
    EXPECT_EQ(HttpTransport(user_agent()).request(request).status, 200);
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string head = server.requests()[0];
    EXPECT_EQ(head.rfind("POST /dorequest.php HTTP/1.1\r\n", 0), 0u) << head;
    // The line breaks on both sides make this match the whole header line, not a part of it.
    EXPECT_NE(head.find("\r\nUser-Agent: " + agent + "\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << head;
}

TEST(AchievementsHttp, VersionsAreCutToTheirDigits) {
    // One leading "v" or "V" is dropped, then digits and dots are kept up to the first other
    // character, without a dot at the end. "vv1" still starts with a letter after that, so it
    // falls back to 0.0.0 like an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"0.20.0", "0.20.0"}, {"v1.2.3-beta", "1.2.3"}, {"V1.2.", "1.2"}, {"beta", "0.0.0"}, {"", "0.0.0"}, {"vv1", "0.0.0"}};
    for (const auto& [version, kept] : cases)
        EXPECT_EQ(format_user_agent(version, "Linux"), "VantorqueNative/" + std::string(kept) + " (Linux) rcheevos/10.6")
            << version;
}

TEST(AchievementsRequests, CompletionsRunInPushOrderAndAThrowDoesNotStopThem) {
    std::vector<std::string> order;  // touched by the worker only until it is joined
    // Has to start before the worker exists, so that its message is caught.
    testing::internal::CaptureStderr();
    {
        Requests requests(std::make_unique<ScriptedTransport>());
        requests.push(request_to("first", [&](const Response& r) { order.push_back(text_of(r)); }));
        requests.push(request_to("throws", [&](const Response&) -> void { throw std::runtime_error("broken"); }));
        // Stopping drops what is still queued, so the block waits for the third completion before
        // requests goes out of scope.
        std::atomic<bool> done{false};
        requests.push(request_to("third", [&](const Response& r) {
                           order.push_back(text_of(r));
                           done = true;
                       }));
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantorque: achievements: a request's completion failed: broken\n");
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
}

TEST(AchievementsRequests, StoppingDropsWhatIsQueuedAndLaterPushes) {
    auto owned = std::make_unique<ScriptedTransport>();
    // Taken before the pointer is moved. The object stays where it is and belongs to Requests from
    // then on, so the reference lasts only as long as Requests does.
    ScriptedTransport& transport = *owned;
    transport.hold_first = true;
    std::vector<std::string> called;
    auto requests = std::make_unique<Requests>(std::move(owned));
    // unique_ptr::reset clears the pointer before it deletes the object, so the completion could
    // not reach Requests through requests while it stops.
    Requests* raw = requests.get();
    requests->push(request_to("under way", [&](const Response& r) {
                        called.push_back(text_of(r));
                        raw->push(request_to("pushed while stopping", [&](const Response& l) { called.push_back(text_of(l)); }));
                    }));
    requests->push(request_to("queued", [&](const Response& r) { called.push_back(text_of(r)); }));
    while (!transport.holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The reset waits for the held request to end; on this thread it would block before release
    // could be set.
    std::thread stopper([&] { requests.reset(); });
    // Gives the stopper time to begin the stop. If the held request ended first, the worker could
    // go on to "queued".
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    transport.release = true;
    stopper.join();
    // The request already under way still gets its completion.
    EXPECT_EQ(called, std::vector<std::string>{"under way"});
}
