// The capsule files' codecs: what each reader takes and refuses, and the exact bytes the
// writers make where other programs read them (BMP, the hashes).
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/capsule/files/capsule_files.h"
#include "temp_dir.h"

using namespace vantorque::capsule;

namespace {

// A view, not a copy: the string must outlive the span.
std::span<const uint8_t> bytes_of(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Lowest byte first, as the file formats here store their numbers: 0x80000002 becomes 02 00 00 80.
// The caller makes sure that four bytes exist from the given place.
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// The fixed fields are all nonzero and differ from one another, so a field that is dropped or
// swapped on the way through a file breaks the comparison. The stick halves are left to the caller
// because they decide the file's version.
FrameRecord sample_record(int16_t lo, int16_t hi) {
    FrameRecord r;
    r.pad0 = 0xFFBF;
    r.pad1 = 0x1234;
    r.write1_address = 0x80077627;
    r.write1_value = 3;
    r.write2_address = 0x800775CC;
    r.write2_value = 9;
    r.first_pitch = 0.25f;
    r.end_pitch = -0.5f;
    r.event = 2;
    r.ram_hash = 0x0123456789ABCDEFull;
    r.fine_yaw = 1.5f;
    r.interpolated = -7;
    r.stick_low = lo;
    r.stick_high = hi;
    return r;
}

// The header takes 20 bytes and a record 39, or 43 with the two 16-bit stick halves. One version
// holds for the whole file, so a single record with a stick lengthens them all: 20 + 2 * 43 = 106
// bytes instead of 98.
TEST(InputFile, TheVersionFollowsTheStick) {
    struct Case {
        const char* what;
        int16_t lo, hi;
        char version;
        size_t size;
    } cases[] = {{"no stick", 0, 0, '5', 39}, {"a low half", 100, 0, '6', 43}, {"a high half", 0, -5, '6', 43}};
    for (const Case& c : cases) {
        // The stick sits in the second record only, so a writer that judged by the first record
        // would pick version 5 and lose it.
        const std::vector<FrameRecord> frames{sample_record(0, 0), sample_record(c.lo, c.hi)};
        const std::vector<uint8_t> bin = encode_input(frames, 0x1122334455ull);
        ASSERT_EQ(bin.size(), 20 + 2 * c.size) << c.what;
        EXPECT_EQ(std::string(bin.begin(), bin.begin() + 8), std::string("VCAPSUL") + c.version) << c.what;
        std::vector<FrameRecord> back;
        uint64_t start = 0;
        ASSERT_TRUE(decode_input(bin, back, start)) << c.what;
        EXPECT_EQ(start, 0x1122334455ull);
        EXPECT_EQ(back, frames) << c.what;
    }
}

// The first 21 bytes of a version-5 record are laid out as a version-1 record: the pads, the first
// write, the first pitch and the RAM hash. Changing the version digit and cutting the file after
// them is enough to make an old file.
TEST(InputFile, AVersionOneRecordTakesTheLaterFieldsAsNone) {
    std::vector<uint8_t> bin = encode_input({sample_record(0, 0)}, 5);
    bin[7] = '1';
    bin.resize(20 + 21);
    std::vector<FrameRecord> back;
    uint64_t start = 0;
    ASSERT_TRUE(decode_input(bin, back, start));
    ASSERT_EQ(back.size(), 1u);
    FrameRecord want = sample_record(0, 0);
    want.write2_address = 0, want.write2_value = 0, want.event = 0, want.fine_yaw = 0, want.interpolated = 0;
    // The end pitch is the exception among the later fields: it takes the first pitch, 0.25 here,
    // and not zero.
    want.end_pitch = want.first_pitch;
    EXPECT_EQ(back[0], want);
}

// Each case makes one change to a well-formed file. Refusal covers the whole file: no records are
// handed out, not even those before the bad one.
TEST(InputFile, RefusedWhole) {
    const std::vector<uint8_t> good = encode_input({sample_record(0, 0), sample_record(0, 0)}, 77);
    // The nonzero stick makes this a version-6 file, whose stick halves follow the 39 older bytes
    // of the record: the low one at 20 + 39 and 20 + 40, the high one at 20 + 41 and 20 + 42.
    const std::vector<uint8_t> stick = encode_input({sample_record(3, 4)}, 77);
    // Version 2 is used because its record size is even: 2^31 extra records of 26 bytes add 13 *
    // 2^32 bytes, which vanish in 32 bits and leave the true 52. With 39-byte records 2^31 would
    // be left over and the lengths would differ anyway.
    std::vector<uint8_t> version2(20 + 2 * 26, 0);
    std::memcpy(version2.data(), "VCAPSUL2", 8);
    set32(version2, 8, 2);
    // Takes the bytes by value, so the change stays in this case and the shared file remains whole
    // for the next one.
    auto with = [](std::vector<uint8_t> b, auto change) {
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a byte too long", with(good, [](auto& b) { b.push_back(0); })},
        {"a byte short", with(good, [](auto& b) { b.pop_back(); })},
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 19)},
        {"another magic", with(good, [](auto& b) { b[0] = 'X'; })},
        {"version 0", with(good, [](auto& b) { b[7] = '0'; })},
        {"version 7", with(good, [](auto& b) { b[7] = '7'; })},
        // Two version-2 records of 26 bytes: 0x80000002 records wrap to the same length in 32 bits.
        {"a count that wraps 32 bits", with(version2, [](auto& b) { set32(b, 8, 0x80000002u); })},
        {"a stick half of -32768", with(stick, [](auto& b) { b[20 + 39] = 0x00; b[20 + 40] = 0x80; })},
        {"a stick over 2^30", with(stick, [](auto& b) { b[20 + 39] = 0x01; b[20 + 40] = 0x80; b[20 + 41] = 0x01; b[20 + 42] = 0x80; })},
    };
    for (const Case& c : cases) {
        // The outputs start out filled, so the checks below prove that a refusal clears them and
        // does not merely leave them alone.
        std::vector<FrameRecord> back{FrameRecord{}};
        uint64_t start = 9;
        EXPECT_FALSE(decode_input(c.bytes, back, start)) << c.what;
        EXPECT_TRUE(back.empty()) << c.what;
        EXPECT_EQ(start, 0u) << c.what;
    }
}

