// What the GPU knows about a primitive beyond its words: packet ranges, the signature,
// the packet cache and its backdrop answer, the capture slots and the census.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "core/bus/mem.h"
#include "gpu/gpu_queries.h"
#include "gpu/gpu_state.h"
#include "gpu/gpu_time.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_prims.h"
#include "gpu/wide/gpu_enhance.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

using Words = std::vector<uint32_t>;

// Puts packets in guest RAM, sends them under their address or as plain CPU words, and then asks
// the GPU what it knows of the last primitive. Recording calls take the address of a packet's node
// header, while sending takes that of its first command word, four bytes on. Record ages are
// judged by this counter, which the fixture installs as the GPU's frame number, so a test ages a
// record by moving it. GPU settings outlive a single test, so tests that change them put them back
// at their end.
uint32_t test_frame = 100;
uint32_t frame_now() { return test_frame; }

// The offset is used unmasked, so it must be a plain RAM offset such as 0x30104; an address with
// the 0x80000000 segment bit would point far outside the RAM block.
uint32_t& ram_word(uint32_t offset) { return *(uint32_t*)(mem_ram() + offset); }

// Packet words at `at` (its node header at at - 4), then sent as the DMA walker does.
void place(uint32_t at, const Words& w) {
    // The header holds the word count in its top byte and the end-of-list link below it: the nine
    // words of a quad give 0x09FFFFFF. A packet must stay under 256 words or the count would lose
    // its high bits.
    ram_word(at - 4) = uint32_t(w.size()) << 24 | 0xFFFFFF;
    for (size_t i = 0; i < w.size(); ++i) ram_word(at + 4 * uint32_t(i)) = w[i];
}
// Words the CPU writes: the bus names no packet.
void cpu(const Words& w) {
    gpu_set_packet_source(0xFFFFFFFFu);
    for (uint32_t v : w) gpu_gp0_write(v);
}
// An opaque 16x16 tile from the CPU.
void gp0_draw_tile() { cpu({0x78000000u | 0x1F, vertex(0, 0)}); }
// The words come from the argument, not from RAM. A test whose lookup compares RAM with a record
// must therefore call place first; one that needs only the address can send alone.
void send(uint32_t at, const Words& w) { gpu_gp0_write_packet(at, w.data(), uint32_t(w.size())); }
// A context reading guest RAM, as the game's hooks pass.
cpu_state guest_reader() {
    // All other members stay zero, so code given this context can reach guest memory through
    // read32 only.
    cpu_state ctx{};
    ctx.read32 = mem_read32;
    return ctx;
}
// A flat textured quad, 8 pixels a side.
const Words kQuad = {0x2C808080, vertex(0, 0), 0, vertex(8, 0), 0, vertex(0, 8), 0, vertex(8, 8), 0};

// Reads nine words, the length of a flat textured quad, and so suits only packets of that shape.
// Call it before changing the packet in RAM, since the hash has to describe the packet as it was
// recorded.
uint32_t hash_at(uint32_t at) {
    uint32_t w[9];
    for (int i = 0; i < 9; ++i) w[i] = ram_word(at + 4 * uint32_t(i));
    return gpu_packet_hash(w);
}

class Meta : public Widescreen {
protected:
    void SetUp() override {
        Widescreen::SetUp();
        // Starts from a copy of the services in force, so that only the frame number is replaced
        // and the other entries keep working.
        GpuTimeServices t = *gpu_time();
        t.frame_number = frame_now;
        gpu_set_time_services(&t);
        test_frame = 100;
        memset(gpu_state.capture, 0, sizeof gpu_state.capture);  // slots outlive a reset
        gpu_state.capture_current = 0;
    }
    void TearDown() override {
        gpu_set_time_services(nullptr);
        Widescreen::TearDown();
    }
};

// One row of marks. A mark with start 0 is an unused place and is skipped; band 0 means no band,
// and band n covers 10 to 20 * n, so bands 1 and 2 share their lower bound and differ in the
// upper. first_end is written without the segment bit.
struct RangeCase {
    const char* name;
    struct Mark {
        uint32_t start, end;
        int band;
    } marks[3];
    int count;
    uint32_t first_end;
};
GPU_TEST_PRINTS_NAME(RangeCase)

