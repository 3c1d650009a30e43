// state.toml: what the writer puts down, what the reader takes back, and how each of them
// refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "files.h"
#include "mods/packages/mod_package_manager.h"
#include "mods/packages/mod_values.h"
#include "no_bypass.h"

namespace {

using namespace MorvelantV4;
namespace fs = std::filesystem;

// Sends a manager's choices through state.toml in both directions and compares whole file texts,
// values read back and messages. The writer looks at the catalog to tell legacy, known and absent
// packages apart, so tests fill the catalog before they write. It goes through state.toml.tmp,
// which must be gone after a success, and a failed write must leave the old file as it was. The
// reader replaces the choices held in memory and stops at the first fault.
class State : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("vt_state_" + std::to_string(getpid()));
    fs::path state = dir / "state.toml";
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override {
        // One test takes the write permission from this folder. Without it back, an ordinary user
        // could not delete the files inside.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }

    void put(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        // Binary mode and truncation make the file hold exactly the bytes of text, which the tests
        // with control bytes and broken UTF-8 rely on.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    // The reader's message without the state file's path; "" when it read the file.
    std::string read(const std::string& text, ModPackageManager& m) {
        // Overwrites the state file before reading, so whatever a test wrote there earlier is
        // gone.
        put(state, text);
        std::string error;
        if (m.read_mod_state(&error)) return "";
        const std::string prefix = state.string() + ": ";
        // EXPECT and not ASSERT, since gtest's fatal assertions need a function that returns void.
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        return error.substr(prefix.size());
    }
};

// An installed version with one feature: the legacy one, or "speed".
ModPackage package(const std::string& id, bool legacy, bool default_enabled = false) {
    ModPackage p;
    p.id = id;
    p.version = "1.0.0";
    ModFeature f;
    f.id = legacy ? "legacy" : "speed";
    f.legacy = legacy;
    f.default_enabled = default_enabled;
    p.features.push_back(f);
    return p;
}

TEST(TomlQuote, EscapesWhatTomlForbidsRaw) {
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"l\nr\r", "\"l\\nr\\r\""},
        {std::string("t\t\x01\x1f\x7f", 5), "\"t\\u0009\\u0001\\u001F\\u007F\""},
        {"speed.max", "\"speed.max\""},
        {"\xc3\xa9", "\"\xc3\xa9\""},  // UTF-8 goes as it is
    };
    for (const auto& c : cases) EXPECT_EQ(toml_quote(c.text), c.quoted) << c.text;
}

TEST_F(State, LayoutOfTheWriter) {
    ModPackageManager m(dir);
    // The writer needs both entries: leg is known to be legacy, feat to have a feature that is on
    // by default, and gone is left out on purpose.
    m.catalog["leg"]["1.0.0"] = package("leg", true);
    m.catalog["feat"]["1.0.0"] = package("feat", false, true);
    m.quick_mods = {{"b", false}, {"a", true}};
    m.shared_sources["disc2"] = "/media/a b/disc.bin";
    // For a legacy package the switch and the values are written into its [[package]] table.
    m.selections["leg"].enabled = true;
    m.selections["leg"].values = {{"speed.max", "7"}};
    m.selections["gone"].version = "2.0.0";
    m.selections["gone"].enabled = true;  // not installed: id and version only
    m.selections["gone"].values = {{"x", "1"}};
    // The state in effect is written, not the stored flag: nobody set enabled here, yet the file
    // says true.
    m.selections["feat"].features["speed"].values["speed.max"] = "3";  // not explicit: default_enabled
    m.selections["feat"].features["pack.v2"].resources["tex"] = "/p/t";  // unknown feature: its own flag
    m.selections["feat"].features["pack.v2"].enabled = true;
    std::string error;
    ASSERT_TRUE(m.write_mod_state(&error)) << error;
    // Fixes the whole text: quick mods, sources, packages, then features, each sorted by id, so
    // "a" comes before "b" and pack.v2 before speed. feat gets no enabled line in its package
    // table because its features carry their own. Keys are quoted, which keeps "speed.max" one key
    // instead of a table named speed.
    EXPECT_EQ(vt_test::read_file(state.string()),
              "format_version = 2\n"
              "\n[quick_mods]\n\"a\" = true\n\"b\" = false\n"
              "\n[sources]\n\"disc2\" = \"/media/a b/disc.bin\"\n"
              "\n[[package]]\nid = \"feat\"\n"
              "\n[[package]]\nid = \"gone\"\nversion = \"2.0.0\"\n"
              "\n[[package]]\nid = \"leg\"\nenabled = true\n[package.values]\n\"speed.max\" = \"7\"\n"
              "\n[[feature]]\npackage_id = \"feat\"\nid = \"pack.v2\"\nenabled = true\n[feature.resources]\n\"tex\" = \"/p/t\"\n"
              "\n[[feature]]\npackage_id = \"feat\"\nid = \"speed\"\nenabled = true\n[feature.values]\n\"speed.max\" = \"3\"\n");
    EXPECT_FALSE(fs::exists(dir / "state.toml.tmp"));
}

