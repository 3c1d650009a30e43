// The real program on the front scenario's discs: the French disc's texts and place in
// the running USA program, its slots in a folder of their own; the launcher's language
// refused on another disc; a disc of another game refused for the USA texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "files.h"
#include "program_run.h"

using namespace startup_test;

namespace {

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

// The scratchpad's 1024 bytes from the run report.
std::string scratchpad(const Sandbox& box) {
    const std::string report = vt_test::read_file(box.user_dir() + "/psx_last_run_report.json");
    const size_t at = report.find("\"hex\":\"", report.find("\"scratchpad\":"));
    if (at == std::string::npos) return {};
    std::string bytes;
    for (size_t i = at + 7; i + 1 < report.size() && report[i] != '"'; i += 2)
        bytes += char(std::stoi(report.substr(i, 2), nullptr, 16));
    return bytes;
}

bool has_folder(const std::string& root, const std::string& name) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec))
        if (e.is_directory() && e.path().filename() == name) return true;
    return false;
}

TEST(LanguageProgram, TheLanguageDiscAtStart) {
    const std::string french = guest_file("vtlayout-front-fr.cue"), demo = guest_file("demo.cue");
    struct Case {
        const char* what;
        std::optional<std::string> launch, variable;
        int exit_code;
        std::string lines;  // on standard error, in this order
        std::string text;   // at 0x1F800200
        uint8_t place;      // the position routine's a1
    };
    const Case cases[] = {
        {"the French disc the launcher asked for", "French\n" + french, std::nullopt, 0, "", "STAND IN FIXED TEXT",
         56},
        {"the launcher expects German", "German\n" + french, std::nullopt, 1,
         "vantorque: expected the German disc, opened the French disc instead\n"
         "vantorque: could not start with the verified German language image: " + french + "\n",
         "", 0},
        {"a disc of another game", std::nullopt, demo, 0,
         "vantorque: the language disc " + demo + " was refused: one of the discs has no Vantorque files\n", "AH", 40},
    };
    for (const Case& c : cases) {
        Sandbox box;
        if (c.launch) box.env["VANTORQUE_LAUNCH_LANGUAGE"] = *c.launch;
        if (c.variable) box.env["PSX_VANTORQUE_LANGUAGE_DISC"] = *c.variable;
        const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game",
                                         guest_file("vtlayout-front.toml"), "--disc", guest_file("vtlayout-front.cue")});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << "\n" << r.err;
        size_t from = 0;
        for (size_t end; (end = c.lines.find('\n', from)) != std::string::npos; from = end + 1)
            EXPECT_NE(r.err.find(c.lines.substr(from, end + 1 - from)), std::string::npos) << c.what << "\n" << r.err;
        if (c.lines.empty()) {
            EXPECT_EQ(r.err.find("vantorque: "), std::string::npos) << c.what << "\n" << r.err;
        }
        if (c.text.empty()) continue;
        const std::string pad = scratchpad(box);
        ASSERT_EQ(pad.size(), 1024u) << c.what;
        EXPECT_EQ(std::string(pad.c_str() + 0x200), c.text) << c.what;
        EXPECT_EQ(uint8_t(pad[0x300]), c.place) << c.what;
        EXPECT_EQ(has_folder(box.user_dir(), "French"), c.launch.has_value()) << c.what;
    }
}

}  // namespace