class PacketRanges : public Meta, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PacketRanges, MergeAndDrop) {
    const RangeCase& c = GetParam();
    gpu_packet_ranges_next_frame();
    for (const auto& m : c.marks) {
        if (!m.start) continue;
        if (m.band) gpu_mark_packet_range_band(m.start, m.end, 10, 20 * m.band);
        else gpu_mark_packet_range(m.start, m.end);
    }
    gpu_packet_ranges_next_frame();  // the marks stay findable in the other half
    // The marks were made at 0x80010000 and are found at 0x10000, so the lookup works on addresses
    // without the segment bit.
    const GpuPacketRange* r = gpu_provenance_find(0x10000);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->end, c.first_end);
    // The new half starts empty; the other holds the marks.
    EXPECT_EQ(gpu_provenance_count(0) + gpu_provenance_count(1), c.count);
}

// In the second row the new mark starts at 0x10080, below the last end of 0x10100. It is dropped
// whole, not clipped: the first range does not grow to 0x10300 although the mark reaches that far.
const RangeCase kRangeCases[] = {
    {"adjacent unbanded merge", {{0x80010000, 0x80010100, 0}, {0x80010100, 0x80010200, 0}, {}}, 1, 0x10200},
    {"below the last end dropped", {{0x80010000, 0x80010100, 0}, {0x80010080, 0x80010300, 0}, {}}, 1, 0x10100},
    {"a gap keeps two", {{0x80010000, 0x80010100, 0}, {0x80010200, 0x80010300, 0}, {}}, 2, 0x10100},
    {"same band merges", {{0x80010000, 0x80010100, 1}, {0x80010100, 0x80010200, 1}, {}}, 1, 0x10200},
    {"other band stays apart", {{0x80010000, 0x80010100, 1}, {0x80010100, 0x80010200, 2}, {}}, 2, 0x10100},
};
INSTANTIATE_TEST_SUITE_P(Cases, PacketRanges, ::testing::ValuesIn(kRangeCases), case_name<RangeCase>);

TEST_F(Meta, PrimitiveRangeFollowsThePacketKey) {
    gpu_packet_ranges_next_frame();
    gpu_mark_packet_range_band(0x80020000, 0x80020400, 16, 64);
    const Words quad = {0x2C808080, vertex(0, 0), 0, vertex(8, 0), 0, vertex(0, 8), 0, vertex(8, 8), 0};
    // These words are never put in RAM. The range is found from the packet's address alone, since
    // 0x20100 lies between the marked 0x20000 and 0x20400; the same words sent by the CPU then
    // find none.
    send(0x20100, quad);
    const GpuPacketRange* r = gpu_prim_packet_range();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->band_lo, 16);
    EXPECT_EQ(r->band_hi, 64);
    cpu(quad);
    EXPECT_EQ(gpu_prim_packet_range(), nullptr);
    gpu_reset(0);
    EXPECT_EQ(gpu_provenance_count(0) + gpu_provenance_count(1), 0) << "reset clears the ranges";
}

TEST_F(Meta, SignatureHashesTheCommandWords) {
    const uint32_t zero = 0;
    // A zero byte leaves the xor without effect, so this value is the FNV offset basis multiplied
    // four times by the prime, once for each byte of the word.
    EXPECT_EQ(gpu_fnv1a_words(&zero, 1), 0x4B95F515u);
    const uint32_t one = 0x01020304;
    const uint8_t bytes[4] = {4, 3, 2, 1};  // little-endian
    uint32_t h = 0x811C9DC5u;
    // Works the hash out byte by byte, lowest byte first, to pin down the order in which a word's
    // bytes enter it.
    for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
    EXPECT_EQ(gpu_fnv1a_words(&one, 1), h);

    const Words quad = {0x2C808080, vertex(0, 0), 0x00E0A0, vertex(8, 0), 0x0088A8, vertex(0, 8), 0, vertex(8, 8), 0};
    cpu(quad);
    EXPECT_EQ(gpu_prim_signature(), -1) << "no packet";
    EXPECT_EQ(gpu_prim_tile_cell(0x88, 320, 230, 0xA0, 0xE0), 0);
    send(0x20100, quad);
    // The cast compares the signature as 32 unsigned bits, because a hash with its top bit set
    // would otherwise not compare equal. The nine words hashed are the whole packet, colour and
    // texture words included.
    EXPECT_EQ(uint32_t(gpu_prim_signature()), gpu_fnv1a_words(quad.data(), 9));
}

// One change between recording a packet and asking about it: a flipped bit, a number of frames
// gone by, or neither. flat is the answer expected for both the cached flat test and the backdrop
// test.
struct CacheCase {
    const char* name;
    int word, shift;  // the word changed in RAM and the bit it moves, -1 none
    uint32_t frames_later;
    int flat;
};
GPU_TEST_PRINTS_NAME(CacheCase)

