// The register file's read-back and write rules.
#include <cstring>

#include "gte_fixture.h"

namespace {

using namespace gte_test;

// One register write and the values expected from reads after it. The reads may name other
// registers, to show side effects or their absence.
struct WriteCase {
    const char* what;
    Reg write;
    std::vector<Reg> reads;
};

// Each case starts from fresh_cpu with SXY0-SXY2 holding 0x11, 0x22 and 0x33. Registers a case
// does not write keep their power-on value, which is why LZCR reads 32 (LZCS is 0) and ORGB reads
// 0. For IRGB, 0xFFFF loses bit 15 and each field of 31 becomes 31 << 7 = 0xF80. For FLAG, bit 31
// is worked out from bits 13-18 and 23-30, so 0x2000 reads back as 0x80002000.
const WriteCase kWrites[] = {
    {"VZ0 sign-extends", D(GTE_VZ0, 0xABCD8001), {D(GTE_VZ0, 0xFFFF8001)}},
    {"VZ2 sign-extends", D(GTE_VZ2, 0x00017FFF), {D(GTE_VZ2, 0x7FFF)}},
    {"IR0 sign-extends", D(GTE_IR0, 0x1234F000), {D(GTE_IR0, 0xFFFFF000)}},
    {"IR3 sign-extends", D(GTE_IR3, 0xFFFF0010), {D(GTE_IR3, 0x10)}},
    {"OTZ zero-extends", D(GTE_OTZ, 0xFFFF8001), {D(GTE_OTZ, 0x8001)}},
    {"SZ2 zero-extends", D(GTE_SZ2, 0x1234ABCD), {D(GTE_SZ2, 0xABCD)}},
    {"VXY1 keeps the word", D(GTE_VXY1, 0x80017FFF), {D(GTE_VXY1, 0x80017FFF)}},
    {"RES1 keeps the word", D(GTE_RES1, 0xDEADBEEF), {D(GTE_RES1, 0xDEADBEEF)}},
    {"MAC2 keeps the word", D(GTE_MAC2, 0x80000000), {D(GTE_MAC2, 0x80000000)}},
    {"SXY2 sets SXYP without pushing", D(GTE_SXY2, 0x00050006),
     {D(GTE_SXY0, 0x11), D(GTE_SXY1, 0x22), D(GTE_SXY2, 0x00050006), D(GTE_SXYP, 0x00050006)}},
    {"SXYP pushes the screen FIFO", D(GTE_SXYP, 0x00050006),
     {D(GTE_SXY0, 0x22), D(GTE_SXY1, 0x33), D(GTE_SXY2, 0x00050006), D(GTE_SXYP, 0x00050006)}},
    {"IRGB unpacks into IR1-IR3", D(GTE_IRGB, 0xFFFF),
     {D(GTE_IR1, 0xF80), D(GTE_IR2, 0xF80), D(GTE_IR3, 0xF80), D(GTE_IRGB, 0x7FFF), D(GTE_ORGB, 0x7FFF)}},
    {"IRGB components go to their own IR", D(GTE_IRGB, (3u << 10) | (2u << 5) | 1u),
     {D(GTE_IR1, 1u << 7), D(GTE_IR2, 2u << 7), D(GTE_IR3, 3u << 7), D(GTE_ORGB, 0xC41)}},
    {"ORGB is read-only", D(GTE_ORGB, 0x7FFF), {D(GTE_ORGB, 0), D(GTE_IRGB, 0), D(GTE_IR1, 0)}},
    {"LZCS sets LZCR", D(GTE_LZCS, 0x0000FFFF), {D(GTE_LZCS, 0x0000FFFF), D(GTE_LZCR, 16)}},
    {"LZCR is read-only", D(GTE_LZCR, 5), {D(GTE_LZCR, 32)}},
    {"RT33 sign-extends", C(GTE_RT33, 0x00018000), {C(GTE_RT33, 0xFFFF8000)}},
    {"L33 sign-extends", C(GTE_L33, 0x0000F000), {C(GTE_L33, 0xFFFFF000)}},
    {"LB3 sign-extends", C(GTE_LB3, 0xFFFF7000), {C(GTE_LB3, 0x7000)}},
    {"H reads back sign-extended", C(GTE_H, 0x8000), {C(GTE_H, 0xFFFF8000)}},
    {"DQA sign-extends", C(GTE_DQA, 0x0000FFFE), {C(GTE_DQA, 0xFFFFFFFE)}},
    {"ZSF3 sign-extends", C(GTE_ZSF3, 0x12348000), {C(GTE_ZSF3, 0xFFFF8000)}},
    {"ZSF4 sign-extends", C(GTE_ZSF4, 0x00010155), {C(GTE_ZSF4, 0x155)}},
    {"TRX keeps the word", C(GTE_TRX, 0xDEADBEEF), {C(GTE_TRX, 0xDEADBEEF)}},
    {"RT11RT12 keeps the word", C(GTE_RT11RT12, 0x8000FFFF), {C(GTE_RT11RT12, 0x8000FFFF)}},
    {"DQB keeps the word", C(GTE_DQB, 0x80000001), {C(GTE_DQB, 0x80000001)}},
    {"FLAG drops bits 0-11", C(GTE_FLAG, 0x00000FFF), {C(GTE_FLAG, 0)}},
    {"FLAG bit 12 is outside the summary", C(GTE_FLAG, 0x00001000), {C(GTE_FLAG, 0x00001000)}},
    {"FLAG bit 13 sets the summary", C(GTE_FLAG, 0x00002000), {C(GTE_FLAG, 0x80002000)}},
    {"FLAG summary is not writable itself", C(GTE_FLAG, 0x80000000), {C(GTE_FLAG, 0)}},
    {"FLAG bits 19-22 are outside the summary", C(GTE_FLAG, 0x00780000), {C(GTE_FLAG, 0x00780000)}},
    {"FLAG all ones", C(GTE_FLAG, 0xFFFFFFFF), {C(GTE_FLAG, 0xFFFFF000)}},
};

// gtest finds this by argument-dependent lookup and prints the description for a failing parameter
// instead of its raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class GteRegisterWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(GteRegisterWrite, ReadsBackByTheRules) {
    const WriteCase& c = GetParam();
    cpu_state cpu = fresh_cpu();
    // Three different values make a push (0x22, 0x33, new) distinguishable from a plain SXY2 write
    // (0x11, 0x22, new). They must go in before the case's own write.
    apply(cpu, {D(GTE_SXY0, 0x11), D(GTE_SXY1, 0x22), D(GTE_SXY2, 0x33)});
    apply(cpu, {c.write});
    for (const Reg& r : c.reads) EXPECT_EQ(read(cpu, r), r.value) << c.what << ": " << name_of(r);
    // The reads above go through the rules; this also checks that the words left in the arrays
    // match them.
    expect_canonical(cpu);
}

