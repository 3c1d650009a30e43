// The translator's kernel parts on ROM images made here word by word: the copy loop it
// finds (and the ones it refuses), the entries the code proves, and the canonical
// addresses of mirrored and copied code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bios_program.h"
#include "kernel.h"
#include "kernel_options.h"

using namespace recomp;

namespace {

// These are the register numbers as the rs and rt fields of a MIPS instruction hold them.
constexpr uint32_t t0 = 8, t1 = 9, t2 = 10, t3 = 11, ra = 31;

// The mask keeps a negative immediate from spilling into the register fields: sw(t3, -4, t1)
// passes 0xFFFFFFFC, keeps 0xFFFC and gives 0xAD2BFFFC. The other fields are not masked, so op
// must stay below 64 and a register below 32.
uint32_t itype(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) { return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF); }
uint32_t lui(uint32_t rt, uint32_t imm) { return itype(15, 0, rt, imm); }
uint32_t addiu(uint32_t rt, uint32_t rs, uint32_t imm) { return itype(9, rs, rt, imm); }
uint32_t ori(uint32_t rt, uint32_t rs, uint32_t imm) { return itype(13, rs, rt, imm); }
// Takes its arguments in assembler order, target, offset, base, while itype wants the base first,
// as rs.
uint32_t lw(uint32_t rt, uint32_t off, uint32_t base) { return itype(35, base, rt, off); }
uint32_t sw(uint32_t rt, uint32_t off, uint32_t base) { return itype(43, base, rt, off); }
// The distance is counted in words from the delay slot, not from the branch. In kLoop the branch
// is word 3 and its slot word 4, so -4 leads back to word 0, the load.
uint32_t bne(uint32_t rs, uint32_t rt, int32_t words) { return itype(5, rs, rt, uint32_t(words)); }
uint32_t jr(uint32_t rs) { return rs << 21 | 8; }
// The all-zero word is a nop, so the parts of an image that no block fills also decode as nops.
constexpr uint32_t nop = 0;

// la r, value as the assembler writes it.
std::vector<uint32_t> la(uint32_t r, uint32_t v) { return {lui(r, (v + 0x8000) >> 16), addiu(r, r, v & 0xFFFF)}; }

