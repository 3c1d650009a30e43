/*
 * Builds PS-X EXE images in memory from a small spec, runs them through the buffer and file
 * loaders, and compares both the verdict and the exact message. Most specs differ from a valid
 * default in just the fields under test, so a failure points at one rule. Further tests cover the
 * guard trailer length, the layout check on an image changed after loading, and the mapping from
 * address to segment base.
 */
#include <gtest/gtest.h>

#include "config/psx_exe.h"
#include "exe_builder.h"
#include "temp_dir.h"

namespace {

using exe_test::ExeSpec;
using exe_test::build_exe;

// A message does not imply refusal: a valid image may carry a warning, so valid and message are
// checked separately.
struct BufferCase {
    const char* name;
    ExeSpec spec;
    bool valid;
    std::string message;  // what the message holds afterwards ("keep" when unchanged)
};

// Starts from a default spec, which the expected messages show as 4096 bytes of text at
// 0x80010000. The parameter is a plain function pointer, so the lambdas passed in cannot capture
// anything.
ExeSpec with(void (*edit)(ExeSpec&)) {
    ExeSpec s;
    edit(s);
    return s;
}

// Put into the message before a load. Finding it unchanged shows that a clean load leaves the
// caller's string alone instead of clearing it.
const std::string kKept = "untouched";
const std::string kLoadRule =
    ". Must be in main RAM: KUSEG 0x00000000-0x007FFFFF, KSEG0 0x80000000-0x807FFFFF or KSEG1 0xA0000000-0xA07FFFFF";

TEST(PsxExeBuffer, AcceptsOrRefusesWithTheFirstBrokenRule) {
    // text_size is what the header claims, text_bytes how much text is really there. Setting
    // text_bytes to 16 with a claimed size of 0 gives 2064 bytes, enough to pass the 2052 minimum
    // and reach the later rule. Range ends are exclusive: 0xA07FF000 + 0x1000 ends exactly at the
    // window and passes, while 0x807FF000 + 0x1001 = 0x80800001 is one byte over. A BSS at
    // 0x00011000 starts right where the text of 0x80010000 ends once segment bits are ignored.
    const BufferCase cases[] = {
        {"valid KSEG0 image", ExeSpec{}, true, kKept},
        {"smallest image", with([](ExeSpec& s) { s.text_size = 4; }), true, kKept},
        {"valid KUSEG image", with([](ExeSpec& s) { s.load = s.entry = 0x00010000; }), true, kKept},
        {"valid KSEG1 image at the window's end",
         with([](ExeSpec& s) { s.load = s.entry = 0xA07FF000; }), true, kKept},
        {"buffer one byte short", with([](ExeSpec& s) { s.text_size = 3; }), false,
         "Buffer too small: 2051 bytes (minimum 2052 bytes)"},
        {"magic", with([](ExeSpec& s) { s.magic = "PS-X EXF"; }), false,
         "Invalid magic identifier. Expected 'PS-X EXE', got 'PS-X EXF'"},
        {"magic ends at a zero byte", with([](ExeSpec& s) { s.magic = "CPE"; }), false,
         "Invalid magic identifier. Expected 'PS-X EXE', got 'CPE'"},
        {"scratchpad load address", with([](ExeSpec& s) { s.load = 0x1F800000; }), false,
         "Invalid load address 0x1F800000" + kLoadRule},
        {"load address past the window", with([](ExeSpec& s) { s.load = 0x80800000; }), false,
         "Invalid load address 0x80800000" + kLoadRule},
        {"KSEG2 load address", with([](ExeSpec& s) { s.load = 0xC0010000; }), false,
         "Invalid load address 0xC0010000" + kLoadRule},
        {"text size 0", with([](ExeSpec& s) { s.text_size = 0; s.text_bytes = 16; }), false,
         "Invalid file size: 0 bytes"},
        {"text larger than main RAM",
         with([](ExeSpec& s) { s.text_size = 0x800004; s.text_bytes = 16; }), false,
         "Suspicious file size: 8388612 bytes (> 8 MiB main-RAM window)"},
        {"text one byte past the window",
         with([](ExeSpec& s) { s.load = s.entry = 0x807FF000; s.text_size = 0x1001; }), false,
         "Load region overflows RAM: 0x807FF000-0x80800001 (beyond 0x80800000)"},
        {"entry outside main RAM", with([](ExeSpec& s) { s.entry = 0xBFC00000; }), false,
         "Invalid entry point 0xBFC00000. Must be in main RAM (KUSEG, KSEG0 or KSEG1)"},
        {"entry and load in different segments",
         with([](ExeSpec& s) { s.load = 0x00010000; s.entry = 0x80010000; }), false,
         "Entry point 0x80010000 (KSEG0) and load address 0x00010000 (KUSEG) are in different segments; "
         "an image has one link segment"},
        {"KSEG1 entry, KSEG0 load", with([](ExeSpec& s) { s.entry = 0xA0010000; }), false,
         "Entry point 0xA0010000 (KSEG1) and load address 0x80010000 (KSEG0) are in different segments; "
         "an image has one link segment"},
        {"entry below the text warns", with([](ExeSpec& s) { s.entry = 0x80000000; }), true,
         "Warning: Entry point 0x80000000 is outside loaded range [0x80010000, 0x80011000). "
         "This may indicate overlay-based loading."},
        {"entry at the text's end warns", with([](ExeSpec& s) { s.entry = 0x80011000; }), true,
         "Warning: Entry point 0x80011000 is outside loaded range [0x80010000, 0x80011000). "
         "This may indicate overlay-based loading."},
        {"file longer than the header says",
         with([](ExeSpec& s) { s.text_size = 0x800; s.text_bytes = 0x1000; }), false,
         "File size mismatch: header specifies 4096 bytes total (2048 + 2048), got 6144"},
        {"file shorter than the header says",
         with([](ExeSpec& s) { s.text_size = 0x1000; s.text_bytes = 0x800; }), false,
         "File size mismatch: header specifies 6144 bytes total (2048 + 4096), got 4096"},
        {"BSS after the text", with([](ExeSpec& s) { s.bss_start = 0x80011000; s.bss_size = 0x100; }), true, kKept},
        {"BSS one byte before the text",
         with([](ExeSpec& s) { s.bss_start = 0x8000FFFF; s.bss_size = 0x100; }), false,
         "BSS section [0x8000FFFF, 0x800100FF) begins before code [0x80010000, 0x80011000)"},
        {"BSS over non-zero text",
         with([](ExeSpec& s) { s.bss_start = 0x80010800; s.bss_size = 0x1000; }), false,
         "BSS section [0x80010800, 0x80011800) overlaps non-zero code/data [0x80010000, 0x80011000)"},
        {"BSS over zero text", with([](ExeSpec& s) { s.bss_start = 0x80010800; s.bss_size = 0x1000; s.fill = 0; }),
         true, kKept},
        {"BSS compared by physical address",
         with([](ExeSpec& s) { s.bss_start = 0x00011000; s.bss_size = 0x100; }), true, kKept},
        {"empty BSS anywhere", with([](ExeSpec& s) { s.bss_start = 0x1F000000; }), true, kKept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = build_exe(c.spec);
        std::string message = kKept;
        const psx_exe_image image = psx_exe_from_buffer(bytes, message);
        EXPECT_EQ(image.valid, c.valid);
        EXPECT_EQ(message, c.message);
        // Contents are compared only for accepted images; nothing is asserted about the header or
        // text of a refused one. The text is whatever follows the 2048-byte header.
        if (c.valid) {
            EXPECT_TRUE(std::equal(image.header.begin(), image.header.end(), bytes.begin()));
            EXPECT_EQ(image.text.size(), bytes.size() - 2048);
        }
    }
}

TEST(PsxExeBuffer, NonZeroByteAtTheEndOfTheBssRangeIsAClash) {
    auto bytes = build_exe(with([](ExeSpec& s) { s.bss_start = 0x80010800; s.bss_size = 4; s.fill = 0; }));
    // This is the last byte of the text, at 0x80010FFF, while the BSS covers just 0x80010800 to
    // 0x80010803. The clash expected below therefore depends on text beyond the BSS end as well,
    // not on those four bytes alone.
    bytes.back() = 1;
    std::string message;
    EXPECT_FALSE(psx_exe_from_buffer(bytes, message).valid);
    EXPECT_EQ(message, "BSS section [0x80010800, 0x80010804) overlaps non-zero code/data [0x80010000, 0x80011000)");
}

TEST(PsxExeBuffer, GuardTrailerIsTakenOnlyWhenItFits) {
    // A trailer needs four bytes beyond its length: 4096 fits in 4100 but not in 4099, and 8 fits
    // in 12 but not in 11. Lengths 0, 6 and 4100 are turned down even though the text has room for
    // them, and without the tag the length is ignored.
    const struct {
        bool tag;
        std::uint32_t length, text_size, expected;
    } cases[] = {
        {true, 4096, 4100, 4096}, {true, 4096, 4099, 0}, {true, 6, 0x1000, 0},  {true, 0, 0x1000, 0},
        {true, 8, 12, 8},         {true, 8, 11, 0},      {true, 4100, 0x2000, 0}, {false, 16, 0x1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " text " << c.text_size);
        ExeSpec s;
        s.guard = c.tag;
        s.guard_length = c.length;
        s.text_size = c.text_size;
        std::string message;
        const psx_exe_image image = psx_exe_from_buffer(build_exe(s), message);
        // A trailer that is not taken is no error: the image stays valid and reports a length of
        // 0.
        ASSERT_TRUE(image.valid) << message;
        EXPECT_EQ(image.guard_trailer_length, c.expected);
    }
}

TEST(PsxExeLayout, TextLengthMustMatchTheHeader) {
    std::string message;
    psx_exe_image image = psx_exe_from_buffer(build_exe(ExeSpec{}), message);
    ASSERT_TRUE(image.valid);
    // Shrinks the text without touching the header, a state the buffer loader would have refused
    // as a file size mismatch. It shows that the layout check compares the two itself.
    image.text.resize(0x800);
    EXPECT_FALSE(psx_exe_check_layout(image, message));
    EXPECT_EQ(message, "Code data size mismatch: header specifies 4096 bytes, got 2048");
}

TEST(PsxExeFile, ReadsFilesAndNamesWhyNot) {
    vt_test::TempDir dir;
    const std::string ok = dir.write("ok.exe", exe_test::as_text(build_exe(with([](ExeSpec& s) { s.text_size = 4; }))));
    const std::string short_file =
        dir.write("short.exe", exe_test::as_text(build_exe(with([](ExeSpec& s) { s.text_size = 3; }))));
    const std::string bad_magic =
        dir.write("magic.exe", exe_test::as_text(build_exe(with([](ExeSpec& s) { s.magic = "XXXXXXXX"; }))));
    const std::string missing = dir.path() + "/none.exe";
    // The file loader says "File too small" where the buffer loader says "Buffer too small", but a
    // bad magic reads the same in both. A directory is reported as a file that could not be
    // opened.
    const struct {
        std::string path;
        bool valid;
        std::string message;
    } cases[] = {
        {ok, true, kKept},
        {short_file, false, "File too small: 2051 bytes (minimum 2052 bytes)"},
        {bad_magic, false, "Invalid magic identifier. Expected 'PS-X EXE', got 'XXXXXXXX'"},
        {missing, false, "Failed to open file: " + missing},
        {dir.path(), false, "Failed to open file: " + dir.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string message = kKept;
        const psx_exe_image image = psx_exe_from_file(c.path, message);
        EXPECT_EQ(image.valid, c.valid);
        EXPECT_EQ(message, c.message);
    }
}

TEST(PsxSegment, OnlyTheThreeMainRamWindowsHaveABase) {
    // 0xFFFFFFFF stands for no segment, since 0 is already the base of KUSEG. Each window is 8
    // MiB: 0x007FFFFF is the last address inside the first one and 0x00800000 the first outside.
    const struct {
        std::uint32_t address, base;
    } cases[] = {
        {0x00000000, 0x00000000}, {0x007FFFFF, 0x00000000}, {0x00800000, 0xFFFFFFFF},
        {0x1F800000, 0xFFFFFFFF}, {0x20000000, 0xFFFFFFFF}, {0x7FFFFFFF, 0xFFFFFFFF},
        {0x80000000, 0x80000000}, {0x807FFFFC, 0x80000000}, {0x80800000, 0xFFFFFFFF},
        {0xA0010000, 0xA0000000}, {0xA0800000, 0xFFFFFFFF}, {0xBFC00000, 0xFFFFFFFF},
        {0xC0000000, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(psx_segment_base(c.address), c.base) << std::hex << c.address;
}

}  // namespace
