// The service's answers for one game, and a transport that gives them with no network, for
// the fuzz entries that drive a whole session.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "launcher/shared/achievements/http_requests.h"

namespace vt_test {

// Builds the service's JSON answers for game 7001 and hands them out through a transport that uses
// no network. A caller takes the table of canned_answers(), turns each text into a Response with
// ok_answer(), replaces one if it wants to, and gives the result to CannedTransport. The transport
// reads the r= of each request's body and looks it up, so the table's keys must be spelled exactly
// as the client sends them.
struct GameAchievement {
    uint32_t id;
    const char* title;
    const char* condition;
    uint32_t points = 5;
    uint32_t flags = 3;  // 5: unofficial
};

// Joins the texts with no JSON escaping, so a title or condition must hold no quote or backslash.
// The description and badge name are derived: id 1 titled First gives "Do First" and "b1".
inline std::string patch_json(const std::vector<GameAchievement>& achievements) {
    std::string list;
    for (const GameAchievement& a : achievements) {
        if (!list.empty()) list += ",";
        list += "{\"ID\":" + std::to_string(a.id) + ",\"Title\":\"" + a.title + "\",\"Description\":\"Do " + a.title +
                "\",\"Flags\":" + std::to_string(a.flags) + ",\"Points\":" + std::to_string(a.points) +
                ",\"MemAddr\":\"" + a.condition + "\",\"Author\":\"x\",\"BadgeName\":\"b" + std::to_string(a.id) +
                "\",\"Created\":0,\"Modified\":0}";
    }
    return "{\"Success\":true,\"PatchData\":{\"ID\":7001,\"Title\":\"Vantorque\",\"ConsoleID\":12,"
           "\"ImageIcon\":\"/Images/000123.png\",\"RichPresencePatch\":\"\",\"Achievements\":[" +
           list + "],\"Leaderboards\":[]}}";
}

// Two core achievements: 1 when 0x10 holds 1; 2 when 0x11 holds 1 and 0x12 has counted to 10.
inline const std::vector<GameAchievement>& two_achievements() {
    // The last 10 of the second entry is its points. The first entry keeps the default of 5, and
    // both keep flags 3.
    static const std::vector<GameAchievement> game = {{1, "First", "0xH0010=1"},
                                                      {2, "Second", "0xH0011=1_M:0xH0012=10", 10}};
    return game;
}

constexpr const char* kUser = "Player";
constexpr const char* kToken = "tokEn0123456789";
constexpr const char* kHash = "0123456789abcdef0123456789abcdef";

// The answers are fixed texts: the award answer names achievement 1 and a score of 5 whichever
// achievement was sent.
inline std::map<std::string, std::string> canned_answers() {
    return {
        {"login", std::string("{\"Success\":true,\"User\":\"") + kUser + "\",\"Token\":\"" + kToken +
                      "\",\"Score\":0,\"Messages\":0,\"DisplayName\":\"Shown Player\"}"},
        {"gameid", "{\"Success\":true,\"GameID\":7001}"},
        {"patch", patch_json(two_achievements())},
        {"postactivity", "{\"Success\":true}"},
        {"unlocks", "{\"Success\":true,\"UserUnlocks\":[]}"},
        {"awardachievement", "{\"Success\":true,\"Score\":5,\"AchievementID\":1,\"AchievementsRemaining\":1}"},
    };
}

// The r= of a form.
inline std::string request_kind(const std::vector<uint8_t>& form) {
    const std::string text(form.begin(), form.end());
    // Accepts r= only at the start of the form or after an &, so that a field whose name merely
    // ends in r is not taken for it.
    const size_t at = text.rfind("r=", 0) == 0 ? 0 : text.find("&r=");
    if (at == std::string::npos) return "";
    const size_t from = at == 0 ? 2 : at + 3;
    // For u=Player&r=patch&g=1, at is 8, from is 11 and the next & is at 16, which gives patch.
    // When r= is the last field, find() returns npos and substr() stops at the end of the text.
    return text.substr(from, text.find('&', from) - from);
}

// Answers each request from its table by r=; a request it has no answer for gets 404.
class CannedTransport final : public vantorque::achievements::Transport {
  public:
    explicit CannedTransport(std::map<std::string, vantorque::achievements::Response> answers)
        : answers_(std::move(answers)) {}
    vantorque::achievements::Response request(const vantorque::achievements::Request& request) override {
        const auto found = answers_.find(request_kind(request.body));
        // Returns a copy, so the table can give the same answer to a repeated request.
        if (found != answers_.end()) return found->second;
        vantorque::achievements::Response missing;
        missing.status = 404;
        return missing;
    }

  private:
    std::map<std::string, vantorque::achievements::Response> answers_;
};

inline vantorque::achievements::Response ok_answer(const std::string& json) {
    vantorque::achievements::Response response;
    response.status = 200;
    response.body.assign(json.begin(), json.end());
    return response;
}

}  // namespace vt_test