// Joins code pieces in order. Branches are relative, so a loop keeps working wherever it lands, as
// long as the words between a branch and its target stay together.
std::vector<uint32_t> cat(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The copy loop of the boot ROM, then a return.
const std::vector<uint32_t> kLoop = {lw(t3, 0, t0), addiu(t0, t0, 4), addiu(t1, t1, 4), bne(t1, t2, -4), sw(t3, -4, t1)};
// The nop fills the delay slot of the jr, which executes before the jump takes effect.
const std::vector<uint32_t> kReturn = {jr(ra), nop};

// Builds 13 words: three two-word address loads, the five-word loop and the return. The end is
// exclusive, because the loop compares the already stepped destination with it: for 0x80000500 to
// 0x80000600 the last store goes to 0x800005FC, and 64 words are copied.
std::vector<uint32_t> exact(uint32_t src, uint32_t dst, uint32_t end) {
    return cat({la(t0, src), la(t1, dst), la(t2, end), kLoop, kReturn});
}

// A ROM image with the reset code at 0 and further words at image offsets.
using Block = std::pair<uint32_t, std::vector<uint32_t>>;
// Blocks are written after the reset code, so one that overlaps it replaces its words. Offsets are
// not checked against the image size; a caller must keep each block inside kRomBytes.
std::unique_ptr<GuestImage> image_of(const std::vector<uint32_t>& reset, const std::vector<Block>& more = {}) {
    std::vector<uint8_t> b(kRomBytes);
    // Stores each word with its lowest byte first, the byte order of the guest, whatever the order
    // of the host.
    auto put = [&b](uint32_t off, const std::vector<uint32_t>& words) {
        for (size_t i = 0; i < words.size(); ++i)
            for (int k = 0; k < 4; ++k) b[off + 4 * i + k] = uint8_t(words[i] >> (8 * k));
    };
    put(0, reset);
    for (const Block& m : more) put(m.first, m.second);
    return rom_image(std::move(b));
}

// Builds with the reset vector as the only entry unless the caller names some. The options come by
// value, so that default does not reach the caller's copy. A function that returns a value cannot
// use ASSERT, so a failed build is recorded and the program is still returned. Tests that expect a
// refusal call build_bios_program themselves.
BiosProgram build(const GuestImage& rom, BiosBuild b = {}) {
    if (b.discover.entries.empty()) b.discover.entries = {0xBFC00000u};
    BiosProgram p;
    std::string error;
    EXPECT_TRUE(build_bios_program(rom, b, &p, &error)) << error;
    return p;
}

// One reset program and the window expected from it. rom_offset counts from the start of the
// image, lo and hi are physical RAM addresses with hi exclusive. All three are compared only when
// found is true, so refused cases leave them 0.
struct LoopCase {
    const char* name;
    std::vector<uint32_t> reset;
    bool found;
    uint32_t rom_offset, lo, hi;
};

class CopyLoops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(CopyLoops, FoundOnlyWhereTheCodeProvesTheWindow) {
    const LoopCase& c = GetParam();
    auto rom = image_of(c.reset);
    const BiosProgram p = build(*rom);
    const KernelLayout& k = p.view->kernel();
    // Stops the case on a mismatch, since the window's fields mean nothing when no window was
    // expected or found.
    ASSERT_EQ(k.present(), c.found) << p.notes;
    if (!c.found) return;
    EXPECT_EQ(k.rom_offset, c.rom_offset);
    EXPECT_EQ(k.ram_lo, c.lo);
    EXPECT_EQ(k.ram_hi, c.hi);
}

// The expected end depends on where the loop compares. In store_first_step_in_the_slot the bne
// sees the destination before the slot steps it, so an end register of 0x800005FC still means a
// window up to 0x600. In compare_on_the_source the 0x100 bytes of source give the length, hence
// 0x500 + 0x100. store_sees_the_old_value is refused because its store sits in the delay slot of
// the load and writes the previous t3. copy_past_the_image starts at offset 0x7FF00 and runs 0x200
// bytes, to 0x80100.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyLoops,
    ::testing::Values(
        LoopCase{"exact_form", exact(0xBFC10000, 0x80000500, 0x80000600), true, 0x10000, 0x500, 0x600},
        LoopCase{"lui_ori_and_other_orders",
                 cat({{lui(t2, 0xA000), ori(t2, t2, 0x0700)}, {lui(t0, 0xBFC1), ori(t0, t0, 0x0100)},
                      la(t1, 0xA0000500),
                      {lw(t3, 0, t0), addiu(t1, t1, 4), addiu(t0, t0, 4), bne(t2, t1, -4), sw(t3, -4, t1)},
                      kReturn}),
                 true, 0x10100, 0x500, 0x700},
        LoopCase{"compare_on_the_source",
                 cat({la(t0, 0xBFC10000), la(t1, 0x80000500), la(t2, 0xBFC10100),
                      {lw(t3, 0, t0), addiu(t0, t0, 4), addiu(t1, t1, 4), bne(t0, t2, -4), sw(t3, -4, t1)},
                      kReturn}),
                 true, 0x10000, 0x500, 0x600},
        LoopCase{"store_first_step_in_the_slot",
                 cat({la(t0, 0xBFC10000), la(t1, 0x80000500), la(t2, 0x800005FC),
                      {lw(t3, 0, t0), addiu(t0, t0, 4), sw(t3, 0, t1), bne(t1, t2, -4), addiu(t1, t1, 4)}, kReturn}),
                 true, 0x10000, 0x500, 0x600},
        LoopCase{"source_read_from_memory",
                 cat({{lw(t0, 0x100, 0), nop}, la(t1, 0x80000500), la(t2, 0x80000600), kLoop, kReturn}), false, 0, 0, 0},
        LoopCase{"store_sees_the_old_value",
                 cat({la(t0, 0xBFC10000), la(t1, 0x80000500), la(t2, 0x80000600),
                      {lw(t3, 0, t0), sw(t3, 0, t1), addiu(t0, t0, 4), bne(t1, t2, -4), addiu(t1, t1, 4)}, kReturn}),
                 false, 0, 0, 0},
        LoopCase{"step_of_two_words",
                 cat({la(t0, 0xBFC10000), la(t1, 0x80000500), la(t2, 0x80000600),
                      {lw(t3, 0, t0), addiu(t0, t0, 8), addiu(t1, t1, 4), bne(t1, t2, -4), sw(t3, -4, t1)}, kReturn}),
                 false, 0, 0, 0},
        LoopCase{"end_not_a_whole_word", exact(0xBFC10000, 0x80000500, 0x80000602), false, 0, 0, 0},
        LoopCase{"end_at_the_start", exact(0xBFC10000, 0x80000500, 0x80000500), false, 0, 0, 0},
        LoopCase{"window_above_the_kernel_area", exact(0xBFC10000, 0x80010000, 0x80010100), false, 0, 0, 0},
        LoopCase{"copy_past_the_image", exact(0xBFC7FF00, 0x80000500, 0x80000700), false, 0, 0, 0},
        LoopCase{"source_outside_the_image", exact(0x80100000, 0x80000500, 0x80000600), false, 0, 0, 0},
        // A branch target between the set-up and the loop: the values meeting there are
        // not the straight-line ones.
        LoopCase{"values_joined_at_a_label",
                 cat({la(t0, 0xBFC10000), la(t1, 0x80000500), {bne(0, 0, 1), nop}, la(t2, 0x80000600), kLoop, kReturn}),
                 false, 0, 0, 0},
        LoopCase{"two_loops_two_windows",
                 cat({la(t0, 0xBFC10000), la(t1, 0x80000500), la(t2, 0x80000600), kLoop, la(t0, 0xBFC20000),
                      la(t1, 0x80000800), la(t2, 0x80000900), kLoop, kReturn}),
                 false, 0, 0, 0},
        LoopCase{"two_loops_one_window",
                 cat({la(t0, 0xBFC10000), la(t1, 0x80000500), la(t2, 0x80000600), kLoop, la(t0, 0xBFC10000),
                      la(t1, 0x80000500), la(t2, 0x80000600), kLoop, kReturn}),
                 true, 0x10000, 0x500, 0x600}),
    [](const ::testing::TestParamInfo<LoopCase>& i) { return std::string(i.param.name); });

