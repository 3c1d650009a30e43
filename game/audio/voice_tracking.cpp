// The SPU's question at a key-on: does the voice play the sound the game's channel table
// has just started for it?
#include <cstdint>

#include "core/bus/mem.h"
#include "game/glue/wake.h"

namespace {

constexpr uint32_t kVoices = 22;
constexpr uint32_t kChannelMarks = 0x80073DE6u;  // a 24-byte record per voice
constexpr uint8_t kMarked = 0x22;
constexpr uint32_t kMarkStore = 0x80012AC4u;  // the game's store of that mark
constexpr uint32_t kMarkStoreWord = 0xA0323DE6u;
constexpr uint32_t kBankPointer = 0x800716D4u;
constexpr uint32_t kStartOffset = 0x220;

bool peek_byte(uint32_t address, uint8_t* out) {
    uint32_t word = 0;
    if (!mem_peek32(address & ~3u, &word)) return false;
    *out = uint8_t(word >> (8 * (address & 3u)));
    return true;
}

}  // namespace

extern "C" int32_t vantorque_spu_voice_tracked(uint32_t voice, uint32_t start_address) {
    if (voice >= kVoices || start_address == 0 || !vantorque::wake::awake()) return 0;
    uint8_t mark = 0;
    if (!peek_byte(kChannelMarks + 24 * voice, &mark) || mark != kMarked) return 0;
    uint32_t word = 0;
    // Another build of the game stores its marks elsewhere.
    if (!mem_peek32(kMarkStore, &word) || word != kMarkStoreWord) return 0;
    uint32_t p = 0;
    if (!mem_peek32(kBankPointer, &p) || (p & 3u) || p < 0x80000000u || p > 0x801FFDD0u) return 0;
    uint32_t start = 0;
    return mem_peek32(p + kStartOffset, &start) && start == start_address ? 1 : 0;
}
