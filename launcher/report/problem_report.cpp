/*
 * Gathers a fixed list of files and up to two freeze dumps from the data folder into a new report
 * folder, adds system.txt and, when asked, packs the folder into an archive beside it.
 * write_problem_report drives the rest: it reserves a name, reads the run's start from startup.log
 * to choose the dumps, then describes and copies each regular file. File text passes through
 * read_file_end and then cut_user_names before it is written. The folder is removed only after the
 * archive was written, so a failed archive still leaves a report.
 */
#include "launcher/report/problem_report.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "launcher/report/log_header.h"
#include "launcher/report/zip_archive.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

// describe_report_file and the one-argument read_file_end share this limit, so the note says "its
// end taken" by the same measure that cuts the file.
constexpr uint64_t kMostBytesTaken = 4u << 20;

const char* const kGatheredFiles[] = {
    "startup.log",   "startup.previous.log",     "vantorque-mouse-aim.log",  "settings.toml",
    "keybinds.ini",  "psx_last_run_report.json", "psx_freeze_heartbeat.json",
};

// Looks at the entry itself without following links, so a symbolic link, a pipe or a folder with
// an expected name is left out. A failed look also counts as not regular.
bool is_regular_entry(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

// Days from 1970-01-01 to a date of the Gregorian calendar.
int64_t days_from_civil(int64_t year, unsigned month, unsigned day) {
    // The year is counted from March, which puts the leap day last, so January and February belong
    // to the year before. For 1970-01-01 the year becomes 1969, the era 4, the year of the era
    // 369, the day of the year 306 and the day of the era 135080; 4 * 146097 + 135080 - 719468 is
    // 0.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned year_of_era = unsigned(year - era * 400);
    const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + int64_t(day_of_era) - 719468;
}

bool valid_date(int year, int month, int day) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap);
}

// The dump's time from "psx_freeze_dump_<backend>_<time>_<n>.json"; -1 when it has none.
int64_t dump_time(const std::string& name) {
    static const std::string prefix = "psx_freeze_dump_", suffix = ".json";
    if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return -1;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    // Searched from the right, so the backend part may hold underscores itself. In
    // "psx_freeze_dump_gl_1700000000_2.json" the last two underscores are at 29 and 18, and the
    // ten digits between them are the time. Without a backend the second one found is at 15,
    // inside the 16-character prefix, and the name is refused.
    const size_t last = stem.rfind('_');
    if (last == std::string::npos || last == 0) return -1;
    const size_t before = stem.rfind('_', last - 1);
    if (before == std::string::npos || before < prefix.size()) return -1;
    const std::string digits = stem.substr(before + 1, last - before - 1);
    // Twelve digits at most keep the sum below far inside int64_t.
    if (digits.empty() || digits.size() > 12) return -1;
    int64_t time = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return -1;
        time = time * 10 + (c - '0');
    }
    return time;
}

bool separator(char c) { return c == '\\' || c == '/'; }

// The name of the first free report folder, made; its archive's name is free too.
fs::path reserve_report_folder(const fs::path& reports, const std::string& timestamp) {
    // Making the folder is what claims the name: create_directory returns false without an error
    // for a folder already there, and the next number is tried. A zipped report leaves its archive
    // but no folder, so the archive's name is looked at as well; if it is taken, the new empty
    // folder is given back. A second report in one second thus ends in "-2".
    for (unsigned n = 1;; ++n) {
        std::string name = "vantorque-report-" + timestamp;
        if (n > 1) name += "-" + std::to_string(n);
        const fs::path folder = reports / name;
        std::error_code ec;
        if (!fs::create_directory(folder, ec)) {
            if (!ec || ec == std::errc::file_exists) continue;
            throw fs::filesystem_error("Cannot create report folder", folder, ec);
        }
        const fs::path archive = fs::path(folder.native() + ".zip");
        const fs::file_status look = fs::symlink_status(archive, ec);
        // The type is tested before the error code, because a missing path can set the code too,
        // and here missing is the wanted answer.
        if (look.type() == fs::file_type::not_found) return folder;
        if (ec) throw fs::filesystem_error("status", archive, ec);
        fs::remove(folder);
    }
}

}  // namespace

std::optional<int64_t> read_run_start(const fs::path& startup_log) {
    // Looked at before it is opened: a pipe of that name would hold the read.
    if (!is_regular_entry(startup_log)) return std::nullopt;
    // Exactly the 18 characters of the prefix and the 19 of "YYYY-MM-DD HH:MM:SS". The zero fill
    // makes a shorter file fail the prefix or digit test below.
    char line[37] = {};
    {
        std::ifstream in(startup_log, std::ios::binary);
        in.read(line, sizeof line);
    }
    const std::string prefix = kStartLinePrefix;
    if (std::string(line, prefix.size()) != prefix) return std::nullopt;
    bool digits = true;
    // A character that is not a digit only clears the shared flag; the value is then meaningless,
    // so the flag must be tested before the numbers are used.
    const auto number = [&](size_t at, size_t width) {
        int value = 0;
        for (size_t i = at; i < at + width; ++i) {
            if (line[i] < '0' || line[i] > '9') digits = false;
            value = value * 10 + (line[i] - '0');
        }
        return value;
    };
    const int year = number(18, 4), month = number(23, 2), day = number(26, 2), hour = number(29, 2),
              minute = number(32, 2), second = number(35, 2);
    // Second 60 is let through for a leap second.
    if (!digits || !valid_date(year, month, day) || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const int64_t seconds =
        days_from_civil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second;
    if (seconds < 0) return std::nullopt;
    return seconds;
}

std::vector<std::string> find_freeze_dumps(const fs::path& data_folder, int64_t start_seconds) {
    std::vector<std::pair<int64_t, fs::path>> found;
    std::error_code ec;
    fs::directory_iterator it(data_folder, ec);
    if (ec) return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const int64_t time = dump_time(it->path().filename().string());
        // The name's time is compared with the start, not the file's own write time, which a copy
        // could have changed.
        if (time >= 0 && time >= start_seconds && is_regular_entry(it->path()))
            found.emplace_back(time, it->path().filename());
    }
    // Pairs sort by time and then by name, so dumps of the same second come out in a fixed order
    // whatever order the folder lists them in.
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (size_t i = 0; i < found.size() && i < 2; ++i) names.push_back(found[i].second.string());
    return names;
}

