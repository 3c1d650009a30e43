// The content entries of manifest.toml: resources, the three patch forms, overlays and
// derived discs, each broken rule with its exact message.
#include "manifest_fixture.h"
#include "mods/packages/mod_values.h"

namespace {

using namespace MorvelantV4;
using namespace mod_manifest_test;

// One row of a rule table: a whole manifest and the exact message that reading it must give. An
// empty message means the manifest is accepted, so a limit can be shown from both sides with two
// neighbouring rows.
struct Case {
    std::string text;
    std::string message;
};

// Rewrites the first "11" in the text, which is the format version in the manifest head, so no
// earlier text may contain those digits. A text without them makes replace throw
// std::out_of_range, so a changed head cannot pass unnoticed.
std::string versioned(int v, std::string text) {
    text.replace(text.find("11"), 2, std::to_string(v));
    return text;
}

// Well formed as a lowercase SHA-256 but the digest of none of the files written here. It serves
// where only the form is checked, and as the wrong checksum where the content is hashed.
const std::string kSha(64, 'a');
// Bounds 0 to 9 in steps of 3, so the selectable values are 0, 3, 6 and 9. Later rows lean on
// this: 4 lies within the bounds but cannot be selected.
const std::string kInteger = "type = \"integer\"\nmin = 0\nmax = 9\nstep = 3\ndefault = 3\n";

// The body comes last because TOML gives every key to the table header above it; extra keys passed
// here therefore belong to this resource, and a further header in the text would end it.
std::string resource(const std::string& id, const std::string& body, const std::string& feature = "f") {
    return "[[resource]]\nfeature = \"" + feature + "\"\nid = \"" + id + "\"\nlabel = \"L\"\n" + body;
}

// The three keys that together identify a verified medium. The size is 64-bit so that rows can
// step just past the largest accepted value.
std::string verified(const std::string& format, int64_t size, const std::string& sha = kSha) {
    return "format = \"" + format + "\"\nsize = " + std::to_string(size) + "\nsha256 = \"" + sha + "\"\n";
}

TEST_F(Manifest, ResourceRules) {
    // A root key, so it has to stand before the first table header; the rows put it in front of
    // the whole manifest for that reason. It names the preparer without which input_only is
    // refused.
    const std::string prepared = "prepare = \"prep\"\n";
    // Marks a resource as an input for the preparer. Such a resource may have no default, and it
    // is the only kind that may carry a shared_source.
    const std::string input = "input_only = true\n";
    // Limits are shown in pairs: 536870912 bytes, which is 512 MiB, is accepted for a file and one
    // byte more is refused, and psx-mode2 has its own limit of 1051200000. Size 0, a directory and
    // an uppercase digest fail with the same message. Features arrive with format versions:
    // resources with 5, verified media with 8, source bindings with 9 and conditions with 10. The
    // n64-rom format needs version 8 even without a size or digest.
    const Case cases[] = {
        {with_version(4, "[[resource]]\nid = \"r\"\nlabel = \"L\"\n"), "resources require format_version 5"},
        {featured(resource("r", "")), ""},
        {featured("[[resource]]\nfeature = \"h\"\nid = \"r\"\nlabel = \"L\"\n"), "resource references unknown feature"},
        {featured(resource("r", "") + resource("r", "")), "invalid or duplicate resource id"},
        {featured(resource("R", "")), "invalid or duplicate resource id"},
        {featured("[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"\"\n"), "resource label is empty"},
        {featured(resource("r", "format = \"zip\"\n")), "unsupported resource format"},
        {versioned(9, featured(option("f", "o", "type = \"boolean\"\n") + resource("r", "when = { o = \"true\" }\n"))),
         "conditional resources require format_version 10"},
        {featured(option("f", "o", "type = \"boolean\"\n") + resource("r", "when = { o = \"yes\" }\n")),
         "resource condition has invalid option value"},
        {featured(resource("r", verified("psx-mode2", 1051200000))), ""},
        {featured(resource("r", verified("psx-mode2", 1051200001))), "invalid verified media identity or format"},
        {featured(resource("r", verified("file", 536870912))), ""},
        {featured(resource("r", verified("file", 536870913))), "invalid verified media identity or format"},
        {featured(resource("r", verified("file", 0))), "invalid verified media identity or format"},
        {featured(resource("r", verified("directory", 10))), "invalid verified media identity or format"},
        {featured(resource("r", verified("file", 10, std::string(64, 'A')))), "invalid verified media identity or format"},
        {versioned(7, featured(resource("r", verified("file", 10)))), "verified media requires format_version 8"},
        {versioned(7, featured(resource("r", "format = \"n64-rom\"\n"))), "verified media requires format_version 8"},
        {featured(resource("r", "default = \"data/x.bin\"\n")), ""},
        {featured(resource("r", "default = \"../x.bin\"\n")), "resource default must be a safe package-relative file or folder"},
        {featured(resource("r", verified("n64-rom", 10) + "default = \"x.z64\"\n")),
         "resource default must be a safe package-relative file or folder"},
        {prepared + featured(resource("r", input + "default = \"x\"\n")),
         "resource default must be a safe package-relative file or folder"},
        {versioned(8, featured(resource("r", "hidden = true\n"))), "source bindings require format_version 9"},
        {versioned(8, featured(resource("r", input))), "source bindings require format_version 9"},
        {featured(resource("r", input)), "source inputs require a trusted preparer"},
        {prepared + featured(resource("r", "shared_source = \"disc2\"\n")), "shared_source requires an input resource and valid id"},
        {prepared + featured(resource("r", input + "shared_source = \".disc2\"\n")),
         "shared_source requires an input resource and valid id"},
        {prepared + featured(resource("r", input + "shared_source = \"disc2\"\n")), ""},
    };
    // The manifest is printed on failure, because the rows share one line and many share a
    // message.
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.message) << c.text;