// The bound is on the sum of the squares, not on each half alone. 23170 twice gives 1,073,697,800,
// just under 2^30 = 1,073,741,824; 23171 twice would already be over.
TEST(InputFile, AStickOnTheCircleIsTaken) {
    // 32767^2 + 0 and (23170, 23170) both lie inside 2^30; (-32767, 1) too.
    for (auto [lo, hi] : {std::pair<int16_t, int16_t>{32767, 0}, {23170, 23170}, {-32767, 1}}) {
        std::vector<FrameRecord> back;
        uint64_t start = 0;
        EXPECT_TRUE(decode_input(encode_input({sample_record(lo, hi)}, 1), back, start)) << lo << "," << hi;
    }
}

// Zero records is a valid recording here, unlike a pages file with no entries. The start value
// must still come through, and the record placed in the list beforehand must go.
TEST(InputFile, AHeaderWithoutRecordsIsTaken) {
    std::vector<FrameRecord> back{FrameRecord{}};
    uint64_t start = 0;
    EXPECT_TRUE(decode_input(encode_input({}, 42), back, start));
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(start, 42u);
}

// A pages file is a 16-byte header and then up to four entries of 512 eight-byte hashes. Four
// entries make 16 + 4 * 512 * 8 = 16400 bytes, and the 15-byte case stops one byte short of the
// header.
TEST(PagesFile, TakenAndRefused) {
    const PageHashes entry(512, 0xABCDull);
    std::vector<PageHashes> four(4, entry), five(5, entry), short_entries(2, PageHashes(511, 1));
    const std::vector<uint8_t> whole = encode_pages(four);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool taken;
    } cases[] = {
        {"four entries", encode_pages(four), true},
        {"no entries", encode_pages({}), false},  // hashes per entry 0 is not 512
        {"five entries", encode_pages(five), false},
        {"511 hashes an entry", encode_pages(short_entries), false},
        {"15 bytes", std::vector<uint8_t>(whole.begin(), whole.begin() + 15), false},
        {"a byte too long", [&] { auto b = whole; b.push_back(0); return b; }(), false},
    };
    for (const Case& c : cases) {
        // Starts with one entry so that a refusal has something to clear.
        std::vector<PageHashes> back{PageHashes{1}};
        EXPECT_EQ(decode_pages(c.bytes, 512, back), c.taken) << c.what;
        EXPECT_EQ(back.size(), c.taken ? 4u : 0u) << c.what;
    }
    std::vector<PageHashes> back;
    ASSERT_TRUE(decode_pages(encode_pages(four), 512, back));
    EXPECT_EQ(back, four);
}

