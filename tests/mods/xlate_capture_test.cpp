// Texts passed to guest functions, through the core's real function-entry tap: which runs
// are found, how a translation replaces one on the stack, the capture records and the RAM
// passes of labels, in-place messages and separators.
#include <cstring>

#include "core/bus/mem.h"
#include "core/dispatch/site_tables.h"
#include "fresh_process.h"
#include "xlate_fixture.h"

namespace {

using namespace xlate_test;
using Bytes = std::vector<uint8_t>;
using xlate_detail::xlate_state;

// Drives the guest function-entry hook with texts placed in RAM and checks what comes back in a0,
// in RAM and in the module's replies. The fixture installs the hook and sets the stack pointer and
// return address; a test then loads tables or turns capture on, writes bytes and makes a call. A
// replaced text shows as a0 moving to a buffer whose address follows from the stack pointer.
// Module state and RAM carry over between calls inside one test, so the order of puts and calls
// matters.
constexpr uint32_t kText = 0x80100000u, kSp = 0x801FFF04u, kBuffer = 0x801FF600u;  // (sp - 0x900) & ~7
constexpr uint32_t kCallee = 0x80012340u, kCaller = 0x80015550u;

// The buffer holds two hex digits and the closing 0 that snprintf writes, so 0x0A becomes "0a" and
// keeps its leading zero.
std::string hex_of(const Bytes& b) {
    std::string s;
    char two[3];
    for (uint8_t v : b) std::snprintf(two, sizeof two, "%02x", v), s += two;
    return s;
}

// The text goes into a TOML basic string unescaped, so a caller writes "A\\nB" in C++ to get a
// line feed, and a quote would need its own backslash.
std::string entry(const Bytes& source, const char* en, const char* term = "nul") {
    return "[[entry]]\nsrc_hex = \"" + hex_of(source) + "\"\nen = \"" + en + "\"\nterm = \"" + term + "\"\n";
}

class XlateCapture : public XlateTest {
protected:
    // The base class resets the module first, so the install and the registers set here start from
    // a known state. r29 is the stack pointer that places the buffer, and r31 is the return
    // address that a record reports as "ra".
    void SetUp() override {
        XlateTest::SetUp();
        xlate_install();
        cpu.r[29] = kSp;
        cpu.r[31] = kCaller;
    }
    // Masking drops the segment bits and wraps at the RAM size, so 0x80100000 lands at offset
    // 0x100000. No terminator is added: a text given without one relies on the byte after it being
    // 0.
    static void put(uint32_t addr, const Bytes& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) mem_ram()[(addr + i) & 0x1FFFFFFF & mem_ram_mask()] = bytes[i];
    }
    static Bytes ram(uint32_t addr, size_t n) {
        Bytes out(n);
        for (size_t i = 0; i < n; ++i) out[i] = mem_ram()[(addr + i) & 0x1FFFFFFF & mem_ram_mask()];
        return out;
    }
    // One call of a guest function with the text's address in a0.
    uint32_t call_with(uint32_t a0) {
        // a0 is read back after the hook: the same address means the text was left alone, another
        // one is where the replacement lies.
        cpu.r[4] = a0;
        function_entry_hook(&cpu, kCallee);
        return cpu.r[4];
    }
    // Loading as "en" turns replacement on as soon as the file yields something to apply.
    void load_entries(const std::string& text) {
        file("t.toml", text);
        load("en");
    }
};

struct RunCase {
    const char* what;
    Bytes text;  // written at kText, followed by a 0 byte
    bool found;
};

TEST_F(XlateCapture, OnlyRunsOfEnoughCharactersAreFound) {
    const Bytes long_run(600, 'A');
    const RunCase cases[] = {
        {"two kana", {0x82, 0xA0, 0x82, 0xA2}, true},
        {"two ASCII characters", {'A', 'B'}, false},
        {"three ASCII characters", {'A', 'B', 'C'}, true},
        {"one kana and one letter", {0x82, 0xA0, 'A'}, false},
        {"600 bytes without a terminator in reach", long_run, false},
        {"a line feed does not count", {'A', 0x0A, 'B'}, false},
    };
    std::string text;
    // An entry exists even for the runs expected to be missed, so an unchanged a0 comes from the
    // run's form and not from a missing translation.
    for (const RunCase& c : cases) text += entry(c.text, "Hi");
    load_entries(text);
    for (const RunCase& c : cases) {
        // Clears the previous case, above all the 600 letters, so that a short text ends in a 0
        // right after its last byte.
        put(kText, Bytes(700, 0));
        put(kText, c.text);
        EXPECT_EQ(call_with(kText) != kText, c.found) << c.what;
        for (auto& slot : xlate_state().ring) slot = 0;  // each case on its own
    }
}

