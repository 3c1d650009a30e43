// The time stamps and header lines that startup.log, problem reports and the folders the
// launcher names share. startup.log's first line is the one the report reads back to
// learn when the game's run began.
#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace vantorque::launcher {

inline constexpr const char* kProductTitle = "Vantorque Native";
inline constexpr const char* kProductVersion = "0.20.0";
// What startup.log's first line begins with.
inline constexpr const char* kStartLinePrefix = "launcher: started ";

// The local time as "YYYYMMDD-HHMMSS"; two calls in one second give the same text.
std::string report_timestamp();
// The time cut to whole seconds as "YYYY-MM-DD HH:MM:SS UTC".
std::string format_utc_time(std::chrono::system_clock::time_point time);
// "launcher: started " and the current time in UTC, then CR LF.
std::string startup_log_first_line();
// "Vantorque Native v0.20.0" and each of the machine's lines, each ended by CR LF.
std::string report_header_lines();
std::string report_header_lines(const std::vector<std::string>& system);

}  // namespace vantorque::launcher