// Ids with dots once became dotted keys and control bytes went out raw, so the next start
// refused the file and ran without mods.
TEST_F(State, HostileKeysAndValuesRoundTripAndANewManagerBootsFromThem) {
    // A real manifest on disk, because the second manager must find the package by its own rescan.
    put(dir / "installed/feat/1.0.0/manifest.toml",
        "format_version = 11\nid = \"feat\"\nversion = \"1.0.0\"\nname = \"F\"\n[[target]]\ngame_id = \"G\"\n"
        "[[feature]]\nid = \"speed\"\nname = \"S\"\ndefault_enabled = true\n"
        "[[option]]\nfeature = \"speed\"\nid = \"speed.max\"\nlabel = \"M\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 1\n"
        "[[resource]]\nfeature = \"speed\"\nid = \"pack.v2\"\nlabel = \"P\"\n");
    // Quote, backslash, tab and a control byte in one value. The blank after \x01 also ends the
    // hex escape; an e directly behind it would be taken as another digit.
    const std::string hostile = std::string("q\"b\\s\tc\x01 end");
    ModPackageManager m(dir);
    std::string error;
    ASSERT_TRUE(m.rescan(&error)) << error;
    ModFeatureSelection& speed = m.selections["feat"].features["speed"];
    // Off by explicit choice while the manifest says on by default, so a lost choice would show as
    // an enabled feature.
    speed.enabled = false;
    speed.explicit_choice = true;
    // The manifest has no option note.text; its value must come through the file all the same.
    speed.values = {{"speed.max", "4"}, {"note.text", hostile}};
    speed.resources = {{"pack.v2", "/home/me/my packs/v2.bin"}};
    m.shared_sources["disc.two"] = "/media/with blank/d\x01.bin";
    m.quick_mods["speed.quick"] = true;
    ASSERT_TRUE(m.write_mod_state(&error)) << error;

    // This manager knows only what is on disk, so all that matches below has passed through the
    // text of the file.
    ModPackageManager booted(dir);
    ASSERT_TRUE(booted.rescan(&error)) << error;
    ASSERT_TRUE(booted.read_mod_state(&error)) << error;
    const ModFeatureSelection& back = booted.selections.at("feat").features.at("speed");
    EXPECT_EQ(back.values, speed.values);
    EXPECT_EQ(back.resources, speed.resources);
    EXPECT_TRUE(back.explicit_choice);
    EXPECT_EQ(booted.shared_sources, m.shared_sources);
    EXPECT_EQ(booted.quick_mods, m.quick_mods);
    EXPECT_FALSE(booted.feature_enabled("feat", "speed"));  // the stored choice beats default_enabled
    EXPECT_EQ(booted.current_option_value("feat", "speed", "speed.max"), "4");
}

