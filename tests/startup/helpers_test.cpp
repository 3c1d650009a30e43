// The start-up helpers in the test process: Windows argument quoting, path values that
// rejoin split words, path rules, the data-file search, remembered paths, file digests,
// the disc speed words, text helpers and the host teardown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/hash/checksum.h"
#include "files.h"
#include "host/files/file_sha256.h"
#include "devices/sio/memcard.h"
#include "host/files/host_paths.h"
#include "host/host_helpers.h"
#include "host/host_teardown.h"
#include "host/startup/command_line.h"
#include "host/startup/disc_speed.h"
#include "host/startup/media_choice.h"
#include "platform/command_quote.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Calls the start-up helpers directly and compares their results with tables of literal inputs and
// outputs. Most of them are plain functions of their arguments, and those that touch files work on
// temporary folders made for the test. Two groups depend on state shared by the whole process: the
// data folder, which its test sets and later clears, and the memory cards with their teardown,
// where the order of the calls is what is being tested.
TEST(DiscSpeed, WordsGiveTheDivisor) {
    struct Case {
        const char* word;
        int32_t divisor;
    };
    // The match is exact, so "Instant" with a capital is not "instant"; a word that is not known,
    // the empty one included, gives 1.
    const Case cases[] = {{"instant", 0}, {"4x", 4}, {"2x", 2}, {"1x", 1}, {"", 1}, {"Instant", 1}, {"8x", 1}};
    for (const Case& c : cases) EXPECT_EQ(disc_speed_divisor(c.word), c.divisor) << c.word;
}

// An argument is quoted when it is empty or holds a blank, a tab, a vertical tab or a quote.
// Backslashes are doubled only where a quote follows them, be it an inner one or the closing one,
// because elsewhere they stand for themselves.
TEST(CommandQuote, RelaunchFormQuotesOnlyWhatNeedsIt) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"C:\\dir\\", "C:\\dir\\"},                   // a final backslash without blanks stays
        {"two words", "\"two words\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},           // two backslashes and a quote: five and the quote
        {"end dir\\\\", "\"end dir\\\\\\\\\""},       // two at the end: four before the closing quote
        {"tab\there", "\"tab\there\""},
        {"v\vt", "\"v\vt\""},
        {"a\\b c", "\"a\\b c\""},                     // inner backslashes are copied
    };
    for (const Case& c : cases) EXPECT_EQ(host_command_argument(c.in), c.out) << c.in;
}

TEST(CommandQuote, CommandLineJoinsWithBlanksAndTakesNullAsEmpty) {
    const char* argv[] = {"prog", "a b", nullptr, "x"};
    char* line = host_build_command_line(4, argv);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "prog \"a b\" \"\" x");
    // The line is handed over to the caller, who releases it with free and not with delete.
    std::free(line);
}

// Here even words without blanks are quoted, so the final backslash of the disc folder must be
// doubled or it would escape the closing quote. In the last argument one backslash before a quote
// becomes three: two for itself and one for the quote.
TEST(CommandQuote, DiscRelaunchQuotesEveryElement) {
    EXPECT_EQ(host_relaunch_disc_command("C:\\Games\\back.exe", "D:\\discs\\", {"--headless", "say \"x\\\""}),
              "\"C:\\Games\\back.exe\" \"--disc\" \"D:\\discs\\\\\" \"--headless\" \"say \\\"x\\\\\\\"\"");
}

// The index enters on the option and leaves on the last word used, so the caller's loop goes on
// with the next one. In the first row "My" and "My Games" do not exist but "My Games bios.bin"
// does, so the search has to go on past a miss; it ends on 4 and "rest" stays unread.
TEST(ArgPath, RejoinsTheLongestExistingRun) {
    vt_test::TempDir dir;
    dir.write("My Games bios.bin", "x");
    const std::string base = dir.path() + "/My";
    struct Case {
        std::vector<std::string> argv;
        std::string value;
        int end;
    };
    const Case cases[] = {
        {{"p", "--bios", base, "Games", "bios.bin", "rest"}, dir.path() + "/My Games bios.bin", 4},
        {{"p", "--bios", base, "Games", "--disc", "x"}, base, 2},   // nothing exists: the single word
        {{"p", "--bios", "--weird", "x"}, "--weird", 2},             // the first word whatever it begins with
        {{"p", "--bios", base, "Games", "bios.bin"}, dir.path() + "/My Games bios.bin", 4},
    };
    for (const Case& c : cases) {
        // These pointers refer to the strings in the row, which outlive the call.
        std::vector<const char*> argv;
        for (const std::string& a : c.argv) argv.push_back(a.c_str());
        int index = 1;
        EXPECT_EQ(host_arg_path(int(argv.size()), argv.data(), &index), c.value);
        EXPECT_EQ(index, c.end);
    }
}

