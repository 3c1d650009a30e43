// Where the player data folder is, by layout and by what the player set, and every way
// of resolving it that has a message of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "launcher/shared/data_folder.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque;

namespace {

// One copy of each layout under a temporary folder, and the user's data folder.
class Layouts {
public:
    // Expected paths are built from root_ as text, so it is made canonical. Otherwise a temporary
    // folder reached through a link would differ from the resolved answers.
    Layouts() : root_(fs::canonical(dir_.path())) {
        fs::create_directories(plain());
        // The two installed forms differ in where the updater lies: next to the manifest in
        // usr/bin, but one level above it for a folder named current.
        make_files(root_ / "inst/usr/bin", {kVersionManifestName, kUpdaterName});
        make_files(root_ / "cur/current", {kVersionManifestName});
        make_files(root_ / "cur", {kUpdaterName});
        make_files(root_ / "port/current", {kVersionManifestName});
        make_files(root_ / "port", {kUpdaterName});
        fs::create_directories(root_ / "port" / kPortableMarkerName);  // a folder counts too
        fs::create_directories(xdg());
        // Points the user's data folder into the temporary tree and clears PSX_USER_DIR, so that
        // the settings of whoever runs the tests cannot change an answer. A case that needs the
        // variable sets it afterwards.
        env_.set("XDG_DATA_HOME", xdg().string());
        env_.set("PSX_USER_DIR", nullptr);
    }
    const fs::path& root() const { return root_; }
    fs::path plain() const { return root_ / "plain"; }
    fs::path installed() const { return root_ / "inst/usr/bin"; }
    fs::path installed_current() const { return root_ / "cur/current"; }
    fs::path portable() const { return root_ / "port/current"; }
    fs::path xdg() const { return root_ / "xdg"; }
    ScopedEnv& env() { return env_; }