TEST(KernelOptions, AGivenWindowWinsAndABadOneIsRefused) {
    // The image holds a loop that detection would accept, with offset 0x10000 and RAM 0x500, so
    // the different values below can only come from the given window.
    auto rom = image_of(exact(0xBFC10000, 0x80000500, 0x80000600));
    BiosBuild b;
    b.discover.entries = {0xBFC00000u};
    b.kernel_given = true;
    // The fields are image offset, first RAM address, exclusive RAM end and patch ranges.
    b.kernel = {0x20000, 0x800, 0x900, {}};
    const BiosProgram p = build(*rom, b);
    EXPECT_EQ(p.view->kernel().rom_offset, 0x20000u);
    EXPECT_EQ(p.view->kernel().ram_lo, 0x800u);

    BiosProgram q;
    std::string error;
    // Only the end changes, from 0x900 to 0x20000, which carries the window out of the kernel
    // area.
    b.kernel = {0x20000, 0x800, 0x20000, {}};
    EXPECT_FALSE(build_bios_program(*rom, b, &q, &error));
    EXPECT_NE(error.find("kernel area"), std::string::npos) << error;
    // The good window is put back so that the patch range alone can cause the next refusal. That
    // range ends inside the window, at 0x810, but starts at 0x700, below 0x800: overlapping is not
    // enough.
    b.kernel = {0x20000, 0x800, 0x900, {}};
    b.patches = {{0x700, 0x810}};
    EXPECT_FALSE(build_bios_program(*rom, b, &q, &error));
    EXPECT_NE(error.find("not inside the window"), std::string::npos) << error;
}

TEST(KernelOptions, PatchRangesNeedAKernel) {
    // This reset code only returns. With no copy loop to find and no window given, the patch range
    // has no kernel to lie in.
    auto rom = image_of({jr(ra), nop});
    BiosBuild b;
    b.discover.entries = {0xBFC00000u};
    b.patches = {{0x600, 0x610}};
    BiosProgram p;
    std::string error;
    EXPECT_FALSE(build_bios_program(*rom, b, &p, &error));
}