INSTANTIATE_TEST_SUITE_P(Rules, GteRegisterWrite, ::testing::ValuesIn(kWrites),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             // gtest accepts only letters, digits and underscores here and needs
                             // unique names, so case_name replaces the other characters and
                             // appends the index.
                             return case_name(info.param.what, info.index);
                         });

TEST(GteRegisterFile, IrgbComponentLimits) {
    // A component is IR >> 7 held to 0-31: 0x7F gives 0, 0x80 gives 1, 0xF80 gives 31, and 0x1000
    // would give 32 but stays at 31. Negative values give 0.
    struct { int16_t ir; uint32_t component; } cases[] = {
        {0, 0}, {0x7F, 0}, {0x80, 1}, {0xF80, 31}, {0xFFF, 31}, {0x1000, 31}, {0x7FFF, 31}, {-1, 0}, {-0x8000, 0}};
    for (const auto& c : cases) {
        cpu_state cpu = fresh_cpu();
        gte_mtc2(&cpu, GTE_IR2, uint32_t(int32_t(c.ir)));
        // IR2 fills the middle field, bits 5-9. IR1 and IR3 are zero, so the whole word can be
        // compared.
        EXPECT_EQ(gte_mfc2(&cpu, GTE_ORGB), c.component << 5) << "IR2 = " << c.ir;
        EXPECT_EQ(gte_mfc2(&cpu, GTE_IRGB), c.component << 5) << "IR2 = " << c.ir;
    }
}

