/*
 * Formats times and header lines as text. Everything goes through format_time, in local time for
 * names and in UTC for log and report lines.
 */
#include "launcher/report/log_header.h"

#include <ctime>

#include "launcher/system/system_services.h"

namespace vantorque::launcher {

namespace {

std::string format_time(std::time_t seconds, bool utc, const char* format) {
    std::tm parts{};
    if (utc)
        gmtime_r(&seconds, &parts);
    else
        localtime_r(&seconds, &parts);
    char text[64];
    // strftime gives 0 when the text does not fit the 64 bytes, and the result is then empty.
    const size_t n = std::strftime(text, sizeof text, format, &parts);
    return std::string(text, n);
}

}  // namespace

std::string report_timestamp() {
    return format_time(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()), false,
                       "%Y%m%d-%H%M%S");
}

std::string format_utc_time(std::chrono::system_clock::time_point time) {
    // Floor rounds down before 1970 too: half a second before the epoch becomes -1, not 0.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
    return format_time(std::time_t(seconds), true, "%Y-%m-%d %H:%M:%S") + " UTC";
}

std::string startup_log_first_line() {
    // read_run_start reads the digits at fixed positions, so the prefix and the time format must
    // change together with it.
    return kStartLinePrefix + format_utc_time(std::chrono::system_clock::now()) + "\r\n";
}

std::string report_header_lines() { return report_header_lines(system_lines()); }

std::string report_header_lines(const std::vector<std::string>& system) {
    std::string text = std::string(kProductTitle) + " v" + kProductVersion + "\r\n";
    for (const std::string& line : system) text += line + "\r\n";
    return text;
}

}  // namespace vantorque::launcher