// An entry of three hashes written beside one of 512 comes back at full length, with 509 zeros
// behind its own values, so a reader can index any page of any entry.
TEST(PagesFile, AShorterEntryIsFilledWithZero) {
    const std::vector<PageHashes> entries{PageHashes(512, 5), PageHashes(3, 7)};
    std::vector<PageHashes> back;
    ASSERT_TRUE(decode_pages(encode_pages(entries), 512, back));
    PageHashes filled(512, 0);
    filled[0] = filled[1] = filled[2] = 7;
    EXPECT_EQ(back[1], filled);
}

// The sequence must rise from line to line, while the frame and the micros may stay equal but not
// fall. The micros column may be missing, but then a seventh field is refused. The 20-digit case
// has the value 1, so it is the number of digits that is limited there, not the value.
TEST(PresentedFile, TakenAndRefused) {
    struct Case {
        const char* what;
        std::string text;
        size_t pictures;  // -1: refused
    } cases[] = {
        {"header only", "sequence,frame,kind,alpha,width,height,micros\n", 0},
        {"two lines", "sequence,frame,kind,alpha,width,height,micros\n0,0,0,1,320,240,5\n1,0,1,0.5,320,240,9\n", 2},
        {"no micros column", "sequence,frame,kind,alpha,width,height\n3,1,0,1,640,480\n", 1},
        {"a header in \\r\\n", "sequence,frame,kind,alpha,width,height,micros\r\n0,0,0,1,320,240,5\n", size_t(-1)},
        {"no last \\n", "sequence,frame,kind,alpha,width,height,micros\n0,0,0,1,320,240,5", size_t(-1)},
        {"a repeated sequence", "sequence,frame,kind,alpha,width,height,micros\n4,0,0,1,1,1,0\n4,1,0,1,1,1,1\n", size_t(-1)},
        {"a falling frame", "sequence,frame,kind,alpha,width,height,micros\n4,2,0,1,1,1,0\n5,1,0,1,1,1,1\n", size_t(-1)},
        {"falling micros", "sequence,frame,kind,alpha,width,height,micros\n4,2,0,1,1,1,9\n5,2,0,1,1,1,1\n", size_t(-1)},
        {"kind 2", "sequence,frame,kind,alpha,width,height,micros\n0,0,2,1,1,1,0\n", size_t(-1)},
        {"alpha over 1", "sequence,frame,kind,alpha,width,height,micros\n0,0,0,1.5,1,1,0\n", size_t(-1)},
        {"a width of 65536", "sequence,frame,kind,alpha,width,height,micros\n0,0,0,1,65536,1,0\n", size_t(-1)},
        {"micros of 20 digits", "sequence,frame,kind,alpha,width,height,micros\n0,0,0,1,1,1,00000000000000000001\n", size_t(-1)},
        {"a signed micros", "sequence,frame,kind,alpha,width,height,micros\n0,0,0,1,1,1,+1\n", size_t(-1)},
        {"a field left over", "sequence,frame,kind,alpha,width,height\n0,0,0,1,1,1,7\n", size_t(-1)},
        {"another header", "sequence,frame,kind,beta,width,height\n", size_t(-1)},
    };
    for (const Case& c : cases) {
        std::vector<PresentedPicture> back{PresentedPicture{}};
        const bool taken = decode_presented(bytes_of(c.text), back);
        // size_t(-1) cannot be a real count, so it serves as the mark for refusal; a file with
        // just a header is taken and gives 0 pictures.
        EXPECT_EQ(taken, c.pictures != size_t(-1)) << c.what;
        EXPECT_EQ(back.size(), taken ? c.pictures : 0u) << c.what;
    }
}

// The columns do not follow the struct's order: kind is the sixth member but the third column.
// Alpha is written with up to nine significant digits, which is what a float needs to come back
// bit for bit, hence 0.333333343; a whole 1.0 is written as 1.
TEST(PresentedFile, WrittenLinesReadBack) {
    const std::vector<PresentedPicture> pictures{{0, 0, 1.0f, 320, 240, 0, 16}, {1, 2, 0.333333343f, 640, 480, 1, 99}};
    const std::string text = encode_presented(pictures);
    EXPECT_EQ(text, "sequence,frame,kind,alpha,width,height,micros\n0,0,0,1,320,240,16\n1,2,1,0.333333343,640,480,99\n");
    std::vector<PresentedPicture> back;
    ASSERT_TRUE(decode_presented(bytes_of(text), back));
    EXPECT_EQ(back, pictures);
}