TEST(CommandLineParse, OptionsFillTheStartupValues) {
    const char* argv[] = {"p", "--renderer", "vulkan", "--window-title", "T", "--net-bind",
                          "0123456789012345678901234567890123456789012345678901234567890123456789",
                          "--net-slot", "-3x", "--net-session-id", "42", "--renderer", "metal", "--headless-opengl",
                          "bios.bin", "--bios", "other.bin"};
    startup_options o;
    parse_command_line(int(std::size(argv)), argv, &o);
    EXPECT_EQ(o.renderer_kind, 2);
    EXPECT_EQ(o.window_title, "T");
    // The address given has 70 characters and is cut to 63.
    EXPECT_EQ(o.net.bind.size(), 63u);
    // The number is read up to the first character that does not fit, so "-3x" gives -3.
    EXPECT_EQ(o.net.slot, -3);
    EXPECT_EQ(o.net.session_id, 42u);
    // No option asks for netplay by itself here; the --net- options switch it on.
    EXPECT_TRUE(o.netplay);
    EXPECT_TRUE(o.headless && o.headless_opengl);
    EXPECT_EQ(o.bios_path, "other.bin");  // --bios replaces a positional BIOS
    EXPECT_TRUE(o.bios_given);
}

TEST(PathRules, RebaseAndRedirect) {
    vt_test::TempDir dir;
    const fs::path from = fs::path(dir.path()) / "prog", to = fs::path(dir.path()) / "data";
    fs::create_directories(from / "cards");
    EXPECT_EQ(rebase_path(from / "cards/c1.mcd", from, to), to / "cards/c1.mcd");
    EXPECT_EQ(rebase_path(from, from, to), to);
    // The dots are resolved before the path is moved, so cards/../x.mcd ends up directly in the
    // new folder.
    EXPECT_EQ(rebase_path(from / "cards/../x.mcd", from, to), to / "x.mcd");
    // A path outside the old folder is left alone.
    EXPECT_EQ(rebase_path("/elsewhere/x", from, to), fs::path("/elsewhere/x"));
    EXPECT_EQ(host_resolve_path("/base", "f.bin"), fs::path("/base/f.bin"));
    // An absolute path is returned as written; path comparison goes element by element, so a
    // dropped "." would fail here.
    EXPECT_EQ(host_resolve_path("/base", "/abs/./f"), fs::path("/abs/./f"));
    EXPECT_EQ(host_resolve_path("", "f.bin"), fs::current_path() / "f.bin");
    EXPECT_EQ(config_path_relative_to(from / "cards", from), fs::path("cards"));
    // A path outside the base stays absolute and does not become one that climbs out with "..".
    EXPECT_EQ(config_path_relative_to(to / "x", from), to / "x");
}

TEST(PathRules, AncestorSearchStartsAtTheFolderOfAFile) {
    vt_test::TempDir dir;
    const fs::path root(dir.path());
    fs::create_directories(root / "a/b/c");
    dir.write("a/game.toml", "");
    dir.write("a/b/c/file", "");
    EXPECT_EQ(find_ancestor_containing(root / "a/b/c", "game.toml"), root / "a");
    EXPECT_EQ(find_ancestor_containing(root / "a/b/c/file", "game.toml"), root / "a");
    // The search climbs to the root of the file system, so this name must not exist in any folder
    // above the temporary one either.
    EXPECT_EQ(find_ancestor_containing(root / "a/b/c", "no-such-file-anywhere.xyz"), fs::path());
}

TEST(RememberedPaths, WrittenRelativeToTheProgramAndReadBackAbsolute) {
    vt_test::TempDir dir;
    // The data folder now differs from the program's folder, which shows that the cfg files live
    // in the first while relative paths inside them count from the second.
    host_set_data_dir(dir.path());
    const fs::path exe = host_exe_dir("");
    write_remembered_path("", "bios.cfg", exe / "sub/bios.bin");
    EXPECT_EQ(vt_test::read_file(dir.path() + "/bios.cfg"), "sub/bios.bin\n");
    // The file itself need not exist: weakly_canonical accepts a missing tail.
    EXPECT_EQ(read_remembered_path("", "bios.cfg"), fs::weakly_canonical(exe / "sub/bios.bin"));

    write_remembered_path("", "disc.cfg", "/discs/x.cue");
    EXPECT_EQ(vt_test::read_file(dir.path() + "/disc.cfg"), "/discs/x.cue\n");
    // An absolute path comes back as written, even through a link.
    fs::create_directories(dir.path() + "/real");
    fs::create_directory_symlink(dir.path() + "/real", dir.path() + "/link");
    const fs::path linked = fs::path(dir.path()) / "link/x.cue";
    write_remembered_path("", "linked.cfg", linked);
    EXPECT_EQ(read_remembered_path("", "linked.cfg"), linked);

    // Only the first line counts, and its carriage return must not become part of the path.
    dir.write("crlf.cfg", "rel/a.bin\r\nignored\n");
    EXPECT_EQ(read_remembered_path("", "crlf.cfg"), fs::weakly_canonical(exe / "rel/a.bin"));
    // An empty first line means that no path is remembered; the second line is not tried instead.
    dir.write("empty.cfg", "\n/later/line\n");
    EXPECT_EQ(read_remembered_path("", "empty.cfg"), fs::path());
    EXPECT_EQ(read_remembered_path("", "missing.cfg"), fs::path());
    // The setting lasts for the whole process, so it is cleared for the tests that follow; with
    // none set, the data folder is the program's own.
    host_set_data_dir({});
    EXPECT_EQ(host_data_dir(""), exe);
}

