// game_options.toml rows, and the persistent options file: what is accepted at start,
// what the status reports, and when and how the file is rewritten at exit.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <toml.hpp>

#include "child_process.h"
#include "config/settings/game_options.h"
#include "config/settings/game_options_table.h"
#include "core/bus/mem.h"
#include "files.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) { return vt_test::read_file(path.string()); }

// Writes the text to a temporary file, loads it, and turns the result into one string so that a
// table of cases can compare rows and failures alike. A row reads "name address size store_pc",
// with "min..max" added when a range is present, and ends in a semicolon. Library exceptions
// become fixed words because their texts are not under test, while the loader's own runtime_error
// messages are compared in full.
std::string table_outcome(const std::string& text) {
    vt_test::TempDir dir;
    try {
        std::string rows;
        for (const game_option_entry& r : load_game_option_table(dir.write("game_options.toml", text))) {
            std::ostringstream row;
            // std::hex stays in force on a stream, so std::dec has to come back before the size
            // and before the range.
            row << r.name << " 0x" << std::hex << r.addr << std::dec << " " << r.size << " 0x" << std::hex
                << r.init_store_pc << std::dec;
            if (r.has_range) row << " " << r.min << ".." << r.max;
            rows += row.str() + ";";
        }
        return rows;
    } catch (const toml::syntax_error&) {
        return "<syntax error>";
    } catch (const toml::type_error&) {
        return "<type error>";
    } catch (const std::out_of_range&) {
        return "<missing key>";
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

// A max alone creates a range from 0, but a min alone creates none. An absent init_store_pc reads
// as 0. Addresses are hex with or without the 0x prefix.
TEST(GameOptionTable, Rows) {
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"no option key", "[other]\nx = 1\n", ""},
        {"every key", "[[option]]\nname = \"volume\"\naddr = \"0x800A0000\"\nsize = 1\ninit_store_pc = \"80012344\"\n"
                      "min = 1\nmax = 9\n",
         "volume 0x800a0000 1 0x80012344 1..9;"},
        {"max alone starts at 0", "[[option]]\nname = \"a\"\naddr = \"0x10\"\nsize = 2\nmax = 3\n", "a 0x10 2 0x0 0..3;"},
        {"min alone is ignored", "[[option]]\nname = \"a\"\naddr = \"0x10\"\nsize = 1\nmin = 3\n", "a 0x10 1 0x0;"},
        {"file order", "[[option]]\nname = \"b\"\naddr = \"2\"\nsize = 1\n[[option]]\nname = \"a\"\naddr = \"1\"\nsize = 1\n",
         "b 0x2 1 0x0;a 0x1 1 0x0;"},
        {"size 3", "[[option]]\nname = \"a\"\naddr = \"0x10\"\nsize = 3\n", "game_options [[option]] 'a' size must be 1 or 2: 3"},
        {"max below min", "[[option]]\nname = \"a\"\naddr = \"0x10\"\nsize = 1\nmin = 5\nmax = 4\n",
         "game_options 'a' max (4) < min (5)"},
        {"bad address", "[[option]]\nname = \"a\"\naddr = \"zz\"\nsize = 1\n",
         "config field 'game_options [[option]] 'a' addr': expected hex string, got 'zz' (invalid stoul argument)"},
        {"bad store pc", "[[option]]\nname = \"a\"\naddr = \"1\"\nsize = 1\ninit_store_pc = \"-\"\n",
         "config field 'game_options 'a' init_store_pc': expected hex string, got '-' (invalid stoul argument)"},
        {"no name", "[[option]]\naddr = \"0x10\"\nsize = 1\n", "<missing key>"},
        {"address a number", "[[option]]\nname = \"a\"\naddr = 16\nsize = 1\n", "<type error>"},
        {"max a string", "[[option]]\nname = \"a\"\naddr = \"1\"\nsize = 1\nmax = \"3\"\n", "<type error>"},
        {"not TOML", "[[option]\n", "<syntax error>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table_outcome(c.text), c.expected);
    }
    // An empty path and a path without a file both give an empty table, not an exception.
    EXPECT_TRUE(load_game_option_table("").empty());
    EXPECT_TRUE(load_game_option_table("/no/such/game_options.toml").empty());
}

constexpr uint32_t kRam = 0x100000;  // physical RAM offset of the test variables
// The KSEG0 address of the same bytes: 0x80100000, as it appears in the status text.
constexpr uint32_t kBase = 0x80000000u + kRam;

// Guest RAM is one for the whole program: every test starts and ends with it clear.
class GameOptions : public ::testing::Test {
protected:
    // Both steps are needed. A save looks at the current RAM values as well as at what was loaded,
    // so leftovers of either kind would change the outcome of the next test.
    void SetUp() override {
        std::memset(mem_ram() + kRam, 0, 64);
        game_options_reset();
    }
    // Runs even when a fatal assertion has ended the test body early.
    void TearDown() override {
        std::memset(mem_ram() + kRam, 0, 64);
        game_options_reset();
    }

    // "volume": one byte at kBase, 0..3; "speed": two bytes at kBase + 2, any value.
    void arm(const fs::path& file) {
        // The arrays run in parallel: index i describes one option throughout. Starting "speed" at
        // kBase + 2 keeps the two-byte value aligned and leaves one unused byte after "volume".
        const uint32_t addrs[] = {kBase, kBase + 2};
        const int32_t sizes[] = {1, 2};
        const char* names[] = {"volume", "speed"};
        const int32_t mins[] = {0, INT32_MIN};
        const int32_t maxs[] = {3, INT32_MAX};
        game_options_load(file.c_str(), 2, addrs, sizes, names, mins, maxs);
    }

    // The returned length is what the full text needs, so a length below the buffer size proves
    // that nothing was cut.
    static std::string status() {
        std::vector<char> text(8192);
        const size_t n = game_options_status_json(text.data(), text.size());
        EXPECT_LT(n, text.size());
        return text.data();
    }

    vt_test::TempDir dir;
    // Must stay below dir, because members are initialized in declaration order and this one reads
    // dir's path. Only the name is made here; no file exists until a test writes one.
    fs::path file = fs::path(dir.path()) / "SLUS-00001.options";
};

// The counters and each field's loaded value and flag, out of the status text.
std::string summary(const std::string& json) {
    std::smatch m;
    std::string out;
    // Expects the counters next to each other in this order. If the status layout changes, nothing
    // matches and the summary lacks its first part.
    if (std::regex_search(json, m,
                          std::regex("\"have_file\":(\\d+),\"fopen\":(\\d+),\"matched\":(\\d+),\"rejected\":(\\d+),"
                                     "\"version_rejected\":(\\d+)")))
        out = "have " + m.str(1) + " open " + m.str(2) + " matched " + m.str(3) + " rejected " + m.str(4) +
              " version " + m.str(5);
    // The lazy .*? stops at the nearest "loaded", so a name is paired with its own value and not
    // with that of a later field.
    const std::regex field("\"name\":\"(\\w+)\".*?\"loaded\":(\\d+),\"valid\":(\\d)");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), field); it != std::sregex_iterator(); ++it)
        out += "; " + it->str(1) + (it->str(3) == "1" ? " = " + it->str(2) : " -");
    return out;
}