// The first column is the mark's place in the list and is not stored in the mark itself. A mark
// with no picture keeps its line, with picture -1 and a size of 0 by 0.
TEST(MarksFile, AMarkWithoutPicture) {
    EXPECT_EQ(encode_marks({{12, 40, 3840, 2160}, {30, -1, 0, 0}}),
              "mark,frame,picture,width,height\n0,12,40,3840,2160\n1,30,-1,0,0\n");
}

// The text is compared whole because the order of the lines, the quotes and the eight-digit hex
// form are all part of the format.
TEST(Description, LinesWrittenAndReadBack) {
    Description d;
    d.frames = 120, d.codegen_hash = 0xAB, d.entry_pc = 0x80010000, d.ended = "the asked length";
    d.presented = 3, d.lost = 1, d.marks = 0, d.from_boot = false, d.language = "English";
    d.aspect_numerator = 16, d.aspect_denominator = 9;
    const std::string text = compose_description(d);
    EXPECT_EQ(text,
              "frames = 120\ncodegen_hash = \"0x000000AB\"\nentry_pc = \"0x80010000\"\nended = \"the asked length\"\n"
              "presented = 3\nlost = 1\nmarks = 0\nfrom_boot = false\nlanguage = \"English\"\naspect = \"16:9\"\n");
    EXPECT_EQ(read_frames(text), 120u);
    uint32_t a = 0, b = 0;
    EXPECT_TRUE(read_aspect(text, a, b));
    EXPECT_EQ(a, 16u);
    EXPECT_EQ(b, 9u);
    // A numerator of 0 stands for an unknown aspect. The line is then left out, since read_aspect
    // refuses a side of 0.
    d.aspect_numerator = 0;
    EXPECT_EQ(compose_description(d).find("aspect"), std::string::npos);
}

// 0 is the answer for no usable line. The largest 32-bit number is taken and the next one is
// refused, not wrapped to 0 by chance of arithmetic. A closing \r and a missing last newline are
// allowed, a trailing space or missing spaces around the sign are not, and the first of two lines
// wins.
TEST(Description, FrameLines) {
    struct Case {
        const char* text;
        uint32_t frames;
    } cases[] = {{"frames = 300\n", 300},           {"x = 1\nframes = 7\r\n", 7},     {"frames = 4294967295", 4294967295u},
                 {"frames = 4294967296\n", 0},      {"frames = 12 \n", 0},             {"frames = \n", 0},
                 {"frames = -1\n", 0},              {"frames=3\n", 0},                 {"", 0},
                 {"frames = 5\nframes = 6\n", 5}};
    for (const Case& c : cases) EXPECT_EQ(read_frames(c.text), c.frames) << c.text;
}

// Each side may run from 1 to 99999. Both outputs start at 7 and must be 0 after a refusal, so a
// caller cannot go on with half an aspect such as 16:0.
TEST(Description, AspectLines) {
    struct Case {
        const char* text;
        bool found;
        uint32_t a, b;
    } cases[] = {{"aspect = \"16:9\"\n", true, 16, 9},     {"aspect = \"99999:1\"", true, 99999, 1},
                 {"aspect = \"0:9\"\n", false, 0, 0},      {"aspect = \"16:0\"\n", false, 0, 0},
                 {"aspect = \"100000:9\"\n", false, 0, 0}, {"aspect = \"16:9\" \n", false, 0, 0},
                 {"aspect = \"16:9\n", false, 0, 0},       {"aspect = 16:9\n", false, 0, 0},
                 {"aspect = \"16:9\"\r\n", true, 16, 9}};
    for (const Case& c : cases) {
        uint32_t a = 7, b = 7;
        EXPECT_EQ(read_aspect(c.text, a, b), c.found) << c.text;
        EXPECT_EQ(a, c.a) << c.text;
        EXPECT_EQ(b, c.b) << c.text;
    }
}

