// A stand-in of the achievements service on 127.0.0.1 for the tests of the game's client:
// dorequest.php answers each r= with the JSON set for it, pictures are served by path, and
// faults are scripted per r= (an HTTP status, or a dropped connection). Every request is
// logged with its form.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "loopback_http_server.h"

namespace vt_test {

struct FakeCall {
    std::string path;                         // "/dorequest.php", "/Badge/1.png"
    std::map<std::string, std::string> form;  // the body's, else the query's fields, decoded
    std::string r() const;
};

class FakeAchievements {
  public:
    // The status a fault gives for a dropped connection: none, closed unanswered.
    static constexpr int kDrop = 0;

    FakeAchievements();
    ~FakeAchievements();
    FakeAchievements(const FakeAchievements&) = delete;
    FakeAchievements& operator=(const FakeAchievements&) = delete;

    // "http://127.0.0.1:<port>".
    std::string host() const;
    // The answer to each later request with this r= (200 with the JSON).
    void answer(const std::string& r, const std::string& json);
    // The next `times` requests with this r= get the status and body, or are dropped.
    void fail(const std::string& r, int status, int times = 1, const std::string& body = "");
    // The answer at a path other than dorequest.php (a GET of a picture).
    void file(const std::string& path, int status, const std::string& body, const std::string& content_type);

    std::vector<FakeCall> log() const;
    // Requests with this r= so far.
    size_t count(const std::string& r) const;

  private:
    struct Fault {
        int status;
        std::string body;
    };
    HttpReply respond(const std::string& request);

    mutable std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    std::map<std::string, std::deque<Fault>> faults_;
    std::map<std::string, HttpReply> files_;
    std::vector<FakeCall> log_;
    std::unique_ptr<LoopbackHttpServer> server_;
};

}  // namespace vt_test
