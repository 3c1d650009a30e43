// The overlay set-up: where the capture store lies (environment, env files, data folder),
// which tier and command it chooses from the toolchain and the switches, and what it
// tells the capture store and the worker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/cpu/cpu_state.h"
#include "host/startup/overlay_setup.h"
#include "overlays/autocompile/autocompile.h"
#include "overlays/autocompile/autocompile_setup.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_names.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// All of these are unset before and after every test, so neither the developer's environment nor
// an earlier test can steer the set-up.
const char* const kSwitches[] = {"PSX_OVERLAY_CAPTURES",          "PSX_OVERLAY_CAPTURE_ROOT",
                                 "PSX_OVERLAY_ALLOW_STALE_TOOLCHAIN", "PSX_OVERLAY_BACKEND",
                                 "PSX_OVERLAY_AUTOCOMPILE_CMD",   "PSX_OVERLAY_AUTOCOMPILE_OFF",
                                 "PSX_OVERLAY_AUTOCOMPILE_CWD"};

// Creates the folders above the file and replaces any earlier content. Binary mode keeps line ends
// as the tests write them.
void put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The capture store's side as a record of the calls.
struct Calls {
    // One entry per call, in the order of the calls; the tests compare positions, so the order is
    // part of what they check.
    std::vector<std::string> log;
    int refuse = 0;  // how many store paths to refuse
};
// Global because the links below are plain function pointers, and lambdas turned into those cannot
// capture anything.
Calls calls;
const OverlayCaptureLinks kLinks = {
    [](const char* path) {
        calls.log.push_back(std::string("store ") + path);
        // Counts down on every call. With refuse = 1 the first path is refused, as 1 <= 0 is
        // false, and the second is accepted at 0.
        return calls.refuse-- <= 0;
    },
    [](bool on) { calls.log.push_back(on ? "enabled" : "disabled"); },
    [](bool durable, const char* folder, const char* game) {
        // A null folder is logged as "-", since a string cannot be built from a null pointer.
        calls.log.push_back(std::string("history ") + (durable ? "1 " : "0 ") + (folder ? folder : "-") + " " + game);
    },
    [](bool on) { calls.log.push_back(on ? "auto on" : "auto off"); },
};

class Setup : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kSwitches) unsetenv(name);
        overlay_autocompile_reset();
        // The recorder is linked in before any set-up runs, so no call reaches a real capture
        // store.
        overlay_setup_use_capture_links(&kLinks);
        calls = Calls{};
        project_ = root_.path() + "/project";
        // Two levels below the root, so that a test can put an env file into a folder above the
        // program without touching the project.
        program_ = root_.path() + "/a/b/program";
        data_ = root_.path() + "/data";
        for (const std::string& d : {project_, program_, data_}) fs::create_directories(d);
        in_.project_dir = project_;
        in_.program_dir = program_;
        in_.data_dir = data_;
        in_.game_id = "abc";
    }
    void TearDown() override {
        for (const char* name : kSwitches) unsetenv(name);
        // Later tests in the same process must not log into this recorder. The lines below clear
        // the other global state: worker, blocklist and loader.
        overlay_setup_use_capture_links(nullptr);
        overlay_autocompile_reset();
        overlay_native_block_clear();
        overlay_loader_reset();
    }
    // A toolchain beside the program: the script, the headers and the recompiler.
    std::string toolchain(uint32_t hash = OVERLAY_CODEGEN_HASH) {
        const std::string tc = program_ + "/overlay_toolchain";
        fs::create_directories(tc + "/include");
        put(tc + "/compile_overlays.py", "");
        put(tc + "/morvelant-game", "");
        char header[80];
        std::snprintf(header, sizeof header, "#define PSX_OVERLAY_CODEGEN_HASH 0x%08Xu\n", hash);
        put(tc + "/include/overlay_codegen_hash.h", header);
        return tc;
    }
    // Uses in_ as it stands, so a test changes its fields first. If the set-up throws, the capture
    // of stdout stays open, which is why the test for that case does not call this.
    std::string run() {
        testing::internal::CaptureStdout();
        setup_overlay_autocompile(in_);
        return testing::internal::GetCapturedStdout();
    }
    vt_test::TempDir root_;
    std::string project_, program_, data_;
    OverlaySetupInputs in_;
};

