// Every GTE command on register states worked out by hand from the arithmetic rules:
// the registers it changes, FLAG, and that nothing else moved.
#include <initializer_list>
#include <set>

#include "gte_fixture.h"

namespace {

using namespace gte_test;

// Keeps the order and drops no duplicates. Rows rely on this to override a shared state:
// kProjection sets H to 250, and a row that appends C(GTE_H, 999) counts on the later entry being
// written last.
std::vector<Reg> cat(std::initializer_list<std::vector<Reg>> parts) {
    std::vector<Reg> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Shifts the results right by 12 bits, which removes the fraction of the 0x1000 = 1.0 matrix
// format. Without it an x of -100 under the identity leaves -409600 in MAC1 and saturates IR1. The
// depth pushed to SZ3 is shifted either way, so the row without this bit still expects SZ3 = 16.
constexpr uint32_t SF = 1u << 19;
// Raises the lower bound of IR1 to IR3 from -0x8000 to 0. MAC keeps its sign: the op row with this
// bit expects MAC3 = -1024000 beside IR3 = 0.
constexpr uint32_t LM = 1u << 10;
// Builds a matrix-times-vector command. mx picks RT, LLM, LCM or the substitute matrix, v picks V0
// to V2 or IR, and cv picks TR, BK, FC or no translation, each in the order 0 to 3. With
// kSelection, mvmva(1, 1, 1) multiplies V1 = (10, 20, 30) by 2.0 and adds 2, which gives 22, 42
// and 62. The arguments are not masked, so a value above 3 would spill into the neighbouring
// field.
constexpr uint32_t mvmva(uint32_t mx, uint32_t v, uint32_t cv) {
    return 0x12u | (mx << 17) | (v << 15) | (cv << 13);
}

// 0x1000 is 1.0 with 12 fraction bits. Only the diagonal is listed; the off-diagonal entries in
// RT13RT21 and RT31RT32 are left to the fresh CPU state and must be zero there.
const std::vector<Reg> kIdentityRT = {C(GTE_RT11RT12, pair(0x1000, 0)), C(GTE_RT22RT23, pair(0x1000, 0)),
                                      C(GTE_RT33, 0x1000)};

// V0 = (100, -50, 300) under TR = (10, 20, 200), screen offset (160, 120).
const std::vector<Reg> kProjection = cat({kIdentityRT,
    {C(GTE_TRX, 10), C(GTE_TRY, 20), C(GTE_TRZ, 200), D(GTE_VXY0, pair(100, -50)), D(GTE_VZ0, 300),
     C(GTE_H, 250), C(GTE_OFX, 160 << 16), C(GTE_OFY, 120 << 16), C(GTE_DQA, 0x100), C(GTE_DQB, 0x100000),
     D(GTE_SXY0, pair(1, 2)), D(GTE_SXY1, pair(3, 4)), D(GTE_SXY2, pair(5, 6)),
     D(GTE_SZ0, 11), D(GTE_SZ1, 22), D(GTE_SZ2, 33), D(GTE_SZ3, 44)}});
// What projecting kProjection's V0 leaves apart from the screen position and depth cue.
const std::vector<Reg> kProjectedV0 = {
    D(GTE_MAC1, 110), D(GTE_MAC2, s32(-30)), D(GTE_MAC3, 500), D(GTE_IR1, 110), D(GTE_IR2, s32(-30)),
    D(GTE_IR3, 500), D(GTE_SZ0, 22), D(GTE_SZ1, 33), D(GTE_SZ2, 44), D(GTE_SZ3, 500),
    D(GTE_SXY0, pair(3, 4)), D(GTE_SXY1, pair(5, 6)), D(GTE_IRGB, 0xC00), D(GTE_ORGB, 0xC00)};

// Identity light and colour matrices, background (0x10, 0x20, 0x30), far colour
// (0x100, 0x200, 0x300), RGBC (0x80, 0x40, 0x20, code 0x2C), IR0 one half.
const std::vector<Reg> kLighting = {
    C(GTE_L11L12, 0x1000), C(GTE_L22L23, 0x1000), C(GTE_L33, 0x1000),
    C(GTE_LR1LR2, 0x1000), C(GTE_LG2LG3, 0x1000), C(GTE_LB3, 0x1000),
    C(GTE_RBK, 0x10), C(GTE_GBK, 0x20), C(GTE_BBK, 0x30),
    C(GTE_RFC, 0x100), C(GTE_GFC, 0x200), C(GTE_BFC, 0x300),
    D(GTE_RGBC, 0x2C204080), D(GTE_IR0, 0x800),
    D(GTE_RGB0, 0xAA), D(GTE_RGB1, 0xBB), D(GTE_RGB2, 0xCC),
    D(GTE_VXY0, pair(0x100, 0x200)), D(GTE_VZ0, 0x300), D(GTE_VXY1, pair(0x400, 0x500)), D(GTE_VZ1, 0x600),
    D(GTE_VXY2, pair(0x700, 0x800)), D(GTE_VZ2, 0x900)};
// For the commands that start from IR instead of a vector. The three values differ, so a swapped
// channel shows. gpf halves them through IR0 to 256, 128 and 64, and dividing by 16 gives the
// colour bytes 0x10, 0x08 and 0x04, pushed as 0x2C040810 with the code byte on top.
const std::vector<Reg> kLightingIR = cat({kLighting, {D(GTE_IR1, 0x200), D(GTE_IR2, 0x100), D(GTE_IR3, 0x80)}});

// For results where IR equals MAC, so usable only when all three lie within IR's range; rows that
// saturate list MAC and IR separately. In the op row the diagonal is 1, 2, 3 and IR is (100, -50,
// 7): 7 x 2 + 50 x 3 = 164, 100 x 3 - 7 x 1 = 293 and -50 x 1 - 100 x 2 = -250.
std::vector<Reg> macs_irs(int32_t a, int32_t b, int32_t c) {
    return {D(GTE_MAC1, s32(a)), D(GTE_MAC2, s32(b)), D(GTE_MAC3, s32(c)),
            D(GTE_IR1, s32(a)), D(GTE_IR2, s32(b)), D(GTE_IR3, s32(c))};
}
// One colour FIFO push onto kLighting's FIFO.
std::vector<Reg> pushed(uint32_t rgb2) { return {D(GTE_RGB0, 0xBB), D(GTE_RGB1, 0xCC), D(GTE_RGB2, rgb2)}; }

// Distinct matrices, vectors and translations, so that a wrong selection shows.
const std::vector<Reg> kSelection = {
    C(GTE_RT11RT12, 0x1000), C(GTE_RT22RT23, 0x1000), C(GTE_RT33, 0x1000),
    C(GTE_L11L12, 0x2000), C(GTE_L22L23, 0x2000), C(GTE_L33, 0x2000),
    C(GTE_LR1LR2, 0x3000), C(GTE_LG2LG3, 0x3000), C(GTE_LB3, 0x3000),
    C(GTE_TRX, 1), C(GTE_TRY, 1), C(GTE_TRZ, 1), C(GTE_RBK, 2), C(GTE_GBK, 2), C(GTE_BBK, 2),
    C(GTE_RFC, 3), C(GTE_GFC, 3), C(GTE_BFC, 3),
    D(GTE_VXY0, pair(1, 2)), D(GTE_VZ0, 3), D(GTE_VXY1, pair(10, 20)), D(GTE_VZ1, 30),
    D(GTE_VXY2, pair(100, 200)), D(GTE_VZ2, 300), D(GTE_IR1, 1000), D(GTE_IR2, 2000), D(GTE_IR3, 3000)};

// One command on one register state. Limits are mostly tested from both sides by neighbouring
// rows. For the 44-bit sums, 0x7FFFFFFF x 4096 + 0xFFF is 2^43 - 1 and still fits, while adding
// 0x1000 instead reaches 2^43, sets the overflow bit and wraps MAC1 to 0x80000000.
struct Case {
    const char* name;
    // Written over a fresh CPU state in list order. A row may lean on registers it does not name:
    // the SZ3 = 0 row sets just H and DQA, and gets its zero depth because matrix, vector and
    // translation are zero.
    std::vector<Reg> setup;
    // The low six bits select the command; the rest are options. The nclip row with 0x1400006
    // carries extra high bits and must still behave as command 0x06.
    uint32_t command;
    // A register that is rewritten with the value it already had is left out. In the sqr row IR1 =
    // 0x1000 squares to 0x1000 and IR3 = 0x7FFF saturates back to 0x7FFF, so only IR2 is listed
    // among the IRs.
    std::vector<Reg> changed;   // every register whose value the command changes
    // The whole FLAG register, not just the bits of interest. Bit 31 sums up bits 30 to 23 and 18
    // to 13. In 0x80021000 the divide overflow in bit 17 raises it; the IR0 saturation in bit 12
    // does not, which is why the row just below the divide limit expects bit 12 alone.
    uint32_t flag;
};

// The first row shows the arithmetic. V0 + TR is (110, -30, 500), and H / SZ3 = 250 / 500 is
// 0x8000 in 16 fraction bits. The screen position is 160 + 110 / 2 = 215 and 120 - 30 / 2 = 105.
// The depth cue is 0x8000 x 0x100 + 0x100000 = 0x900000 in MAC0, and dropping 12 bits gives IR0 =
// 0x900. At H = 1000 the quotient is held at 0x1FFFF, just under 2, so x is 379 and not 380.
const Case kCases[] = {
    // Perspective transforms.
    {"rtps", kProjection, 0x01 | SF,
     cat({kProjectedV0, {D(GTE_SXY2, pair(215, 105)), D(GTE_SXYP, pair(215, 105)), D(GTE_MAC0, 0x900000),
                         D(GTE_IR0, 0x900)}}),
     0},
    {"rtps divides just below the limit (H = 2 SZ3 - 1)", cat({kProjection, {C(GTE_H, 999)}}), 0x01 | SF,
     cat({kProjectedV0, {D(GTE_SXY2, pair(379, 60)), D(GTE_MAC0, 0x20F7D00), D(GTE_IR0, 0x1000)}}),
     GTE_FLAG_IR0_SAT},
    {"rtps divide overflows at H = 2 SZ3", cat({kProjection, {C(GTE_H, 1000)}}), 0x01 | SF,
     cat({kProjectedV0, {D(GTE_SXY2, pair(379, 60)), D(GTE_MAC0, 0x20FFF00), D(GTE_IR0, 0x1000)}}),
     0x80021000},
    {"rtps with SZ3 = 0 overflows the divide", {C(GTE_H, 1), C(GTE_DQA, 1)}, 0x01 | SF,
     {D(GTE_MAC0, 0x1FFFF), D(GTE_IR0, 31)}, 0x80020000},
    // IR0 is clamped from the whole depth-cue sum, not from MAC0's low 32 bits.
    {"rtps depth cue above the MAC0 range, low 32 bits negative", {C(GTE_H, 1), C(GTE_DQA, 0x7FFF)}, 0x01 | SF,
     {D(GTE_MAC0, 0xFFFD8001), D(GTE_IR0, 0x1000)}, 0x80031000},
    {"rtpt depth cue below the MAC0 range, low 32 bits positive",
     {C(GTE_H, 1), C(GTE_DQA, 0x8000), D(GTE_IR0, 0x123)}, 0x30 | SF,
     {D(GTE_MAC0, 0x8000), D(GTE_IR0, 0)}, 0x80029000},
    {"rtps screen and MAC0 limits", cat({kIdentityRT,
        {D(GTE_VXY0, pair(1000, -1000)), D(GTE_VZ0, 256), C(GTE_H, 256), C(GTE_OFX, 0x7FFF0000),
         C(GTE_OFY, 0x80000000)}}), 0x01 | SF,
     cat({macs_irs(1000, -1000, 256), {D(GTE_SZ3, 256), D(GTE_SXY2, pair(0x3FF, -0x400))}}), 0x8001E000},
    {"rtps without sf: IR3 clamps but flags only by depth", cat({kIdentityRT,
        {D(GTE_VXY0, pair(-100, 0)), D(GTE_VZ0, 16)}}), 0x01,
     {D(GTE_MAC1, s32(-409600)), D(GTE_MAC3, 65536), D(GTE_IR1, s32(-0x8000)), D(GTE_IR3, 0x7FFF),
      D(GTE_SZ3, 16)},
     0x81000000},
    {"rtps lm with negative depth: IR3 0 unflagged, SZ3 0 flagged", cat({kIdentityRT,
        {D(GTE_VZ0, s32(-5)), D(GTE_SZ3, 77)}}), 0x01 | SF | LM,
     {D(GTE_MAC3, s32(-5)), D(GTE_SZ2, 77), D(GTE_SZ3, 0)}, 0x80060000},
    {"rtps depth above 0xFFFF", cat({kIdentityRT, {C(GTE_TRZ, 0x10000)}}), 0x01 | SF,
     {D(GTE_MAC3, 0x10000), D(GTE_IR3, 0x7FFF), D(GTE_SZ3, 0xFFFF)}, 0x80440000},
    {"rtps MAC1 wraps at 44 bits", cat({kIdentityRT, {C(GTE_TRX, 0x7FFFFFFF), D(GTE_VXY0, pair(1, 0))}}),
     0x01 | SF, {D(GTE_MAC1, 0x80000000), D(GTE_IR1, s32(-0x8000)), D(GTE_SXY2, pair(-0x400, 0))},
     0xC102C000},
    {"rtpt", cat({kIdentityRT,
        {C(GTE_H, 100), C(GTE_DQA, 0x200), D(GTE_SZ3, 7), D(GTE_VXY0, pair(100, -200)), D(GTE_VZ0, 100),
         D(GTE_VXY1, pair(300, 400)), D(GTE_VZ1, 200), D(GTE_VXY2, pair(-500, 600)), D(GTE_VZ2, 400)}}),
     0x30 | SF,
     cat({macs_irs(-500, 600, 400),
          {D(GTE_SZ0, 7), D(GTE_SZ1, 100), D(GTE_SZ2, 200), D(GTE_SZ3, 400), D(GTE_SXY0, pair(100, -200)),
           D(GTE_SXY1, pair(150, 200)), D(GTE_SXY2, pair(-125, 150)), D(GTE_MAC0, 0x800000),
           D(GTE_IR0, 0x800), D(GTE_IRGB, 0xC80)}}),
     0},

    // Winding and depth averages.
    {"nclip", {D(GTE_SXY1, pair(10, 0)), D(GTE_SXY2, pair(0, 10))}, 0x06, {D(GTE_MAC0, 100)}, 0},
    {"nclip of three identical points clears a set FLAG",
     {D(GTE_SXY0, pair(5, 7)), D(GTE_SXY1, pair(5, 7)), D(GTE_SXY2, pair(5, 7)), D(GTE_MAC0, 55),
      C(GTE_FLAG, 0x7FFFF000)}, 0x1400006, {D(GTE_MAC0, 0)}, 0},
    {"nclip above the MAC0 range",
     {D(GTE_SXY0, pair(-32768, -32768)), D(GTE_SXY1, pair(32767, -32768)), D(GTE_SXY2, pair(-32768, 32767))},
     0x06, {D(GTE_MAC0, 0xFFFE0001)}, 0x80010000},
    {"nclip below the MAC0 range",
     {D(GTE_SXY0, pair(-32768, -32768)), D(GTE_SXY1, pair(-32768, 32767)), D(GTE_SXY2, pair(32767, -32768))},
     0x06, {D(GTE_MAC0, 0x0001FFFF)}, 0x80008000},
    {"avsz3", {D(GTE_SZ1, 100), D(GTE_SZ2, 200), D(GTE_SZ3, 300), C(GTE_ZSF3, 0x155)}, 0x2D,
     {D(GTE_MAC0, 204600), D(GTE_OTZ, 49)}, 0},
    {"avsz3 with negative ZSF3", {D(GTE_SZ1, 100), D(GTE_SZ2, 200), D(GTE_SZ3, 300), C(GTE_ZSF3, 0xFFFF),
                                  D(GTE_OTZ, 9)}, 0x2D,
     {D(GTE_MAC0, s32(-600)), D(GTE_OTZ, 0)}, 0x80040000},
    {"avsz4 OTZ limit", {D(GTE_SZ0, 0xFFFF), D(GTE_SZ1, 0xFFFF), D(GTE_SZ2, 0xFFFF), D(GTE_SZ3, 0xFFFF),
                         C(GTE_ZSF4, 0x1000)}, 0x2E,
     {D(GTE_MAC0, 0x3FFFC000), D(GTE_OTZ, 0xFFFF)}, 0x80040000},
    // OTZ is clamped from the whole product, not from MAC0's low 32 bits.
    {"avsz4 above the MAC0 range, low 32 bits negative", {D(GTE_SZ0, 0xFFFF), D(GTE_SZ1, 0xFFFF),
                                                         D(GTE_SZ2, 0xFFFF), D(GTE_SZ3, 0xFFFF), C(GTE_ZSF4, 0x7FFF)},
     0x2E, {D(GTE_MAC0, 0xFFFA0004), D(GTE_OTZ, 0xFFFF)}, 0x80050000},
    {"avsz3 below the MAC0 range, low 32 bits positive",
     {D(GTE_SZ1, 0xFFFF), D(GTE_SZ2, 0xFFFF), C(GTE_ZSF3, 0x8000), D(GTE_OTZ, 9)}, 0x2D,
     {D(GTE_MAC0, 0x10000), D(GTE_OTZ, 0)}, 0x80048000},

    // Products of IR.
    {"op", {C(GTE_RT11RT12, 0x1000), C(GTE_RT22RT23, 0x2000), C(GTE_RT33, 0x3000), D(GTE_IR1, 100),
            D(GTE_IR2, s32(-50)), D(GTE_IR3, 7)}, 0x0C | SF,
     cat({macs_irs(164, 293, -250), {D(GTE_IRGB, 0x41)}}), 0},
    {"op without sf, lm", {C(GTE_RT11RT12, 0x1000), C(GTE_RT22RT23, 0x2000), C(GTE_RT33, 0x3000),
                           D(GTE_IR1, 100), D(GTE_IR2, s32(-50)), D(GTE_IR3, 7)}, 0x0C | LM,
     {D(GTE_MAC1, 671744), D(GTE_MAC2, 1200128), D(GTE_MAC3, s32(-1024000)), D(GTE_IR1, 0x7FFF),
      D(GTE_IR2, 0x7FFF), D(GTE_IR3, 0), D(GTE_IRGB, 0x3FF)},
     0x81C00000},
    {"sqr", {D(GTE_IR1, 0x1000), D(GTE_IR2, s32(-0x2000)), D(GTE_IR3, 0x7FFF)}, 0x28 | SF,
     {D(GTE_MAC1, 0x1000), D(GTE_MAC2, 0x4000), D(GTE_MAC3, 0x3FFF0), D(GTE_IR2, 0x4000)}, GTE_FLAG_IR3_SAT},  // bit 22 is outside the summary

    // Matrix times vector.
    {"mvmva RT x V0 + TR", {C(GTE_RT11RT12, pair(0x1000, 0x800)), C(GTE_RT22RT23, pair(0x1000, -0x1000)),
                            C(GTE_RT31RT32, pair(0x100, 0x200)), C(GTE_RT33, 0x300), D(GTE_VXY0, pair(100, 200)),
                            D(GTE_VZ0, 300), C(GTE_TRX, 1), C(GTE_TRY, s32(-2)), C(GTE_TRZ, 3)},
     mvmva(0, 0, 0) | SF, macs_irs(201, -102, 90), 0},
    {"mvmva LLM x V1 + BK", kSelection, mvmva(1, 1, 1) | SF, macs_irs(22, 42, 62), 0},
    {"mvmva LCM x V2 + TR", kSelection, mvmva(2, 2, 0) | SF, macs_irs(301, 601, 901), 0},
    {"mvmva RT x IR, no translation", kSelection, mvmva(0, 3, 3) | SF,
     {D(GTE_MAC1, 1000), D(GTE_MAC2, 2000), D(GTE_MAC3, 3000)}, 0},
    {"mvmva each partial sum is checked and wraps",
     {C(GTE_RT11RT12, pair(0x1000, 0x1000)), C(GTE_RT22RT23, pair(-0x1000, 0)), C(GTE_RT33, 0x1000),
      C(GTE_TRX, 0x7FFFFFFF), C(GTE_TRY, 0x7FFFFFFF), C(GTE_TRZ, 0x80000000),
      D(GTE_VXY0, pair(1, -1)), D(GTE_VZ0, s32(-1))},
     mvmva(0, 0, 0) | SF,
     {D(GTE_MAC1, 0x7FFFFFFF), D(GTE_MAC2, 0x80000000), D(GTE_MAC3, 0x7FFFFFFF), D(GTE_IR1, 0x7FFF),
      D(GTE_IR2, s32(-0x8000)), D(GTE_IR3, 0x7FFF), D(GTE_IRGB, 0x7C1F)},
     0xEBC00000},
    // The 44-bit limits exactly: a partial sum of 2^43 - 1 or -2^43 is inside, one step
    // further overflows and wraps.
    {"mvmva a partial sum of 2^43 - 1 is inside the range",
     {C(GTE_RT11RT12, pair(0xFFF, 0)), C(GTE_TRX, 0x7FFFFFFF), D(GTE_VXY0, pair(1, 0))}, mvmva(0, 0, 0) | SF,
     {D(GTE_MAC1, 0x7FFFFFFF), D(GTE_IR1, 0x7FFF)}, 0x81000000},
    {"mvmva a partial sum of 2^43 overflows and wraps",
     {C(GTE_RT11RT12, pair(0x1000, 0)), C(GTE_TRX, 0x7FFFFFFF), D(GTE_VXY0, pair(1, 0))}, mvmva(0, 0, 0) | SF,
     {D(GTE_MAC1, 0x80000000), D(GTE_IR1, s32(-0x8000))}, 0xC1000000},
    {"mvmva a partial sum of -2^43 is inside the range",
     {C(GTE_RT11RT12, pair(-0x1000, 0)), C(GTE_TRX, 0x80000001), D(GTE_VXY0, pair(1, 0))}, mvmva(0, 0, 0) | SF,
     {D(GTE_MAC1, 0x80000000), D(GTE_IR1, s32(-0x8000))}, 0x81000000},
    {"mvmva a partial sum of -2^43 - 1 overflows and wraps",
     {C(GTE_RT11RT12, pair(-0x1001, 0)), C(GTE_TRX, 0x80000001), D(GTE_VXY0, pair(1, 0))}, mvmva(0, 0, 0) | SF,
     {D(GTE_MAC1, 0x7FFFFFFF), D(GTE_IR1, 0x7FFF)}, 0x89000000},
    {"mvmva MAC2 below and MAC3 above the range",
     {C(GTE_RT22RT23, 0x1000), C(GTE_RT33, 0x1000), C(GTE_TRY, 0x80000000), C(GTE_TRZ, 0x7FFFFFFF),
      D(GTE_VXY0, pair(0, -1)), D(GTE_VZ0, 1)},
     mvmva(0, 0, 0) | SF,
     {D(GTE_MAC2, 0x7FFFFFFF), D(GTE_MAC3, 0x80000000), D(GTE_IR2, 0x7FFF), D(GTE_IR3, s32(-0x8000)),
      D(GTE_IRGB, 0x3E0)},
     0x94C00000},
    {"mvmva FC flags the dropped first column", {C(GTE_RT11RT12, pair(0x1000, 0x1000)), C(GTE_RFC, 0x1000),
                                                 D(GTE_VXY0, pair(0x7000, 16))},
     mvmva(0, 0, 2) | SF, {D(GTE_MAC1, 16), D(GTE_IR1, 16)}, 0x81000000},
    {"mvmva FC first column ignores lm, the result obeys it",
     {C(GTE_RT11RT12, pair(0x1000, 0x1000)), C(GTE_RT22RT23, pair(-0x1000, 0)), C(GTE_RFC, s32(-0x100)),
      D(GTE_VXY0, pair(0x10, 16))},
     mvmva(0, 0, 2) | SF | LM, {D(GTE_MAC1, 16), D(GTE_MAC2, s32(-16)), D(GTE_IR1, 16)}, 0x80800000},
    {"mvmva substitute matrix", {D(GTE_RGBC, 0x10), D(GTE_IR0, 0x800), D(GTE_IR1, 0x1000), D(GTE_IR2, 0x2000),
                                 D(GTE_IR3, 0x100), C(GTE_RT13RT21, 0x100), C(GTE_RT22RT23, 0x200)},
     mvmva(3, 3, 3) | SF, cat({macs_irs(384, 784, 1568), {D(GTE_IRGB, 0x30C3)}}), 0},

    // Light and colour pipelines.
    {"ncs", kLighting, 0x1E | SF, cat({macs_irs(272, 544, 816), pushed(0x2C332211)}), 0},
    {"nct", kLighting, 0x20 | SF,
     cat({macs_irs(1808, 2080, 2352), {D(GTE_RGB0, 0x2C332211), D(GTE_RGB1, 0x2C635241),
                                       D(GTE_RGB2, 0x2C938271)}}), 0},
    {"ncs colour step wraps past the MAC1 limit", cat({kLighting, {C(GTE_RBK, 0x7FFFFFFF)}}), 0x1E | SF,
     {D(GTE_MAC1, 0x800000FF), D(GTE_MAC2, 544), D(GTE_MAC3, 816), D(GTE_IR1, s32(-0x8000)), D(GTE_IR2, 544),
      D(GTE_IR3, 816), D(GTE_RGB0, 0xBB), D(GTE_RGB1, 0xCC), D(GTE_RGB2, 0x2C332200)},
     0xC1200000},
    {"nccs", kLighting, 0x1B | SF, cat({macs_irs(136, 136, 102), pushed(0x2C060808)}), 0},
    {"ncct", kLighting, 0x3F | SF,
     cat({macs_irs(904, 520, 294), {D(GTE_RGB0, 0x2C060808), D(GTE_RGB1, 0x2C0C1420),
                                    D(GTE_RGB2, 0x2C122038)}}), 0},
    {"ncds", kLighting, 0x13 | SF, cat({macs_irs(196, 324, 435), pushed(0x2C1B140C)}), 0},
    {"ncdt", kLighting, 0x16 | SF,
     cat({macs_irs(580, 516, 531), {D(GTE_RGB0, 0x2C1B140C), D(GTE_RGB1, 0x2C1E1A18),
                                    D(GTE_RGB2, 0x2C212024)}}), 0},
    {"cc", kLightingIR, 0x1C | SF, cat({macs_irs(264, 72, 22), pushed(0x2C010410)}), 0},
    {"cdp", kLightingIR, 0x14 | SF, cat({macs_irs(260, 292, 395), pushed(0x2C181210)}), 0},
    {"dcpl", kLightingIR, 0x29 | SF, cat({macs_irs(256, 288, 392), pushed(0x2C181210)}), 0},
    {"intpl", kLightingIR, 0x11 | SF, cat({macs_irs(384, 384, 448), pushed(0x2C1C1818)}), 0},
    {"dpcs", kLighting, 0x10 | SF, cat({macs_irs(1152, 768, 640), pushed(0x2C283048)}), 0},
    {"dpcs: lm does not bound the interpolation step", kLighting, 0x10 | SF | LM,
     cat({macs_irs(1152, 768, 640), pushed(0x2C283048)}), 0},
    {"dpct", cat({kLighting, {D(GTE_RGB0, 0x00102030), D(GTE_RGB1, 0x00405060), D(GTE_RGB2, 0x00708090)}}),
     0x2A | SF,
     cat({macs_irs(1280, 1280, 1280), {D(GTE_RGB0, 0x2C202020), D(GTE_RGB1, 0x2C383838),
                                       D(GTE_RGB2, 0x2C505050)}}), 0},
    {"gpf", kLightingIR, 0x3D | SF, cat({macs_irs(256, 128, 64), pushed(0x2C040810)}), 0},
    {"gpl", cat({kLightingIR, {D(GTE_MAC1, 100), D(GTE_MAC2, 200), D(GTE_MAC3, 300)}}), 0x3E | SF,
     cat({macs_irs(356, 328, 364), pushed(0x2C161416)}), 0},
    {"gpl without sf saturates IR and colour", cat({kLightingIR, {D(GTE_MAC1, 100), D(GTE_MAC2, 200),
                                                                  D(GTE_MAC3, 300)}}), 0x3E,
     cat({{D(GTE_MAC1, 1048676), D(GTE_MAC2, 524488), D(GTE_MAC3, 262444), D(GTE_IR1, 0x7FFF),
           D(GTE_IR2, 0x7FFF), D(GTE_IR3, 0x7FFF)}, pushed(0x2CFFFFFF)}),
     0x81F80000},
    {"gpl sets no MAC overflow bits", cat({kLighting, {D(GTE_MAC1, 0x7FFFFFFF), D(GTE_IR1, 0x200)}}),
     0x3E | SF, cat({{D(GTE_MAC1, 0x800000FF), D(GTE_IR1, s32(-0x8000))}, pushed(0x2C000000)}), 0x81200000},
};

// GoogleTest finds this by argument type. Without it a failing row would be printed as the raw
// bytes of the struct instead of its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GteCommand : public ::testing::TestWithParam<Case> {};

// Checks both directions: the listed registers must hold the expected values, and the unlisted
// ones must equal the snapshot. A command that writes one register too many therefore fails, as
// does one that writes too few.
TEST_P(GteCommand, ChangesExactlyTheExpectedRegisters) {
    const Case& c = GetParam();
    cpu_state cpu = fresh_cpu();
    apply(cpu, c.setup);
    // Taken after the setup is applied, so that the comparison sees the command's own writes and
    // not those of the setup.
    const cpu_state before = cpu;

    gte_execute(&cpu, c.command);

    // Keyed by bank as well as index, because data and control registers both run from 0 to 31.
    // With the index alone, a listed data register would also excuse a change to the control
    // register of the same number.
    std::set<std::pair<bool, uint32_t>> listed;
    for (const Reg& r : c.changed) {
        EXPECT_EQ(read(cpu, r), r.value) << name_of(r);
        listed.insert({r.ctrl, r.index});
    }
    // Compared for each row, even when the expected value is 0. The nclip row that starts with
    // FLAG at 0x7FFFF000 shows that a command clears old bits instead of adding to them.
    EXPECT_EQ(cpu.gte_ctrl[GTE_FLAG], c.flag) << std::hex << "FLAG 0x" << cpu.gte_ctrl[GTE_FLAG];
    // Derived registers follow their sources; the canonical check covers them.
    const std::set<uint32_t> derived = {GTE_SXYP, GTE_IRGB, GTE_ORGB, GTE_LZCR};
    // Reads the stored arrays directly, where the loop above goes through read(). The derived data
    // registers are skipped here because a change to IR or the screen FIFO moves them too; a row
    // that lists one still has it compared above.
    for (uint32_t i = 0; i < 32; ++i) {
        if (!listed.count({false, i}) && !derived.count(i)) {
            EXPECT_EQ(cpu.gte_data[i], before.gte_data[i]) << "data " << i << " changed";
        }
        // FLAG is left out because it was already compared with c.flag, and rows do not repeat it
        // in their list of changes.
        if (!listed.count({true, i}) && i != GTE_FLAG) {
            EXPECT_EQ(cpu.gte_ctrl[i], before.gte_ctrl[i]) << "ctrl " << i << " changed";
        }
    }
    expect_canonical(cpu);
}

INSTANTIATE_TEST_SUITE_P(HandWorked, GteCommand, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names and requires them to be unique, while the table's names hold
                             // spaces and punctuation. The row index goes along with the name for
                             // that reason.
                             return case_name(info.param.name, info.index);
                         });

// Every command that exists is in the table above.
TEST(GteCommandSet, TableCoversEveryCommand) {
    // A set, so the many rows of one command count once, whatever their option bits: rtps with SF,
    // without it and with LM all reduce to function 0x01.
    std::set<uint32_t> covered;
    for (const Case& c : kCases) covered.insert(GTE_CMD_FUNCT(c.command));
    // Covers all values of the six-bit function field. The equality works both ways: a known
    // command without a row fails, and so does a row whose command is not known.
    for (uint32_t f = 0; f < 64; ++f)
        EXPECT_EQ(covered.count(f) == 1, gte_command_known(f) == 1) << "funct 0x" << std::hex << f;
    // The loop compares the table with gte_command_known, so it would still agree if a command
    // vanished from both. The fixed count catches that, and has to change together with the
    // command set.
    EXPECT_EQ(covered.size(), 22u);
}

}  // namespace
