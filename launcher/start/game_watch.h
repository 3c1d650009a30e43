// What the launcher reads and writes of startup.log while and after the game runs: the
// watch for the game's first-frame line, the exit line at the end, and the log's last
// lines for the message after a failed run. None of them fails on a missing log.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace vantorque::launcher {

// The start of the line the game prints once it has shown its first picture.
inline constexpr const char* kFirstFrameMarker = "vantorque: first frame ";

// Reads only what was added since the last poll; a line split between polls still counts,
// a marker after other text on its line does not.
struct FirstFrameWatch {
    int64_t offset = 0;  // bytes of the log looked at
    std::string line;    // the first bytes (at most the marker's length) of the line being read
    bool seen = false;

    bool poll(const std::filesystem::path& log_path);
};

// "launcher: the game ended with code 0x%08X after N s" and CR LF, after a CR LF of its own
// when the log does not end with a line feed.
void append_exit_line(const std::filesystem::path& log_path, uint32_t exit_code, uint64_t seconds);
// The last `count` non-empty lines of the log's last 16 KiB, in order, each ended by CR LF.
std::string read_log_tail(const std::filesystem::path& log_path, size_t count);
std::u16string read_log_tail_wide(const std::filesystem::path& log_path, size_t count);

}  // namespace vantorque::launcher