class PacketCache : public Meta, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(PacketCache, FlatWhileThePacketStands) {
    const CacheCase& c = GetParam();
    constexpr uint32_t at = 0x30104;
    Words quad = {0x2C808080, vertex(0, 0), 0x12340000, vertex(8, 0), 0x00050000, vertex(0, 8), 0x0808, vertex(8, 8), 0x0810};
    place(at, quad);
    // Has to come before the bit flip, so that the hash is that of the unchanged packet. The node
    // address is 0x80030100 for command words at 0x30104.
    gpu_packet_cache_record(0x80000000u | (at - 4), 7, hash_at(at), 1);
    if (c.word >= 0) {
        quad[size_t(c.word)] ^= 1u << c.shift;
        // RAM and the words sent change together, so the packet stays consistent in itself and
        // differs only from the hash recorded earlier.
        ram_word(at + 4 * uint32_t(c.word)) = quad[size_t(c.word)];
    }
    test_frame += c.frames_later;
    send(at, quad);
    EXPECT_EQ(gpu_prim_cached_flat(), c.flat);
    EXPECT_EQ(gpu_prim_is_backdrop(), c.flat);
    gpu_reset(0);
    send(at, quad);
    EXPECT_EQ(gpu_prim_cached_flat(), 0) << "reset clears the cache";
}