// The model is matched without regard to case, extension or a prefix such as "ps-", in the folder
// of the requested file and in a bios folder below it. With no dump of that model, the requested
// path comes back unchanged.
TEST(BiosPaths, ModelKeyLookupFindsARenamedDump) {
    vt_test::TempDir dir;
    const fs::path root(dir.path());
    fs::create_directories(root / "bios");
    dir.write("bios/ps-scph1001.bin", "x");
    EXPECT_EQ(resolve_bios_path((root / "SCPH1001.BIN").string(), ""), root / "bios/ps-scph1001.bin");
    EXPECT_EQ(resolve_bios_path((root / "bios/SCPH1001.ROM").string(), ""), root / "bios/ps-scph1001.bin");
    EXPECT_EQ(resolve_bios_path((root / "SCPH7502.BIN").string(), ""), root / "SCPH7502.BIN");
    EXPECT_EQ(resolve_bios_path("", ""), fs::path());
}

TEST(FileSha256, DigestsAndFailures) {
    vt_test::TempDir dir;
    uint8_t d[32] = {};
    ASSERT_EQ(file_sha256(dir.write("empty", "").c_str(), d), 0);
    // First and last byte of the well-known SHA-256 digest of empty input; those of "abc" follow
    // below.
    EXPECT_EQ(d[0], 0xE3);
    EXPECT_EQ(d[31], 0x55);
    uint8_t abc[32];
    ASSERT_EQ(file_sha256(dir.write("abc", "abc").c_str(), abc), 0);
    EXPECT_EQ(abc[0], 0xBA);
    EXPECT_EQ(abc[31], 0xAD);
    // Exactly one block, and one block and a bit, against the digest of the bytes in one piece.
    for (const size_t size : {size_t(1) << 20, (size_t(1) << 20) + 3}) {
        std::string bytes(size, 'a');
        // The last byte differs from the rest, so a tail that is lost or read twice changes the
        // digest.
        bytes[size - 1] = 'z';
        uint8_t from_file[32], whole[32];
        ASSERT_EQ(file_sha256(dir.write("big", bytes).c_str(), from_file), 0);
        sha256(bytes.data(), bytes.size(), whole);
        EXPECT_EQ(std::memcmp(from_file, whole, 32), 0) << size;
    }
    uint8_t untouched[32];
    std::memset(untouched, 0x5A, sizeof untouched);
    // A file that cannot be opened gives 1 and leaves the caller's buffer as it was.
    EXPECT_EQ(file_sha256((dir.path() + "/missing").c_str(), untouched), 1);
    EXPECT_EQ(untouched[0], 0x5A);
}

TEST(StringToUpper, OnlyAsciiLettersChange) {
    // The characters @ [ ` { sit right beside the letter ranges in ASCII and catch a bound that is
    // off by one; the two-byte UTF-8 letters must pass through whole.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"slus_999.99", "SLUS_999.99"}, {"", ""}, {"AZaz@[`{", "AZAZ@[`{"}, {"disc \xC3\xA9t\xC3\xA9", "DISC \xC3\xA9T\xC3\xA9"}};
    for (const auto& c : cases) EXPECT_EQ(string_to_upper(c.in), c.out) << c.in;
}

TEST(CodePage, PathsPassAsUtf8) { EXPECT_TRUE(host_utf8_code_page_active()); }

// The teardown writes the cards back once; what it released stays released.
TEST(HostTeardown, WritesTheCardsBackOnce) {
    vt_test::TempDir dir;
    const memcard_paths paths{nullptr, 1, nullptr, 0};
    memcard_load(dir.path().c_str(), &paths);
    const std::string card = dir.path() + "/card1.mcd";
    const std::string formatted = vt_test::read_file(card);
    ASSERT_EQ(formatted.size(), MEMCARD_SIZE);
    uint8_t first[MEMCARD_SECTOR_SIZE], second[MEMCARD_SECTOR_SIZE];
    std::memset(first, 0x5A, sizeof first);
    std::memset(second, 0xA5, sizeof second);

    // This early call must not use up the single write-back, or the one after the hold would do
    // nothing.
    host_teardown();  // nothing held yet
    // The sector changes in memory first; the file gets it only from the teardown after the hold.
    ASSERT_EQ(memcard_write_sector(0, 5, first), 0);
    host_teardown_hold_cards();
    host_teardown();
    const std::string written = vt_test::read_file(card);
    EXPECT_EQ(written.substr(5 * MEMCARD_SECTOR_SIZE, MEMCARD_SECTOR_SIZE), std::string(MEMCARD_SECTOR_SIZE, '\x5A'));

    // The card in memory still takes the write, but the hold ended with the previous teardown, so
    // sector 6 must not reach the file.
    ASSERT_EQ(memcard_write_sector(0, 6, second), 0);
    host_teardown();
    EXPECT_EQ(vt_test::read_file(card), written) << "a second teardown writes nothing";
}

}  // namespace