std::string describe_report_file(const fs::path& path) {
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(path, ec);
    if (ec) return "none";
    const uintmax_t size = fs::file_size(path, ec);
    const std::string when = format_utc_time(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written)));
    if (ec) return "size unknown, written " + when;
    return std::to_string(size) + " bytes, written " + when + (size > kMostBytesTaken ? ", its end taken" : "");
}

std::string read_file_end(const fs::path& path) { return read_file_end(path, kMostBytesTaken); }

std::string read_file_end(const fs::path& path, uint64_t most) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size <= 0) return {};
    const std::streamoff start = uint64_t(size) > most ? size - std::streamoff(most) : 0;
    std::string bytes(size_t(size - start), '\0');
    in.seekg(start);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
    // A start inside the file usually lands in mid-line, so everything up to the first line feed
    // goes; a tail without one becomes empty. It also matters for cut_user_names: a line cut to
    // "ers\anna\x" would no longer show the folder word that marks the name.
    if (start > 0) {
        const size_t feed = bytes.find('\n');
        bytes.erase(0, feed == std::string::npos ? bytes.size() : feed + 1);
    }
    return bytes;
}

std::string cut_user_names(const std::string& text) {
    static const std::string kWords[] = {"users", "home"};
    std::string out;
    out.reserve(text.size());
    size_t p = 0;
    while (p < text.size()) {
        size_t word_end = 0;
        if (p > 0 && separator(text[p - 1])) {
            for (const std::string& word : kWords) {
                // Leaves at least one character after the word, so the separator test below stays
                // inside the text.
                if (text.size() - p <= word.size()) continue;
                bool same = true;
                for (size_t i = 0; i < word.size() && same; ++i) {
                    char c = text[p + i];
                    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
                    same = c == word[i];
                }
                if (same && separator(text[p + word.size()])) {
                    word_end = p + word.size();
                    break;
                }
            }
        }
        if (!word_end) {
            out += text[p++];
            continue;
        }
        // Runs of separators are skipped as one, since JSON writes a backslash twice.
        size_t name = word_end;
        while (name < text.size() && separator(text[name])) ++name;
        // The name runs to the next separator, double quote or line end; spaces belong to it, as
        // in "C:\Users\Anna Lee\x". In "/home/anna/x" the word starts at 1, the name at 6 and its
        // end is 10, which gives "/home/<user>/x".
        size_t name_end = name;
        while (name_end < text.size() && !separator(text[name_end]) && text[name_end] != '"' &&
               text[name_end] != '\r' && text[name_end] != '\n')
            ++name_end;
        out.append(text, p, name - p);
        if (name_end > name) out += "<user>";
        p = name_end;
    }
    return out;
}

void write_report_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closed before the test, because buffered bytes may reach the disk only now and fail there.
    out.close();
    if (out.fail())
        throw std::runtime_error("Cannot write the report\nCheck that the folder of your files can be written");
}

ProblemReport write_problem_report(const fs::path& data_folder, const std::string& header,
                                   const std::string& timestamp, bool zip) {
    const fs::path reports = data_folder / "reports";
    fs::create_directories(reports);
    const fs::path folder = reserve_report_folder(reports, timestamp);
    const fs::path archive = fs::path(folder.native() + ".zip");

    std::vector<std::string> names(std::begin(kGatheredFiles), std::end(kGatheredFiles));
    const std::optional<int64_t> start = read_run_start(data_folder / "startup.log");
    if (start)
        for (std::string& dump : find_freeze_dumps(data_folder, *start)) names.push_back(std::move(dump));

    std::string note = header;
    if (!note.empty() && note.back() != '\n') note += "\r\n";
    note += "Report made " + format_utc_time(std::chrono::system_clock::now()) + "\r\n";
    if (!start) note += "Freeze dumps: none taken, the log does not say when its run began\r\n";
    for (const std::string& name : names) {
        const fs::path file = data_folder / name;
        const bool regular = is_regular_entry(file);
        // Absent files are listed as "none", so the note tells a missing file from one that was
        // forgotten.
        note += name + ": " + (regular ? describe_report_file(file) : std::string("none")) + "\r\n";
        if (regular) write_report_file(folder / name, cut_user_names(read_file_end(file)));
    }
    write_report_file(folder / "system.txt", cut_user_names(note));

    if (!zip) return {folder, false};
    std::error_code ignored;
    if (write_zip_archive(folder, archive)) {
        fs::remove_all(folder, ignored);
        return {archive, true};
    }
    // A failed write can leave part of an archive behind; it is removed and the folder becomes the
    // report.
    fs::remove(archive, ignored);
    return {folder, false};
}

}  // namespace vantorque::launcher