TEST(GteRegisterFile, LeadingBitCount) {
    // LZCR counts the leading bits equal to bit 31, whether they are zeros or ones. 0x40000000
    // gives 1 because bit 30 already differs, 0xFFFF0000 gives 16, and a word with no change at
    // all gives 32.
    struct { uint32_t lzcs, lzcr; } cases[] = {
        {0, 32}, {0xFFFFFFFF, 32}, {1, 31}, {0x80000000, 1}, {0x7FFFFFFF, 1},
        {0x40000000, 1}, {0xBFFFFFFF, 1}, {0x0000FFFF, 16}, {0xFFFF0000, 16}, {0xFFFFFFFE, 31}};
    for (const auto& c : cases) {
        cpu_state cpu = fresh_cpu();
        gte_mtc2(&cpu, GTE_LZCS, c.lzcs);
        EXPECT_EQ(gte_mfc2(&cpu, GTE_LZCR), c.lzcr) << std::hex << "LZCS 0x" << c.lzcs;
    }
}

TEST(GteRegisterFile, IndexesPastTheFileReadZeroAndIgnoreWrites) {
    cpu_state cpu = fresh_cpu();
    for (uint32_t i = 0; i < 32; ++i) {
        // A different value in each register, so a read that strays into the file returns
        // something other than 0 for nearly every index.
        cpu.gte_data[i] = 0x1111 * i;
        cpu.gte_ctrl[i] = 0x2222 * i;
    }
    // Must come before the snapshot: the raw fill breaks the register rules, and tidying it later
    // would look like a change made by the writes.
    gte_canonicalize(&cpu);
    const cpu_state before = cpu;
    // 33 and 63 would land on registers 1 and 31 if the index were just masked to five bits.
    for (uint32_t reg : {32u, 33u, 63u, 0xFFFFFFFFu}) {
        EXPECT_EQ(gte_mfc2(&cpu, reg), 0u);
        EXPECT_EQ(gte_read_register(&cpu, reg), 0u);
        gte_mtc2(&cpu, reg, 0xFFFFFFFF);
        gte_ctc2(&cpu, reg, 0xFFFFFFFF);
    }
    // Compares the whole cpu_state, so a write that lands beyond the two register arrays shows up
    // as well.
    EXPECT_EQ(0, std::memcmp(&cpu, &before, sizeof cpu));
}

// Words stored directly (as a state load copies them), in no particular form: reads
// still apply the rules.
void store_directly(cpu_state& cpu) {
    cpu.gte_data[GTE_VZ1] = 0x1234FFFF;
    cpu.gte_data[GTE_IR1] = 0x00018000;
    cpu.gte_data[GTE_SZ0] = 0xFFFF0001;
    // SXYP and LZCR are left unwritten here, so they no longer agree with SXY2 and LZCS until
    // something derives them again.
    cpu.gte_data[GTE_SXY2] = 0x00070008;
    cpu.gte_data[GTE_LZCS] = 0x00000001;
    cpu.gte_ctrl[GTE_RT33] = 0x00018000;
    cpu.gte_ctrl[GTE_ZSF4] = 0x0001FFFF;
}

TEST(GteRegisterFile, DirectStoresReadByTheRules) {
    cpu_state cpu = fresh_cpu();
    // Nothing rebuilds the file between these stores and the reads, so the reads alone must
    // extend, cut and derive. LZCS = 1 has 31 leading zeros, hence LZCR 31.
    store_directly(cpu);
    EXPECT_EQ(gte_mfc2(&cpu, GTE_VZ1), 0xFFFFFFFFu);
    EXPECT_EQ(gte_mfc2(&cpu, GTE_IR1), 0xFFFF8000u);
    EXPECT_EQ(gte_mfc2(&cpu, GTE_SZ0), 1u);
    EXPECT_EQ(gte_mfc2(&cpu, GTE_SXYP), 0x00070008u);
    EXPECT_EQ(gte_mfc2(&cpu, GTE_LZCR), 31u);
    EXPECT_EQ(gte_read_register(&cpu, GTE_RT33), 0xFFFF8000u);
    EXPECT_EQ(gte_read_register(&cpu, GTE_ZSF4), 0xFFFFFFFFu);
}

