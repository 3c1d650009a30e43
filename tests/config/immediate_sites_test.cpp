/*
 * Tests the two sections that point at single instructions, [[draw_distance.clamp]] and
 * [[mod_immediate.sites]]. Small builders turn an address and an encoded MIPS word into a TOML
 * entry, with() appends the entries to a valid document, and Project loads the result. Tables
 * compare the loader's messages, and a final load in each Rules test checks what is stored.
 */
#include "section_fixture.h"

namespace {

using namespace game_toml_test;
using namespace section_test;

// reg and max are text pasted without quotes, so they become TOML integers and can hold values an
// int32 could not, such as 2147483648. Every call opens a new array entry, so results can be
// joined with + to give several clamps.
std::string clamp(std::uint32_t address, std::uint32_t word, const std::string& reg, const std::string& max = "1000") {
    return "[[draw_distance.clamp]]\naddress = \"" + hex(address) + "\"\nexpected = \"" + hex(word) + "\"\nreg = " + reg +
           "\nmax = " + max + "\n";
}

// values is pasted as it stands, brackets included, which lets a row pass an empty list or an
// element of the wrong type.
std::string imm_site(std::uint32_t address, std::uint32_t word, const std::string& values, const std::string& group = "0") {
    return "[[mod_immediate.sites]]\naddress = \"" + hex(address) + "\"\nexpected = \"" + hex(word) + "\"\ngroup = " + group +
           "\nvalues = " + values + "\n";
}

// rest follows the [recompiler] keys, so it must start with a table header; a bare key would end
// up in [recompiler].
std::string with(const std::string& rest) { return doc(kGame, kRecompiler, rest); }

std::string alu_message(std::uint32_t address, std::uint32_t word, int reg) {
    return "%P: draw-distance clamp at " + hex(address) + ": expected " + hex(word) + " must be an ALU instruction that reads reg " +
           std::to_string(reg);
}

// The register must be a source of an ALU instruction. In the immediate forms rt is the
// destination, so ADDIU passes with register 5 as rs and fails with it as rt; in SLL and SRA the
// source is rt. LW, BEQ, JR and MULT do read register 5 and are still refused.
TEST(DrawDistanceClamps, InstructionMustReadTheRegister) {
    Project p;
    const std::uint32_t a = 0x80010000;
    // The r_type rows fit the argument order rs, rt, rd, funct, shift amount: r_type(0, 5, 2, 0,
    // 4) is SLL of register 5 into register 2 by 4. Funct 5 lies between the accepted 4 and 7, so
    // a plain range test on funct would wrongly admit it.
    const struct {
        const char* name;
        std::uint32_t word;
        bool ok;
    } cases[] = {
        {"ADDIU reading it", addiu(2, 5, 1), true},
        {"ADDIU writing it", addiu(5, 2, 1), false},
        {"XORI reading it", i_type(14, 5, 2, 1), true},
        {"LUI", lui(5, 1), false},
        {"LW based on it", i_type(35, 5, 2, 0), false},
        {"SLL of it", r_type(0, 5, 2, 0, 4), true},
        {"SLL into it", r_type(0, 2, 5, 0, 4), false},
        {"SRA of it", r_type(0, 5, 2, 3, 4), true},
        {"SLLV by it", r_type(5, 2, 3, 4), true},
        {"SRAV of it", r_type(2, 5, 3, 7), true},
        {"funct 5", r_type(5, 2, 3, 5), false},
        {"ADDU with it as rt", r_type(2, 5, 3, 33), true},
        {"NOR with it as rs", r_type(5, 2, 3, 39), true},
        {"SLTU", r_type(2, 5, 3, 43), true},
        {"ADDU without it", r_type(2, 6, 5, 33), false},
        {"funct 40", r_type(5, 2, 3, 40), false},
        {"MULT", r_type(5, 2, 0, 24), false},
        {"JR", r_type(5, 0, 0, 8), false},
        {"BEQ", beq(5, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.outcome(with(clamp(a, c.word, "5"))), c.ok ? "" : alu_message(a, c.word, 5));
    }
}

TEST(DrawDistanceClamps, Rules) {
    Project p;
    // Reads register 5, so rows that pass "5" meet the ALU rule and can fail only for the fault
    // they name.
    const std::uint32_t w = addiu(2, 5, 1);
    // 0x80010000 and 0x00010000 reach the same RAM, so the second clamp is a duplicate even with
    // another word and register; the message shows its address as written. The reg 0 row uses a
    // LUI, which would also break the ALU rule, to show that the register range is tested first.
    expect_outcomes(p, {
        {"unaligned", with(clamp(0x80010002, w, "5")), "%P: draw-distance clamp address 0x80010002 is not instruction-aligned"},
        {"aliases whatever their words", with(clamp(0x80010000, w, "5") + clamp(0x00010000, addiu(2, 6, 1), "6")),
         "%P: duplicate draw-distance clamp address 0x00010000"},
        {"reg 0 before the word", with(clamp(0x80010000, lui(0, 1), "0")), "%P: draw-distance clamp at 0x80010000: reg must be 1..31"},
        {"reg 32", with(clamp(0x80010000, w, "32")), "%P: draw-distance clamp at 0x80010000: reg must be 1..31"},
        {"max 2147483648", with(clamp(0x80010000, w, "5", "2147483648")),
         "%P: draw-distance clamp at 0x80010000: max is not a signed 32-bit value"},
        {"max -2147483648", with(clamp(0x80010000, w, "5", "-2147483648")), ""},
        {"max missing", with("[[draw_distance.clamp]]\naddress = \"0\"\nexpected = \"0\"\nreg = 1\n"), kMissingKey},
        {"address not hex", with("[[draw_distance.clamp]]\naddress = \"x\"\nexpected = \"0\"\nreg = 1\nmax = 0\n"),
         "config field 'draw_distance.clamp.address': expected hex string, got 'x' (invalid stoul argument)"},
        {"clamp not an array", with("[draw_distance]\nclamp = 1\n"), kTypeError},
        {"[draw_distance] without clamps", with("[draw_distance]\nother = 1\n"), ""},
    });

    // The loader keeps every clamp; the guest core's table is what caps them.
    std::string many;
    // Each max equals its index, so the last entry proves order as well as count: 0x80010000 + 4 *
    // 299 = 0x800104AC, with max 299.
    for (std::uint32_t i = 0; i < 300; ++i) many += clamp(0x80010000 + 4 * i, w, "5", std::to_string(i));
    const game_config cfg = p.load(with(many));
    // Has to stop the test on a mismatch, because the lines after it index element 299.
    ASSERT_EQ(cfg.draw_distance_clamps.size(), 300u);
    EXPECT_EQ(cfg.draw_distance_clamps[299].address, 0x800104ACu);
    EXPECT_EQ(cfg.draw_distance_clamps[299].reg, 5);
    EXPECT_EQ(cfg.draw_distance_clamps[299].max, 299);
}

// Unlike a clamp, a site needs only an immediate field to replace, so LUI is accepted here. BEQ
// has an immediate too, but it lies outside the ADDI..LUI and LB..SW opcodes.
TEST(ModImmediateSites, Rules) {
    Project p;
    const std::uint32_t w = addiu(2, 3, 100);
    const auto site_message = [](std::uint32_t address, const std::string& answer) {
        return "%P: mod_immediate site " + hex(address) + ": " + answer;
    };
    // Values may be written signed or unsigned, from -32768 to 65535; 65536 and -32769 are the
    // first ones outside. A duplicate needs the same RAM address and the same expected word, so
    // two sites may share an address if their words differ. The [quality] row also holds an
    // unaligned site, and the message it expects shows which check runs first.
    expect_outcomes(p, {
        {"one value", with(imm_site(0x80010000, w, "[5]")), ""},
        {"16 values", with(imm_site(0x80010000, w, "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]")),
         site_message(0x80010000, "at most 15 values")},
        {"no values", with(imm_site(0x80010000, w, "[]")), site_message(0x80010000, "values must list at least one immediate")},
        {"65536", with(imm_site(0x80010000, w, "[65536]")), "%P: mod_immediate site 0x80010000: value 65536 does not fit 16 bits"},
        {"-32769", with(imm_site(0x80010000, w, "[1, -32769]")), "%P: mod_immediate site 0x80010000: value -32769 does not fit 16 bits"},
        {"value as text", with(imm_site(0x80010000, w, "[\"1\"]")), kTypeError},
        {"group 64", with(imm_site(0x80010000, w, "[1]", "64")), site_message(0x80010000, "group must be 0..63")},
        {"group negative", with(imm_site(0x80010000, w, "[1]", "-1")), site_message(0x80010000, "group must be 0..63")},
        {"LUI is I-type", with(imm_site(0x80010000, lui(2, 1), "[1]")), ""},
        {"BEQ is not", with(imm_site(0x80010000, beq(2, 0), "[1]")),
         site_message(0x80010000, "expected is not an I-type ALU/load/store instruction (ADDI..LUI or LB..SW)")},
        {"unaligned", with(imm_site(0x80010001, w, "[1]")), site_message(0x80010001, "address is not instruction-aligned")},
        {"not main RAM", with(imm_site(0x1F800000, w, "[1]")), site_message(0x1F800000, "address is not main RAM")},
        {"same address and word", with(imm_site(0x80010000, w, "[1]") + imm_site(0x00010000, w, "[2]")),
         "%P: duplicate mod_immediate site 0x00010000"},
        {"same address, other word", with(imm_site(0x80010000, w, "[1]") + imm_site(0x80010000, addiu(2, 3, 7), "[2]")), ""},
        {"read after the [quality] check", with("[quality]\n" + imm_site(0x80010001, w, "[1]")),
         "%P: [quality.*] graphics presets are no longer supported; delete the [quality] tables (the title's [video] keys "
         "are its only look, and players adjust it through the built-in CRT Filter and Image Filtering mods, "
         "docs/config_schema.md)"},
    });
    const game_config cfg = p.load(with(imm_site(0x80010000, w, "[65535, -1, -32768, 7]", "63")));
    ASSERT_EQ(cfg.mod_immediate_sites.size(), 1u);
    // Values are stored as their low 16 bits in the listed order: 65535 and -1 both become 0xFFFF,
    // and -32768 becomes 0x8000. Equal results are not merged.
    EXPECT_EQ(cfg.mod_immediate_sites[0].values, (std::vector<std::uint16_t>{0xFFFF, 0xFFFF, 0x8000, 7}));
    EXPECT_EQ(cfg.mod_immediate_sites[0].group, 63u);
}

}  // namespace