// Three answers are kept apart: a known name is returned as it is, a line that is there but
// unusable gives an empty string, and no line at all gives nullopt.
TEST(Description, LanguageLines) {
    struct Case {
        const char* text;
        std::optional<std::string> language;
    } cases[] = {{"language = \"French\"\n", "French"}, {"language = \"Klingon\"\n", ""}, {"language = 3\n", ""},
                 {"frames = 3\n", std::nullopt},          {"language = \"French\n", ""},    {"language = \"\xff\"\n", ""}};
    for (const Case& c : cases) EXPECT_EQ(read_language(c.text), c.language) << c.text;
}

// The hashes are fixed numbers because recordings store them: a change in the mixing would still
// agree with itself, but no longer with files already written.
TEST(Hashes, ZeroedRamHasItsFixedHash) {
    std::vector<uint8_t> ram(kHashedRam + 16, 0);
    EXPECT_EQ(ram_hash(ram.data()), 0x5639a7bd48ae4dbbull);
    const PageHashes pages = page_hashes(ram.data(), kHashedRam);
    ASSERT_EQ(pages.size(), 512u);
    EXPECT_EQ(pages[0], 0x4cc4f7c2d83ca454ull);
    // Pages are 4096 bytes, so byte 12345 falls in page 3, which covers 12288 to 16383.
    ram[12345] = 1;  // the word at 12344 changes, and only page 3
    EXPECT_NE(ram_hash(ram.data()), 0x5639a7bd48ae4dbbull);
    EXPECT_EQ(differing_pages(pages, page_hashes(ram.data(), kHashedRam)), std::vector<size_t>{3});
}

TEST(Hashes, TheLastPageMayBeShorter) {
    // 4096 + 3 bytes: a whole page, then a page of three bytes mixed byte by byte.
    std::vector<uint8_t> bytes(4099, 0);
    bytes[4096] = 1;
    const PageHashes pages = page_hashes(bytes.data(), bytes.size());
    ASSERT_EQ(pages.size(), 2u);
    // Works out the expected value by hand: xor first, then multiply. It starts from the basis
    // again, so a page's hash does not depend on the page before it.
    uint64_t h = kFnvBasis;
    for (uint8_t b : {1, 0, 0}) h = (h ^ b) * kFnvPrime;
    EXPECT_EQ(pages[1], h);
}

// A page present in just one list counts as differing. Index 1 has 2 against 5, and index 2 exists
// only in the longer list.
TEST(Hashes, DifferingPagesCountTheLongerList) {
    EXPECT_EQ(differing_pages({1, 2, 3}, {1, 5}), (std::vector<size_t>{1, 2}));
    EXPECT_EQ(differing_pages({}, {}), std::vector<size_t>{});
}

// Three pixels take 9 bytes and BMP rows end on a multiple of four, so each row is filled to 12.
// With the 54 header bytes that makes 54 + 2 * 12 = 78, the size in bytes 2 to 5; the 24 further
// on is the size of the pixels alone.
TEST(Pictures, AThreeByTwoBmpByteForByte) {
    const uint8_t rgb[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const std::vector<uint8_t> bmp = encode_bmp(rgb, 3, 2);
    const std::vector<uint8_t> want = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,
        0, 0, 0, 0, 24, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // the bottom row first, B G R, filled to 12 bytes
        12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0};
    EXPECT_EQ(bmp, want);
}

// The reader takes one strict form of the header: P6, single separators and a maximum of 255. PPM
// itself would allow the double space, but here it is refused.
TEST(Pictures, PpmTakenAndRefused) {
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    const std::vector<uint8_t> good = encode_ppm(rgb, 2, 1);
    EXPECT_EQ(std::string(good.begin(), good.begin() + 11), "P6\n2 1\n255\n");
    uint32_t w = 0, h = 0;
    // A span owns no memory, so the file's bytes must stay alive for as long as the pixels are
    // used.
    std::span<const uint8_t> pixels;
    ASSERT_TRUE(decode_ppm(good, w, h, pixels));
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 1u);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.end()), std::vector<uint8_t>(rgb, rgb + 6));
    for (const char* head : {"P6\n0 1\n255\n", "P6\n4097 1\n255\n", "P6\n2  1\n255\n", "P6\n2 1\n65535\n",
                             "P5\n2 1\n255\n", "P6\n 2 1\n255\n"}) {
        // The same six bytes follow every header. They are exactly what 2 by 1 pixels need, so
        // where the header gives that size, its form is the reason for the refusal.
        std::vector<uint8_t> bad(head, head + std::strlen(head));
        bad.insert(bad.end(), rgb, rgb + 6);
        EXPECT_FALSE(decode_ppm(bad, w, h, pixels)) << head;
    }
    // Pixels must end where the file ends; one byte more is refused just as a bad header is.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(decode_ppm(longer, w, h, pixels));
}