// Words 2 and 4 carry the CLUT and the page in their upper halves. Flipping bit 16 of 0x12340000
// gives 0x12350000 and the packet still matches, while bit 0 of word 6 is part of a texture
// coordinate and breaks the match. A record is good for two frames and too old at the third.
const CacheCase kCacheCases[] = {
    {"unchanged", -1, 0, 0, 1},
    {"texture coordinate changed", 6, 0, 0, 0},
    {"CLUT changed", 2, 16, 0, 1},
    {"page changed", 4, 17, 0, 1},
    {"two frames old", -1, 0, 2, 1},
    {"three frames old", -1, 0, 3, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, PacketCache, ::testing::ValuesIn(kCacheCases), case_name<CacheCase>);

// The packet cache's lookups in the two 48-byte blocks of the tag counts: the HUD
// anchors' (a value asked for) and the flat test's.
TEST_F(Meta, TheTagCountsAreThePacketCachesLookups) {
    constexpr uint32_t at = 0x30104;
    Words quad = kQuad;
    place(at, quad);
    gpu_packet_cache_record(0x80000000u | (at - 4), 7, hash_at(at), 1);
    send(at, quad);
    int32_t anchor = 0;
    EXPECT_EQ(gpu_packet_cache_value(&anchor), 1);
    EXPECT_EQ(gpu_prim_cached_flat(), 1);
    test_frame += 3;
    EXPECT_EQ(gpu_prim_cached_flat(), 0) << "too old";
    // The clock goes back to 100 so that the next lookup fails on the changed packet alone; at 103
    // the record's age would be a second reason to fail.
    test_frame -= 3;
    ram_word(at + 8) ^= 1;  // the first texture coordinate changes
    EXPECT_EQ(gpu_prim_cached_flat(), 0) << "the guard finds another packet";
    GpuTagCounts blocks[2];
    gpu_ws_tag_counts(reinterpret_cast<uint8_t*>(&blocks[0]), reinterpret_cast<uint8_t*>(&blocks[1]));
    // The expected figures are exact: one hit from the value lookup in the first block, and one
    // hit, one stale and one mismatch from the three flat tests in the second. A further lookup
    // anywhere above would change them.
    EXPECT_EQ(blocks[0].tag_calls + blocks[0].tag_rejected + blocks[1].tag_calls + blocks[1].tag_rejected, 0u);
    EXPECT_EQ(blocks[0].hit, 1u);
    EXPECT_EQ(blocks[0].last_hit_frame, 100u);
    EXPECT_EQ(blocks[1].hit, 1u);
    EXPECT_EQ(blocks[1].stale, 1u);
    EXPECT_EQ(blocks[1].guard_mismatch, 1u);
    EXPECT_EQ(blocks[1].last_tag_frame, 100u);
}

// With a debug backdrop mode the answers are counted per frame; a vblank rolls them.
TEST_F(Meta, TheBackdropAnswersOfAFrameRollAtItsVblank) {
    // The quads are never recorded in the packet cache, so the answer of 1 comes from the debug
    // mode, and the flat count stays 0.
    gpu_set_backdrop_debug_mode(7, 0, 0, 0);
    for (uint32_t at : {0x30104u, 0x30204u}) {
        place(at, kQuad);
        send(at, kQuad);
        EXPECT_EQ(gpu_prim_is_backdrop(), 1);
    }
    // Starting at 9 shows that the call really writes the zeros expected before the first vblank.
    uint64_t count = 9, flat = 9;
    uint32_t lowest = 0, highest = 0;
    gpu_backdrop_counts(&count, &flat, &lowest, &highest);
    EXPECT_EQ(count, 0u) << "nothing rolled yet";
    gpu_vblank();
    gpu_backdrop_counts(&count, &flat, &lowest, &highest);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(flat, 0u);
    EXPECT_EQ(lowest, 0x30104u);
    EXPECT_EQ(highest, 0x30204u);
    gpu_vblank();
    gpu_backdrop_counts(&count, nullptr, nullptr, nullptr);
    EXPECT_EQ(count, 0u) << "a frame without answers";
    gpu_set_backdrop_debug_mode(0, 0, 0, 0);
}

// A sky sprite of the sprite cache, with the sky's depth in force, carries the view's
// pose: the pitch's sine, cosine and angle and the squeeze of its width.
TEST_F(Meta, ASkySpriteCarriesTheViewsPose) {
    renderer_set_current(recording_ops_with_metadata(), RENDERER_KIND_OPENGL);
    gpu_set_geometry_correction(1);
    gpu_set_sky_sprite_depth(0, 64, 8);
    gpu_set_view_pitch(0.5);
    constexpr uint32_t at = 0x40104;
    const Words sprite = {0x64808080, vertex(100, 20), 0x00000000, 40u << 16 | 64u};
    place(at, sprite);
    // Counts the calls whose text begins with the name; rfind with position 0 can match only at
    // the start of the string.
    const auto poses = [] {
        int n = 0;
        for (const std::string& c : recorded_calls()) n += c.rfind("set_object_pose", 0) == 0;
        return n;
    };
    recorded_calls().clear();
    send(at, sprite);
    EXPECT_EQ(poses(), 0) << "not a recorded sky sprite";
    cpu_state ctx = guest_reader();
    // The unwidened round must come first, because the wide mode set in the second stays on. The
    // sprite is recorded anew in each round, after the mode is set.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        if (mode) wide(16, 9, 1);
        gpu_record_sky_sprite(&ctx, 0x80000000u | (at - 4));
        recorded_calls().clear();
        send(at, sprite);
        // The figures are thousandths: sin 0.5 is 0.479, cos 0.5 is 0.878 and the angle is 0.500.
        // The last is the width's squeeze, 1000 for none and 750 at 16:9, since 4/3 over 16/9 is
        // 3/4.
        const std::string want = mode ? "set_object_pose 479 878 500 750" : "set_object_pose 479 878 500 1000";
        EXPECT_EQ(std::count(recorded_calls().begin(), recorded_calls().end(), want), 1) << recorded_calls().size();
    }
    gpu_set_sky_sprite_depth(0, 0, 0);
    gpu_set_view_pitch(0.0);
    gpu_set_geometry_correction(0);
}

