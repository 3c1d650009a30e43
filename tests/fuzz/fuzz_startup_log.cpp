// Fuzz entry of what the launcher reads of startup.log: any bytes as the log, given to the
// first-frame watch in two pieces (the first byte says where to cut), to the tail reader,
// to the run start's reader, to the user-name cut and with the exit line appended. The
// watch answers as a plain search for the marker at a line's start does; the tail holds
// only whole non-empty lines of the log; a run start read back formats to the same digits;
// user names cut once stay cut.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "fuzz_folder.h"
#include "launcher/report/log_header.h"
#include "launcher/report/problem_report.h"
#include "launcher/start/game_watch.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

namespace {

bool marker_at_a_line_start(const std::string& text) {
    for (size_t at = text.find(kFirstFrameMarker); at != std::string::npos; at = text.find(kFirstFrameMarker, at + 1))
        if (at == 0 || text[at - 1] == '\n') return true;
    return false;
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool tail_holds_whole_lines(const std::string& log, const std::string& tail) {
    size_t lines = 0;
    for (size_t at = 0; at < tail.size();) {
        const size_t end = tail.find("\r\n", at);
        if (end == std::string::npos || end == at) return false;
        const std::string line = tail.substr(at, end - at);
        if (line.find('\n') != std::string::npos || log.find(line) == std::string::npos) return false;
        ++lines;
        at = end + 2;
    }
    return lines <= 8;
}

}  // namespace

bool fuzz_startup_log(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t cut = size ? data[0] % (size + 1) : 0;
    const fs::path log = fuzz_support::fuzz_folder() / "startup.log";

    fuzz_support::write_input("startup.log", data, cut);
    FirstFrameWatch watch;
    if (watch.poll(log) != marker_at_a_line_start(bytes.substr(0, cut))) return false;
    fuzz_support::write_input("startup.log", data, size);
    if (watch.poll(log) != marker_at_a_line_start(bytes)) return false;

    if (!tail_holds_whole_lines(bytes, read_log_tail(log, 8))) return false;

    if (const std::optional<int64_t> start = read_run_start(log)) {
        if (*start < 0) return false;
        // Years up to 9999 lie beyond the system clock's nanoseconds: formatted from time_t.
        const std::time_t seconds = std::time_t(*start);
        std::tm parts{};
        gmtime_r(&seconds, &parts);
        char text[64];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
        const std::string back = std::string(kStartLinePrefix) + text;
        // A leap second reads as the next minute's first second.
        const bool leap = bytes.compare(35, 2, "60") == 0;
        for (const size_t at : {18, 19, 20, 21, 23, 24, 26, 27, 29, 30, 32, 33, 35, 36})
            if (!leap && back[at] != bytes[at]) return false;
    }

    // What the report copies of the log: cutting the names again changes nothing.
    const std::string names_cut = cut_user_names(bytes);
    if (cut_user_names(names_cut) != names_cut) return false;

    append_exit_line(log, 0xC0000005u, 7);
    const std::string after = read_all(log);
    const std::string line = "launcher: the game ended with code 0xC0000005 after 7 s\r\n";
    const std::string lead = size && bytes.back() != '\n' ? "\r\n" : "";
    return after == bytes + lead + line;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_startup_log(data, size)) __builtin_trap();
    return 0;
}
#endif