// Values are read with an automatic base: 0x10 is 16 and 010 is 8. With volume limited to 0..3,
// both 4 and -1 count as rejected. The matched counter counts lines, not options, so two volume
// lines and one speed line make 3, and the last volume wins. A format_version above 1 ends the
// reading: a value taken before it stays, but have_file is 0.
TEST_F(GameOptions, FileLinesAreCheckedAgainstTheRanges) {
    const struct {
        const char* name;
        const char* text;  // null: no file
        const char* expected;
    } cases[] = {
        {"no file", nullptr, "have 0 open 0 matched 0 rejected 0 version 0; volume -; speed -"},
        {"both taken, automatic base", "volume=3\r\nspeed=0x10\r\n",
         "have 1 open 1 matched 2 rejected 0 version 0; volume = 3; speed = 16"},
        {"octal, refusals", "volume=4\nvolume=-1\nspeed=010\n",
         "have 1 open 1 matched 1 rejected 2 version 0; volume -; speed = 8"},
        {"spaces belong to the key", "volume = 2\n", "have 0 open 1 matched 0 rejected 0 version 0; volume -; speed -"},
        {"too new at the top", "format_version=2\nvolume=1\n",
         "have 0 open 1 matched 0 rejected 0 version 1; volume -; speed -"},
        {"too new below a value", "volume=1\nformat_version=2\nspeed=5\n",
         "have 0 open 1 matched 0 rejected 0 version 1; volume = 1; speed -"},
        {"comments, blanks, no equals sign, repeats",
         "# c\n\n\r\nvolume\nformat_version=1\nformat_version=-3\nvolume=2\nvolume=1\nother=1\nspeed=x\n",
         "have 1 open 1 matched 3 rejected 0 version 0; volume = 1; speed = 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.text) std::ofstream(file, std::ios::binary) << c.text;
        // Loads after the file is written, since this call reads it. It also starts the counters
        // afresh, so the cases don't add up.
        arm(file);
        EXPECT_EQ(summary(status()), c.expected);
    }
}

// Compares the complete JSON text with awkward characters in the path and in an option name, then
// asks for it again with a buffer that is too small.
TEST_F(GameOptions, StatusEscapesNamesAndPath) {
    EXPECT_EQ(status(), "{\"count\":0,\"have_file\":0,\"fopen\":0,\"matched\":0,\"rejected\":0,"
                        "\"version_rejected\":0,\"format_version\":1,\"path\":\"\",\"fields\":[]}");
    const fs::path odd = fs::path(dir.path()) / "a\"b\\c.options";
    std::ofstream(odd) << "q\"\\\t=7\n";
    // The é takes bytes 31 and 32. Its first half is dropped together with the rest, so the JSON
    // shows just the 30 letters and stays valid UTF-8.
    const std::string long_name = std::string(30, 'n') + "\xc3\xa9" + "tail";  // cut inside the é
    const uint32_t addrs[] = {kBase, kBase + 2};
    const int32_t sizes[] = {1, 2};
    const char* names[] = {"q\"\\\t", long_name.c_str()};
    // Null range arrays give both options the full int32 range, as the expected text shows.
    game_options_load(odd.c_str(), 2, addrs, sizes, names, nullptr, nullptr);
    // Little-endian 0x1234, reported as "cur" 4660. The first option shows "loaded" 7 but "cur" 0,
    // so the loaded value has not been put into RAM at this point.
    mem_ram()[kRam + 2] = 0x34;
    mem_ram()[kRam + 3] = 0x12;
    const std::string path_json = dir.path() + "/a\\\"b\\\\c.options";
    const std::string expected =
        "{\"count\":2,\"have_file\":1,\"fopen\":1,\"matched\":1,\"rejected\":0,\"version_rejected\":0,"
        "\"format_version\":1,\"path\":\"" + path_json + "\",\"fields\":["
        "{\"name\":\"q\\\"\\\\\\u0009\",\"addr\":\"0x80100000\",\"size\":1,\"min\":-2147483648,\"max\":2147483647,"
        "\"loaded\":7,\"valid\":1,\"cur\":0},"
        "{\"name\":\"" + std::string(30, 'n') + "\",\"addr\":\"0x80100002\",\"size\":2,\"min\":-2147483648,"
        "\"max\":2147483647,\"loaded\":0,\"valid\":0,\"cur\":4660}]}";
    EXPECT_EQ(status(), expected);

    // A short buffer: the fields are left out, the text is cut and ended, and the
    // length says how long it would have been.
    char small[40];
    // Filled with a visible letter so that the comparison below works only if a terminator was
    // really written.
    std::memset(small, 'x', sizeof small);
    const size_t n = game_options_status_json(small, sizeof small);
    // The 10 is the length of the searched text, so the head ends just after the opening bracket
    // and closes with an empty list.
    const std::string head = expected.substr(0, expected.find("\"fields\":[") + 10) + "]}";
    EXPECT_EQ(n, head.size());
    EXPECT_EQ(std::string(small), head.substr(0, sizeof small - 1));
}

// Offers 40 options and expects the first 32, o0 to o31, to be kept.
TEST_F(GameOptions, ArmsAtMostThirtyTwo) {
    std::vector<uint32_t> addrs(40, kBase);
    std::vector<int32_t> sizes(40, 1);
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("o" + std::to_string(i));
    // The pointers are taken only after names is complete; growing that vector could move the
    // strings and leave earlier pointers dangling.
    std::vector<const char*> name_ptrs;
    for (const auto& n : names) name_ptrs.push_back(n.c_str());
    game_options_load(file.c_str(), 40, addrs.data(), sizes.data(), name_ptrs.data(), nullptr, nullptr);
    const std::string json = status();
    EXPECT_EQ(json.rfind("{\"count\":32,", 0), 0u) << json;
    EXPECT_NE(json.find("\"o31\""), std::string::npos);
    EXPECT_EQ(json.find("\"o32\""), std::string::npos);
}

// A save writes if a file was accepted at start or if a current value is not zero. A refused file
// with zero values is therefore left exactly as it was, while an accepted one is rewritten even
// when its values have gone back to 0. The range applies to loading only: 200 is written although
// volume's maximum is 3.
TEST_F(GameOptions, SaveWritesOnlyForATouchedGame) {
    const std::string header = "# Persistent game options (issue #5). Written by the runtime on exit.\r\nformat_version=1\r\n";
    const struct {
        const char* name;
        const char* before;  // file at start; null: none
        uint8_t ram[4];      // volume, -, speed low, speed high
        const char* after;   // null: no file, or the one from before unchanged
    } cases[] = {
        {"untouched game, no file", nullptr, {0, 0, 0, 0}, nullptr},
        {"values set", nullptr, {2, 0, 0x34, 0x12}, "volume=2\r\nspeed=4660\r\n"},
        {"loaded file, values back to zero", "volume=1\n", {0, 0, 0, 0}, "volume=0\r\nspeed=0\r\n"},
        {"file refused, zero values", "volume=1\nformat_version=9\n", {0, 0, 0, 0}, nullptr},
        {"values above a range are saved as they are", nullptr, {200, 0, 0, 0}, "volume=200\r\nspeed=0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.before) std::ofstream(file, std::ios::binary) << c.before;
        arm(file);
        // Done after arming, so these bytes stand for what the game has in memory at exit. Bytes
        // 0x34, 0x12 give speed 4660.
        std::memcpy(mem_ram() + kRam, c.ram, 4);
        game_options_save();
        if (c.after) EXPECT_EQ(slurp(file), header + c.after);
        else if (c.before) EXPECT_EQ(slurp(file), c.before);
        else EXPECT_FALSE(fs::exists(file));
        // Counts the directory entries, so a temporary file left behind by the save would also
        // fail the case.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), c.before || c.after ? 1 : 0);
    }
    game_options_load(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    game_options_save();  // nothing armed: nothing to do
    EXPECT_EQ(slurp(file), header + "volume=200\r\nspeed=0\r\n");
}

// Makes the write run out of room and checks that the earlier file survives byte for byte. The
// file was accepted and volume is 3, so the save has a reason to write.
TEST_F(GameOptions, AWriteThatFailsHalfwayKeepsTheOldFile) {
    const std::string old = "volume=1\r\nspeed=2\r\n";
    std::ofstream(file, std::ios::binary) << old;
    arm(file);
    mem_ram()[kRam] = 3;
    // Runs in a child process because the size limit and the ignored signal would otherwise stay
    // in force for the tests that follow.
    const auto child = vt_test::run_in_child([] {
        // By default SIGXFSZ ends the process at the limit. With the signal ignored, the write
        // fails with an error instead, and the save has to handle it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{40, 40};  // room for part of the header only
        ::setrlimit(RLIMIT_FSIZE, &limit);
        game_options_save();
    });
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(slurp(file), old);
    // The partly written output must be gone too, leaving the old file as the only entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
