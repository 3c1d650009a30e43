// game.toml texts written into a fresh project folder and loaded, with the
// loader's messages compared exactly.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "config/game/game_toml.h"
#include "temp_dir.h"

namespace game_toml_test {

// [game] with every layout key given, so no executable is needed.
inline const std::string kGame =
    "name = \"Test Game\"\n"
    "exe = \"MAIN.EXE\"\n"
    "load_address = \"0x80010000\"\n"
    "entry_pc = \"0x80010100\"\n"
    "text_size = \"0x1000\"\n"
    "stack_base = \"0x801FFF00\"\n";
inline const std::string kRecompiler = "seeds = \"seeds.txt\"\n";

inline std::string doc(const std::string& game = kGame, const std::string& recompiler = kRecompiler,
                       const std::string& rest = "") {
    return "[game]\n" + game + "\n[recompiler]\n" + recompiler + "\n" + rest;
}

// Expected outcomes other than a fixed message.
inline const std::string kTypeError = "<toml type error>";
inline const std::string kMissingKey = "<toml missing key>";

// "" when `read` returns, else its error message, or kTypeError / kMissingKey
// for the TOML library's own errors.
template <typename Read>
std::string outcome_of(Read read) {
    try {
        read();
        return "";
    } catch (const toml::type_error&) {
        return kTypeError;
    } catch (const std::out_of_range&) {
        return kMissingKey;
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

class Project {
public:
    // Eight folders deep, so the project search never looks outside the fixture.
    Project() : folder_(std::filesystem::path(root_.path()) / "p1/p2/p3/p4/p5/p6/p7/p8") {
        std::filesystem::create_directories(folder_);
    }

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path config_path() const { return folder_ / "game.toml"; }

    // Writes `bytes` at a path relative to the game.toml folder.
    std::filesystem::path put(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path full = folder_ / relative;
        std::filesystem::create_directories(full.parent_path());
        return root_.write(std::filesystem::relative(full, root_.path()).string(), bytes);
    }

    game_config load(const std::string& text) const {
        put("game.toml", text);
        return load_game_toml(config_path().string());
    }

    // The outcome of loading `text`: "" when it loads, else the error message with
    // the game.toml path written as %P, or kTypeError / kMissingKey.
    std::string outcome(const std::string& text) const {
        put("game.toml", text);
        return outcome_of_load();
    }

    // The same for whatever lies at config_path().
    std::string outcome_of_load() const {
        std::string message = outcome_of([&] { load_game_toml(config_path().string()); });
        const std::string path = config_path().string();
        for (std::size_t at; (at = message.find(path)) != std::string::npos;) message.replace(at, path.size(), "%P");
        return message;
    }

private:
    vt_test::TempDir root_;
    std::filesystem::path folder_;
};

struct ErrorCase {
    const char* name;
    std::string text;
    std::string expected;  // "" loads
};

inline void expect_outcomes(const Project& project, std::initializer_list<ErrorCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(project.outcome(c.text), c.expected);
    }
}

}  // namespace game_toml_test