TEST(KernelOptions, PatchRangesAreMergedAndTheirEndsBecomeEntries) {
    // The kernel copy at image offset 0x10000: returns at 0x500, 0x520 and 0x540.
    auto rom = image_of(exact(0xBFC10000, 0x80000500, 0x80000600),
                        {{0x10000, {jr(ra), nop, nop, nop, nop, nop, nop, nop, jr(ra), nop, nop, nop, nop, nop, nop, nop,
                                    jr(ra), nop}}});
    BiosBuild b;
    b.discover.entries = {0xBFC00000u, 0x80000500u};
    // The first two ranges overlap and become 0x508-0x520. The third starts 0x10 bytes after that
    // end and stays separate.
    b.patches = {{0x508, 0x510}, {0x50C, 0x520}, {0x530, 0x540}};
    const BiosProgram p = build(*rom, b);
    const auto& patches = p.view->kernel().patches;
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0], std::make_pair(0x508u, 0x520u));
    EXPECT_EQ(patches[1], std::make_pair(0x530u, 0x540u));
    // The code at 0x500 returns at once and never flows to 0x520 or 0x540, and neither is a given
    // entry. They become functions because patch ranges end there.
    EXPECT_TRUE(p.program.functions.count(0x520));
    EXPECT_TRUE(p.program.functions.count(0x540));
    uint32_t w = 0;
    ASSERT_TRUE(p.view->word(0x80000534, &w));
    EXPECT_EQ(w, kUnknownWord) << "patchable bytes are not known at build time";
    // A range's end is exclusive: 0x520 itself is not patchable, so its word is still read from
    // the image.
    ASSERT_TRUE(p.view->word(0x80000520, &w));
    EXPECT_EQ(w, jr(ra));
}

// The command line's kernel options: numbers or names of the symbol list.
TEST(KernelOptions, ValuesAreNumbersOrSymbols) {
    const SymbolTable symbols = {{"lo", 0x80000600}, {"hi", 0x80000610}, {"site", 0xBFC00008}};
    // Each call starts with fresh KernelArgs, so no option carries over from one call to the next;
    // the results go wherever the caller points.
    auto parse = [&](std::vector<std::pair<std::string, std::string>> given, BiosBuild* b,
                     std::map<uint32_t, EmitOptions::HandlerExit>* sites, std::string* error) {
        KernelArgs args;
        args.given = std::move(given);
        return args.apply(symbols, b, sites, error);
    };
    BiosBuild b;
    std::map<uint32_t, EmitOptions::HandlerExit> sites;
    std::string error;
    ASSERT_TRUE(parse({{"--kernel", "0xBFC1E4D4:0x80000500:0x80004BA0"}, {"--kernel-patch", "lo:hi"},
                       {"--handler-unwind", "site"}, {"--handler-exit", "0x8000"}},
                      &b, &sites, &error))
        << error;
    EXPECT_TRUE(b.kernel_given);
    // The ROM address becomes an image offset, 0xBFC1E4D4 - 0xBFC00000, and the KSEG0 addresses
    // become physical ones. The handler sites below keep the address they were given;
    // place_handler_exits makes them canonical later.
    EXPECT_EQ(b.kernel.rom_offset, 0x1E4D4u);
    EXPECT_EQ(b.kernel.ram_lo, 0x500u);
    EXPECT_EQ(b.kernel.ram_hi, 0x4BA0u);
    ASSERT_EQ(b.patches.size(), 1u);
    EXPECT_EQ(b.patches[0], std::make_pair(0x600u, 0x610u));
    EXPECT_EQ(sites.at(0xBFC00008), EmitOptions::HandlerExit::unwind);
    EXPECT_EQ(sites.at(0x8000), EmitOptions::HandlerExit::mark);

    BiosBuild c;
    ASSERT_TRUE(parse({{"--kernel", "0x1E4D4:0x500:0x4BA0"}}, &c, &sites, &error)) << "an image offset";
    EXPECT_EQ(c.kernel.rom_offset, 0x1E4D4u);
    // In turn: a window without its third part, a name the symbol list does not have, and a range
    // whose end, 0x600, lies below its start, 0x610.
    for (const auto& bad : std::vector<std::pair<std::string, std::string>>{
             {"--kernel", "0x1E4D4:0x500"}, {"--kernel-patch", "lo:nowhere"}, {"--kernel-patch", "hi:lo"}}) {
        BiosBuild d;
        EXPECT_FALSE(parse({bad}, &d, &sites, &error)) << bad.second;
    }
}