TEST_F(State, ReaderRules) {
    // Each row is a small file with one fault and the message it must give, without the path that
    // read() strips. Option values may be strings, integers or booleans; an array, a table or a
    // fraction such as 1.5 is refused. Ids with capitals or a leading dot are refused as well.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"format_version = 3\n", "unsupported state format_version"},
        {"format_version = 0\n", "unsupported state format_version"},
        {"format_version = 2\n[sources]\n\".x\" = \"/d\"\n", "invalid shared source binding"},
        {"format_version = 2\n[sources]\nx = 5\n", "invalid shared source binding"},
        {"format_version = 2\n[[package]]\nid = \"Bad\"\n", "invalid state package id"},
        {"format_version = 2\n[[package]]\nid = \"p\"\n[package.values]\na = [1]\n", "state option values must be scalar"},
        // What the old writer made of the id "speed.max": a table, refused.
        {"format_version = 2\n[[package]]\nid = \"p\"\n[package.values]\nspeed.max = \"1\"\n", "state option values must be scalar"},
        {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"F\"\nenabled = true\n", "invalid state feature identity"},
        {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"f\"\nenabled = true\n[feature.values]\na = 1.5\n",
         "state feature option values must be scalar"},
        {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"f\"\nenabled = true\n[feature.resources]\n\"A\" = \"/x\"\n",
         "invalid state feature resource id"},
        {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"f\"\nenabled = true\n[feature.resources]\na = 1\n",
         "state feature resource paths must be strings"},
    };
    for (const auto& c : cases) {
        // A new manager for each row, so no result carries over to the next.
        ModPackageManager m(dir);
        EXPECT_EQ(read(c.text, m), c.message) << c.text;
    }
    // The library's own texts for a missing key, another type and bad syntax.
    for (const char* text : {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"f\"\n",
                             "format_version = 2\n[[package]]\nid = \"p\"\nenabled = \"yes\"\n", "format_version = \n",
                             "quick_mods = 1\n"}) {
        ModPackageManager m(dir);
        // Only the refusal is checked, since the wording belongs to the library.
        EXPECT_NE(read(text, m), "") << text;
    }
    // Bytes that are not UTF-8 inside a literal key made the library read past its buffer.
    ModPackageManager m(dir);
    // Bytes are counted from 0: the first line takes 19 with its newline, the quote is byte 19, k
    // is byte 20 and \xff byte 21. The path is in the message twice, and read() strips only the
    // first.
    EXPECT_EQ(read("format_version = 2\n'k\xff' = 1\n", m), state.string() + ": not UTF-8 text (byte 21)");
}

TEST_F(State, ReaderKeepsWhatItReadBeforeAFailure) {
    ModPackageManager m(dir);
    // Must be gone after the read, although that read fails before it reaches any package.
    m.selections["stale"].enabled = true;
    EXPECT_EQ(read("format_version = 2\n[quick_mods]\nq = true\n[sources]\n\".x\" = \"/d\"\n", m),
              "invalid shared source binding");
    // The quick mods were read before the bad binding and stay. The selections were emptied before
    // the failure, so old and new choices are not mixed.
    EXPECT_EQ(m.quick_mods, (std::map<std::string, bool>{{"q", true}}));
    EXPECT_TRUE(m.selections.empty());

    fs::remove(state);
    // Something to clear: a missing file is a success that leaves no choices, not one that keeps
    // the old ones.
    m.quick_mods["q"] = false;
    std::string error;
    EXPECT_TRUE(m.read_mod_state(&error));  // no file: nothing chosen
    EXPECT_TRUE(m.quick_mods.empty());
}