// A name is a time in seconds, with a suffix from 2 to 99 when needed. Leading zeros are refused
// in both parts, so a folder has just one spelling. Up to 18 digits are taken, which always fit a
// signed 64-bit number. A refused name sets the seconds to 0, replacing the -1 put there first.
TEST(FolderNames, TakenAndRefused) {
    struct Case {
        const char* name;
        bool taken;
        int64_t seconds;
    } cases[] = {{"0123", false, 0},  {"12-01", false, 0}, {"12-1", false, 0},  {"12-100", false, 0},
                 {"12-2", true, 12},  {"12-99", true, 12}, {"1735000000", true, 1735000000},
                 {"", false, 0},      {"12-", false, 0},   {"-2", false, 0},    {"12-2-3", false, 0},
                 {"123456789012345678", true, 123456789012345678}, {"1234567890123456789", false, 0},
                 {"12a", false, 0}};
    for (const Case& c : cases) {
        int64_t seconds = -1;
        EXPECT_EQ(parse_folder_name(c.name, seconds), c.taken) << c.name;
        EXPECT_EQ(seconds, c.seconds) << c.name;
    }
}

// Escaping works on UTF-8 bytes, so one accented letter becomes two escapes, and the percent sign
// itself must be escaped or it would be read as one. Preview numbers are filled to three digits
// but never cut. Seconds are rounded to the nearest at 60 frames each: 89 frames give 1 and 90
// give 2.
TEST(FolderNames, UrlsPreviewsAndSeconds) {
    EXPECT_EQ(file_url("/g/a b"), "file:///g/a%20b");
    EXPECT_EQ(file_url("C:\\Games\\a b"), "file:///C:/Games/a%20b");
    EXPECT_EQ(file_url("/x/\xc3\xa9%"), "file:///x/%C3%A9%25");
    EXPECT_EQ(preview_name(7), "preview_007.ppm");
    EXPECT_EQ(preview_name(1234), "preview_1234.ppm");
    for (auto [frames, seconds] : {std::pair<uint32_t, uint32_t>{0, 0}, {29, 0}, {30, 1}, {89, 1}, {90, 2}, {120, 2}})
        EXPECT_EQ(frames_to_seconds(frames), seconds) << frames;
}

}  // namespace

namespace {

// Builds a state file by hand: 36 header bytes with the magic at 0 and the section count at 28,
// then for each section a 16-byte head (id, flags, 64-bit length) and its payload. The count is
// passed apart from the list so that a case can state a wrong one. There must be one flag for
// every section.
std::vector<uint8_t> blob_with(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& sections,
                               const std::vector<uint32_t>& flags, uint32_t count) {
    std::vector<uint8_t> b(36, 0);
    set32(b, 0, 0x50535842u);
    set32(b, 28, count);
    for (size_t i = 0; i < sections.size(); ++i) {
        const auto& [id, payload] = sections[i];
        std::vector<uint8_t> head(16, 0);
        set32(head, 0, id);
        set32(head, 4, flags[i]);
        const uint64_t n = payload.size();
        for (int k = 0; k < 8; ++k) head[8 + k] = uint8_t(n >> (8 * k));
        b.insert(b.end(), head.begin(), head.end());
        b.insert(b.end(), payload.begin(), payload.end());
    }
    return b;
}

// A compressed payload is its raw length in four bytes, then a zlib stream. The length is the
// caller's word, so it can disagree with what the stream holds.
std::vector<uint8_t> compressed(const std::vector<uint8_t>& raw, uint32_t told) {
    std::vector<uint8_t> out(compressBound(uLong(raw.size())) + 4);
    // Goes in as the room available and comes back as the bytes written; compressBound makes the
    // room large enough for any input of this size.
    uLongf n = uLongf(out.size() - 4);
    compress(out.data() + 4, &n, raw.data(), uLong(raw.size()));
    out.resize(n + 4);
    set32(out, 0, told);
    return out;
}

// A listing is all or nothing: when the second of two counted sections is absent, the first is not
// listed either. No sections is still a valid listing, so callers must look at the return value
// and not at the size. The popped byte leaves 63 of the 64 bytes that the section's head promises.
TEST(StateSections, ListedOnlyWhenAllAreThere) {
    const std::vector<uint8_t> ram(64, 0x5A);
    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
        size_t sections;  // -1: not a valid listing
    } cases[] = {
        {"two sections", blob_with({{1, {1, 2}}, {2, ram}}, {0, 0}, 2), 2},
        {"no sections", blob_with({}, {}, 0), 0},
        {"one counted too many", blob_with({{2, ram}}, {0}, 2), size_t(-1)},
        {"65 counted", blob_with({}, {}, 65), size_t(-1)},
        {"a length past the end", [&] { auto b = blob_with({{2, ram}}, {0}, 1); b.pop_back(); return b; }(), size_t(-1)},
        {"another magic", [&] { auto b = blob_with({}, {}, 0); b[0] = 0; return b; }(), size_t(-1)},
        {"35 bytes", std::vector<uint8_t>(35, 0), size_t(-1)},
    };
    for (const Case& c : cases) {
        std::vector<StateSection> listed;
        EXPECT_EQ(state_sections(c.blob, listed), c.sections != size_t(-1)) << c.what;
        EXPECT_EQ(listed.size(), c.sections == size_t(-1) ? 0u : c.sections) << c.what;
    }
}