// The tile-map check compares the tiles in view of each background layer's buffer with
// the game's map, as the census geometry of the game description places them.
TEST_F(Meta, TheTileMapCensusComparesTheLayersInViewWithTheMap) {
    constexpr uint32_t records = 0x80050000u, buffers = 0x80060000u, sizes = 0x80070000u;
    constexpr uint32_t maps[2] = {0x80080000u, 0x80090000u};
    constexpr uint32_t stride = 256;  // 128 tiles a map row
    // The layout used below: layer records 84 bytes apart, two layers, buffers of 64 tiles a row,
    // and the map's byte size and row stride in two neighbouring words.
    gpu_set_tilemap_geometry(records, buffers, sizes, sizes + 4, 64, 2, 84, 1000);
    int unequal = -1;
    EXPECT_EQ(gpu_tilemap_census(&unequal), 0) << "no map yet";
    EXPECT_EQ(unequal, 0);
    mem_write32(sizes, stride * 64);
    mem_write32(sizes + 4, stride);
    mem_write32(0x1F800104u, maps[0]);
    mem_write32(0x1F800108u, maps[1]);
    // Layer 0 scrolled to (40, 16); layer 1 by (8, 0) on top of layer 0's scroll.
    const int32_t scroll[2][2] = {{40, 16}, {48, 16}};
    mem_write16(records + 10, 40);
    mem_write16(records + 14, 16);
    // Byte 82 of a record tells whose scroll its own is added to. 0xFF adds none, and the 0 in the
    // second record adds layer 0's, which makes 40 + 8 = 48 across and 16 + 0 = 16 down.
    mem_write8(records + 82, 0xFF);
    mem_write16(records + 84 + 10, 8);
    mem_write16(records + 84 + 14, 0);
    mem_write8(records + 84 + 82, 0);
    for (int layer = 0; layer < 2; ++layer)
        for (int ty = 0; ty < 64; ++ty)
            for (int tx = 0; tx < 128; ++tx) {
                // Layer, row and column sit in separate bits, so a tile read from the wrong layer
                // or row differs. Columns repeat after 64, as the buffer's do, though the map is
                // 128 wide.
                const uint16_t tile = uint16_t(layer << 12 | ty << 6 | (tx & 63));
                mem_write16(maps[layer] + uint32_t(ty) * stride + uint32_t(tx) * 2, tile);
                // The buffer holds what the map says for the tiles in view.
                const int cx = scroll[layer][0] >> 4, cy = scroll[layer][1] >> 4;
                // Scrolls of 40 and 48 give first columns 2 and 3, and 16 gives first row 1. Layer
                // 0 thus fills columns 2 to 22 and rows 1 to 17; the buffer wraps at 18 rows, and
                // layer 1's part starts 64 * 18 * 2 = 2304 bytes in.
                if (tx >= cx && tx < cx + 21 && ty >= cy && ty < cy + 17)
                    mem_write16(buffers + uint32_t(layer * 64 * 18 * 2) + uint32_t((ty % 18) * 64 + (tx & 63)) * 2, tile);
            }
    EXPECT_EQ(gpu_tilemap_census(&unequal), 2 * 21 * 17);
    EXPECT_EQ(unequal, 0);
    // The largest map value is 0x1FFF, so 0xFFFF is sure to differ. The tile lies in layer 0's
    // view, at buffer entry 2 * 64 + 4 = 132.
    mem_write16(buffers + uint32_t((2 % 18) * 64 + 4) * 2, 0xFFFF);  // layer 0, map tile (4, 2)
    EXPECT_EQ(gpu_tilemap_census(&unequal), 2 * 21 * 17);
    EXPECT_EQ(unequal, 1);
    mem_write32(0x1F800108u, 0);
    EXPECT_EQ(gpu_tilemap_census(&unequal), 0) << "no comparison while a map word is 0";
    gpu_set_tilemap_geometry(0, 0, 0, 0, 0, 0, 0, 0);
}

TEST_F(Meta, FlatCachedVariableSpriteIsAStretchedBackdrop) {
    wide(16, 9, 2);
    constexpr uint32_t at = 0x40104;
    const Words sprite = {0x64808080, vertex(0, 0), 0x00000000, 240u << 16 | 320u};
    place(at, sprite);
    recorded_calls().clear();
    send(at, sprite);
    EXPECT_EQ(recorded_calls().back().rfind("draw_sprite 0 0 320 240", 0), 0u) << recorded_calls().back();
    // This record carries a hash of 0 instead of the sprite's own, and the sprite is stretched all
    // the same. The send before it shows that the wide mode alone does not stretch it: 320 * 4 / 3
    // gives 426, and (320 - 426) / 2 gives -53.
    gpu_packet_cache_record(0x80000000u | (at - 4), 0, 0, 0);
    recorded_calls().clear();
    send(at, sprite);
    // 426/320 about the centre: wide columns 0-425.
    EXPECT_EQ(recorded_calls().back().rfind("draw_sprite_uv -53 0 426 240 0 0 320 240", 0), 0u)
        << recorded_calls().back();
    // The record still stands here, so only the change of aspect can bring the plain draw back.
    gpu_set_widescreen_mode(4, 3, 0, 0, 0);
    recorded_calls().clear();
    send(at, sprite);
    EXPECT_EQ(recorded_calls().back().rfind("draw_sprite 0 0 320 240", 0), 0u) << "4:3 keeps it";
}