TEST_F(XlateCapture, ATranslationIsWrittenUnderTheStackAndA0PointsThere) {
    const Bytes source = {0x82, 0xA0, 0x82, 0xA2};
    load_entries(entry(source, "Hi!"));
    put(kText, source);
    EXPECT_EQ(call_with(kText), kBuffer);
    // Shift-JIS full-width letters, high byte first: A is 8260, so H is 8267; i is 8289 and the
    // exclamation mark is 8149. One 0 byte ends the run.
    EXPECT_EQ(ram(kBuffer, 7), (Bytes{0x82, 0x67, 0x82, 0x89, 0x81, 0x49, 0x00}));
    EXPECT_EQ(ram(kText, 4), source) << "the game's own text stays";
    EXPECT_EQ(call_with(kBuffer), kBuffer) << "a replacement is not replaced again";
    // The second call, made with the buffer's own address, did not count as a hit.
    EXPECT_EQ(reply("stats")["hits"], 1);
    // 0x80000F00 - 0x900 would put the buffer at 0x80000600, so the call leaves a0 on the source
    // text.
    cpu.r[29] = 0x80000F00u;
    EXPECT_EQ(call_with(kText), kText) << "no room below a stack that low";
}

TEST_F(XlateCapture, LowBytesFirstWithTheEnvironmentSwitch) {
    // Set before the block starts so that the module sees it there, and removed afterwards so that
    // later tests do not inherit it.
    setenv("PSX_XLATE_LE", "1", 1);
    vt_test::in_fresh_process([&] {
        const Bytes source = {0x82, 0xA0, 0x82, 0xA2};
        load_entries(entry(source, "Hi!"));
        put(kText, source);
        EXPECT_EQ(call_with(kText), kBuffer);
        // The two bytes of a character change places, 82 67 becoming 67 82, while the terminator
        // stays a single 0.
        EXPECT_EQ(ram(kBuffer, 7), (Bytes{0x67, 0x82, 0x89, 0x82, 0x49, 0x81, 0x00}));
    });
    unsetenv("PSX_XLATE_LE");
}

TEST_F(XlateCapture, ALineFeedSurvivesOnlyInAnFfffRun) {
    const Bytes nul_run = {'A', 'B', 'C'}, ffff_run = {'D', 'E', 'F'};
    // Both entries say "nul", and neither key contains terminator bytes. The ending written below
    // follows what stands after the run in RAM.
    load_entries(entry(nul_run, "A\\nB") + entry(ffff_run, "A\\nB"));
    put(kText, nul_run);
    EXPECT_EQ(call_with(kText), kBuffer);
    // The line feed is dropped here: A and B stand side by side before the 0.
    EXPECT_EQ(ram(kBuffer, 5), (Bytes{0x82, 0x60, 0x82, 0x61, 0x00}));
    put(kText + 0x100, {'D', 'E', 'F', 0xFF, 0xFF});
    // Lowering the stack by 0x1000 moves the buffer by the same amount, to 0x801FE600, apart from
    // the first replacement.
    cpu.r[29] = kSp - 0x1000;
    EXPECT_EQ(call_with(kText + 0x100), kBuffer - 0x1000);
    // In a run that ends in FF FF the line feed is written as FE FF, and the replacement ends in
    // FF FF as well.
    EXPECT_EQ(ram(kBuffer - 0x1000, 8), (Bytes{0x82, 0x60, 0xFE, 0xFF, 0x82, 0x61, 0xFF, 0xFF}));
}

const Bytes kTabRun = {'A', 'B', 0x09, 'C'};

TEST_F(XlateCapture, AControlByteBlocksTheReplacement) {
    // Both runs have an entry and a tab inside, so the differing results come from how they end.
    load_entries(entry(kTabRun, "Hi") + entry({0x82, 0xA0, 0x09, 0x82, 0xA2}, "Hi"));
    put(kText, kTabRun);
    EXPECT_EQ(call_with(kText), kText);
    put(kText + 0x100, {0x82, 0xA0, 0x09, 0x82, 0xA2, 0xFF, 0xFF});
    EXPECT_EQ(call_with(kText + 0x100), kBuffer) << "a run ending in FF FF is replaced all the same";
}

TEST_F(XlateCapture, TheEnvironmentSwitchLetsAControlByteThrough) {
    // With this switch set, the same tab run that is left alone in the test before gets replaced.
    setenv("PSX_XLATE_ALLOW_NUL", "1", 1);
    vt_test::in_fresh_process([&] {
        load_entries(entry(kTabRun, "Hi"));
        put(kText, kTabRun);
        EXPECT_EQ(call_with(kText), kBuffer);
    });
    unsetenv("PSX_XLATE_ALLOW_NUL");
}

