/*
 * Follows startup.log from the launcher's side. FirstFrameWatch::poll is called repeatedly and
 * carries its place in the file and the start of the current line from one call to the next.
 * append_exit_line adds the closing line, and read_log_tail collects the last lines for a message.
 * Each call opens the log by its path anew, so a log that was replaced in between is picked up.
 */
#include "launcher/start/game_watch.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "launcher/shared/text_conversions.h"
#include "launcher/report/problem_report.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

constexpr uint64_t kTailBytes = 16384;

}  // namespace

bool FirstFrameWatch::poll(const fs::path& log_path) {
    if (seen) return true;
    std::ifstream in(log_path, std::ios::binary | std::ios::ate);
    const int64_t size = in ? int64_t(in.tellg()) : -1;
    // A log shorter than the place already reached is a new one, so reading restarts at its
    // beginning. A log that cannot be opened gives -1 and resets the watch as well.
    if (size < 0 || size < offset) {
        offset = 0;
        line.clear();
    }
    if (size < 1 || size == offset) return false;
    std::vector<char> bytes(size_t(size - offset));
    in.seekg(offset);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    const size_t got = size_t(std::max<std::streamsize>(in.gcount(), 0));
    // Advances by what actually came, so after a short read the next poll takes up the rest.
    offset += int64_t(got);
    const size_t marker = std::strlen(kFirstFrameMarker);
    for (size_t i = 0; i < got; ++i) {
        if (bytes[i] == '\n') {
            line.clear();
            continue;
        }
        // A line that reached the marker's length without matching is ignored up to its line feed.
        // If one poll ends after "vantorque: fi", those 13 characters wait in line for the next.
        if (line.size() >= marker) continue;
        line += bytes[i];
        if (line.size() == marker && line == kFirstFrameMarker) {
            seen = true;
            return true;
        }
    }
    return false;
}

void append_exit_line(const fs::path& log_path, uint32_t exit_code, uint64_t seconds) {
    bool needs_break = false;
    {
        std::ifstream in(log_path, std::ios::binary | std::ios::ate);
        if (in && in.tellg() > 0) {
            in.seekg(-1, std::ios::end);
            char last = 0;
            // A last byte that cannot be read counts as no line feed.
            needs_break = !in.get(last) || last != '\n';
        }
    }
    // The longest text, with the leading break and a 20-digit number of seconds, is 78 characters
    // and the terminator.
    char text[96];
    std::snprintf(text, sizeof text, "%slauncher: the game ended with code 0x%08" PRIX32 " after %" PRIu64 " s\r\n",
                  needs_break ? "\r\n" : "", exit_code, seconds);
    // Append mode creates the log if it is missing.
    std::ofstream out(log_path, std::ios::binary | std::ios::app);
    if (out) out << text;
}

std::string read_log_tail(const fs::path& log_path, size_t count) {
    const std::string bytes = read_file_end(log_path, kTailBytes);
    std::vector<std::string> kept;
    size_t end = bytes.size();
    while (kept.size() < count && end > 0) {
        // Walks backwards, with end at the line feed that closed the line being cut. "a\nb\n"
        // yields an empty piece, which is dropped, then "b", then "a".
        const size_t feed = bytes.rfind('\n', end - 1);
        const size_t begin = feed == std::string::npos ? 0 : feed + 1;
        std::string line = bytes.substr(begin, end - begin);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (!line.empty()) kept.push_back(std::move(line));
        if (feed == std::string::npos) break;
        end = feed;
    }
    std::string text;
    // kept holds the newest line first, so it is read in reverse.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) text += *it + "\r\n";
    return text;
}

std::u16string read_log_tail_wide(const fs::path& log_path, size_t count) {
    return utf8_to_wide(read_log_tail(log_path, count));
}

}  // namespace vantorque::launcher