// The CD read routine's range: numbers or names, not empty, only where the caller takes
// it, and ROM code of the image, placed at its canonical addresses.
TEST(KernelOptions, TheCdReadRoutineIsARangeOfRomCode) {
    const SymbolTable symbols = {{"cd_read", 0xBFC00000}, {"cd_read_last", 0xBFC00008}};
    // Passes the optional last argument of apply, which the other tests leave out. A null out
    // stands for a caller that does not support the option.
    auto parse = [&](const std::string& text, NativeRoutine* out, std::string* error) {
        KernelArgs args;
        args.given = {{"--cd-read-routine", text}};
        BiosBuild b;
        std::map<uint32_t, EmitOptions::HandlerExit> sites;
        return args.apply(symbols, &b, &sites, error, out);
    };
    NativeRoutine r;
    std::string error;
    ASSERT_TRUE(parse("cd_read:cd_read_last", &r, &error)) << error;
    EXPECT_EQ(r.lo, 0xBFC00000u);
    EXPECT_EQ(r.hi, 0xBFC00008u);
    // Equal ends are accepted here because hi names the last label of the routine, not the address
    // after it.
    ASSERT_TRUE(parse("0x1FC00004:0x1FC00004", &r, &error)) << "one label";
    for (const char* bad : {"cd_read_last:cd_read", "cd_read", "cd_read:nowhere"}) {
        NativeRoutine d;
        EXPECT_FALSE(parse(bad, &d, &error)) << bad;
    }
    EXPECT_FALSE(parse("cd_read:cd_read_last", nullptr, &error)) << "a caller that does not take it";

    auto rom = image_of({addiu(t0, 0, 1), jr(ra), nop});
    const BiosProgram p = build(*rom);
    EmitOptions emit;
    // The two ends come through different mirrors, physical and KSEG0, and must both land in
    // KSEG1.
    EXPECT_TRUE(place_cd_read_routine(*p.view, {0x1FC00000, 0x9FC00008}, &emit, &error)) << error;
    EXPECT_EQ(emit.cd_read.lo, 0xBFC00000u) << "at the canonical address";
    EXPECT_EQ(emit.cd_read.hi, 0xBFC00008u);
    EXPECT_FALSE(place_cd_read_routine(*p.view, {0x80001000, 0x80001010}, &emit, &error)) << "RAM";
    // An empty range counts as an option not given, so placing it succeeds.
    EXPECT_TRUE(place_cd_read_routine(*p.view, {}, &emit, &error)) << "not given";
}

TEST(KernelOptions, HandlerExitSitesMustBeJumps) {
    auto rom = image_of({addiu(t0, 0, 1), jr(ra), nop});
    const BiosProgram p = build(*rom);
    EmitOptions emit;
    std::string error;
    // 0x9FC00004 is the KSEG0 mirror of word 1, the jr. Word 0, tried below, is an addiu and is
    // refused.
    EXPECT_TRUE(place_handler_exits(*p.view, {{0x9FC00004, EmitOptions::HandlerExit::mark}}, &emit, &error));
    EXPECT_EQ(emit.handler_exits.count(0xBFC00004), 1u) << "placed at the canonical address";
    EXPECT_FALSE(place_handler_exits(*p.view, {{0xBFC00000, EmitOptions::HandlerExit::mark}}, &emit, &error));
}

// Proofs: the trampoline words the code stores and the register jumps it fixes.
struct ProofCase {
    const char* name;
    std::vector<uint32_t> code;  // after the kernel copy
    // The expected address is canonical: physical for kernel code, KSEG1 for ROM code.
    uint32_t entry;              // 0: nothing proven
};

class Proofs : public ::testing::TestWithParam<ProofCase> {};

TEST_P(Proofs, EntriesComeOnlyFromProvenValues) {
    const ProofCase& c = GetParam();
    // A kernel of returns at 0x500-0x5FF, copied by the exact loop; the case's code follows.
    std::vector<uint32_t> kernel;
    // Even words return and odd words fill the delay slot, so every address that is a multiple of
    // 8 in the window starts a complete two-word function.
    for (int i = 0; i < 64; ++i) kernel.push_back(i % 2 ? nop : jr(ra));
    // exact() would not do here: it returns right after the loop, and the case's code would never
    // be reached.
    const std::vector<uint32_t> reset = cat({la(t0, 0xBFC10000), la(t1, 0x80000500), la(t2, 0x80000600), kLoop,
                                             c.code, kReturn});
    // A return in ROM at 0x400 for the mirror cases.
    auto rom = image_of(reset, {{0x10000, kernel}, {0x400, kReturn}});
    const BiosProgram p = build(*rom);
    ASSERT_TRUE(p.view->kernel().present());
    std::vector<uint32_t> proven;
    // The reset vector is the one entry the build was given, so whatever else appears was proven
    // from the code.
    for (const auto& [entry, f] : p.program.functions)
        if (entry != 0xBFC00000u) proven.push_back(entry);
    if (!c.entry) {
        // The message is evaluated only when the check fails, so proven[0] is not read from an
        // empty vector.
        EXPECT_TRUE(proven.empty()) << std::hex << proven[0];
        return;
    }
    ASSERT_EQ(proven.size(), 1u);
    EXPECT_EQ(proven[0], c.entry);
}