// The limit is on the raw size, so it also holds for a small stream that would grow large. The
// stated length must match exactly: 4000 and 5001 are both refused for 5000 real bytes, though
// each lies within its limit. Three bytes cannot even hold the length field.
TEST(StateSections, InflatedOrCopiedWithinTheLimit) {
    std::vector<uint8_t> raw(5000);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 7);
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        uint32_t flags;
        size_t limit;
        bool taken;
    } cases[] = {
        {"compressed", compressed(raw, 5000), 1, 5000, true},
        {"plain", raw, 0, 5000, true},
        {"plain over the limit", raw, 0, 4999, false},
        {"a raw length over the limit", compressed(raw, 5000), 1, 4999, false},
        {"a raw length that is not what inflates", compressed(raw, 4000), 1, 5000, false},
        {"a raw length longer than the stream", compressed(raw, 5001), 1, 6000, false},
        {"three bytes", {1, 2, 3}, 1, 5000, false},
    };
    for (const Case& c : cases) {
        // Holds one byte beforehand, so a refusal must empty it and a success must replace it, not
        // append to it.
        std::vector<uint8_t> out{9};
        EXPECT_EQ(inflate_section({2, c.flags, c.payload}, c.limit, out), c.taken) << c.what;
        if (c.taken) {
            EXPECT_EQ(out, raw) << c.what;
        } else {
            EXPECT_TRUE(out.empty()) << c.what;
        }
    }
}

}  // namespace

namespace {

// A file over the limit is not cut but gives nothing, so a part is never taken for the whole. An
// empty file, a folder and a missing file give the same empty result, and the caller cannot tell
// them apart.
TEST(WholeFiles, ReadOnlyWithinTheLimit) {
    vt_test::TempDir dir;
    const std::string path = dir.write("f", std::string(100, 'x'));
    dir.write("empty", "");
    std::filesystem::create_directory(dir.path() + "/folder");
    struct Case {
        const char* what;
        std::string path;
        size_t limit, size;
    } cases[] = {{"at the limit", path, 100, 100},
                 {"one byte over the limit", path, 99, 0},
                 {"an empty file", dir.path() + "/empty", 100, 0},
                 {"a folder", dir.path() + "/folder", 100, 0},
                 {"no file", dir.path() + "/none", 100, 0}};
    for (const Case& c : cases) EXPECT_EQ(read_file(c.path, c.limit).size(), c.size) << c.what;
    // read_head does cut: it gives the first bytes up to the number asked for, and the whole file
    // when that is shorter.
    EXPECT_EQ(read_head(path, 7).size(), 7u);
    EXPECT_EQ(read_head(path, 700).size(), 100u);
    // The start-up limits: a pages.bin of four whole entries is the largest there is.
    EXPECT_EQ(kPagesLimit, 16400u);
    // 64 MiB leaves room for about 1.56 million records of 43 bytes.
    EXPECT_EQ(kInputLimit, 64u << 20);
}

}  // namespace
