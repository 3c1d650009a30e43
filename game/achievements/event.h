// What a session tells the game: its events, and the achievements as the menus show them.
#pragma once
#include <cstdint>
#include <string>

namespace vantorque::achievements {

enum EventType : int32_t {
    signed_in = 0,
    sign_in_again = 1,
    signed_out = 2,
    game_loaded = 3,
    disc_unknown = 4,
    unlocked = 5,
    mastered = 6,
    offline = 7,
    back_online = 8,
    progress = 9,
    progress_hidden = 10,
    message = 11,
};

struct Event {
    int32_t type = 0;
    std::string title;
    std::string text;
    std::string badge_url;
    uint32_t points = 0;
    uint32_t unofficial = 0;  // 1: from the set's unofficial part
};

struct Achievement {
    uint32_t id = 0;
    std::string title;
    std::string description;
    std::string badge_url;
    std::string locked_badge_url;
    std::string measured_progress;
    float measured_percent = 0;
    uint32_t points = 0;
    uint8_t unlocked = 0;
    uint8_t unofficial = 0;
};

}  // namespace vantorque::achievements