    ModPackage p;
    // No [[feature]] is declared here, which makes this a legacy package. The unknown feature
    // name, an error in the table above, is then replaced, and values of the wrong type, a string
    // for required and a number for description, fall back to their defaults instead of failing.
    ASSERT_EQ(read(std::string(kHead) + "[[resource]]\nfeature = \"nowhere\"\nid = \"r\"\nlabel = \"L\"\nrequired = \"yes\"\n"
                                        "description = 3\n" + verified("psx-disc", 2048),
                   &p),
              "");
    ASSERT_EQ(p.resources.size(), 1u);
    EXPECT_EQ(p.resources[0].feature, "legacy");  // a legacy package's resources are the legacy feature's
    EXPECT_FALSE(p.resources[0].required);        // lenient keys of another type are absent
    EXPECT_EQ(p.resources[0].description, "");
    EXPECT_EQ(p.resources[0].size, 2048);
    EXPECT_EQ(p.resources[0].sha256, kSha);
}

// The address is 64-bit and written in decimal, so rows can go below zero and beyond 32 bits. The
// body chooses the form of the patch: replace, replace_from or fields.
std::string exe_patch(int64_t address, const std::string& expected, const std::string& body) {
    return "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = " + std::to_string(address) + "\nexpected = \"" +
           expected + "\"\n" + body;
}

// Uses the same bytes for expected and replace, so the equal-length rule is met whatever a row
// passes and only target and offset are under test.
std::string disc_patch(const std::string& target, int64_t offset, const std::string& expected) {
    return "[[patch]]\nfeature = \"f\"\ntarget = \"" + target + "\"\noffset = " + std::to_string(offset) +
           "\nexpected = \"" + expected + "\"\nreplace = \"" + expected + "\"\n";
}

