// The language disc's texts and positions in the running USA executable: two guest hooks
// that hand the game's text functions a translated copy, two that correct a position
// argument by call site, and the lookup other game-layer code asks for a text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/cpu/cpu_state.h"
#include "game/language/text/text_tables.h"

namespace vantorque::language {

inline constexpr uint32_t kTextPc = 0x80044A10u, kSignTextPc = 0x80044BDCu;  // the second: the large font
inline constexpr uint32_t kDrawPlacePc = 0x8001A46Cu, kPausePlacePc = 0x800429DCu;
inline constexpr uint32_t kScratchBytes = 97;

// What the hooks use of the runtime; tests put in their own.
struct TextGuest {
    GuestRead8 read8;
    void (*write8)(uint32_t address, uint32_t value);
    uint32_t (*alloc_aux)(uint32_t length, uint32_t alignment);
    int (*entry_reached)();
    int (*shadow_pass)();
    bool (*pack)(const uint8_t** start, size_t* length);
};
const TextGuest& runtime_text_guest();

class TextHooks {
public:
    explicit TextHooks(const TextGuest& guest) : guest_(guest) {}

    void scratch_activation();
    void ensure_loaded();
    // Strings loaded; 0: refused, the tables in force stay.
    int load_pack(const uint8_t* pack, uint32_t length);
    // The copy's guest address, 0 to leave the argument.
    uint32_t redirect_text(uint32_t address, bool sign_site);
    void text_hook(cpu_state* ctx, uint32_t pc);
    void layout_hook(cpu_state* ctx, uint32_t pc);
    bool lookup_string(const char* us_text, char* out, size_t size);

    int text_state() const { return text_state_; }
    uint32_t scratch() const { return scratch_; }
    const TextTables& tables() const { return tables_; }

private:
    bool may_act() const { return guest_.entry_reached() && !guest_.shadow_pass(); }
    // May act, loaded on first use, with tables.
    bool ready();

    const TextGuest& guest_;
    int text_state_ = 0;  // 0 not tried, 1 no tables, 2 loaded
    uint32_t scratch_ = 0;
    TextTables tables_;
};

TextHooks& text_hooks();
// The groups "vantorque.language.text" and "vantorque.language.layout", before main.
void register_text_hooks();

}  // namespace vantorque::language
