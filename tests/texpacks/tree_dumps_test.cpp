// Dumps from VRAM fixtures: textures and their palettes tracked as uploads, drawn, and
// drained into PNG files whose names are worked out here by hand and whose pixels, read
// back with libpng, are the palette's colours with the dumps' alpha rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tree_fixture.h"

namespace {

using namespace texpack_test;

// Describes each texture once, as a function from texel to value plus a palette, and uses that
// description for both sides of the comparison. It is painted into VRAM, tracked and drawn, and it
// also supplies the palette hash and the colours expected in the PNG. The order is fixed: paint,
// track the uploads, note the draw, then drain, since files appear only at the drain. The name is
// put together from hashes of the same VRAM rectangles. The last test works on the dump history
// alone, without a pack.
constexpr uint16_t kClutX = 0, kClutY = 480;

// The palette the P4 fixture draws with: its texels use entries 2 to 5 only, so that a
// reduced range is not the palette's start.
const uint16_t kPalette[16] = {
    0x0421,                           // 1, 1, 1: fills the rest of the page
    0x7C1F,                           // unused
    0x0000,                           // colour 0: transparent
    31 | 16 << 5 | 1 << 10,           // 255, 132, 8
    0x8000 | 16 | 1 << 5 | 31 << 10,  // 132, 8, 255 with the semi-transparency bit
    1 | 31 << 5 | 16 << 10,           // 8, 255, 132
    0x1111,
    0x2222,
    0x3333,
    0x4444,
    0x5555,
    0x6666,
    0x7777,
    0x0123,
    0x0456,
    0x0789,
};

// The pattern is diagonal: row 0 runs 2, 3, 4, 5, 2 and each row starts one entry further on. Any
// four neighbouring texels use all four entries, so even the 12 texel wide variant has the full
// range 2 to 5.
uint32_t p4_index(uint32_t c, uint32_t r) { return 2 + (c + r) % 4; }

struct Texture {
    uint8_t mode;
    uint32_t x, y, width, height;                       // halfwords, rows
    std::function<uint32_t(uint32_t, uint32_t)> value;  // texel c, r: its palette index, or its colour for C16
    std::vector<uint16_t> palette;                      // at (kClutX, kClutY)

    // Four for P4, two for P8 and one for C16; it converts between widths in halfwords and widths
    // in texels.
    unsigned n() const { return texpack_texels_per_halfword(mode); }
    void paint(Vram& vram) const {
        const unsigned bits = 16 / n();
        vram.paint(x, y, width, height, [&](uint32_t hx, uint32_t r) {
            uint32_t h = 0;
            // The leftmost texel goes into the lowest bits, so P4 values 2, 3, 4, 5 make 0x5432.
            // Values are not masked, so each must fit in its 4, 8 or 16 bits.
            for (unsigned k = 0; k < n(); ++k) h |= value(hx * n() + k, r) << (bits * k);
            return h;
        });
        // The palette takes one row of halfwords from kClutX on; for C16 it is empty and nothing
        // is written.
        for (size_t i = 0; i < palette.size(); ++i) vram.at(kClutX + uint32_t(i), kClutY) = palette[i];
    }
    // The colour at texel (c, r) of a picture of the area starting at the texture.
    uint16_t colour(uint32_t c, uint32_t r) const {
        const bool inside = c < width * n() && r < height;
        // VRAM beside the texture is left unpainted and reads as index 0. A full page picture
        // therefore shows palette entry 0 there, 0x0421 with kPalette.
        const uint32_t v = inside ? value(c, r) : 0;
        return mode == TEXPACK_MODE_C16 ? uint16_t(v) : palette[v];
    }
};

Texture p4_texture(uint32_t width = 16) {
    return Texture{TEXPACK_MODE_P4, 320, 0, width, 16, p4_index, std::vector<uint16_t>(kPalette, kPalette + 16)};
}

// The order of the tests matters. Forcing comes first, so even colour 0 becomes opaque. Only the
// whole value 0 is transparent: 0x8000 is not, and gets 143 under a semi-transparent key and 255
// under an opaque one.
uint8_t expected_alpha(uint16_t v, bool semi_key, bool force) {
    if (force) return 255;
    if (v == 0) return 0;
    return semi_key && (v & 0x8000) ? 143 : 255;
}

// Every pixel of the picture is the texture's colour there with the dumps' alpha.
void expect_pixels(const std::filesystem::path& path, const Texture& t, uint32_t width, uint32_t height, bool semi_key,
                   bool force) {
    debug_test::Picture pic;
    // A fatal assertion only leaves this helper, so the caller goes on; it does keep the loop
    // below from reading a picture of another size.
    ASSERT_TRUE(debug_test::read_png(path.string(), &pic)) << path;
    ASSERT_EQ(pic.width, width);
    ASSERT_EQ(pic.height, height);
    // Mismatches are counted and reported once per file, not once per pixel.
    int wrong = 0;
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) {
            const uint16_t v = t.colour(c, r);
            if (pic.at(c, r) != rgb_of(v) ||
                pic.rgba[(size_t(r) * width + c) * 4 + 3] != expected_alpha(v, semi_key, force))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0) << path;
}