TEST_F(Setup, EnvFileLinesGiveTheTwoCaptureKeys) {
    // The flags tell a key that is set to nothing from one that is absent: the last row has
    // has_captures true with an empty value.
    const struct {
        const char* text;
        bool has_captures, has_root;
        const char* captures;
        const char* root;
    } cases[] = {
        {"PSX_OVERLAY_CAPTURES = 'caps/x.json'\n", true, false, "caps/x.json", ""},
        {"  PSX_OVERLAY_CAPTURE_ROOT=\"/r oot\"  \r\n", false, true, "", "/r oot"},
        {"# PSX_OVERLAY_CAPTURES=a\nPSX_OVERLAY_CAPTURES\nOTHER=b\n", false, false, "", ""},
        {"PSX_OVERLAY_CAPTURES=a\nPSX_OVERLAY_CAPTURES=b", true, false, "b", ""},
        {"PSX_OVERLAY_CAPTURES=\"a'\nPSX_OVERLAY_CAPTURE_ROOT=\"", true, true, "\"a'", "\""},
        {"PSX_OVERLAY_CAPTURES=x=y", true, false, "x=y", ""},
        {"PSX_OVERLAY_CAPTURES=\"\"", true, false, "", ""},
    };
    // The rows fix these rules: blanks around a line and its value are dropped, quotes go only as
    // a matching pair, the last assignment wins, and a value runs from the first equals sign, so
    // x=y stays whole. Commented lines and keys without an equals sign count as absent.
    for (const auto& c : cases) {
        const OverlayEnvValues v = overlay_env_file_values(c.text);
        EXPECT_EQ(v.has_captures, c.has_captures) << c.text;
        EXPECT_EQ(v.has_root, c.has_root) << c.text;
        EXPECT_EQ(v.captures, c.captures) << c.text;
        EXPECT_EQ(v.root, c.root) << c.text;
    }
}

