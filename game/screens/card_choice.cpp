/*
 * Searches a memory card's directory for this game's save, and from a menu hook sets the game's
 * card word to 1 when slot 1 has one and slot 0 does not.
 */
#include "game/screens/card_choice.h"

#include <cstdio>
#include <cstring>

#include "devices/sio/memcard.h"

namespace vantorque::card_choice {
namespace {
constexpr uint32_t kCardSlotWord = 0x800715D8u;
constexpr uint32_t kMenuModeWord = 0x80071420u;
constexpr char kSaveName[] = "BASLUS-09921VANTORQE";
}  // namespace

bool card_has_save(int slot) {
    uint8_t frame[MEMCARD_SECTOR_SIZE];
    // Sectors 1 to 15 are the card's directory frames; an unreadable one is skipped and the search
    // goes on.
    for (uint32_t sector = 1; sector <= 15; ++sector) {
        if (memcard_read_sector(slot, sector, frame) != 0) continue;
        // 0x51 marks the first block of a file in use; the zero at byte 30 ends the 20-character
        // name begun at byte 10.
        if (frame[0] == 0x51 && frame[30] == 0 && std::memcmp(frame + 10, kSaveName, 20) == 0) return true;
    }
    return false;
}

void menu_hook(cpu_state* ctx, uint32_t) {
    if (screens::shadow_pass_active() || ctx->read32(kCardSlotWord) != 0) return;
    const uint32_t mode = ctx->read32(kMenuModeWord);
    const bool right = card_has_save(1);
    const bool left = card_has_save(0);
    if (!left && right && mode == 1) ctx->write32(kCardSlotWord, 1);
}

bool register_hooks(const screens::Registry& registry) {
    if (registry.pc_hook("vantorque.card_choice.menu", 0x8001C044u, menu_hook)) return true;
    std::fputs("vantorque: no card choice hook, saves on the right card alone stay out of reach\n", stderr);
    return false;
}

}  // namespace vantorque::card_choice