TEST_F(Meta, DrawAreaSetTwiceStaysPending) {
    gpu_set_frame_capture(1);
    // The flag is forced on for just the one area write that starts the slot and is off again
    // before the repeats, which must neither switch slots nor count the slot as drawn.
    gpu_capture_force_frame_flag(1, 0);
    gpu_gp0_write(0xE3000000u);  // the slot at 0,0 is being drawn (state 0)
    gpu_capture_force_frame_flag(0, 0);
    const int c = gpu_state.capture_current;
    for (int i = 0; i < 2; ++i) {
        gpu_gp0_write(0xE3000000u);
        EXPECT_EQ(gpu_state.capture_current, c);
        EXPECT_EQ(gpu_state.capture[c].pending, 1) << i;
        EXPECT_EQ(gpu_state.capture[c].state, 0) << i;
        EXPECT_EQ(gpu_frame_capture_slot_state(), 0);
    }
    // A draw is what settles the pending area: the flag clears and the slot counts as drawn.
    gp0_draw_tile();
    EXPECT_EQ(gpu_state.capture[c].pending, 0);
    EXPECT_EQ(gpu_frame_capture_slot_state(), 1) << "drawn, and shown at the display start";
    gpu_gp0_write(0xE3000000u | 256u << 10);  // the other buffer
    EXPECT_EQ(gpu_state.capture_current, c ^ 1);
    EXPECT_EQ(gpu_frame_capture_slot_state(), 1) << "the shown slot is still the drawn one";
    gpu_set_frame_capture(0);
    EXPECT_EQ(gpu_frame_capture_slot_state(), 0);
}

TEST_F(Meta, CensusWritesOneRowPerPrimitive) {
    gpu_census_enable(1);
    // The total is taken as a difference because it may already hold rows; the export below is
    // kept to this test's rows by the frame number 500.
    const uint64_t before = gpu_census_count();
    test_frame = 500;
    const Words quad = {0x2C808080, vertex(4, 0), 0, vertex(40, 0), 0, vertex(-2, 8), 0, vertex(8, 8), 0};
    send(0x20100, quad);
    gp0_draw_tile();
    gpu_census_enable(0);
    EXPECT_EQ(gpu_census_count(), before + 2);
    const std::string path = testing::TempDir() + "census.csv";
    ASSERT_EQ(gpu_census_write(500, 500, path.c_str()), 2);
    std::ifstream in(path);
    std::string header, first, second;
    std::getline(in, header);
    std::getline(in, first);
    std::getline(in, second);
    if (::testing::Test::HasFailure()) return;
    EXPECT_EQ(header, "frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged");
    EXPECT_EQ(first.substr(0, 15), "500,0x00020100,");
    // The fields are the first vertex (4, 0), the smallest and largest x of the four vertices (-2
    // and 40), base 0, the opcode and the untagged mark.
    EXPECT_NE(first.find(",4,0,-2,40,0,0x2C,0"), std::string::npos) << first;
    EXPECT_EQ(second.substr(0, 15), "500,0xFFFFFFFF,");
    // Closed first, because the next export writes to the same path.
    in.close();
    EXPECT_EQ(gpu_census_write(600, 700, path.c_str()), 0);
    EXPECT_EQ(gpu_census_write(500, 500, "/nonexistent-dir/census.csv"), -1);
}

// Sprite nodes in RAM: {x, y, w, h} each, texture word 0xABCD0000 | i.
void sprite_nodes(uint32_t base, const std::vector<std::array<int, 4>>& boxes) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        const uint32_t at = base + 0x20u * uint32_t(i);
        const auto& b = boxes[i];
        // Nodes are 0x20 bytes apart and the header takes the first four, so the command words of
        // node i start at base + 0x20 * i + 4. A header and four words use 20 bytes and never
        // reach the next node.
        place(at + 4, {0x64808080u, vertex(b[0], b[1]), 0xABCD0000u | uint32_t(i), uint32_t(b[3]) << 16 | uint32_t(b[2])});
    }
}

