// The problem report: the game's logs, run report and freeze files, the player's settings
// and key bindings and a note of the system, each cut to its last 4 MiB and with user
// names cut out of every path, packed into one archive in the data folder's reports
// folder. The disc image, the BIOS and the saves never go in.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantorque::launcher {

struct ProblemReport {
    std::filesystem::path path;  // the archive, or the report folder when none was made
    bool zipped = false;
};

// Raises the file-system error when the reports folder or a report folder cannot be
// made, and "Cannot write the report..." when a file of it cannot be written.
ProblemReport write_problem_report(const std::filesystem::path& data_folder, const std::string& header,
                                   const std::string& timestamp, bool zip);

// When the run of startup.log began, read back from its first line, in seconds since 1970
// (UTC); none when the line is not the launcher's or names no valid moment.
std::optional<int64_t> read_run_start(const std::filesystem::path& startup_log);
// The file names of the (at most two) earliest freeze dumps written at or after the start.
std::vector<std::string> find_freeze_dumps(const std::filesystem::path& data_folder, int64_t start_seconds);
// "N bytes, written <UTC time>", with ", its end taken" above 4 MiB; "none" when the
// file's time cannot be read.
std::string describe_report_file(const std::filesystem::path& path);
// The file's last 4 MiB from its first whole line on (the whole file when it is smaller).
std::string read_file_end(const std::filesystem::path& path);
// The same for the file's last `most` bytes; empty when it cannot be read.
std::string read_file_end(const std::filesystem::path& path, uint64_t most);
// "<user>" for each name that follows a "Users" or "home" folder in a path.
std::string cut_user_names(const std::string& text);
void write_report_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace vantorque::launcher