TEST_F(State, OldFilesDuplicatesAndStrayValues) {
    ModPackageManager m(dir);
    m.catalog["leg"]["1.0.0"] = package("leg", true);
    m.catalog["feat"]["1.0.0"] = package("feat", false, true);
    // A file of format 1 with oddities that must not fail it: y is not a boolean and is dropped,
    // the values 3 and true turn into texts, feat appears twice, and the feature table is passed
    // over.
    ASSERT_EQ(read("format_version = 1\n[quick_mods]\nz = true\ny = \"on\"\na = false\n"
                   "[[package]]\nid = \"leg\"\nenabled = true\nversion = \"1.0.0\"\n[package.values]\nn = 3\nb = true\ns = \"x\"\n"
                   "[[package]]\nid = \"feat\"\nenabled = true\n[package.values]\nv = \"1\"\n"
                   "[[package]]\nid = \"feat\"\n"
                   "[[feature]]\npackage_id = \"leg\"\nid = \"ignored\"\nenabled = true\n",
                   m),
              "");
    EXPECT_EQ(m.quick_mods, (std::map<std::string, bool>{{"a", false}, {"z", true}}));
    EXPECT_EQ(m.selections.at("leg").values, (std::map<std::string, std::string>{{"b", "true"}, {"n", "3"}, {"s", "x"}}));
    EXPECT_TRUE(m.selections.at("leg").features.empty());  // format 1 has no features
    EXPECT_FALSE(m.selections.at("feat").enabled);         // the later table wins wholly
    EXPECT_TRUE(m.selections.at("feat").values.empty());

    std::string error;
    ASSERT_TRUE(m.write_mod_state(&error)) << error;
    const std::string text = vt_test::read_file(state.string());
    // Writing raises the file to format 2. The package table follows the quick mods directly, so
    // an empty list of sources gets no section.
    EXPECT_EQ(text.rfind("format_version = 2\n\n[quick_mods]\n\"a\" = false\n\"z\" = true\n\n[[package]]", 0), 0u) << text;

    // Only a feature table and no [[package]] for feat: the reader has to create the selection
    // itself.
    ASSERT_EQ(read("format_version = 2\n[[feature]]\npackage_id = \"feat\"\nid = \"speed\"\nenabled = false\n", m), "");
    const ModSelection& s = m.selections.at("feat");  // made for the feature, with defaults
    EXPECT_FALSE(s.enabled);
    EXPECT_TRUE(s.version.empty());
    // A feature found in the file counts as an explicit choice, so its stored false wins over
    // default_enabled, which is true for feat.
    EXPECT_TRUE(s.features.at("speed").explicit_choice);
    EXPECT_FALSE(m.feature_enabled("feat", "speed"));
}

TEST_F(State, WriterFailuresLeaveTheOldFileWhole) {
    // The mods folder would lie below a regular file, so creating it fails with the system's text
    // for that.
    ModPackageManager blocked(dir / "file" / "mods");
    put(dir / "file", "x");
    std::string error;
    EXPECT_FALSE(blocked.write_mod_state(&error));
    EXPECT_EQ(error, "cannot create mods directory: Not a directory");
    // The failure path must also work when the caller wants no message.
    EXPECT_FALSE(blocked.write_mod_state(nullptr));

    // A stale temporary from an earlier run is replaced.
    put(dir / "state.toml.tmp", "junk");
    ModPackageManager m(dir);
    m.quick_mods["q"] = true;
    ASSERT_TRUE(m.write_mod_state(&error)) << error;
    // The content both later failures are measured against.
    const std::string old = vt_test::read_file(state.string());
    EXPECT_FALSE(fs::exists(dir / "state.toml.tmp"));

    // Bytes TOML cannot hold would make the whole file unreadable at the next start.
    ModPackageManager latin(dir);
    latin.shared_sources["disc2"] = "/media/d\xe9j\xe0.bin";
    EXPECT_FALSE(latin.write_mod_state(&error));
    EXPECT_EQ(error, "cannot write state: a path or value is not valid UTF-8");
    EXPECT_EQ(vt_test::read_file(state.string()), old);

    // Without write permission on the folder no new file can be made in it, so the temporary
    // cannot be opened. state.toml itself could still be opened for writing, so a writer that
    // worked in place would change it and be noticed.
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    // Differs from what is on disk, so a write that got through would change the file's text.
    m.quick_mods["q"] = false;
    // Root would pass over the folder's mode, so the write runs in a child that has given up that
    // right. It prints the message and exits with 1 when the write was refused, 0 when it went
    // through and 100 when the right could not be given up.
    const vt_test::ChildResult child = vt_test::run_in_child([&] {
        if (!mod_packages_test::give_up_permission_bypass()) std::_Exit(100);
        std::string message;
        const bool ok = m.write_mod_state(&message);
        std::printf("%s", message.c_str());
        // Needed before _Exit, which leaves stdio buffers unwritten.
        std::fflush(stdout);
        std::_Exit(ok ? 0 : 1);
    });
    if (child.exit_code == 100) GTEST_SKIP() << "cannot give up the right to pass over permissions";
    EXPECT_EQ(child.exit_code, 1);
    // The message names the temporary, the file that could not be opened, and not state.toml.
    EXPECT_EQ(child.out, "cannot write " + (dir / "state.toml.tmp").string());
    EXPECT_EQ(vt_test::read_file(state.string()), old);
}

}  // namespace
