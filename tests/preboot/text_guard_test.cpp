// The text image guard: which source arms it, the range it covers and the lines it logs.
#include <gtest/gtest.h>

#include <cstring>

#include "core/bus/code_pages.h"
#include "devices/boot/text_guard.h"
#include "preboot_fixtures.h"
#include "temp_dir.h"

namespace {

using preboot_test::make_disc;
using preboot_test::psx_exe;

// The complete line, newline included. The table also uses it as the mark of a case in which
// nothing may be armed.
const char* const kWarning =
    "morvelant: WARNING: text image guard NOT armed (no local EXE, no disc boot EXE) — native text dispatch will be "
    "conservative\n";

// Clears the code page state first, so a reference armed by the previous case cannot pass for the
// result of this one, then returns all that arming printed.
std::string arm(const std::string& program, uint32_t load, uint32_t size, const std::string& disc) {
    code_pages_reset();
    testing::internal::CaptureStdout();
    arm_text_image_guard(program, load, size, disc);
    return testing::internal::GetCapturedStdout();
}

TEST(TextGuard, SourcesRangesAndLines) {
    vt_test::TempDir dir;
    const std::string local = dir.write("GAME.EXE", psx_exe(0x80010000, 0x800, 0x800));
    // Exactly one header long, so this local file has no text to offer and the disc must serve
    // instead.
    const std::string header_only = dir.write("EMPTY.EXE", std::string(2048, 'x'));
    // The disc boots MAIN.EXE; OTHER.EXE is there too, loaded higher.
    const auto disc = make_disc(dir, {{"SYSTEM.CNF", "BOOT = cdrom:\\Main.Exe;1\r\n"},
                                      {"MAIN.EXE", psx_exe(0x80010000, 0x1000, 0x1000)},
                                      {"OTHER.EXE", psx_exe(0x80020000, 0x400, 0x400)}});
    const std::string bin = dir.write("disc.bin", disc.bin);
    const std::string no_cnf = dir.write("nocnf.bin", make_disc(dir, {{"X.TXT", "x"}}).bin);
    // A size of 0 means all the text from the load address on. Loading at 0x80010800 starts 0x800
    // into Main.Exe, whose text is 0x1000 long, so 0x800 bytes remain and the range ends at
    // 0x80011000. 0xA0010000 is the uncached mirror of 0x80010000: it finds the same text, while
    // the line shows the address as given. Loading at 0x80011000 starts right at the end of the
    // text and leaves nothing to cover.
    struct Case {
        std::string program;
        uint32_t load, size;
        std::string disc, line;
    } cases[] = {
        {local, 0x80010000, 0, bin, "morvelant: text image guard armed (0x80010000..0x80010800, local EXE)\n"},
        {local, 0x80010000, 0x100, "", "morvelant: text image guard armed (0x80010000..0x80010100, local EXE)\n"},
        // Too large for the local text: the disc's boot executable serves.
        {local, 0x80010000, 0x900, bin,
         "morvelant: text image guard armed (0x80010000..0x80010900, disc Main.Exe payload +0x0)\n"},
        {header_only, 0x80010800, 0, bin,
         "morvelant: text image guard armed (0x80010800..0x80011000, disc Main.Exe payload +0x800)\n"},
        // The program's own name on the disc wins over SYSTEM.CNF.
        {"/nowhere/OTHER.EXE", 0x80020000, 0, bin,
         "morvelant: text image guard armed (0x80020000..0x80020400, disc OTHER.EXE payload +0x0)\n"},
        {"", 0xA0010000, 0x10, bin,
         "morvelant: text image guard armed (0xA0010000..0xA0010010, disc Main.Exe payload +0x0)\n"},
        // Below the executable's own load address, or past its text: nothing.
        {"", 0x8000F000, 0, bin, kWarning},
        {"", 0x80010000, 0x1001, bin, kWarning},
        {"", 0x80011000, 0, bin, kWarning},
        {"", 0x80010000, 0, no_cnf, kWarning},
        {"", 0x80010000, 0, "", kWarning},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(arm(c.program, c.load, c.size, c.disc), c.line) << c.program << " " << std::hex << c.load;
        // The log line and the actual state must agree: a reference is present exactly when the
        // warning was not printed.
        EXPECT_EQ(mem_reference_present() != 0, c.line != kWarning);
    }
}

// The name follows the last slash of either kind and ends before ";" or the line break. Its case
// is kept, so "Main.Exe" is what the guard logs although the disc lists MAIN.EXE.
TEST(BootFileName, FirstCdromLineAsStored) {
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {{"BOOT = cdrom:\\Main.Exe;1", "Main.Exe"}, {"BOOT=CDROM:/dir\\Sub/GAME.X", "GAME.X"},
                 {"A=cdrom:\\A.EXE\nB=cdrom:\\B.EXE", "A.EXE"}, {"nothing", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(boot_file_name_from_text(reinterpret_cast<const uint8_t*>(c.text), strlen(c.text)), c.name);
}

}  // namespace