TEST_F(Setup, TheStoreLiesWhereTheEnvironmentOrTheFirstEnvFileSays) {
    const std::string parent = root_.path() + "/a/b";  // the program folder's parent
    // A relative path starts from the folder of the env file that names it, or from the project if
    // it comes from the environment. A capture root gets the game's id and the file name added, so
    // "roots" becomes roots/abc/overlay_captures.json.
    const struct {
        const char* what;
        std::map<std::string, std::string> files, env;
        std::string store;
    } cases[] = {
        {"nothing", {}, {}, data_ + "/overlay_captures.json"},
        {"the project's .env", {{project_ + "/.env", "PSX_OVERLAY_CAPTURES = 'caps/x.json'\n"}}, {},
         project_ + "/caps/x.json"},
        {"a parent's .morvelant.env", {{parent + "/.morvelant.env", "PSX_OVERLAY_CAPTURE_ROOT=roots"}}, {},
         parent + "/roots/abc/overlay_captures.json"},
        {"the project's files first",
         {{project_ + "/.morvelant.env", "PSX_OVERLAY_CAPTURES=first.json"},
          {project_ + "/.env", "PSX_OVERLAY_CAPTURES=second.json"},
          {parent + "/.morvelant.env", "PSX_OVERLAY_CAPTURES=third.json"}},
         {},
         project_ + "/first.json"},
        {"the environment over every file",
         {{project_ + "/.env", "PSX_OVERLAY_CAPTURES=file.json"}},
         {{"PSX_OVERLAY_CAPTURE_ROOT", root_.path() + "/caps"}},
         root_.path() + "/caps/abc/overlay_captures.json"},
        {"a relative variable from the project", {}, {{"PSX_OVERLAY_CAPTURES", "./c/../d/s.json"}},
         project_ + "/d/s.json"},
        {"a folder that cannot be made", {{root_.path() + "/file", "x"}}, {{"PSX_OVERLAY_CAPTURES", root_.path() + "/file/s.json"}},
         data_ + "/overlay_captures.json"},
    };
    for (const auto& c : cases) {
        for (const auto& [path, text] : c.files) put(path, text);
        for (const auto& [name, value] : c.env) setenv(name.c_str(), value.c_str(), 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(overlay_capture_store_path(project_, program_, data_, "abc"), c.store) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        // The message is expected only when a variable was set and the store still ended up in the
        // data folder. In the first row the data folder is the normal choice and nothing is
        // printed.
        EXPECT_EQ(err.find("morvelant: cannot create overlay capture store") != std::string::npos,
                  c.store == data_ + "/overlay_captures.json" && !c.env.empty())
            << c.what << ": " << err;
        // The function also creates the folder, so a store can be written there at once.
        EXPECT_TRUE(fs::is_directory(fs::path(c.store).parent_path())) << c.what;
        // Files and variables of a row are removed again, or the next row would find them first.
        for (const auto& [path, text] : c.files) fs::remove(path);
        for (const auto& [name, value] : c.env) unsetenv(name.c_str());
    }
}

TEST_F(Setup, TheBackendIsTheConfiguredOneUnlessTheEnvironmentNamesAnother) {
    // The gcc column says whether a gcc is available. It matters for automatic choices alone:
    // "gcc" and "tcc" hold either way.
    const struct {
        const char* configured;
        const char* env;
        bool gcc;
        int backend;
    } cases[] = {
        {"auto", nullptr, true, kBackendGcc},   {"auto", nullptr, false, kBackendTcc},
        {"", nullptr, true, kBackendGcc},       {"auto-no-gcc", nullptr, true, kBackendTcc},
        {"gcc", nullptr, false, kBackendGcc},   {"tcc", nullptr, true, kBackendTcc},
        {"bogus", nullptr, false, kBackendTcc}, {"gcc", "clang", false, kBackendGcc},
        {"gcc", "tcc", true, kBackendTcc},      {"tcc", "auto", true, kBackendGcc},
        {"tcc", "GCC", true, kBackendTcc},
    };
    // A name that is not known is passed over: "clang" in the environment leaves the configured
    // gcc, and "GCC" leaves tcc because case counts. The unknown configured name "bogus" ends at
    // tcc here, where there is no gcc.
    for (const auto& c : cases) {
        if (c.env) setenv("PSX_OVERLAY_BACKEND", c.env, 1);
        EXPECT_EQ(overlay_backend_resolve(c.configured, c.gcc), c.backend) << c.configured << " " << (c.env ? c.env : "");
        unsetenv("PSX_OVERLAY_BACKEND");
    }
}

TEST_F(Setup, AToolchainBuiltForAnotherCodegenIsStale) {
    const std::string include = root_.path() + "/include";
    fs::create_directories(include);
    // Without a header there is no hash to disagree with, so the toolchain counts as fresh.
    EXPECT_TRUE(overlay_toolchain_fresh(include, 0x1234));  // no header
    // Only a number that differs makes a toolchain stale. 4660 is 0x1234 in decimal and therefore
    // matches; a define without a value, or no define at all, is accepted too.
    const struct {
        const char* header;
        bool fresh;
    } cases[] = {
        {"#define PSX_OVERLAY_CODEGEN_HASH 0x1234u\n", true},
        {"#define PSX_OVERLAY_CODEGEN_HASH 4660\n", true},
        {"#define PSX_OVERLAY_CODEGEN_HASH\n", true},
        {"/* nothing named */\n", true},
        {"#define PSX_OVERLAY_CODEGEN_HASH 0x4321\n", false},
    };
    for (const auto& c : cases) {
        // The reason stays until it is reset, so without this a fresh row could show the reason of
        // an earlier one.
        overlay_autocompile_reset();
        put(include + "/overlay_codegen_hash.h", c.header);
        EXPECT_EQ(overlay_toolchain_fresh(include, 0x1234), c.fresh) << c.header;
        EXPECT_EQ(overlay_autocompile_degraded_reason() != nullptr, !c.fresh) << c.header;
    }
    // Reads the reason left by the last row above, so the stale header has to stay at the end of
    // the table.
    EXPECT_EQ(std::string(overlay_autocompile_degraded_reason()),
              "stale overlay toolchain: " + include +
                  "/overlay_codegen_hash.h names codegen hash 0x00004321 but this runtime was built with 0x00001234, "
                  "so compiled shards would land in a cache directory the runtime never reads and every overlay would "
                  "stay interpreted. Restage overlay_toolchain/ from the framework this runtime was built against "
                  "(morvelant_cli.py rebuild, or tools/release_stage.py).");
    // An empty folder name gives nothing to compare and is fresh whatever the hash.
    EXPECT_TRUE(overlay_toolchain_fresh("", 0x4321));
}

TEST_F(Setup, TheLocalCommandIsTheToolchainsWordsOverTheDataFolder) {
    // The command is compared as a list of words, so nothing under /opt/game has to exist.
    OverlayToolchain tc = overlay_toolchain_at("/opt/game");
    tc.captures = "/d/overlay_captures.json";
    tc.out_dir = "/d/cache";
    // The words that every variant shares, up to the output folder. Without a configured game file
    // the command says game.toml.
    const std::vector<std::string> head = {tc.python, "/opt/game/overlay_toolchain/compile_overlays.py", "--captures",
                                           "/d/overlay_captures.json", "--game-toml", "game.toml", "--recompiler",
                                           "/opt/game/overlay_toolchain/morvelant-game", "--runtime-include",
                                           "/opt/game/overlay_toolchain/include", "--project-root",
                                           "/opt/game/overlay_toolchain", "--out-dir", "/d/cache"};
    std::vector<std::string> gcc = head;
    gcc.insert(gcc.end(), {"--compiler", "gcc"});
    EXPECT_EQ(overlay_compile_command(tc, "gcc"), gcc);
    // The blank in the path is deliberate: the compiler must remain one word of the command
    // without any quoting.
    tc.gcc = "/x/my gcc";
    tc.cps = true;
    tc.game_toml = "/g/game.toml";
    std::vector<std::string> more = head;
    // Word 5 is the value after --game-toml; an extra word near the front of head would move it.
    more[5] = "/g/game.toml";
    more.insert(more.end(), {"--cps", "--compiler", "gcc", "--gcc", "/x/my gcc"});
    EXPECT_EQ(overlay_compile_command(tc, "gcc"), more);
    std::vector<std::string> tcc = head;
    tcc[5] = "/g/game.toml";
    // tc.gcc is still set at this point, but the tcc command must carry the path of tcc and no
    // --gcc.
    tcc.insert(tcc.end(), {"--cps", "--compiler", "tcc", "--tcc", "/opt/game/overlay_toolchain/tcc/tcc"});
    EXPECT_EQ(overlay_compile_command(tc, "tcc"), tcc);
}

// A build whose generated code carries the precise slice checks compiles its shards
// with them ("--cps"): start-up hands the set-up the mark the code's start-up sets.
TEST_F(Setup, TheCyclePreciseMarkReachesTheCompile) {
    startup_state s;
    s.game = std::make_unique<game_config>();
    s.argv0 = "/opt/game/VantorqueNative";
    for (const int32_t mark : {0, 1}) {
        // The mark is a global of the generated code's start-up, so the test sets it directly and
        // puts it back to 0 at the end.
        dispatch_cycle_precise = mark;
        EXPECT_EQ(overlay_setup_inputs(s).cps_build, mark == 1) << mark;
    }
    dispatch_cycle_precise = 0;
}

TEST_F(Setup, TheTierAndCommandFollowTheToolchainAndTheSwitches) {
    const std::string cache = data_ + "/cache", store = data_ + "/overlay_captures.json";
    // The full line that reports success for gcc, with the cache and the store both in the data
    // folder.
    const std::string enabled = "morvelant: overlay autocompile enabled (gcc); cache=" + cache + "; captures=" + store;
    const std::string tc = program_ + "/overlay_toolchain";
    struct Case {
        const char* what;
        bool toolchain;
        // Used only when toolchain is true; it is written into the header, where a number other
        // than the build's makes the toolchain stale.
        uint32_t hash;
        std::map<std::string, std::string> env;
        std::string backend, gcc_cmd, tcc_cmd;
        // Parts of the output, each of which must be found after the one before it; other text may
        // stand between them.
        std::vector<std::string> lines;  // in this order
        int configured;
    };
    // A switch with the value 0 counts as not set: the stale toolchain stays refused and the
    // autocompile stays on. A configured command works without a toolchain, but only for its own
    // tier, as the row with tcc and a gcc command shows.
    const Case cases[] = {
        {"no toolchain, no command", false, 0, {}, "", "", "", {"store = " + store}, 0},
        {"the bundled toolchain", true, OVERLAY_CODEGEN_HASH, {}, "", "", "",
         {"gcc tier using bundled toolchain (" + tc + ") with gcc from PATH", enabled}, 1},
        {"a stale toolchain", true, 0x1, {}, "", "", "", {"store = " + store}, 0},
        {"a stale toolchain allowed", true, 0x1, {{"PSX_OVERLAY_ALLOW_STALE_TOOLCHAIN", "1"}}, "", "", "",
         {"gcc tier using bundled toolchain", enabled}, 1},
        {"a stale toolchain allowed with 0", true, 0x1, {{"PSX_OVERLAY_ALLOW_STALE_TOOLCHAIN", "0"}}, "", "", "",
         {"store = " + store}, 0},
        {"a configured command", false, 0, {}, "", "sh compile.py", "", {"interpreter: /", enabled}, 1},
        {"tcc without a toolchain", false, 0, {}, "tcc", "sh compile.py", "",
         {"tcc tier active but no bundled toolchain at " + tc + " (overlay gaps -> interpreter)"}, 0},
        {"tcc with its command", false, 0, {}, "auto-no-gcc", "", "sh tcc.py",
         {"morvelant: overlay autocompile enabled (tcc)"}, 1},
        {"tcc with the toolchain", true, OVERLAY_CODEGEN_HASH, {}, "tcc", "", "",
         {"tcc tier using bundled toolchain (" + tc + ")", "enabled (tcc)"}, 1},
        {"switched off", true, OVERLAY_CODEGEN_HASH, {{"PSX_OVERLAY_AUTOCOMPILE_OFF", "1"}}, "", "", "",
         {"overlay autocompile disabled by environment"}, 0},
        {"switched off with 0", true, OVERLAY_CODEGEN_HASH, {{"PSX_OVERLAY_AUTOCOMPILE_OFF", "0"}}, "", "", "",
         {enabled}, 1},
        {"the environment's command", false, 0, {{"PSX_OVERLAY_AUTOCOMPILE_CMD", "sh env.py"}}, "", "", "",
         {"overlay autocompile command overridden by environment", "overlay autocompile enabled (tcc)"}, 1},
    };
    for (const Case& c : cases) {
        // Removes the toolchain of the row before, which would otherwise serve the rows that
        // expect none.
        fs::remove_all(tc);
        if (c.toolchain) toolchain(c.hash);
        for (const auto& [name, value] : c.env) setenv(name.c_str(), value.c_str(), 1);
        in_.backend = c.backend;
        in_.gcc_cmd = c.gcc_cmd;
        // An empty command in the table stands for one that was not configured at all.
        in_.gcc_cmd_set = !c.gcc_cmd.empty();
        in_.tcc_cmd = c.tcc_cmd;
        in_.tcc_cmd_set = !c.tcc_cmd.empty();
        overlay_autocompile_reset();
        calls = Calls{};
        const std::string out = run();
        size_t at = 0;
        for (const std::string& line : c.lines) {
            const size_t found = out.find(line, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << line << "\n" << out;
            // Continuing behind the match makes the search respect the order of the lines.
            if (found != std::string::npos) at = found + line.size();
        }
        EXPECT_EQ(out.find("overlay autocompile enabled") != std::string::npos, c.configured == 1) << c.what << "\n" << out;
        EXPECT_EQ(overlay_autocompile_ops()->configured(), c.configured) << c.what;
        // These four calls come in every row, whatever tier is chosen. The automatic mode is first
        // switched off and goes on again only once a command has been configured, so a row without
        // a command must end with "auto off".
        const std::vector<std::string> links = {"store " + store, "enabled", "history 0 - abc", "auto off"};
        std::vector<std::string> expected = links;
        if (c.configured) expected.push_back("auto on");
        EXPECT_EQ(calls.log, expected) << c.what;
        for (const auto& [name, value] : c.env) unsetenv(name.c_str());
        overlay_loader_reset();
    }
}

TEST_F(Setup, ACompilerNamedInCompilerTxtIsTheGccTiersCompiler) {
    const std::string tc = toolchain();
    const std::string cc = root_.path() + "/bin/my-gcc";
    // An empty file is enough here, since the test looks at the compiler's name in the message and
    // compiles nothing.
    put(cc, "");
    // The first line alone names the compiler, and the blanks and carriage return at its end are
    // cut off, so the message ends right after the path.
    put(tc + "/compiler.txt", cc + "  \r\nignored\n");
    EXPECT_NE(run().find("gcc tier using bundled toolchain (" + tc + ") with " + cc + "\n"), std::string::npos);
}

TEST_F(Setup, TheStoreFallsBackToTheDataFolderAndOtherwiseTheSetUpStops) {
    setenv("PSX_OVERLAY_CAPTURES", "elsewhere/s.json", 1);
    // The first path is refused and the second accepted, so the log must show the configured store
    // and then the one in the data folder.
    calls.refuse = 1;
    run();
    ASSERT_GE(calls.log.size(), 2u);
    EXPECT_EQ(calls.log[0], "store " + project_ + "/elsewhere/s.json");
    EXPECT_EQ(calls.log[1], "store " + data_ + "/overlay_captures.json");
    calls = Calls{};
    // Now the fallback is refused as well, and with no place left for the store the set-up must
    // throw.
    calls.refuse = 2;
    // The capture is opened and closed out here, because the exception leaves the set-up before
    // any code after it could do so.
    testing::internal::CaptureStdout();
    EXPECT_THROW(
        {
            try {
                setup_overlay_autocompile(in_);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "overlay capture path exceeds runtime limit");
                // Thrown again so that both are checked: the text in the handler and the type by
                // the macro around it.
                throw;
            }
        },
        std::runtime_error);
    testing::internal::GetCapturedStdout();
}

TEST_F(Setup, TheBlocklistAndTheDurableHistory) {
    in_.native_block = {0x80100000u};
    in_.durable_history = true;
    // A relative folder is taken from the project, and the set-up creates it.
    in_.history_dir = "captures/history";
    std::string out = run();
    EXPECT_NE(out.find("morvelant: overlay native blocklist seeded with 1 entry\n"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_directory(project_ + "/captures/history"));
    // Entry 2 follows the store path and the "enabled" call.
    EXPECT_EQ(calls.log[2], "history 1 " + project_ + "/captures/history abc");
    uint32_t blocked[4];
    // The return value is the number of blocked addresses; the buffer has room to spare.
    EXPECT_EQ(overlay_native_block_list(blocked, 4), 1);
    in_.native_block = {0x80100000u, 0x80200000u};
    // The first address is cleared so that the second set-up seeds both from an empty list, which
    // also brings out the plural in the message.
    overlay_native_block_clear();
    EXPECT_NE(run().find("seeded with 2 entries\n"), std::string::npos);
}

}  // namespace