TEST_F(Meta, SpriteGroupsJoinWhereTheyOverlap) {
    cpu_state ctx = guest_reader();
    constexpr uint32_t base = 0x50000;
    sprite_nodes(base, {{0, 0, 16, 16}, {8, 8, 16, 16}, {200, 200, 8, 8}});
    // The first two boxes, 0 to 16 and 8 to 24, overlap, and the third at 200 touches neither.
    // Their kinds 5, 3 and 1 are given so that the smallest of all belongs to the group that must
    // not join.
    gpu_sprite_group_begin(5);
    gpu_sprite_group_add(&ctx, 0x80000000u | base);
    gpu_sprite_group_begin(3);
    gpu_sprite_group_row(300);
    gpu_sprite_group_add(&ctx, 0x80000000u | (base + 0x20));
    gpu_sprite_group_begin(1);
    gpu_sprite_group_add(&ctx, 0x80000000u | (base + 0x40));

    const GpuSpriteGroup* g = gpu_sprite_group(base + 0x20);
    ASSERT_NE(g, nullptr);
    // The group keeps its own box of 8 to 24 even though it overlaps the first one.
    EXPECT_EQ(g->min_x, 8);
    EXPECT_EQ(g->max_y, 24);
    EXPECT_EQ(g->row, 0) << "rows past 238 are none";
    uint32_t texture = 0;
    int32_t kind = 0;
    const uint32_t first[4] = {ram_word(base + 4), ram_word(base + 8), ram_word(base + 12), ram_word(base + 16)};
    ASSERT_EQ(gpu_sprite_group_pick(base, first, &texture, &kind), 1);
    EXPECT_EQ(kind, 3) << "the joined group of the smallest kind";
    EXPECT_EQ(texture, 0xABCDu);
    EXPECT_EQ(gpu_sprite_group_pick(base, first, &texture, &kind), 0) << "taken once";
    // Bit 0 of the vertex word moves x from 200 to 201 in the words passed in, while RAM and the
    // record keep 200.
    uint32_t changed[4] = {ram_word(base + 0x44), ram_word(base + 0x48) ^ 1, ram_word(base + 0x4C),
                           ram_word(base + 0x50)};
    EXPECT_EQ(gpu_sprite_group_pick(base + 0x40, changed, &texture, &kind), 0) << "words differ";
    gpu_reset(0);
    EXPECT_EQ(gpu_sprite_group(base + 0x20), nullptr) << "reset clears the table";
}

TEST_F(Meta, ObjectRecordsLiveForTheirFrame) {
    cpu_state ctx = guest_reader();
    constexpr uint32_t at = 0x60104;
    const Words quad = kQuad;
    place(at, quad);
    const uint32_t node = 0x80000000u | (at - 4);
    gpu_object_begin(&ctx, node, 0);
    send(at, quad);
    EXPECT_EQ(gpu_object_packet(), nullptr) << "a value of 0 makes no record";
    gpu_object_begin(&ctx, node, 9);
    // With 0 as its second value the plane is refused, and the record's plane_b stays 0.
    gpu_object_set_plane(node, 4, 0);
    gpu_object_set_tilt(node, 3);
    EXPECT_EQ(gpu_object_set_box(node, 1, 2, 3, 0, 0), -1) << "no fixed values yet";
    // The box needs these fixed values first: the same call returned -1 just before them and takes
    // effect after them.
    gpu_object_set_fixed(node, 0x10000, 0x20000);
    gpu_object_set_box(node, 1, 2, 3, 0, 1);
    send(at, quad);
    const GpuObjectRecord* r = gpu_object_packet();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->value, 9);
    EXPECT_EQ(r->plane_b, 0) << "a plane needs b > 0";
    EXPECT_EQ(r->tilt, 3);
    EXPECT_EQ(r->box_h, 3);
    EXPECT_EQ(r->third_flag, 1);
    EXPECT_EQ(r->scale, 1.0f);
    ++test_frame;
    // The clock is now one frame past the record's. The record is still found, but the setter
    // leaves its tilt at 3.
    gpu_object_set_tilt(node, 7);
    EXPECT_EQ(gpu_object_packet()->tilt, 3) << "setters act in the record's own frame";
    // Only RAM changes and nothing is sent again, so the lookup must compare the packet in RAM
    // with the record when it is asked.
    ram_word(at + 8) ^= 0x10;
    EXPECT_EQ(gpu_object_packet(), nullptr) << "the packet changed";
}

TEST_F(Meta, RecordedDrawPacketsNeedASquash) {
    cpu_state ctx = guest_reader();
    constexpr uint32_t at = 0x70104;
    const Words quad = kQuad;
    place(at, quad);
    gpu_record_draw_packet(&ctx, 0x80000000u | (at - 4), 3);
    send(at, quad);
    EXPECT_EQ(gpu_prim_cached_flat(), 0) << "no squash at 4:3";
    // Without a squash there is nothing to undo, so the coordinate comes back unchanged.
    EXPECT_EQ(ws_unsquash_x(100, 0), 100);
}