// The stored words are themselves instructions. 0x24080540 is addiu t0, zero, 0x540, which proves
// 0x540; the pair 0x3C080000 and 0x25080560 is lui t0, 0 and addiu t0, t0, 0x560, which proves
// 0x560. The same word stored at 0xA4 instead of 0xA0 proves nothing. For kernel_copy_in_the_image
// the jump goes to image offset 0x10040, which is 0x40 into the copied block and so 0x540 in RAM.
INSTANTIATE_TEST_SUITE_P(
    Table, Proofs,
    ::testing::Values(
        ProofCase{"trampoline_addiu_form", {lui(t0, 0x2408), ori(t0, t0, 0x0540), sw(t0, 0xA0, 0)}, 0x540},
        ProofCase{"trampoline_lui_addiu_form",
                  {lui(t0, 0x3C08), sw(t0, 0xB0, 0), lui(t1, 0x2508), ori(t1, t1, 0x0560), sw(t1, 0xB4, 0)},
                  0x560},
        ProofCase{"trampoline_through_kseg0", {lui(t0, 0x2408), ori(t0, t0, 0x0520), lui(t1, 0x8000), sw(t0, 0xC0, t1)},
                  0x520},
        ProofCase{"exception_vector",
                  {lui(t0, 0x3C1A), sw(t0, 0x80, 0), lui(t1, 0x275A), ori(t1, t1, 0x0580), sw(t1, 0x84, 0)}, 0x580},
        ProofCase{"trampoline_word_loaded", {lw(t0, 0x100, 0), nop, sw(t0, 0xA0, 0)}, 0},
        ProofCase{"not_a_trampoline_address", {lui(t0, 0x2408), ori(t0, t0, 0x0540), sw(t0, 0xA4, 0)}, 0},
        ProofCase{"kernel_call_at_kseg0", cat({la(t0, 0x80000580), {jr(t0), nop}}), 0x580},
        ProofCase{"kernel_copy_in_the_image", cat({la(t0, 0xBFC10040), {jr(t0), nop}}), 0x540},
        ProofCase{"rom_through_the_kseg0_mirror", {lui(t0, 0x9FC0), ori(t0, t0, 0x0400), jr(t0), nop}, 0xBFC00400},
        ProofCase{"rom_through_the_physical_mirror", {lui(t0, 0x1FC0), ori(t0, t0, 0x0400), jr(t0), nop}, 0xBFC00400},
        // The load lands after the lui (the ROM rule), so the jump's value is the loaded one.
        ProofCase{"load_landing_over_a_constant", {lw(t0, 0x100, 0), lui(t0, 0x8000), jr(t0), nop}, 0}),
    [](const ::testing::TestParamInfo<ProofCase>& i) { return std::string(i.param.name); });

TEST(Canonical, RomKernelAndCopyAddresses) {
    auto rom = image_of(exact(0xBFC10000, 0x80000500, 0x80000600));
    const BiosProgram p = build(*rom);
    const GuestImage& v = *p.view;
    // ROM code has its canonical address in KSEG1, kernel code in physical RAM, whichever segment
    // the address came through.
    EXPECT_EQ(v.canonical(0x9FC00100), 0xBFC00100u);
    EXPECT_EQ(v.canonical(0x1FC00100), 0xBFC00100u);
    EXPECT_EQ(v.canonical(0x80000540), 0x540u);
    EXPECT_EQ(v.canonical(0xA0000540), 0x540u);
    EXPECT_EQ(v.canonical(0xBFC10040), 0x540u) << "the kernel's copy in the image is the kernel";
    EXPECT_EQ(v.canonical(0x80000700), 0x80000700u) << "RAM outside the window is no code of the image";
    // The way back from RAM to ROM: 0x540 is 0x40 into the window, so its name is 0xBFC10000 +
    // 0x40. ROM addresses outside the kernel's copy name themselves.
    EXPECT_EQ(v.resume_name(0x540), 0xBFC10040u);
    EXPECT_EQ(v.resume_name(0xBFC00100), 0xBFC00100u);
    EXPECT_EQ(v.key(0x540), 0x540u);
}

}  // namespace
