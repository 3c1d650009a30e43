// Manifest texts for the HD store's tests: assets as key/value lists, changed key by key.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace vt_test {

// One [[asset]] table; values are written as TOML as they stand (strings quoted by the caller).
using AssetKeys = std::map<std::string, std::string>;

inline std::string digest_text(char fill = 'a') { return "\"" + std::string(64, fill) + "\""; }

inline AssetKeys movie_keys(int id = 0, const std::string& language = "English") {
    return {{"kind", "\"movie\""}, {"id", std::to_string(id)}, {"language", "\"" + language + "\""},
            {"sha256", digest_text()}, {"bytes", "1000"}, {"width", "1920"}, {"height", "1080"},
            {"fps", "30"}, {"frames", "54000"}, {"first_frame", "0"}, {"codec", "\"h264\""}};
}

inline AssetKeys intro_keys(int id = 0, const std::string& language = "all") {
    return {{"kind", "\"intro\""}, {"id", std::to_string(id)}, {"language", "\"" + language + "\""},
            {"sha256", digest_text('b')}, {"bytes", "500"}, {"width", "1920"}, {"height", "1440"}};
}

inline std::string manifest_text(const std::vector<AssetKeys>& assets, const std::string& head = "schema = 1\nversion = \"1.0.0\"\n") {
    std::string out = head;
    for (const AssetKeys& a : assets) {
        out += "\n[[asset]]\n";
        for (const auto& [key, value] : a) out += key + " = " + value + "\n";
    }
    return out;
}

}  // namespace vt_test