std::string prefix_of(bool page, bool semi_key, uint8_t mode) {
    static const char* const words[] = {"P4", "P8", "C16"};
    // The mode is used directly as the index, so the words must stay in the order of the mode
    // values. An upload with a semi-transparent P8 key gives "texupload-STP8".
    return std::string(page ? "texpage-" : "texupload-") + (semi_key ? "ST" : "") + words[mode];
}

std::vector<uint16_t> first_entries(const Texture& t, size_t count) {
    return std::vector<uint16_t>(t.palette.begin(), t.palette.begin() + std::ptrdiff_t(count));
}

TEST(TreeDumps, AP4DrawDumpsOneFileNamedByItsKey) {
    enum Area { Upload, Page, FullPage };
    struct Variant {
        const char* name;
        std::string yaml;
        int semi;
        uint32_t width;  // of the texture, halfwords
        Area area;
        bool dumped;
        // This differs from the draw's own state: with forced alpha a semi-transparent draw still
        // gets an opaque key, without ST in its name.
        bool semi_key;
        bool force_alpha;
        std::string palette_range;  // "P<first>-<last>"
        // The hash covers as many entries as the range is long, but starting at entry 0. P2-5 is
        // four entries long, so entries 0 to 3 are hashed. The full page also meets index 0 in its
        // unpainted part, which widens the range to P0-5 and the hash to six entries.
        size_t hashed_entries;      // counted from entry 0
    };
    const Variant variants[] = {
        {"opaque draw", "", 0, 16, Upload, true, false, false, "P2-5", 4},
        {"semi-transparent draw", "", 1, 16, Upload, true, true, false, "P2-5", 4},
        {"forced alpha", "DumpTextureForceAlphaChannel: true\n", 1, 16, Upload, true, false, true, "P2-5", 4},
        {"whole palette", "ReducePaletteRange: false\n", 1, 16, Upload, true, true, false, "P0-15", 16},
        {"the page's used rectangle", "DumpTexturePages: true\n", 0, 16, Page, true, false, false, "P2-5", 4},
        {"the full page", "DumpTexturePages: true\nDumpFullTexturePages: yes\n", 1, 16, FullPage, true, true, false,
         "P0-5", 6},
        {"12 texels wide", "", 0, 3, Upload, false, false, false, "", 0},
        {"12 texels wide, no width threshold", "DumpTextureWidthThreshold: 0\n", 0, 3, Upload, true, false, false,
         "P2-5", 4},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        TreeFolder folder;
        TreePtr pack = folder.pack(v.yaml);
        Vram vram;
        const Texture t = p4_texture(v.width);
        t.paint(vram);
        ASSERT_EQ(vram.track(*pack, kClutX, kClutY, 16, 1), 1);
        ASSERT_EQ(vram.track(*pack, t.x, t.y, t.width, t.height), 1);
        ASSERT_EQ(pack->uploads.size(), 2u);
        // The texel limits are inclusive: 16 halfwords give 16 * 4 - 1 = 63 as the last column,
        // and 3 halfwords give 11.
        const auto draw = page_draw(vram, TEXPACK_MODE_P4, 320, 0, 0, uint8_t(v.width * 4 - 1), 0, 15, kClutX, kClutY);
        EXPECT_EQ(note_draw(*pack, draw, v.semi), 1);
        EXPECT_TRUE(folder.dumped().empty()) << "nothing is written before a flush";
        std::string message;
        ASSERT_EQ(drain(*pack, &message), 1) << message;

        // A texture below the width threshold is not an error: the draw is noted and the drain
        // succeeds, but no file is written.
        if (!v.dumped) {
            EXPECT_TRUE(folder.dumped().empty());
            continue;
        }
        std::string texels, geometry;
        uint32_t width = v.width * 4, height = 16;
        // The texel hash covers what the key describes: the whole upload, the drawn part of the
        // page (64 texels, or 16 halfwords, by 16 rows) or all 64 by 256 halfwords of it. Only the
        // full page changes the picture's size.
        switch (v.area) {
        case Upload:
            texels = hex16(reference_hash(vram.rect(t.x, t.y, t.width, t.height)));
            geometry = std::to_string(v.width) + "x16-0-0-" + std::to_string(width) + "x16";
            break;
        case Page:
            texels = hex16(reference_hash(vram.rect(320, 0, 16, 16)));
            geometry = "64x256-0-0-64x16";
            break;
        case FullPage:
            texels = hex16(reference_hash(vram.rect(320, 0, 64, 256)));
            geometry = "64x256-0-0-256x256";
            width = height = 256;
            break;
        }
        const std::string name = prefix_of(v.area != Upload, v.semi_key, TEXPACK_MODE_P4) + "-" + texels + "-" +
                                 hex16(reference_hash(first_entries(t, v.hashed_entries))) + "-" + geometry + "-" +
                                 v.palette_range + ".png";
        EXPECT_EQ(folder.dumped(), std::set<std::string>{name});
        expect_pixels(folder.dumps() / name, t, width, height, v.semi_key, v.force_alpha);
        ReplacementTreeInfo info;
        texpack_replacement_tree_info(pack.get(), &info);
        EXPECT_EQ(info.dumped_textures, 1u);
        EXPECT_EQ(info.pending_dump_sources, 0u);
    }
}