// Disc offsets count in the sector size of the target: 2352 bytes for disc_raw and 2048 for
// disc_user. Two bytes at raw offset 2350 end exactly at 2352 and fit, while three cross. In user
// data, three bytes at 2045 end at 2048 and fit, but at 2046 they would end at 2049.
TEST_F(Manifest, PatchRangeRules) {
    // The sector number must fit 32 bits: sector 4294967295 is the last accepted, and the LL
    // suffix keeps the product from overflowing. For main_exe the end may touch the top of the
    // address space: 0xFFFFFFFC plus 4 bytes gives 0x100000000 and passes, a fifth byte does not.
    // The patch forms exclude each other, so none at all and two at once give the same message.
    const Case cases[] = {
        {featured(disc_patch("disc_raw", 2350, "0000")), ""},
        {featured(disc_patch("disc_raw", 2350, "000000")), "disc patch may not cross a sector boundary"},
        {featured(disc_patch("disc_user", 2046, "000000")), "disc patch may not cross a sector boundary"},
        {featured(disc_patch("disc_user", 2045, "000000")), ""},
        {featured(disc_patch("disc_raw", 2352 * 4294967296LL, "00")), "disc patch LBA exceeds runtime index range"},
        {featured(disc_patch("disc_raw", 2352 * 4294967295LL, "00")), ""},
        {featured(disc_patch("disc_raw", -1, "00")), "patch offset is negative"},
        {featured(disc_patch("cdrom", 0, "00")), "patch target must be main_exe, disc_raw, or disc_user"},
        {featured(exe_patch(0xFFFFFFFC, "00000000", "replace = \"01020304\"\n")), ""},
        {featured(exe_patch(0xFFFFFFFC, "0000000000", "replace = \"0102030405\"\n")),
         "main_exe patch exceeds 32-bit guest address space"},
        {featured(exe_patch(0x100000000, "00", "replace = \"01\"\n")), "main_exe patch exceeds 32-bit guest address space"},
        {featured(exe_patch(-4, "00", "replace = \"01\"\n")), "patch address is negative"},
        {featured(exe_patch(0, "DEADBEEF", "replace = \"DEAD\"\n")), "patch expected/replace must be equal-length non-empty hex"},
        {featured(exe_patch(0, "", "replace = \"\"\n")), "patch expected must be non-empty hex"},
        {featured(exe_patch(0, "GG", "replace = \"00\"\n")), "patch expected must be non-empty hex"},
        {featured(exe_patch(0, "00", "")), "patch requires exactly one of replace, replace_from, or fields"},
        {featured(exe_patch(0, "00", "replace = \"01\"\nfields = [{ offset = 0, replace = \"01\" }]\n")),
         "patch requires exactly one of replace, replace_from, or fields"},
        {featured("[[patch]]\nfeature = \"h\"\ntarget = \"main_exe\"\n"), "patch references unknown feature"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.message) << c.text;

    ModPackage p;
    // The default is "a" while the patch below asks for "b", so the condition is a valid choice
    // but not the default one.
    const std::string mode = option("legacy", "mode", "type = \"choice\"\ndefault = \"a\"\n[[option.choice]]\nvalue = \"a\"\n"
                                                      "label = \"A\"\n[[option.choice]]\nvalue = \"b\"\nlabel = \"B\"\n");
    const std::string fast = option("legacy", "fast", "type = \"boolean\"\n");
    // Offset 4704 is 2 * 2352, the start of a sector. The expected bytes mix upper and lower case
    // with a space and an underscore, and must still read as four bytes. The order "x" is not a
    // number, so the first patch falls back to its position, 0, whereas the explicit -3 of the
    // second is kept although negative. Neither patch names a feature, so both go to legacy.
    ASSERT_EQ(read(std::string(kHead) + mode + fast +
                       "[[patch]]\ntarget = \"disc\"\noffset = 4704\nexpected = \"DE AD_be ef\"\nreplace = \"00000000\"\n"
                       "order = \"x\"\nwhen = { mode = \"b\", fast = \"true\" }\n" +
                       "[[patch]]\ntarget = \"main_exe\"\naddress = 0x80010000\nexpected = \"00\"\nreplace = \"01\"\norder = -3\n",
                   &p),
              "");
    ASSERT_EQ(p.patches.size(), 2u);
    EXPECT_EQ(p.patches[0].feature, "legacy");
    EXPECT_EQ(p.patches[0].target, ModPatchTarget::disc_raw);  // "disc" is the raw form
    EXPECT_EQ(p.patches[0].address, 4704);
    EXPECT_EQ(p.patches[0].expected, (ModBytes{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(p.patches[0].order, 0);  // lenient: its index
    // The condition on mode is written first, yet fast is reported, since "fast" sorts before
    // "mode". This pair shows one condition only; code that needs all of them has to read
    // conditions.
    EXPECT_EQ(p.patches[0].when_option, "fast");  // the smallest option id of the set
    EXPECT_EQ(p.patches[0].when_value, "true");
    EXPECT_EQ(p.patches[0].conditions.size(), 2u);
    EXPECT_EQ(p.patches[1].order, -3);
    EXPECT_EQ(p.patches[1].address, 0x80010000);
}

// The bytes are little-endian words: 0000013C is 0x3C010000 and 00002134 is 0x34210000. The 16-bit
// immediates are therefore bytes 0-1 and 4-5, both zero here, and the opcode and register halves
// are bytes 2-3 and 6-7.
const std::string kLuiOri = "0000013C00002134";  // lui $1; ori $1, $1
// The second word is 0x34220000, which reads $1 but writes $2. The 32-bit value would not be built
// up in one register, so the pair is refused as a guard.
const std::string kLuiOriOther = "0000013C00002234";  // ori into $2: not linked

// Wraps the keys in an inline table as the only form of the patch. The default address is a
// multiple of 4, as the instruction pair needs; one row passes 0x80010002 to break just that.
std::string replace_from(const std::string& expected, const std::string& table, int64_t address = 0x80010000) {
    return exe_patch(address, expected, "replace_from = { " + table + " }\n");
}

TEST_F(Manifest, PatchOptionForm) {
    const std::string n = option("f", "n", kInteger);
    // Reaches 300, past the 255 that a u8 can hold. The whole range must fit the encoding, not
    // only the default: with an addend of -1 the lowest value becomes -1, which does not fit u16le
    // either.
    const std::string wide = option("f", "w", "type = \"integer\"\nmin = 0\nmax = 300\ndefault = 0\n");
    const std::string b = option("f", "b", "type = \"boolean\"\n");
    const std::string opts = n + wide + b;
    // A value must end within the expected bytes: u16le at offset 3 of four bytes would end at 5
    // and is refused, at offset 2 it ends at 4 and passes. The option must be an integer of the
    // patch's own feature, so boolean b and the integer m of feature g fail alike. The LUI/ORI
    // encoding is stricter: exactly eight bytes at an aligned address, no addend, and both
    // instructions linked through one register.
    const Case cases[] = {
        {versioned(1, featured(opts + replace_from("00", "option = \"n\", encoding = \"u8\""))),
         "replace_from requires format_version 2"},
        {featured(opts + replace_from("00", "option = \"n\", encoding = \"u8\", colour = 1")),
         "replace_from has unknown field: colour"},
        {featured(opts + replace_from("00", "option = \"n\", encoding = \"u8\", offset = -1")),
         "replace_from offset must not be negative"},
        {featured(opts + replace_from("00", "option = \"n\", encoding = \"u24le\"")), "replace_from encoding is unsupported"},
        {versioned(2, featured(opts + replace_from(kLuiOri, "option = \"n\", encoding = \"mips_lui_ori_u32\""))),
         "typed MIPS encodings and omit_when_default require format_version 3"},
        {versioned(2, featured(opts + replace_from("00", "option = \"n\", encoding = \"u8\", omit_when_default = true"))),
         "typed MIPS encodings and omit_when_default require format_version 3"},
        {featured(opts + replace_from("00", "option = \"b\", encoding = \"u8\"")),
         "replace_from must reference a same-feature integer option"},
        {featured(opts + option("g", "m", kInteger) + replace_from("00", "option = \"m\", encoding = \"u8\"")),
         "replace_from must reference a same-feature integer option"},
        {featured(opts + replace_from("00000000", "option = \"n\", encoding = \"u16le\", offset = 3")),
         "replace_from value exceeds expected byte range"},
        {featured(opts + replace_from("00000000", "option = \"n\", encoding = \"u16le\", offset = 2")), ""},
        {featured(opts + replace_from("00", "option = \"w\", encoding = \"u8\"")),
         "replace_from option range/addend does not fit encoding"},
        {featured(opts + replace_from("0000", "option = \"w\", encoding = \"u16le\", addend = -1")),
         "replace_from option range/addend does not fit encoding"},
        {featured(opts + replace_from(kLuiOri, "option = \"n\", encoding = \"mips_lui_ori_u32\"")), ""},
        {featured(opts + replace_from(kLuiOri, "option = \"n\", encoding = \"mips_lui_ori_u32\"", 0x80010002)),
         "typed MIPS LUI/ORI encoding requires one aligned complete main_exe instruction pair at offset zero without an addend"},
        {featured(opts + replace_from(kLuiOri, "option = \"n\", encoding = \"mips_lui_ori_u32\", addend = 1")),
         "typed MIPS LUI/ORI encoding requires one aligned complete main_exe instruction pair at offset zero without an addend"},
        {featured(opts + replace_from(kLuiOri + "00", "option = \"n\", encoding = \"mips_lui_ori_u32\"")),
         "typed MIPS LUI/ORI encoding requires one aligned complete main_exe instruction pair at offset zero without an addend"},
        {featured(opts + replace_from(kLuiOriOther, "option = \"n\", encoding = \"mips_lui_ori_u32\"")),
         "typed MIPS encoding guard is not a linked LUI/ORI register pair"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.message) << c.text;

    ModPackage p;
    // The tightest fit: three expected bytes with a two-byte value at offset 1, ending at 3. The
    // addend of 7 moves the option's 0 to 9 to 7 to 16, well inside u16le. Offset, addend and
    // omit_when_default are stored as given, for use once an option value is known.
    ASSERT_EQ(read(featured(opts + replace_from("000000", "option = \"n\", encoding = \"u16le\", offset = 1, addend = 7, "
                                                          "omit_when_default = true")),
                   &p),
              "");
    ASSERT_EQ(p.patches.size(), 1u);
    EXPECT_EQ(p.patches[0].option, "n");
    EXPECT_EQ(p.patches[0].encoding, ModValueEncoding::u16le);
    EXPECT_EQ(p.patches[0].value_offset, 1);
    EXPECT_EQ(p.patches[0].addend, 7);
    EXPECT_TRUE(p.patches[0].omit_when_default);
}

// The fields become an inline array under one guard, the expected bytes. Bytes of the guard that
// no field covers are checked but not replaced, hence the sparse form.
std::string sparse(const std::string& expected, const std::string& fields) {
    return exe_patch(0x80010000, expected, "fields = [" + fields + "]\n");
}

TEST_F(Manifest, PatchSparseForm) {
    const std::string opts = option("f", "n", kInteger) + option("f", "b", "type = \"boolean\"\n") +
                             option("f", "w", "type = \"integer\"\nmin = 0\nmax = 300\ndefault = 0\n");
    // Ten bytes: the eight of the instruction pair and two more. A sparse field may sit in a
    // longer guard, unlike replace_from, which refuses the pair with even one extra byte.
    const std::string guard = kLuiOri + "0000";
    // A field is either a literal or an option with an encoding, and its offset is 0 when left
    // out. Fields may touch but not share a byte: two bytes at 0 and two at 2 pass, while two at 0
    // and two at 1 share byte 1. The LUI/ORI field takes bytes 0-1 and 4-5, so a literal at 2-3
    // fits between its halves and one at 4 overlaps.
    const Case cases[] = {
        {versioned(3, featured(opts + sparse("00", "{ replace = \"01\" }"))), "sparse patch fields require format_version 4"},
        {featured(opts + sparse("00", "")), "sparse patch fields must not be empty"},
        {featured(opts + sparse("00", "{ replace = \"01\", size = 1 }")), "sparse patch field has unknown field: size"},
        {featured(opts + sparse("00", "{ offset = -1, replace = \"01\" }")), "sparse patch field offset must not be negative"},
        {featured(opts + sparse("00", "{ replace = \"01\", option = \"n\" }")),
         "sparse patch field requires exactly one of literal replace or option encoding"},
        {featured(opts + sparse("00", "{ offset = 0 }")),
         "sparse patch field requires exactly one of literal replace or option encoding"},
        {featured(opts + sparse("00", "{ option = \"n\" }")), "sparse dynamic field requires option and encoding"},
        {featured(opts + sparse("00", "{ addend = 1, encoding = \"u8\" }")), "sparse dynamic field requires option and encoding"},
        {featured(opts + sparse("00", "{ option = \"n\", encoding = \"s8\" }")), "sparse dynamic field encoding is unsupported"},
        {featured(opts + sparse("00", "{ option = \"b\", encoding = \"u8\" }")),
         "sparse dynamic field must reference a same-feature integer option"},
        {featured(opts + sparse("00", "{ option = \"w\", encoding = \"u8\" }")),
         "sparse dynamic field option range/addend does not fit encoding"},
        {featured(opts + sparse(guard, "{ option = \"n\", encoding = \"mips_lui_ori_u32\", addend = 1 }")),
         "sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an addend"},
        {featured(opts + sparse(guard, "{ offset = 2, option = \"n\", encoding = \"mips_lui_ori_u32\" }")),
         "sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an addend"},
        {featured(opts + sparse(kLuiOriOther, "{ option = \"n\", encoding = \"mips_lui_ori_u32\" }")),
         "sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an addend"},
        {featured(opts + sparse("00", "{ replace = \"\" }")), "sparse patch literal field must be non-empty hex"},
        {featured(opts + sparse("00", "{ replace = \"0Z\" }")), "sparse patch literal field must be non-empty hex"},
        {featured(opts + sparse("0000", "{ offset = 1, replace = \"0101\" }")), "sparse patch field exceeds expected guard"},
        {featured(opts + sparse("0000", "{ offset = 1, option = \"n\", encoding = \"u16le\" }")),
         "sparse patch field exceeds expected guard"},
        {featured(opts + sparse("000000", "{ replace = \"0101\" }, { offset = 1, option = \"n\", encoding = \"u16le\" }")),
         "sparse patch fields overlap"},
        {featured(opts + sparse("00000000", "{ replace = \"0101\" }, { offset = 2, option = \"n\", encoding = \"u16le\" }")),
         ""},
        // The LUI/ORI field covers the two immediates only; the LUI's opcode half between is free.
        {featured(opts + sparse(guard, "{ option = \"n\", encoding = \"mips_lui_ori_u32\" }, { offset = 2, replace = \"013C\" }")),
         ""},
        {featured(opts + sparse(guard, "{ option = \"n\", encoding = \"mips_lui_ori_u32\" }, { offset = 4, replace = \"00\" }")),
         "sparse patch fields overlap"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.message) << c.text;

    ModPackage p;
    // One option feeds two fields here, which is allowed. The second lies at offset 8, directly
    // behind the instruction pair, and its addend of 2 turns 0 to 9 into 2 to 11, still within a
    // u8.
    ASSERT_EQ(read(featured(opts + sparse(guard, "{ option = \"n\", encoding = \"mips_lui_ori_u32\" }, "
                                                 "{ offset = 8, option = \"n\", encoding = \"u8\", addend = 2 }")),
                   &p),
              "");
    ASSERT_EQ(p.patches.size(), 1u);
    ASSERT_EQ(p.patches[0].fields.size(), 2u);
    EXPECT_EQ(p.patches[0].fields[0].encoding, ModValueEncoding::mips_lui_ori_u32);
    EXPECT_EQ(p.patches[0].fields[1].offset, 8);
    EXPECT_EQ(p.patches[0].fields[1].addend, 2);
}

// The gate compares an integer option with a constant to decide whether a patch applies. Reading
// the manifest checks the gate only; the comparison itself is not made here.
TEST_F(Manifest, PatchIntegerGate) {
    const std::string opts = option("f", "n", kInteger) + option("f", "b", "type = \"boolean\"\n");
    // Builds a valid patch around the gate, so the gate is the only part that can fail. The
    // reference to opts is sound because the lambda is used only within this test.
    auto gated = [&](const std::string& gate) {
        return featured(opts + exe_patch(0, "00", "replace = \"01\"\nwhen_integer = { " + gate + " }\n"));
    };
    // Each constant must lie in the option's bounds of 0 to 9, so 10 and -1 are refused even for
    // lt and gt. For eq and ne it must also be selectable: 4 is not among 0, 3, 6 and 9, so ne 4
    // is refused, while lt 4 is accepted because it still separates 0 and 3 from 6 and 9.
    const Case cases[] = {
        {versioned(3, gated("option = \"n\", op = \"eq\", value = 3")), "when_integer requires format_version 4"},
        {gated("option = \"n\", op = \"eq\", value = 3, step = 1"), "when_integer has unknown field: step"},
        {gated("option = \"n\", op = \"lte\", value = 3"), "when_integer op must be eq, ne, lt, le, gt, or ge"},
        {gated("option = \"b\", op = \"eq\", value = 3"), "when_integer must reference a same-feature integer option"},
        {gated("option = \"n\", op = \"lt\", value = 10"), "when_integer value is outside option bounds"},
        {gated("option = \"n\", op = \"gt\", value = -1"), "when_integer value is outside option bounds"},
        {gated("option = \"n\", op = \"ne\", value = 4"), "when_integer equality value is not selectable"},
        {gated("option = \"n\", op = \"lt\", value = 4"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.message) << c.text;

    ModPackage p;
    // Of the selectable values, 6 and 9 meet this gate.
    ASSERT_EQ(read(gated("option = \"n\", op = \"ge\", value = 6"), &p), "");
    EXPECT_TRUE(p.patches[0].has_when_integer);
    EXPECT_EQ(p.patches[0].when_integer_option, "n");
    EXPECT_EQ(p.patches[0].when_integer_op, ModIntegerOp::ge);
    EXPECT_EQ(p.patches[0].when_integer_value, 6);
}

// Overlay packages pin their disc: every target carries its SHA-256.
std::string disc_pinned(std::string text) {
    // The hash goes directly behind game_id so that it lands in the same [[target]] table. Only
    // the first match is replaced, which is enough for a manifest with one target; if the line is
    // absent, replace throws instead of leaving the manifest unpinned.
    const std::string game = "game_id = \"SLUS-00001\"\n";
    text.replace(text.find(game), game.size(), game + "disc_sha256 = \"" + kSha + "\"\n");
    return text;
}

// Takes the digest as an argument, since the payload is hashed when the manifest is read. No size
// is written: it comes from the file. Offset 4096 is 2 * 2048, a sector start in user data.
std::string file_overlay(const std::string& file, const std::string& sha, const std::string& body = "") {
    return "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 4096\nfile = \"" + file + "\"\nsha256 = \"" + sha +
           "\"\n" + body;
}

// The slice text supplies size and, where wanted, resource_offset. expected_sha256 is left to the
// body because its absence is itself a rule under test.
std::string resource_overlay(const std::string& slice, const std::string& body = "") {
    return "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_raw\"\noffset = 0\nresource = \"r\"\n" + slice + "sha256 = \"" +
           kSha + "\"\n" + body;
}

TEST_F(Manifest, OverlayRules) {
    fs::create_directories(dir / "data");
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before the first manifest is read. The second one stays empty on purpose.
    std::ofstream(dir / "data" / "payload.bin", std::ios::binary) << "payload";
    std::ofstream(dir / "data" / "empty.bin", std::ios::binary);
    // The true digest of the seven payload bytes. Rows that should get past the checksum use it,
    // and kSha takes its place where the checksum must fail.
    const std::string sha = sha256_hex(ModBytes{'p', 'a', 'y', 'l', 'o', 'a', 'd'});
    // Verified with a size of 10, which is what the slices are measured against: offset 6 with 4
    // bytes ends at 10 and passes, offset 7 ends at 11 and is out of bounds.
    const std::string res = resource("r", verified("file", 10));
    const std::string expected = "expected_sha256 = \"" + kSha + "\"\n";
    // Makes an overlay depend on a feature of another package being off. That package is not
    // present here and the manifest is still accepted, so reading it checks the form of the ids
    // and not whether they exist.
    const std::string when = "when_feature = { package = \"other\", feature = \"x\", enabled = false }\n";
    // An overlay takes its bytes from exactly one source, a packaged file or a slice of a
    // resource; neither and both are refused. The resource must be a verified file of the same
    // feature and not input_only. Only the resource form must give expected_sha256, but where a
    // file overlay gives one it has to be well formed. Unlike a legacy patch, an overlay does not
    // accept "disc" as a target.
    const Case cases[] = {
        {disc_pinned(std::string(kHead)) + file_overlay("data/payload.bin", sha),
         "disc overlays require explicit [[feature]] ownership"},
        {disc_pinned(featured(file_overlay("data/payload.bin", sha))), ""},
        {featured(file_overlay("data/payload.bin", sha)),
         "feature disc overlays require an exact disc_sha256 on every [[target]]"},
        {disc_pinned(featured("[[overlay]]\nfeature = \"h\"\n")), "overlay references unknown feature"},
        {disc_pinned(featured("[[overlay]]\nfeature = \"f\"\ntarget = \"disc\"\n")), "overlay target must be disc_raw or disc_user"},
        {disc_pinned(featured("[[overlay]]\nfeature = \"f\"\ntarget = \"disc_raw\"\noffset = -1\n")), "overlay offset is negative"},
        {disc_pinned(featured(res + "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_raw\"\noffset = 0\n")),
         "overlay requires exactly one file or resource"},
        {disc_pinned(featured(res + file_overlay("data/payload.bin", sha, "resource = \"r\"\n"))),
         "overlay requires exactly one file or resource"},
        {disc_pinned(featured(file_overlay("../payload.bin", sha))), "overlay file path is unsafe"},
        {disc_pinned(featured(file_overlay("data/payload.bin", std::string(64, 'A')))), "overlay hashes must be lowercase SHA-256"},
        {disc_pinned(featured(file_overlay("data/payload.bin", sha, "expected_sha256 = \"abc\"\n"))),
         "overlay hashes must be lowercase SHA-256"},
        {disc_pinned(featured(file_overlay("data/missing.bin", sha))), "cannot open " + (dir / "data/missing.bin").string()},
        {disc_pinned(featured(file_overlay("data/empty.bin", sha))), "overlay payload is empty"},
        {disc_pinned(featured(file_overlay("data/payload.bin", kSha))), "overlay payload checksum failed"},
        {versioned(9, disc_pinned(featured(res + resource_overlay("size = 4\n", expected)))),
         "resource overlays require format_version 10"},
        {disc_pinned(featured(res + resource_overlay("size = 4\n", expected))), ""},
        {disc_pinned(featured(resource("r", "") + resource_overlay("size = 4\n", expected))),
         "overlay requires a verified same-feature file resource"},
        {disc_pinned("prepare = \"p\"\n" + featured(resource("r", verified("file", 10) + "input_only = true\n") +
                              resource_overlay("size = 4\n", expected))),
         "overlay requires a verified same-feature file resource"},
        {disc_pinned(featured(res + resource_overlay("resource_offset = 6\nsize = 4\n", expected))), ""},
        {disc_pinned(featured(res + resource_overlay("resource_offset = 7\nsize = 4\n", expected))),
         "overlay resource slice is out of bounds"},
        {disc_pinned(featured(res + resource_overlay("resource_offset = -1\nsize = 4\n", expected))),
         "overlay resource slice is out of bounds"},
        {disc_pinned(featured(res + resource_overlay("size = 0\n", expected))), "overlay resource slice is out of bounds"},
        {disc_pinned(featured(res + resource_overlay("size = 4\n"))), "resource overlay requires expected_sha256"},
        {versioned(3, disc_pinned(featured(file_overlay("data/payload.bin", sha, when)))),
         "overlay when_feature requires format_version 4"},
        {disc_pinned(featured(file_overlay("data/payload.bin", sha,
                                           "when_feature = { package = \"o\", feature = \"x\", enabled = true, not = 1 }\n"))),
         "overlay when_feature has unknown field: not"},
        {disc_pinned(featured(file_overlay("data/payload.bin", sha,
                                           "when_feature = { package = \"O\", feature = \"x\", enabled = true }\n"))),
         "overlay when_feature references an invalid id"},
        {disc_pinned(featured(file_overlay("data/payload.bin", sha, "when_option = \"q\"\nwhen_value = \"1\"\n"))),
         "overlay references unknown option"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.message) << c.text;

    ModPackage p;
    // One overlay of each kind in a single package. The slice starts at 2 and is 8 bytes long, so
    // it ends exactly at the resource's size of 10.
    ASSERT_EQ(read(disc_pinned(featured(res + file_overlay("data/payload.bin", sha, when) +
                                        resource_overlay("resource_offset = 2\nsize = 8\n", expected + "order = 9\n"))),
                   &p),
              "");
    ASSERT_EQ(p.overlays.size(), 2u);
    EXPECT_EQ(p.overlays[0].file, dir / "data/payload.bin");
    EXPECT_EQ(p.overlays[0].size, 7);  // the payload's length
    EXPECT_EQ(p.overlays[0].target, ModPatchTarget::disc_user);
    // No order was given, so it gets its position in the list, 0; the second overlay states 9 and
    // keeps it.
    EXPECT_EQ(p.overlays[0].order, 0);
    EXPECT_TRUE(p.overlays[0].has_when_feature);
    EXPECT_EQ(p.overlays[0].when_package, "other");
    EXPECT_FALSE(p.overlays[0].when_enabled);
    // The empty path tells a resource overlay from a file overlay.
    EXPECT_TRUE(p.overlays[1].file.empty());
    EXPECT_EQ(p.overlays[1].resource_offset, 2);
    EXPECT_EQ(p.overlays[1].size, 8);
    EXPECT_EQ(p.overlays[1].order, 9);
    // No when_feature was given for this one, and the flag then reads true; has_when_feature tells
    // whether a condition exists at all.
    EXPECT_TRUE(p.overlays[1].when_enabled);
}

// Fixes the patch file by path and digest, and the disc it produces by size and digest. The output
// size is signed and 64-bit; 0 is refused.
std::string derived(const std::string& kind, const std::string& patch, const std::string& sha, int64_t size,
                    const std::string& body = "") {
    return "[[derived_disc]]\nkind = \"" + kind + "\"\npatch = \"" + patch + "\"\npatch_sha256 = \"" + sha +
           "\"\noutput_size = " + std::to_string(size) + "\noutput_sha256 = \"" + kSha + "\"\n" + body;
}

TEST_F(Manifest, DerivedDiscRules) {
    fs::create_directories(dir / "d");
    // A single byte that is no real patch, and kSha is not its digest. The accepted manifest below
    // shows that reading checks only that the asset exists and that its digest is well formed;
    // neither the content nor the checksum is looked at.
    std::ofstream(dir / "d" / "disc.vcdiff") << "x";
    // Built on the bare head, since a derived disc is allowed only in a legacy package; the option
    // belongs to the legacy feature so that the conditions can refer to it.
    const std::string legacy = std::string(kHead) + option("legacy", "lang", "type = \"boolean\"\n");
    // The first row is correct in itself and fails only for being in a feature-style package. An
    // absolute patch path is refused, and a missing asset is named by the path written in the
    // manifest, not by its full location. The value "no" is not one that a boolean option takes,
    // so that condition is refused.
    const Case cases[] = {
        {featured(derived("vcdiff", "d/disc.vcdiff", kSha, 1)),
         "derived_disc is a legacy conversion artifact and may not be used by feature-style packages"},
        {legacy + derived("xdelta", "d/disc.vcdiff", kSha, 1), "derived_disc kind must be vcdiff"},
        {legacy + derived("vcdiff", "/d/disc.vcdiff", kSha, 1), "derived_disc patch path is unsafe"},
        {legacy + derived("vcdiff", "d/disc.vcdiff", "abc", 1), "derived_disc hashes must be lowercase SHA-256"},
        {legacy + derived("vcdiff", "d/disc.vcdiff", kSha, 0), "derived_disc output_size must be positive"},
        {legacy + derived("vcdiff", "d/disc.vcdiff", kSha, 1, "when = { lang = \"no\" }\n"),
         "derived_disc condition has invalid option value"},
        {legacy + derived("vcdiff", "d/other.vcdiff", kSha, 1), "derived_disc patch asset is missing: d/other.vcdiff"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.message) << c.text;

    ModPackage p;
    // A kind of another type counts as absent and becomes "vcdiff", whereas the string "xdelta"
    // above is an error. The condition uses the separate keys when_option and when_value here
    // instead of the when table.
    ASSERT_EQ(read(legacy + "[[derived_disc]]\nkind = 7\npatch = \"d/disc.vcdiff\"\npatch_sha256 = \"" + kSha +
                       "\"\noutput_size = 9\noutput_sha256 = \"" + kSha + "\"\nwhen_option = \"lang\"\nwhen_value = \"true\"\n",
                   &p),
              "");
    ASSERT_EQ(p.derived_discs.size(), 1u);
    EXPECT_EQ(p.derived_discs[0].kind, "vcdiff");  // lenient
    // The stored path is already joined with the package directory, so its users need not know
    // where the manifest lay.
    EXPECT_EQ(p.derived_discs[0].patch, dir / "d/disc.vcdiff");
    EXPECT_EQ(p.derived_discs[0].output_size, 9);
    EXPECT_EQ(p.derived_discs[0].when_option, "lang");
    EXPECT_EQ(p.derived_discs[0].when_value, "true");
}

TEST_F(Manifest, HostOnlyFeatureWithContent) {
    // The plugin ties feature f to host_only. Anything else that f contributes would exist on the
    // host's side alone, so both a resource and a patch on f bring the same refusal.
    const std::string host = "[[plugin]]\nfeature = \"f\"\nid = \"p\"\nnetplay = \"host_only\"\n";
    const std::string refusal =
        "feature f: a netplay = \"host_only\" plugin's feature may contribute nothing but host_only plugins";
    EXPECT_EQ(read(featured(host + resource("r", ""))), refusal);
    EXPECT_EQ(read(featured(host + exe_patch(0, "00", "replace = \"01\"\n"))), refusal);
    // The rule goes by feature and not by package, so the same manifest is accepted once the
    // resource moves to the other feature.
    EXPECT_EQ(read(featured(host + resource("r", "", "g"))), "");  // the resource is g's
}

}  // namespace