TEST_F(XlateCapture, CapturedRunsAreRecordedOnceAndCounted) {
    xlate_set_capture(true);
    const Bytes kana = {0x82, 0xA0, 0x82, 0xA2, 0x82, 0xA4};
    put(kText, kana);
    put(kText + 0x40, {'A', 'B', 'C', 'D'});  // not Japanese: no record
    // Four kana, so that a pointer to the second one still names a run long enough to be found.
    put(kText + 0x80, {0x82, 0xA0, 0x82, 0xA2, 0x82, 0xA4, 0x82, 0xA6});
    call_with(kText);
    call_with(kText + 0x40);
    call_with(kText + 0x82);  // inside a string: no record
    // A new return address with the same text: the record is found by its bytes, its count goes to
    // 2 and "ra" shows the latest caller.
    cpu.r[31] = kCaller + 8;
    call_with(kText);
    const nlohmann::json list = reply("all");
    ASSERT_EQ(list.size(), 1u) << list;
    EXPECT_EQ(list[0]["hex"], "82a082a282a4");
    EXPECT_EQ(list[0]["count"], 2);
    EXPECT_EQ(list[0]["len"], 6);
    EXPECT_EQ(list[0]["term"], "nul");
    EXPECT_EQ(list[0]["xl"], false);
    EXPECT_EQ(list[0]["pc"], "80012340");
    EXPECT_EQ(list[0]["ra"], "80015558");
    EXPECT_EQ(list[0]["addr"], "80100000");
    char hash[17];
    // Sixteen digits with leading zeros and the closing 0 fill the 17 bytes; the cast makes the
    // value match %llx.
    std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)xlate_hash(kana.data(), kana.size()));
    EXPECT_EQ(list[0]["hash"], hash);
    EXPECT_EQ(reply("todo").size(), 1u);
    // A table that covers the run marks it translated.
    load_entries(entry(kana, "Yes"));
    EXPECT_EQ(reply("all")[0]["xl"], true);
    EXPECT_TRUE(reply("todo").empty());
}

TEST_F(XlateCapture, TheRecordsStopAtSixtyThousand) {
    xlate_set_capture(true);
    // Distinct runs of three kana each, four to a call.
    uint32_t made = 0;
    // 83 values for each kana give 571787 combinations, more than needed. Counting from 0 to 60000
    // makes 60001 distinct runs, one above the limit.
    for (uint32_t a = 0x9F; a <= 0xF1 && made <= 60000; ++a)
        for (uint32_t b = 0x9F; b <= 0xF1 && made <= 60000; ++b)
            for (uint32_t c = 0x9F; c <= 0xF1 && made <= 60000; ++c, ++made) {
                const uint32_t at = kText + (made % 4) * 16;
                put(at, {0x82, uint8_t(a), 0x82, uint8_t(b), 0x82, uint8_t(c), 0});
                // r4 to r7 are a0 to a3, so one hook call takes four texts from slots 16 bytes
                // apart. The last run, number 60000, falls on a0 alone and needs a call of its
                // own.
                cpu.r[4 + made % 4] = at;
                if (made % 4 == 3 || made == 60000) function_entry_hook(&cpu, kCallee);
            }
    EXPECT_EQ(xlate_state().captured.size(), 60000u);
    // Rebuilds run number 0, whose slot has been overwritten many times since.
    put(kText, {0x82, 0x9F, 0x82, 0x9F, 0x82, 0x9F, 0});
    call_with(kText);
    EXPECT_EQ(xlate_state().captured[0].count, 2u) << "the first run still counts";
}

