// One room's mesh: a chain of blocks, each a shade table, colour entries, a vertex list
// and a quad list; every inconsistency fails the read.
#include <cstring>

#include "game/lighting/level_internal.h"

namespace vantorque::ddgi_level {
namespace {

// Turns one room's mesh in guest RAM into faces. read_mesh walks the chain of blocks; for each
// drawable one read_vertices decodes positions and colours into a scratch list, then read_quads
// indexes that list and appends two faces per quad, textured by set_material. On the way the words
// feed the hashes of shape, faces and materials, and a watching reader also records what a later
// quick check needs. A false return can leave the face list partly filled, so the caller must not
// use it.
constexpr uint32_t kRamStart = 0x80000000u, kRamEnd = 0x80200000u;
constexpr int kMaxBlocks = 512, kMaxVertices = 1024;

struct Vertex {
    float x, y, z;
    uint8_t rgb[3];
};

uint32_t read16(uint32_t address) {
    const Runtime& rt = runtime();
    return rt.read8(address) | rt.read8(address + 1) << 8;
}

// The shade bytes start 8 bytes into the block and the vertex words e bytes after them. On success
// next is the address just past the end marker, where the quads begin.
bool read_vertices(LevelReader& reader, uint32_t block, uint32_t end, uint32_t e, const int32_t p[3],
                   std::vector<Vertex>& out, uint64_t* shape, uint32_t* next) {
    const Runtime& rt = runtime();
    const uint32_t base = block + 8;
    uint32_t at = base + e;
    for (;; at += 4) {
        if (at + 4 > end) return false;
        uint32_t word = rt.read32(at);
        if (word == 0xFFFFFFFFu) break;
        *shape = hash_step(*shape, word);
        int64_t c = word & 0x3FF, b = (word >> 10) & 0x3FF, a = (word >> 20) & 0x3FF;
        Vertex v;
        // Guest axes are reordered and scaled by 8: p[2] = 1408 and c = 100 give y = 8 * (-1408 -
        // 200) = -12864. make_area undoes this mapping, so the two have to change together.
        v.x = float(8 * (-int64_t(p[1]) - 2 * b));
        v.y = float(8 * (-int64_t(p[2]) - 2 * c));
        v.z = float(8 * (int64_t(p[0]) + 2 * a));
        // The top two bits ask for up to three more vertices at the same position, each with its
        // own shade byte: a value of 2 there adds three vertices in all.
        for (uint32_t copy = 0; copy <= word >> 30; ++copy) {
            uint32_t n = uint32_t(out.size());
            // n numbers vertices across the whole block and also indexes the shade bytes, which
            // have to end before the vertex words at e.
            if (n >= e || n >= kMaxVertices) return false;
            uint32_t s = rt.read8(base + n);
            if (s < 0x80) {
                v.rgb[0] = v.rgb[1] = v.rgb[2] = uint8_t(2 * s);
            } else {
                // Colours are counted back from the vertex words: shade 0x80 gives offset 2, the
                // last entry, and 0xFF gives 256. An offset beyond e would land in front of the
                // shade bytes.
                uint32_t offset = 2 * (s - 127);
                if (offset > e) return false;
                uint32_t colour = read16(base + e - offset);
                v.rgb[0] = uint8_t((colour & 31) * 8);
                v.rgb[1] = uint8_t(((colour >> 5) & 31) * 8);
                v.rgb[2] = uint8_t(((colour >> 10) & 31) * 8);
            }
            out.push_back(v);
        }
    }
    *shape = hash_step(*shape, out.size());
    *next = at + 4;
    return true;
}

void put_corner(LevelFace& face, int k, const Vertex& v) {
    face.world[k][0] = v.x;
    face.world[k][1] = v.y;
    face.world[k][2] = v.z;
    std::memcpy(face.colour[k], v.rgb, 3);
}

bool read_quads(LevelReader& reader, uint32_t at, uint32_t end, uint32_t table, const std::vector<Vertex>& vertices,
                std::vector<LevelFace>& faces) {
    const Runtime& rt = runtime();
    for (;; at += 8) {
        if (at + 4 > end) return false;
        uint32_t h = rt.read32(at);
        // The end marker has to be the block's last word; anything after it fails the read.
        if (h == 0xFFFFFFFFu) return at + 4 == end;
        if (at + 8 > end) return false;
        uint32_t l = rt.read32(at + 4);
        reader.faces_hash = hash_step(hash_step(reader.faces_hash, h), l);
        uint32_t corner[4] = {h >> 22, (h >> 12) & 0x3FF, (l >> 12) & 0x3FF, l >> 22};
        for (uint32_t c : corner) {
            if (c >= vertices.size()) return false;
        }
        uint32_t material = (h >> 2) & 0x3FF, record = table + 8 * material;
        if (record < kRamStart || record > kRamEnd - 8) return false;
        uint32_t a = rt.read32(record), b = rt.read32(record + 4);
        reader.materials_hash = hash_step(hash_step(reader.materials_hash, a), b);
        if (reader.watching) {
            reader.used_bits[material / 64] |= uint64_t(1) << (material % 64);
            reader.last_a[material] = a;
            reader.last_b[material] = b;
            // One entry per quad, so entry j belongs to faces 2j and 2j + 1. refresh_materials
            // relies on this pairing.
            reader.used.push_back(uint16_t(material));
        }
        if (faces.size() + 2 > size_t(kMaxFaces)) return false;
        LevelFace pair[2] = {};
        // Both triangles share the edge between corners 1 and 2 and wind the same way;
        // set_material lays out its coordinates in this order too.
        const int order[2][3] = {{0, 1, 2}, {2, 1, 3}};
        for (int f = 0; f < 2; ++f) {
            for (int k = 0; k < 3; ++k) put_corner(pair[f], k, vertices[corner[order[f][k]]]);
            pair[f].flags = DDGI_FACE_TEXTURED;
        }
        set_material(pair, a, b);
        faces.insert(faces.end(), pair, pair + 2);
    }
}

}  // namespace

void set_material(LevelFace* pair, uint32_t a, uint32_t b) {
    // Corners 0..3: (ua, va), (ub, vb), (ua, va + 31), (ua + 31, va + 31), bytewise.
    uint16_t c0 = uint16_t(a), c1 = uint16_t(b), c2 = uint16_t(a + 0x1F00);
    // u wraps inside its own byte: a low half of 0x10F0 gives 0x2F0F, where a plain + 31 would
    // carry into v and give 0x300F.
    uint16_t c3 = uint16_t(((a & 0xFF00) | ((a + 31) & 0xFF)) + 0x1F00);
    const uint16_t uv[2][3] = {{c0, c1, c2}, {c2, c1, c3}};
    for (int f = 0; f < 2; ++f) {
        for (int k = 0; k < 3; ++k) {
            pair[f].uv[k][0] = uint8_t(uv[f][k]);
            pair[f].uv[k][1] = uint8_t(uv[f][k] >> 8);
        }
        pair[f].clut = uint16_t(a >> 16);
        pair[f].page = uint16_t(b >> 16);
    }
}

bool read_mesh(LevelReader& reader, uint32_t mesh, const int32_t position[3], uint32_t table,
               std::vector<LevelFace>& faces, uint64_t* shape, uint32_t skip_block) {
    const Runtime& rt = runtime();
    uint32_t block = mesh;
    std::vector<Vertex> vertices;
    for (int count = 0;; ++count) {
        if (count >= kMaxBlocks || block < kRamStart || block > kRamEnd - 8) return false;
        uint32_t header = rt.read32(block);
        if (header & 0x80000000u) {
            watch(reader, block, 4);
            return true;
        }
        uint32_t e = rt.read32(block + 4), length = header >> 8;
        // The length counts from the header's first byte: 0xF4FF means 244 bytes. The minimum of
        // 16 keeps the walk moving forward, and the upper bound keeps end inside RAM.
        if (length < 16 || length > kRamEnd - block || e >= length) return false;
        uint32_t end = block + length;
        // Blocks that yield no faces are watched as well, so one that later becomes drawable is
        // noticed.
        watch(reader, block, length);
        *shape = hash_step(hash_step(*shape, header), e);
        if ((header & 0xFF) != 0xFF) {
            if (block != skip_block) ++reader.placeholders;
        } else if (block != skip_block) {
            vertices.clear();
            uint32_t quads;
            if (!read_vertices(reader, block, end, e, position, vertices, shape, &quads)) return false;
            if (!read_quads(reader, quads, end, table, vertices, faces)) return false;
        }
        block = end;
    }
}

}  // namespace vantorque::ddgi_level
