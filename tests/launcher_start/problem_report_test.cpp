// Problem reports over data folders the tests fill: the report's name, what goes in and
// how it is cut, the system note, the freeze dumps of the run, and the time stamps.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <regex>

#include "launcher/report/log_header.h"
#include "launcher/report/problem_report.h"
#include "start_fixture.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;
using start_test::read_file;
using start_test::write_file;

namespace {

// Fills a data folder, has write_problem_report collect it into a folder or an archive under
// reports, and reads the result back. The run's start, taken from the first line of startup.log,
// decides which freeze dumps belong to the report, so the tests write that log before they ask for
// one. What the report leaves out is checked as closely as what it takes: user names, older dumps,
// the head of a long log, and things that are not regular files. The helpers for time stamps,
// header lines and name cutting are also tested on their own, with exact values.
const std::string kNoStart = "Freeze dumps: none taken, the log does not say when its run began\r\n";

// Starts without a reports folder; write_problem_report makes it when first needed.
struct DataFolder {
    vt_test::TempDir dir;
    fs::path path() const { return dir.path(); }
    fs::path reports() const { return path() / "reports"; }
};

TEST(ProblemReport, ReportsOfOneSecondAndStaleNamesTakeTheNextNumber) {
    DataFolder data;
    const ProblemReport first = write_problem_report(data.path(), "", "20240102-030405", true);
    EXPECT_TRUE(first.zipped);
    EXPECT_EQ(first.path, data.reports() / "vantorque-report-20240102-030405.zip");
    // Once the archive is written, the folder it was packed from is gone, and only the .zip keeps
    // the name taken.
    EXPECT_FALSE(fs::exists(data.reports() / "vantorque-report-20240102-030405"));
    const ProblemReport second = write_problem_report(data.path(), "", "20240102-030405", true);
    // Numbering starts at 2: the first report of a second has no number.
    EXPECT_EQ(second.path, data.reports() / "vantorque-report-20240102-030405-2.zip");

    // A folder of a failed earlier report, and an archive without its folder: both skipped.
    fs::create_directories(data.reports() / "vantorque-report-T");
    // With the plain name taken by a folder and "-2" by an archive alone, the next free number is
    // 3. A name is free only if neither form of it exists.
    write_file(data.reports() / "vantorque-report-T-2.zip", "earlier");
    const ProblemReport third = write_problem_report(data.path(), "", "T", true);
    EXPECT_EQ(third.path, data.reports() / "vantorque-report-T-3.zip");
    // The stale archive did not even lead to a folder of that name, and its bytes are untouched.
    EXPECT_FALSE(fs::exists(data.reports() / "vantorque-report-T-2"));
    EXPECT_EQ(read_file(data.reports() / "vantorque-report-T-2.zip"), "earlier");

    const ProblemReport unzipped = write_problem_report(data.path(), "", "T", false);
    EXPECT_FALSE(unzipped.zipped);
    // "-3" exists only as an archive and still counts, so this report becomes "-4". Without
    // zipping, the path is the folder itself.
    EXPECT_EQ(unzipped.path, data.reports() / "vantorque-report-T-4");
    EXPECT_TRUE(fs::is_regular_file(unzipped.path / "system.txt"));
}

TEST(ProblemReport, TheNoteNamesEachFileAndALongLogGivesItsLastWholeLines) {
    DataFolder data;
    // 5 MiB of numbered lines, the first line the launcher's start line.
    std::string log = startup_log_first_line();
    // Stops at the first line that reaches 5,242,880 bytes, which is over the 4 MiB a report takes
    // from a log.
    for (int i = 0; log.size() < (5u << 20); ++i) log += "line " + std::to_string(i) + " of the game's output\n";
    write_file(data.path() / "startup.log", log);
    // The file holds doubled backslashes, as TOML strings escape them, so the name has to be found
    // behind two separators.
    write_file(data.path() / "settings.toml", "saves = \"C:\\\\Users\\\\Ann\\\\Saves\"\n");
    fs::create_directory(data.path() / "psx_last_run_report.json");  // not a regular file
    const std::string header = "Vantorque Native v0.20.0\r\nSystem: test";

    const ProblemReport report = write_problem_report(data.path(), header, "T", false);
    const std::string copy = read_file(report.path / "startup.log");
    ASSERT_LE(copy.size(), 4u << 20);
    // The copy begins at the first whole line within the last 4,194,304 bytes. Each line here is
    // shorter than 64 bytes, so dropping a cut one costs less than that.
    EXPECT_GT(copy.size(), (4u << 20) - 64);
    EXPECT_EQ(copy, log.substr(log.size() - copy.size()));
    // The byte just before the copied part is a line feed, which proves that the cut fell between
    // two lines.
    EXPECT_EQ(log[log.size() - copy.size() - 1], '\n');
    EXPECT_EQ(copy.rfind("line ", 0), 0u);
    EXPECT_EQ(read_file(report.path / "settings.toml"), "saves = \"C:\\\\Users\\\\<user>\\\\Saves\"\n");
    EXPECT_FALSE(fs::exists(report.path / "keybinds.ini"));
    EXPECT_FALSE(fs::exists(report.path / "psx_last_run_report.json"));

    const std::string note = read_file(report.path / "system.txt");
    const std::string when = "written \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC";
    // The size in the note is that of the whole log, not of the shortened copy. As the entire note
    // must match, it also shows that no freeze dump line appears when the run's start is known and
    // no dump exists. The folder named psx_last_run_report.json is listed as "none".
    const std::regex shape("Vantorque Native v0\\.20\\.0\r\nSystem: test\r\n"
                           "Report made \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC\r\n"
                           "startup\\.log: " + std::to_string(log.size()) + " bytes, " + when + ", its end taken\r\n"
                           "startup\\.previous\\.log: none\r\n"
                           "vantorque-mouse-aim\\.log: none\r\n"
                           "settings\\.toml: \\d+ bytes, " + when + "\r\n"
                           "keybinds\\.ini: none\r\n"
                           "psx_last_run_report\\.json: none\r\n"
                           "psx_freeze_heartbeat\\.json: none\r\n");
    EXPECT_TRUE(std::regex_match(note, shape)) << note;
}

TEST(ProblemReport, FreezeDumpsAreTheTwoEarliestOfTheRunAndNoneWithoutItsStart) {
    DataFolder data;
    // This second is the boundary: a dump stamped 1699999999 belongs to an earlier run, one
    // stamped 1700000000 to this one.
    const int64_t start = 1700000000;
    for (const char* name : {"psx_freeze_dump_interp_1699999999_1.json", "psx_freeze_dump_interp_1700000300_3.json",
                             "psx_freeze_dump_native_1700000100_2.json", "psx_freeze_dump_interp_1700000000_1.json",
                             "psx_freeze_dump__1700000000_0.json", "psx_freeze_dump_1700000000_0.json",
                             "psx_freeze_dump_x_1700000000000_1.json", "psx_freeze_dump_x_17x0_1.json"})
        write_file(data.path() / name, "{}\n");
    // A folder with a fitting name. It would be the earliest match for start + 1 if folders
    // counted, and would push out the dump of 1700000300.
    fs::create_directory(data.path() / "psx_freeze_dump_x_1700000001_1.json");

    // "psx_freeze_dump__..." has an empty backend; "..._1700000000_0" has none at all.
    EXPECT_EQ(find_freeze_dumps(data.path(), start),
              (std::vector<std::string>{"psx_freeze_dump__1700000000_0.json",
                                        "psx_freeze_dump_interp_1700000000_1.json"}));
    // One second later both dumps of 1700000000 drop out. "native" comes before "interp" here, so
    // the order follows the time in the name and not the alphabet.
    EXPECT_EQ(find_freeze_dumps(data.path(), start + 1),
              (std::vector<std::string>{"psx_freeze_dump_native_1700000100_2.json",
                                        "psx_freeze_dump_interp_1700000300_3.json"}));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(find_freeze_dumps(data.path() / "missing", 0).empty());

    // A log that does not begin with the start line: no dumps, and the note says why.
    write_file(data.path() / "startup.log", "morvelant: main() entered\n");
    ProblemReport report = write_problem_report(data.path(), "", "T", false);
    std::string note = read_file(report.path / "system.txt");
    EXPECT_NE(note.find("\r\n" + kNoStart), std::string::npos) << note;
    EXPECT_EQ(note.find("psx_freeze_dump"), std::string::npos) << note;

    // 22:13:21 is 1700000001, one second past the two earliest dumps, so the report has to take
    // the same pair as the search from start + 1.
    write_file(data.path() / "startup.log", "launcher: started 2023-11-14 22:13:21 UTC\r\n");
    ASSERT_EQ(read_run_start(data.path() / "startup.log"), 1700000001);
    report = write_problem_report(data.path(), "", "T", false);
    note = read_file(report.path / "system.txt");
    EXPECT_EQ(note.find(kNoStart), std::string::npos) << note;
    // The leading line end makes sure that the name begins a line of the note. The 3 bytes are
    // "{}" and its line feed.
    EXPECT_NE(note.find("\r\npsx_freeze_dump_native_1700000100_2.json: 3 bytes, written "), std::string::npos) << note;
    EXPECT_TRUE(fs::exists(report.path / "psx_freeze_dump_interp_1700000300_3.json"));
    EXPECT_FALSE(fs::exists(report.path / "psx_freeze_dump_interp_1700000000_1.json"));
}

TEST(ProblemReport, TheArchiveHoldsTheNoteThatNamesStartupLog) {
    DataFolder data;
    write_file(data.path() / "startup.log", startup_log_first_line() + "game\n");
    const ProblemReport report = write_problem_report(data.path(), report_header_lines({}), "T", true);
    ASSERT_TRUE(report.zipped);
    const fs::path out = data.path() / "unpacked";
    const std::string command = "unzip -q '" + report.path.string() + "' -d '" + out.string() + "'";
    // Stops the test if unzip is absent or refuses the archive, as there would be nothing to read
    // below.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Inside the archive the files lie under the report's own name, without the reports folder
    // above it.
    const std::string note = read_file(out / "vantorque-report-T/system.txt");
    EXPECT_EQ(note.rfind("Vantorque Native v0.20.0\r\nReport made ", 0), 0u) << note;
    EXPECT_NE(note.find("\r\nstartup.log: "), std::string::npos) << note;
    EXPECT_EQ(read_file(out / "vantorque-report-T/startup.log"), read_file(data.path() / "startup.log"));
}

TEST(ProblemReport, AReportThatCannotBeWrittenSaysSo) {
    DataFolder data;
    // A regular file blocks the name, so the folder for the reports cannot be created and the file
    // system's own exception comes through.
    write_file(data.path() / "reports", "a file where the folder belongs");
    EXPECT_THROW(write_problem_report(data.path(), "", "T", true), fs::filesystem_error);
    try {
        // write_report_file does not create the missing parent folder; it fails with a text meant
        // for the user.
        write_report_file(data.path() / "no-folder/system.txt", "x");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot write the report\nCheck that the folder of your files can be written");
    }
}

TEST(CutUserNames, TheNameAfterAUsersOrHomeFolderGivesWay) {
    // A name runs up to the next separator, quote or line end, and all its bytes give way, so the
    // two-byte letters of a UTF-8 name leave no rest. The folder word needs a separator on both
    // sides and may be in capitals; several separators in a row are kept. In "x/home/a/home/b" the
    // slash that ends "a" also opens the next "/home/", so both names are cut. Where no name
    // follows, the text stays as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"/home/ann/x", "/home/<user>/x"},
        {"C:\\Users\\Ann\\AppData", "C:\\Users\\<user>\\AppData"},
        {"C:\\\\Users\\\\Ann\\\\Saves", "C:\\\\Users\\\\<user>\\\\Saves"},
        {"at C:\\USERS\\ann\r\nnext", "at C:\\USERS\\<user>\r\nnext"},
        {"\"/home/ann\"", "\"/home/<user>\""},
        {"/home//ann/x", "/home//<user>/x"},
        {"/home/\xC3\xA9l\xC3\xA8ve/x", "/home/<user>/x"},
        {"/home/", "/home/"},             // the word at the end
        {"home/ann", "home/ann"},         // the word at the start
        {"C:\\Users\\", "C:\\Users\\"},
        {"C:\\Users\\\nnext", "C:\\Users\\\nnext"},
        {"/homes/ann", "/homes/ann"},
        {"/home", "/home"},
        {"x/home/a/home/b", "x/home/<user>/home/<user>"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(cut_user_names(text), expected) << text;
}

TEST(RunStart, ReadsBackTheStartLineAndRefusesMomentsThatDoNotExist) {
    vt_test::TempDir dir;
    const fs::path log = fs::path(dir.path()) / "startup.log";
    const auto now = std::chrono::system_clock::now();
    write_file(log, startup_log_first_line() + "rest\n");
    const std::optional<int64_t> read = read_run_start(log);
    ASSERT_TRUE(read);
    // The log line holds whole seconds and is made just after the clock was read, so a difference
    // of up to 2 s is accepted.
    EXPECT_LE(std::abs(*read - std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count()), 2);

    // Second 60 is accepted and runs over: 2024-02-29 23:59:60 gives 1709251200, the midnight that
    // begins 1 March; 61 is refused. February 29 counts in 2000 but not in 2023. The epoch itself
    // gives 0, which is a value and not the same as none. The time needs its full 19 characters:
    // one digit fewer gives none, while a missing " UTC" does no harm.
    const std::pair<std::string, std::optional<int64_t>> cases[] = {
        {"launcher: started 1970-01-01 00:00:00 UTC\r\n", 0},
        {"launcher: started 2024-02-29 23:59:60 UTC\r\n", 1709251200},
        {"launcher: started 2023-02-30 00:00:00 UTC\r\n", std::nullopt},
        {"launcher: started 2023-02-29 00:00:00 UTC\r\n", std::nullopt},
        {"launcher: started 1900-02-29 00:00:00 UTC\r\n", std::nullopt},
        {"launcher: started 2000-02-29 00:00:00 UTC\r\n", 951782400},
        {"launcher: started 1969-12-31 23:59:59 UTC\r\n", std::nullopt},
        {"launcher: started 2024-13-01 00:00:00 UTC\r\n", std::nullopt},
        {"launcher: started 2024-01-01 24:00:00 UTC\r\n", std::nullopt},
        {"launcher: started 2024-01-01 00:60:00 UTC\r\n", std::nullopt},
        {"launcher: started 2024-01-01 00:00:61 UTC\r\n", std::nullopt},
        {"launcher: started 2024-01-0x 00:00:00 UTC\r\n", std::nullopt},
        {"launcher: started 2024/01/01T00.00.00", 1704067200},  // the bytes between are not looked at
        {"launcher: started 2024-01-01 00:00:0", std::nullopt},
        {"launcher: begun 2024-01-01 00:00:00 UTC\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        write_file(log, text);
        EXPECT_EQ(read_run_start(log), expected) << text;
    }
    EXPECT_EQ(read_run_start(fs::path(dir.path()) / "missing.log"), std::nullopt);
    fs::remove(log);
    // The name now leads to a folder through a link, which is no regular file either, so no start
    // is read.
    fs::create_directory_symlink(dir.path(), log);
    EXPECT_EQ(read_run_start(log), std::nullopt);
    // A pipe is never opened, so nothing waits for a writer.
    fs::remove(log);
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    EXPECT_EQ(read_run_start(log), std::nullopt);
}

TEST(LogHeader, TimeStampsAndTheHeaderLines) {
    // The 999 ms are cut off, not rounded up: the result stays at second 20.
    EXPECT_EQ(format_utc_time(std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000999))),
              "2023-11-14 22:13:20 UTC");
    EXPECT_TRUE(std::regex_match(report_timestamp(), std::regex("\\d{8}-\\d{6}")));
    EXPECT_EQ(report_header_lines({}), "Vantorque Native v0.20.0\r\n");
    // Each line passed in gets its own line end, and the program's line comes first.
    EXPECT_EQ(report_header_lines({"System: a", "Graphics: b"}),
              "Vantorque Native v0.20.0\r\nSystem: a\r\nGraphics: b\r\n");
    // Called without lines, the function supplies the system's own, beginning with "System: ".
    EXPECT_EQ(report_header_lines().rfind("Vantorque Native v0.20.0\r\nSystem: ", 0), 0u);
}

}  // namespace