TEST(PrecisionStats, SnapshotLayout) {
    gpu_set_precision_stats(1);
    GpuPrecisionTable before;
    uint8_t snap[GPU_PRECISION_SNAPSHOT + 8];
    ASSERT_EQ(gpu_precision_stats_copy(snap, sizeof snap), uint32_t(GPU_PRECISION_SNAPSHOT));
    // The counters are running totals, so each check below compares against this copy. The table
    // begins 64 bytes into the snapshot, after its header.
    memcpy(&before, snap + 64, sizeof before);
    const int32_t xs[3] = {10, 200, 400}, ys[3] = {10, 10, 10};
    // Positions with 16 fraction bits. Only the second vertex is off its whole pixel, at 200.5,
    // which gives a summed x error of 0x8000 and leaves two vertices without error.
    const int32_t pxs[3] = {10 << 16, (200 << 16) + 0x8000, 400 << 16}, pys[3] = {10 << 16, 10 << 16, 10 << 16};
    const uint16_t depths[3] = {100, 2000, 40000};
    gpu_precision_note_triangle(3, 5, 1, 2, xs, ys, pxs, pys, 320, 240, depths);
    gpu_set_precision_stats(0);
    uint32_t header[2];
    // A buffer of 8 bytes is filled with just the first two header words, so a caller can read
    // them without room for the table.
    ASSERT_EQ(gpu_precision_stats_copy(snap, 8), 8u);
    memcpy(header, snap, 8);
    EXPECT_EQ(header[0], 1u);
    EXPECT_EQ(header[1], 2248u);
    gpu_precision_stats_copy(snap, sizeof snap);
    GpuPrecisionTable t;
    memcpy(&t, snap + 64, sizeof t);
    EXPECT_EQ(t.primitives - before.primitives, 1u);
    EXPECT_EQ(t.vertices - before.vertices, 3u);
    EXPECT_EQ(t.by_class[1] - before.by_class[1], 1u);
    EXPECT_EQ(t.by_kind[2] - before.by_kind[2], 1u);
    EXPECT_EQ(t.depth[0] - before.depth[0], 1u);
    EXPECT_EQ(t.depth[5] - before.depth[5], 1u);
    // Cells 0 to 8 are a three by three grid over the 320 x 240 picture and 9 is everything
    // outside. At y 10, x 10 falls in cell 0 and x 200, between 107 and 213, in cell 1.
    EXPECT_EQ(t.cells[9] - before.cells[9], 1u) << "x 400 is off-screen";
    EXPECT_EQ(t.cells[0] - before.cells[0], 1u);
    EXPECT_EQ(t.cells[1] - before.cells[1], 1u) << "x 200 is in the middle third";
    EXPECT_EQ(t.sum_dx - before.sum_dx, 0x8000u);
    EXPECT_EQ(t.error_size[3] - before.error_size[3], 1u) << "0x8000 lies below 0xC000";
    EXPECT_EQ(t.error_size[0] - before.error_size[0], 2u);
}

TEST(PrimRules, DecodingAndGrid) {
    int32_t x, y;
    // Each coordinate is 11 bits with a sign, y in the upper half: 0x400 is the lowest value,
    // -1024, and 0x7FF is -1.
    gpu_decode_vertex(0x07FF0400u, &x, &y);
    EXPECT_EQ(x, -1024);
    EXPECT_EQ(y, -1);
    // The longest edges allowed are 1023 across and 511 down; one more in either direction, with
    // either sign, is too long.
    EXPECT_EQ(gpu_edge_too_long(0, 0, 1023, 511), 0);
    EXPECT_EQ(gpu_edge_too_long(0, 0, -1024, 0), 1);
    EXPECT_EQ(gpu_edge_too_long(0, 0, 0, 512), 1);
    EXPECT_EQ(gpu_grid_cell(0x80, 0, 0xC0), -1) << "d 6 makes 6 - 373";
    // Comes to 12, inside the valid cells 0 to 26.
    EXPECT_EQ(gpu_grid_cell(0x99, 0x20, 0xE0), 15 + 37 * 10 - 373);
    EXPECT_EQ(gpu_grid_cell(0x99, 0x60, 0xE0), -1) << "past cell 26";
    EXPECT_EQ(gpu_grid_phase(0, 0), 0);
    // The figures in the messages are the first argument times -31: 512 * 31 is 15872 and 25 * 31
    // is 775.
    EXPECT_EQ(gpu_grid_phase(-512, 0), 1) << "a 15872 lands on the next tile";
    EXPECT_EQ(gpu_grid_phase(-25, 0), -1) << "a 775 is off the grid";
}

}  // namespace
}  // namespace gpu_test