    static void make_files(const fs::path& folder, std::initializer_list<const char*> names) {
        fs::create_directories(folder);
        for (const char* name : names) touch(folder / name);
    }
    static void touch(const fs::path& file) { std::ofstream(file.string()).put('\n'); }

private:
    // Members are built in the order declared, and root_ is computed from dir_, so dir_ has to
    // stay first.
    vt_test::TempDir dir_;
    fs::path root_;
    ScopedEnv env_;
};

// The answer of resolve_data_folder: the folder, or the text of what it raised.
std::string resolved(const fs::path& program, const fs::path& explicit_folder) {
    try {
        return resolve_data_folder(program, explicit_folder).string();
    } catch (const std::exception& e) {
        // The prefix keeps an error apart from a folder, so one string comparison covers both
        // outcomes of a case.
        return std::string("raised: ") + e.what();
    }
}

TEST(DataFolder, ChosenByLayoutAndByWhatThePlayerSet) {
    // The paths are functions because the root is a new temporary folder for each case and is not
    // known when the table is built.
    struct Case {
        const char* what;
        std::function<fs::path(const Layouts&)> program;
        std::function<void(Layouts&)> arrange;  // links and variables
        std::function<fs::path(const Layouts&)> explicit_folder;
        std::function<std::string(const Layouts&)> expected;
    };
    auto none = [](Layouts&) {};
    // An empty path stands for no explicit folder.
    auto no_explicit = [](const Layouts&) { return fs::path(); };
    auto env = [](const char* value) { return [value](Layouts& l) { l.env().set("PSX_USER_DIR", value); }; };
    // PSX_USER_DIR must be a whole path, so the relative part is joined to the case's root when
    // the case runs.
    auto env_at = [](const char* relative) {
        return [relative](Layouts& l) { l.env().set("PSX_USER_DIR", (l.root() / relative).string()); };
    };
    const Case cases[] = {
        {"a plain folder holds its own data", &Layouts::plain, none, no_explicit,
         [](const Layouts& l) { return l.plain().string(); }},
        {"installed under usr/bin: the user's data folder", &Layouts::installed, none, no_explicit,
         [](const Layouts& l) { return (l.xdg() / "VantorquePortData").string(); }},
        {"installed as current without the marker", &Layouts::installed_current, none, no_explicit,
         [](const Layouts& l) { return (l.xdg() / "VantorquePortData").string(); }},
        {"portable, its marker a folder: data beside current", &Layouts::portable, none, no_explicit,
         [](const Layouts& l) { return (l.root() / "port/data").string(); }},
        {"PSX_USER_DIR names no whole path", &Layouts::plain, env("saves"), no_explicit,
         [](const Layouts&) { return std::string("raised: PSX_USER_DIR must name a whole path, from / on: saves"); }},
        {"an empty PSX_USER_DIR counts as unset", &Layouts::installed, env(""), no_explicit,
         [](const Layouts& l) { return (l.xdg() / "VantorquePortData").string(); }},
        {"PSX_USER_DIR is taken and made", &Layouts::installed, env_at("mine/saves"), no_explicit,
         [](const Layouts& l) { return (l.root() / "mine/saves").string(); }},
        {"the explicit folder wins over PSX_USER_DIR", &Layouts::plain, env_at("from-env"),
         [](const Layouts& l) { return l.root() / "explicit"; },
         [](const Layouts& l) { return (l.root() / "explicit").string(); }},
        {"a link is followed to its folder", &Layouts::installed,
         [](Layouts& l) {
             fs::create_directories(l.root() / "real");
             fs::create_directory_symlink(l.root() / "real", l.root() / "alias");
             // Three things are cleaned up in one path: the link is replaced by its target, and
             // the "." and the trailing slash are dropped. The saves folder does not exist yet,
             // which is no error.
             l.env().set("PSX_USER_DIR", (l.root() / "alias/./saves/").string());
         },
         no_explicit, [](const Layouts& l) { return (l.root() / "real/saves").string(); }},
        {"a link into an installed program folder", &Layouts::installed,
         [](Layouts& l) {
             // The link leads to the program folder itself, so the refusal comes while the link is
             // being resolved, before saves is joined on. That is why the message ends in usr/bin.
             fs::create_directory_symlink(l.installed(), l.root() / "into");
             l.env().set("PSX_USER_DIR", (l.root() / "into/saves").string());
         },
         no_explicit,
         [](const Layouts& l) {
             // The link's own resolution is the one refused.
             return "raised: Move your player data outside the program folder before updating: " +
                    l.installed().string();
         }},
        {"a plain folder may hold links into itself", &Layouts::plain,
         [](Layouts& l) {
             // The same link as in the case before, but a plain folder is not an installed layout,
             // so data inside it is allowed.
             fs::create_directory_symlink(l.plain(), l.root() / "into");
             l.env().set("PSX_USER_DIR", (l.root() / "into/saves").string());
         },
         no_explicit, [](const Layouts& l) { return (l.plain() / "saves").string(); }},
        {"a data folder below an installed program folder", &Layouts::installed, env_at("inst/usr/bin/saves"),
         no_explicit,
         [](const Layouts& l) {
             // No link is involved here, so the full path is what gets refused, and the message
             // includes saves.
             return "raised: Move your player data outside the program folder before updating: " +
                    (l.installed() / "saves").string();
         }},
        {"links that loop", &Layouts::plain,
         [](Layouts& l) {
             // Each link names the other, so the names alternate at each step. A limit one higher
             // or lower would put loop-a in the message instead of loop-b.
             fs::create_symlink(l.root() / "loop-b", l.root() / "loop-a");
             fs::create_symlink(l.root() / "loop-a", l.root() / "loop-b");
             l.env().set("PSX_USER_DIR", (l.root() / "loop-a").string());
         },
         no_explicit,
         // The 41st resolution, of loop-b, is one too many.
         [](const Layouts& l) { return "raised: Too many links in player data path: " + (l.root() / "loop-b").string(); }},
        {"a link to nothing", &Layouts::plain,
         [](Layouts& l) {
             // The link itself exists but its target does not. This differs from a folder that is
             // simply missing, which may be made. The message names the path with saves still on
             // it.
             fs::create_symlink(l.root() / "gone", l.root() / "dangling");
             l.env().set("PSX_USER_DIR", (l.root() / "dangling/saves").string());
         },
         no_explicit,
         [](const Layouts& l) {
             return "raised: Broken player data link in " + (l.root() / "dangling/saves").string();
         }},
        {"\"..\" after a folder that is not there", &Layouts::plain, env_at("missing/../saves"), no_explicit,
         [](const Layouts& l) { return "raised: Cannot resolve the parent of " + (l.root() / "missing").string(); }},
        {"a file where the folder should be", &Layouts::plain,
         [](Layouts& l) {
             // The path resolves without trouble, and the failure comes only when the folder is to
             // be made.
             Layouts::touch(l.root() / "taken");
             l.env().set("PSX_USER_DIR", (l.root() / "taken").string());
         },
         no_explicit,
         [](const Layouts& l) {
             // The ending is taken from the same error code, so the test does not depend on the
             // system's wording.
             return "raised: Cannot make the folder for your saves and settings, " + (l.root() / "taken").string() +
                    ": " + std::make_error_code(std::errc::not_a_directory).message();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case: two cases make a link called "into", and a variable set by one
        // must not reach the next.
        Layouts layouts;
        // Has to run before the folder is resolved, since it sets up the links and the variable
        // that the resolution reads.
        c.arrange(layouts);
        EXPECT_EQ(resolved(c.program(layouts), c.explicit_folder(layouts)), c.expected(layouts));
    }
}

TEST(DataFolder, NoUserFolderForAnInstalledCopy) {
    Layouts layouts;
    // Checked first because only an installed copy needs the user's data folder. For a plain one
    // the call below would have no reason to raise.
    EXPECT_EQ(install_layout(layouts.installed()), InstallLayout::installed);
    EXPECT_THROW(
        {
            try {
                choose_data_folder(layouts.installed(), {}, {});
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "The system did not say where this user's application data is");
                // The inner handler checks the text, and raising again lets the outer check see
                // the type.
                throw;
            }
        },
        std::runtime_error);
}

TEST(DataFolder, LayoutFilesMustBeRegularFiles) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> arrange;  // under a fresh root
        const char* program;
        InstallLayout expected;
    };
    const Case cases[] = {
        {"Current, any case, with its manifest and the updater beside",
         [](const fs::path& r) {
             // The folder name is matched without regard to case, so Current is as good as
             // current.
             Layouts::make_files(r / "Current", {kVersionManifestName});
             Layouts::make_files(r, {kUpdaterName});
         },
         "Current", InstallLayout::installed},
        {"current without the updater beside it",
         [](const fs::path& r) { Layouts::make_files(r / "current", {kVersionManifestName}); }, "current",
         InstallLayout::none},
        {"usr/bin with a link for its manifest",
         [](const fs::path& r) {
             Layouts::make_files(r / "usr/bin", {kUpdaterName, "real.xml"});
             // The link leads to a real file in the same folder and still does not count as a
             // manifest, so the layout is none.
             fs::create_symlink(r / "usr/bin/real.xml", r / "usr/bin" / kVersionManifestName);
         },
         "usr/bin", InstallLayout::none},
        {"the marker as a link to nothing",
         [](const fs::path& r) {
             Layouts::make_files(r / "current", {kVersionManifestName});
             Layouts::make_files(r, {kUpdaterName});
             // The marker follows a looser rule than the manifest and updater: an entry of that
             // name is enough, even a link whose target is missing. The trailing slash of the
             // program path must not hide the name current either.
             fs::create_symlink(r / "nowhere", r / kPortableMarkerName);
         },
         "current/", InstallLayout::portable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vt_test::TempDir dir;
        c.arrange(dir.path());
        EXPECT_EQ(install_layout(fs::path(dir.path()) / c.program), c.expected);
    }
}

TEST(DataFolder, DotDotStopsAtTheRoot) {
    // The parent of the root is the root, so a leading ".." is dropped. The entry is one that
    // should not exist, so no link can alter the result.
    EXPECT_EQ(resolve_player_path("/../vt-no-such-entry", {}, 0), fs::path("/vt-no-such-entry"));
    // The doubled slash, the "." and the trailing slash all vanish, while the two missing names
    // are kept as written.
    EXPECT_EQ(resolve_player_path("//./vt-no-such-entry/a/", {}, 0), fs::path("/vt-no-such-entry/a"));
}

TEST(DataFolder, OutsideTheProgramFolderOnlyMattersForAnInstalledCopy) {
    Layouts layouts;
    // The same relation, saves below the program folder, is accepted here for the plain layout and
    // refused further down for the installed one.
    EXPECT_NO_THROW(require_outside_program_folder(layouts.plain(), layouts.plain() / "saves"));
    EXPECT_NO_THROW(require_outside_program_folder(layouts.installed(), layouts.root() / "saves"));
    EXPECT_THROW(require_outside_program_folder(layouts.installed(), layouts.installed() / "saves"), std::runtime_error);
    // Inside also means more than one level down: a/b is refused like a direct child.
    EXPECT_THROW(refuse_inside_program_folder(layouts.installed() / "a/b", layouts.installed(), "x"), std::runtime_error);
}

}  // namespace
