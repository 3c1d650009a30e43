// The three render blocks whose polygons the game draws with the wrong facing flag once
// precise geometry shows them: each known by its size, second word and check words.
#include "game/far/edge_pass.h"

namespace vantorque::far_rendering {
namespace {

// Holds the known blocks and finds one by a polygon's two words. fix_edge_winding asks with a2 and
// a3, then compares the block in guest memory with the size, second word and check words before it
// flips the flag. The first two entries share size and second word, so their polygons and check
// words alone tell them apart.
const FacingBlock kBlocks[] = {
    {0x788,
     0xF8,
     {{0x314C634Cu, 0x31CC9200u},
      {0x330C5318u, 0x328CE300u},
      {0x330CF34Cu, 0x318C5300u},
      {0x340CD318u, 0x338D1300u},
      {0x338CB34Cu, 0x320D1200u},
      {0x318CF34Cu, 0x344C7300u}},
     6,
     {{0x348, 0x08332C31u},
      {0x34C, 0x08C35433u},
      {0x350, 0x48335C20u},
      {0x354, 0x88331C26u},
      {0x358, 0x49D32C30u},
      {0x35C, 0x09D31425u},
      {0x360, 0x49F36432u},
      {0x364, 0x09D35420u}},
     8},
    {0x788,
     0xF8,
     {{0x348D334Cu, 0x350D5300u},
      {0x358D734Cu, 0x360D9300u},
      {0x35CD234Cu, 0x354D8300u},
      {0x34CD634Cu, 0x364D4300u},
      {0x34CD234Cu, 0x35CD6200u},
      {0x354D436Cu, 0x364D8200u}},
     6,
     {{0x368, 0x0AD36457u},
      {0x36C, 0x0AD34C57u},
      {0x370, 0x0B433C4Fu},
      {0x374, 0x0B43744Fu},
      {0x378, 0x0A734C55u},
      {0x37C, 0x0A736455u},
      {0x380, 0x0A73744Au},
      {0x384, 0x0A733C4Au}},
     8},
    {0xF68,
     0x1E4,
     {{0x5695C318u, 0x66960200u}, {0x5819934Cu, 0x66D61300u}, {0x5655A360u, 0x5815E200u}, {0x57960360u, 0x58562300u}},
     4,
     {{0x63C, 0x0AE26047u},
      {0x640, 0x0B425C47u},
      {0x644, 0x4A920438u},
      {0x64C, 0x4B029433u},
      {0x650, 0x0B629033u},
      {0x654, 0x0B92C420u},
      {0x658, 0x4B22C820u},
      {0x6F8, 0x4AB23824u},
      {0x6FC, 0x0AD26C10u}},
     9},
};

}  // namespace

// The match is exact, so a3 must be passed before its facing flag is changed. The counts bound the
// loops because shorter lists end in zeros, which a (0, 0) pair would match.
const FacingBlock* facing_block(uint32_t a2, uint32_t a3) {
    for (const FacingBlock& b : kBlocks)
        for (int i = 0; i < b.polygon_count; ++i)
            if (b.polygons[i][0] == a2 && b.polygons[i][1] == a3) return &b;
    return nullptr;
}

}  // namespace vantorque::far_rendering