TEST(TreeDumps, P8AndDirectColourTexturesTakeTheirOwnTexels) {
    const struct {
        const char* name;
        Texture texture;
        std::string yaml;
        std::string palette;  // the name's palette fields
    } cases[] = {
        {"P8 over entries 10 to 40",
         Texture{TEXPACK_MODE_P8, 512, 64, 32, 16, [](uint32_t c, uint32_t r) { return 10 + (c * 3 + r) % 31; },
                 [] {
                     std::vector<uint16_t> p(256);
                     // Bit 15 is set on every third entry. Within the used range the product stays
                     // below it, 40 * 0x0107 being 10520, so entry 12 is 0x0C54 with the bit
                     // added, 0x8C54.
                     for (size_t i = 0; i < p.size(); ++i) p[i] = uint16_t(i * 0x0107 | (i % 3 == 0 ? 0x8000 : 0));
                     return p;
                 }()},
         "", "P10-40"},
        {"C16 with colour 0 and the semi-transparency bit",
         Texture{TEXPACK_MODE_C16,
                 512,
                 64,
                 16,
                 16,
                 [](uint32_t c, uint32_t r) {
                     // Every fifth diagonal is colour 0, and of the others those with an odd c + r
                     // carry bit 15. The largest sum, 15 * 0x0841 + 15 = 31710, stays below that
                     // bit, so the colour never sets it by itself.
                     return (c + r) % 5 == 0 ? 0u : (c * 0x0841 + r) | ((c + r) % 2 ? 0x8000 : 0);
                 },
                 {}},
         "DumpC16Textures: true\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFolder folder;
        TreePtr pack = folder.pack(c.yaml);
        Vram vram;
        const Texture& t = c.texture;
        t.paint(vram);
        // Only the texture is tracked here. The P8 palette is merely painted into VRAM and still
        // has to supply the hash and the colours.
        ASSERT_EQ(vram.track(*pack, t.x, t.y, t.width, t.height), 1);
        const auto draw = page_draw(vram, t.mode, 512, 0, 0, uint8_t(t.width * t.n() - 1), 64, 79, kClutX, kClutY);
        // A semi value of 2 gives the ST marker just as 1 does in the test above.
        EXPECT_EQ(note_draw(*pack, draw, 2), 1);
        ASSERT_EQ(drain(*pack), 1);
        std::string name =
            prefix_of(false, true, t.mode) + "-" + hex16(reference_hash(vram.rect(t.x, t.y, t.width, t.height)));
        // The range 10 to 40 is 31 entries long, so entries 0 to 30 are hashed.
        if (t.mode != TEXPACK_MODE_C16) name += "-" + hex16(reference_hash(first_entries(t, 31)));
        const uint32_t width = t.width * t.n();
        name += "-" + std::to_string(t.width) + "x16-0-0-" + std::to_string(width) + "x16";
        if (!c.palette.empty()) name += "-" + c.palette;
        name += ".png";
        EXPECT_EQ(folder.dumped(), std::set<std::string>{name});
        expect_pixels(folder.dumps() / name, t, width, 16, true, false);
    }
}

TEST(TreeDumps, OneContentIsDumpedOnce) {
    TreeFolder folder;
    TreePtr pack = folder.pack();
    Vram vram;
    Texture t = p4_texture();
    t.paint(vram);
    // The same texels uploaded twice: the key holds no VRAM position.
    vram.paint(320 + 64, 0, 16, 16, [&](uint32_t c, uint32_t r) { return vram.at(320 + c, r); });
    vram.track(*pack, 320, 0, 16, 16);
    vram.track(*pack, 384, 0, 16, 16);
    // The two draws differ only in their page, 64 halfwords apart, which is one P4 page. Both are
    // accepted, and the single drain after them must merge them into one dump.
    EXPECT_EQ(note_draw(*pack, page_draw(vram, TEXPACK_MODE_P4, 320, 0, 0, 63, 0, 15, kClutX, kClutY)), 1);
    EXPECT_EQ(note_draw(*pack, page_draw(vram, TEXPACK_MODE_P4, 384, 0, 0, 63, 0, 15, kClutX, kClutY)), 1);
    ASSERT_EQ(drain(*pack), 1);
    EXPECT_EQ(folder.dumped().size(), 1u);
    ReplacementTreeInfo info;
    texpack_replacement_tree_info(pack.get(), &info);
    EXPECT_EQ(info.dumped_textures, 1u);
    // Drawn again after the drain, it is named again and skipped by the history.
    EXPECT_EQ(note_draw(*pack, page_draw(vram, TEXPACK_MODE_P4, 320, 0, 0, 63, 0, 15, kClutX, kClutY)), 1);
    ASSERT_EQ(drain(*pack), 1);
    texpack_replacement_tree_info(pack.get(), &info);
    EXPECT_EQ(info.dumped_textures, 1u);
}

TEST(TreeDumps, TheHistoryForgetsItsOldestNameAfter8192) {
    texpack::DumpHistory history;
    // This fills the history exactly to its limit, so name-0 must still be there.
    for (int i = 0; i < 8192; ++i) history.add("name-" + std::to_string(i));
    EXPECT_TRUE(history.contains("name-0"));
    history.add("one more");
    // Asking for name-0 just before did not renew it: the name added first goes first, whether or
    // not it was looked up.
    EXPECT_FALSE(history.contains("name-0"));
    EXPECT_TRUE(history.contains("name-1"));
    EXPECT_TRUE(history.contains("one more"));
    // The set and the order list must drop the same name together, or the two would drift apart in
    // size.
    EXPECT_EQ(history.names.size(), 8192u);
    EXPECT_EQ(history.order.size(), 8192u);
    EXPECT_EQ(history.order.front(), "name-1");
}

}  // namespace