// Generated code reads the stored words, so the file must stay canonical from power-on
// through every write and command; a state load, whose words come from outside,
// rebuilds it.
TEST(GteRegisterFile, PowerOnAndAStateLoadLeaveTheFileCanonical) {
    cpu_state cpu;
    cpu_state_init(&cpu);
    expect_canonical(cpu);
    store_directly(cpu);
    // From here the checks look at the stored words, which the load hook must have rewritten in
    // place: VZ1 goes from 0x1234FFFF to 0xFFFFFFFF, and SXYP picks up SXY2.
    gte_after_state_load(&cpu);
    EXPECT_EQ(cpu.gte_data[GTE_VZ1], 0xFFFFFFFFu);
    EXPECT_EQ(cpu.gte_data[GTE_SZ0], 1u);
    EXPECT_EQ(cpu.gte_data[GTE_SXYP], 0x00070008u);
    EXPECT_EQ(cpu.gte_ctrl[GTE_RT33], 0xFFFF8000u);
    expect_canonical(cpu);
}

TEST(GteRegisterFile, EveryUpdateLeavesTheFileCanonical) {
    // Every register written with a word whose upper half a register drops or fills.
    std::vector<Reg> loaded;
    // Adding 0x01010101 * i gives each register of a bank its own word. Writes go in index order,
    // so side effects overwrite earlier words: the SXYP write pushes the FIFO after SXY0-SXY2 are
    // set, and the IRGB write replaces IR1-IR3.
    for (uint32_t i = 0; i < 32; ++i) {
        loaded.push_back(D(i, 0x8001F7F3u + 0x01010101u * i));
        loaded.push_back(C(i, 0x9002E6E4u + 0x01010101u * i));
    }
    // The lambdas capture nothing, so they convert to plain function pointers. The list mixes
    // register writes that have side effects or are ignored with commands from both execution
    // paths named in the labels.
    const std::pair<const char*, void (*)(cpu_state*)> updates[] = {
        {"mtc2 IR2", [](cpu_state* c) { gte_mtc2(c, GTE_IR2, 0xFFFF0FFF); }},
        {"mtc2 IRGB", [](cpu_state* c) { gte_mtc2(c, GTE_IRGB, 0xFFFFFFFF); }},
        {"mtc2 SXYP", [](cpu_state* c) { gte_mtc2(c, GTE_SXYP, 0x80017FFF); }},
        {"mtc2 LZCS", [](cpu_state* c) { gte_mtc2(c, GTE_LZCS, 0x00FFFFFF); }},
        {"mtc2 ORGB", [](cpu_state* c) { gte_mtc2(c, GTE_ORGB, 0x1234); }},
        {"ctc2 ZSF3", [](cpu_state* c) { gte_ctc2(c, GTE_ZSF3, 0x00018000); }},
        {"ctc2 FLAG", [](cpu_state* c) { gte_ctc2(c, GTE_FLAG, 0xFFFFFFFF); }},
        {"avsz3 (fast path)", [](cpu_state* c) { gte_execute(c, 0x2D); }},
        {"nclip (fast path)", [](cpu_state* c) { gte_execute(c, 0x06); }},
        {"rtpt (working copy)", [](cpu_state* c) { gte_execute(c, 0x30); }},
        {"sqr (working copy)", [](cpu_state* c) { gte_execute(c, 0x28); }},
        {"gpl (working copy)", [](cpu_state* c) { gte_execute(c, 0x3E); }},
    };
    for (const auto& [name, update] : updates) {
        // expect_canonical reports just the register, so the trace adds which update was running.
        SCOPED_TRACE(name);
        cpu_state cpu = fresh_cpu();
        gte_test::apply(cpu, loaded);
        // Checked before the update too, so that a failure after it can be put down to the update
        // and not to the loading.
        expect_canonical(cpu);
        update(&cpu);
        expect_canonical(cpu);
    }
}

}  // namespace
