/*
 * Parses the requests the loopback server hands over and answers them from tables the test fills.
 * respond() runs on the server's thread while the test calls the other methods, so mutex_ guards
 * the tables and the log. A request for dorequest.php is matched by its r field, a scripted fault
 * going before the standing answer; other paths are looked up in files_.
 */
#include "fake_achievements.h"

#include <cstdlib>

namespace vt_test {

namespace {

// Undoes form encoding: "a%20b+c" gives "a b c". A '%' with fewer than two characters after it is
// kept as it stands.
std::string decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits before decoding, so an encoded '&' or '=' stays inside its value. "r=x&u=a&u=b&k" gives r
// "x", u "b" (the last one wins) and k with an empty value.
std::map<std::string, std::string> form_of(const std::string& text) {
    std::map<std::string, std::string> form;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('&', at);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (!pair.empty())
            form[decoded(pair.substr(0, equals))] = equals == std::string::npos ? "" : decoded(pair.substr(equals + 1));
        at = end + 1;
    }
    return form;
}

}  // namespace

std::string FakeCall::r() const {
    const auto found = form.find("r");
    return found == form.end() ? "" : found->second;
}

// server_ is the last member, so the mutex and the tables exist before the server's thread can
// call respond().
FakeAchievements::FakeAchievements()
    : server_(std::make_unique<LoopbackHttpServer>(Responding{},
                                                   [this](const std::string& request) { return respond(request); })) {}

// Joins the server's thread while the members that respond() uses are still alive.
FakeAchievements::~FakeAchievements() { server_.reset(); }

std::string FakeAchievements::host() const { return server_->address(""); }

void FakeAchievements::answer(const std::string& r, const std::string& json) {
    std::lock_guard lock(mutex_);
    answers_[r] = json;
}

void FakeAchievements::fail(const std::string& r, int status, int times, const std::string& body) {
    std::lock_guard lock(mutex_);
    // Faults queue up behind those already set for this r, so several calls play out in the order
    // they were made.
    for (int i = 0; i < times; ++i) faults_[r].push_back({status, body});
}

void FakeAchievements::file(const std::string& path, int status, const std::string& body,
                            const std::string& content_type) {
    std::lock_guard lock(mutex_);
    files_[path] = http_reply(status, {"Content-Type: " + content_type}, body);
}

std::vector<FakeCall> FakeAchievements::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

size_t FakeAchievements::count(const std::string& r) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const FakeCall& call : log_) n += call.r() == r;
    return n;
}

HttpReply FakeAchievements::respond(const std::string& request) {
    const size_t line_end = request.find("\r\n");
    const std::string line = request.substr(0, line_end);
    // The target lies between the first two spaces: "GET /Badge/1.png HTTP/1.1" gives
    // "/Badge/1.png".
    const size_t path_at = line.find(' ') + 1;
    std::string target = line.substr(path_at, line.find(' ', path_at) - path_at);
    FakeCall call;
    const size_t query = target.find('?');
    call.path = target.substr(0, query);
    const size_t body_at = request.find("\r\n\r\n");
    const std::string body = body_at == std::string::npos ? "" : request.substr(body_at + 4);
    call.form = form_of(!body.empty() ? body : query == std::string::npos ? "" : target.substr(query + 1));
    std::lock_guard lock(mutex_);
    // Logged before any lookup, so faulted, dropped and unknown requests count too.
    log_.push_back(call);
    if (call.path != "/dorequest.php") {
        const auto found = files_.find(call.path);
        return found == files_.end() ? http_reply(404, {}, "") : found->second;
    }
    auto& faults = faults_[call.r()];
    if (!faults.empty()) {
        // Copied, because pop_front destroys the queue's own element.
        const Fault fault = faults.front();
        faults.pop_front();
        if (fault.status == kDrop) return HttpReply{};
        return http_reply(fault.status, {"Content-Type: application/json"}, fault.body);
    }
    const auto found = answers_.find(call.r());
    if (found == answers_.end()) return http_reply(404, {}, "");
    return http_reply(200, {"Content-Type: application/json"}, found->second);
}

}  // namespace vt_test
