// The blob's sections as one table that the writer, the memory sizing and the loader
// share, and the little-endian helpers.
#ifndef MORVELANT_STATE_BLOB_INTERNAL_H
#define MORVELANT_STATE_BLOB_INTERNAL_H
#include <cstddef>
#include <cstdint>

#include "core/cpu/cpu_state.h"

namespace savestate_detail {

enum SectionId : uint32_t {
    SEC_CPU = 1, SEC_RAM = 2, SEC_SCRATCHPAD = 3, SEC_IRQ = 4, SEC_TIMERS = 5, SEC_CYCLES = 6,
    SEC_GPU = 7, SEC_VRAM = 8, SEC_SPU = 9, SEC_SPU_RAM = 10, SEC_CDROM = 11, SEC_DMA = 12,
    SEC_SIO = 13, SEC_DIRTY_PAGES = 14, SEC_MDEC = 15, SEC_ICACHE = 16, SEC_MOD_MEMORY = 17,
    SEC_ENTRY_LATCH = 18, SEC_CYCLE_SCALE = 19, SEC_RESUME = 20, SEC_CD_RING = 21, SEC_PROVIDER = 22,
};

constexpr uint32_t kCpuWords = 131;
constexpr uint32_t kVramBytes = 0x100000;
constexpr uint32_t kResumeBytes = 48;
constexpr uint32_t kRecordHeader = 16;

struct Section {
    uint32_t id;
    // Written in this blob (sections 17 and 19 only sometimes).
    bool (*present)();
    uint32_t (*size)();
    // Fills size() bytes; `memory` is set for memory captures (the VRAM mirror).
    bool (*fill)(uint8_t* out, const cpu_state* cpu, bool memory);
    // The acceptance rule, owner's checks included; nothing is applied.
    bool (*accept)(const uint8_t* payload, uint32_t size);
    // The largest payload the rule accepts (bounds an inflate).
    uint64_t (*max_size)();
    bool (*apply)(const uint8_t* payload, uint32_t size, cpu_state* cpu);
};

// In the writer's order; section 22 (the mod provider) is handled apart.
const Section* sections(size_t* count);
const Section* section_of(uint32_t id);

inline uint32_t get_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline uint64_t get_le64(const uint8_t* p) { return get_le32(p) | uint64_t(get_le32(p + 4)) << 32; }
inline void put_le64(uint8_t* p, uint64_t v) {
    put_le32(p, uint32_t(v));
    put_le32(p + 4, uint32_t(v >> 32));
}

// VRAM for section 8: the mirror (memory captures with dirty rows tracked) or a read-back.
bool vram_fill(uint8_t* out, bool memory);
void vram_apply(const uint16_t* pixels);
void palette_repair(uint16_t* vram);

// Stand-in of the game layer: the identity tags and the codegen hash alias of an inert
// game layer.
uint32_t identity_layout_tag();

}  // namespace savestate_detail
#endif