TEST_F(XlateCapture, TheRamPassesWriteLabelsMessagesAndSeparators) {
    const uint32_t label = 0x80120000u, cut = 0x80120100u, pad = 0x80120200u, none = 0x80120300u;
    const uint32_t sep = 0x80120400u;
    put(label, {0x82, 0xA0, 0x82, 0xA2});
    put(cut, {0x82, 0xA0, 0x82, 0xA2, 0x41});
    put(pad, {0x82, 0xA4, 0x82, 0xA6, 0x82, 0xA8});
    put(none, {0x82, 0xAA, 0x82, 0xAC, 0x82, 0xAE});
    put(sep, {0x40, 0x81});
    file("t.toml", R"(
[[glyph_label]]
addr = 0x80120000
width = 8
src_hex = "82a082a2"
en = "OK"
[[entry]]
src_hex = "82a082a241"
en = "ABC"
ram_addr = 0x80120100
[[entry]]
src_hex = "82a482a682a8"
en = "A"
ram_addr = 0x80120200
[[entry]]
src_hex = "82aa82ac82ae"
en = "B"
term = "none"
ram_addr = 0x80120300
[[msg_sep]]
addr = 0x80120400
[[msg_sep]]
addr = 0x80120500
)");
    load("en");
    // A guard byte just behind the label's 8 bytes; it must survive the padding.
    put(label + 8, {0x77});
    call_with(0);  // the first call runs the passes
    // O is 826E and K is 826A, stored low byte first. Two full-width spaces, 8140, fill the rest
    // of the width.
    EXPECT_EQ(ram(label, 9), (Bytes{0x6E, 0x82, 0x6A, 0x82, 0x40, 0x81, 0x40, 0x81, 0x77}));
    // Five source bytes hold two characters of two bytes; C does not fit, and the fifth byte,
    // formerly 41, becomes 0.
    EXPECT_EQ(ram(cut, 6), (Bytes{0x60, 0x82, 0x61, 0x82, 0x00, 0x00})) << "cut on a character boundary";
    EXPECT_EQ(ram(pad, 7), (Bytes{0x60, 0x82, 0x40, 0x81, 0x40, 0x81, 0x00})) << "padded with full-width spaces";
    EXPECT_EQ(ram(none, 6), (Bytes{0x61, 0x82, 0x82, 0xAC, 0x82, 0xAE})) << "no padding, no terminator";
    EXPECT_EQ(ram(sep, 2), (Bytes{0xFF, 0xFF}));
    const nlohmann::json stats = reply("stats");
    EXPECT_EQ(stats["glyph_patched"], 1);
    EXPECT_EQ(stats["msg_inplace_patched"], 3);
    EXPECT_EQ(stats["msg_inplace_pending"], 0);
    EXPECT_EQ(xlate_state().separators_pending, 1) << "the second separator's bytes have not appeared";
    // Bytes that appear later are patched at the next 512th call.
    put(0x80120500u, {0x40, 0x81});
    // The passes ran on the first call, so these 511 calls do not reach the next pass and the call
    // after them does.
    for (int i = 0; i < 511; ++i) call_with(0);
    EXPECT_EQ(ram(0x80120500u, 2), (Bytes{0x40, 0x81}));
    call_with(0);
    EXPECT_EQ(ram(0x80120500u, 2), (Bytes{0xFF, 0xFF}));
}

TEST_F(XlateCapture, AGlyphReplyWithAQuoteIsStillJson) {
    // A TOML literal string in single quotes keeps the quotes and the backslash as they are, so
    // the reply has to escape both to parse.
    file("t.toml", "[[glyph_label]]\naddr = 0x80120000\nwidth = 8\nsrc_hex = \"8140\"\nen = 'Say \"hi\" \\ now'\n");
    load("en");
    const nlohmann::json glyphs = reply("glyph");
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0]["en"], "Say \"hi\" \\ now");
    EXPECT_EQ(glyphs[0]["addr"], "80120000");
    EXPECT_EQ(glyphs[0]["patched"], false);
    setenv("PSX_LANG", "x\"y", 1);
    load("en");
    // The reply below still shows the language because it was stored when the tables were loaded.
    unsetenv("PSX_LANG");
    EXPECT_EQ(reply("stats")["lang"], "x\"y");
}

TEST_F(XlateCapture, NothingRunsWhileBothSwitchesAreOff) {
    EXPECT_EQ(site_tables_entry_hooks()->text_capture, nullptr) << "the core keeps its plain entries";
    xlate_set_capture(true);
    EXPECT_NE(site_tables_entry_hooks()->text_capture, nullptr);
    xlate_set_capture(false);
    // The hook is called directly here, yet the module's call counter stays at 0 because its entry
    // was taken out again.
    call_with(kText);
    EXPECT_EQ(reply("stats")["calls"], 0);
}

TEST_F(XlateCapture, RepliesAreCutAtTheBuffer) {
    xlate_set_capture(true);
    put(kText, {0x82, 0xA0, 0x82, 0xA2, 0x82, 0xA4});
    call_with(kText);
    char small[500];
    const size_t n = xlate_command("all", small, sizeof small);
    EXPECT_EQ(n, std::strlen(small));
    EXPECT_EQ(std::string(small), "[]") << "a record needs 512 bytes of room";
    EXPECT_EQ(xlate_command("stats", nullptr, 10), 0u);
    // Seven characters and the closing 0 fill the 8 bytes; the returned length leaves the 0 out.
    EXPECT_EQ(xlate_command("stats", small, 8), 7u);
    const nlohmann::json reload = reply("reload");
    // No translations were loaded in this test, so the reload succeeds with 0 entries.
    EXPECT_EQ(reload["reloaded"], true);
    EXPECT_EQ(reload["entries"], 0);
}

}  // namespace
