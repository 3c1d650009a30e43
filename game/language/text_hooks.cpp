/*
 * Swaps text pointers and position arguments in guest registers when the USA game enters certain
 * routines. Both hooks go through ready(), which loads the disc's string pack at the first chance
 * and remembers a failure. Translations are written to one scratch buffer in guest memory, whose
 * address replaces a0, so a later redirect overwrites the earlier copy. Layout corrections change
 * a single register after the calling instruction has been checked. lookup_string uses the same
 * tables but copies into a host buffer.
 */
#include "game/language/text_hooks.h"

#include <cstdio>
#include <cstring>

#include "devices/gte/gte_services.h"
#include "game/language/language_disc.h"
#include "game/neighbours/neighbours.h"
#include "mods/guest_memory.h"
#include "mods/hook_dispatch.h"
#include "mods/hook_registry.h"

namespace vantorque::language {
namespace {

constexpr const char* kTextGroup = "vantorque.language.text";
constexpr const char* kLayoutGroup = "vantorque.language.layout";
constexpr int kA0 = 4, kA1 = 5, kA2 = 6, kRa = 31;

void refuse_pack() { std::fputs("vantorque: the strings of the language disc were refused\n", stderr); }

void on_text(cpu_state* ctx, uint32_t pc) { text_hooks().text_hook(ctx, pc); }
void on_layout(cpu_state* ctx, uint32_t pc) { text_hooks().layout_hook(ctx, pc); }
void on_activation() { text_hooks().scratch_activation(); }

}  // namespace

const TextGuest& runtime_text_guest() {
    // Filled by position: the entry and shadow functions have the same type, so swapping them
    // would compile and turn may_act() wrong.
    static const TextGuest guest{mod_read8, mod_write8, mod_alloc_guest_aux, mod_game_entry_reached,
                                 gte_overlay_in_shadow, string_pack_bytes};
    return guest;
}

TextHooks& text_hooks() {
    static TextHooks hooks(runtime_text_guest());
    return hooks;
}

void TextHooks::scratch_activation() {
    if (scratch_ == 0) scratch_ = guest_.alloc_aux(kScratchBytes, 4);
}

void TextHooks::ensure_loaded() {
    // Set before the attempt, so a missing or refused pack is not tried again by ready().
    text_state_ = 1;
    const uint8_t* pack = nullptr;
    size_t length = 0;
    if (!guest_.pack(&pack, &length)) return;
    if (!may_act() || length > UINT32_MAX) {
        refuse_pack();
        return;
    }
    const int n = load_pack(pack, uint32_t(length));
    text_state_ = n > 0 ? 2 : 1;
    if (n == 0) refuse_pack();
}

int TextHooks::load_pack(const uint8_t* pack, uint32_t length) {
    TextTables made;
    // Read into a local set, so a bad pack leaves the tables in force. The scratch buffer must
    // exist before they are adopted, as a translation has nowhere to go without it.
    if (!made.read(pack, length, guest_.read8)) return 0;
    scratch_activation();
    if (scratch_ == 0) return 0;
    tables_ = std::move(made);
    return int(tables_.count());
}

bool TextHooks::ready() {
    if (!may_act()) return false;
    // may_act() comes first so that a call made too early does not use up the one attempt.
    if (text_state_ == 0) ensure_loaded();
    return text_state_ == 2;
}

uint32_t TextHooks::redirect_text(uint32_t address, bool sign_site) {
    const std::optional<std::string> text = read_guest_text(guest_.read8, address);
    if (!text) return 0;
    std::string out;
    bool changed = tables_.translate(*text, 0, out);
    if (!changed) out = *text;
    // Signs are replaced after translating, because the tables are keyed by the game's original
    // bytes. One byte may become two, so the length is tested only afterwards.
    if (sign_site) {
        std::string signed_out;
        for (const char c : out) {
            const std::string& sign = tables_.sign(uint8_t(c));
            changed |= !sign.empty();
            signed_out += sign.empty() ? std::string(1, c) : sign;
        }
        out = std::move(signed_out);
    }
    if (!changed || out.empty() || out.size() > kLongestText) return 0;
    // i runs up to out.size() to write the closing NUL: 96 bytes of text fill the buffer's 97.
    for (size_t i = 0; i <= out.size(); ++i) guest_.write8(scratch_ + uint32_t(i), i < out.size() ? uint8_t(out[i]) : 0);
    return scratch_;
}

void TextHooks::text_hook(cpu_state* ctx, uint32_t pc) {
    if (!ready()) return;
    if (const uint32_t copy = redirect_text(ctx->r[kA0], pc == kSignTextPc)) ctx->r[kA0] = copy;
}

void TextHooks::layout_hook(cpu_state* ctx, uint32_t pc) {
    if (!ready()) return;
    const PlaceValue* place = tables_.place(ctx->r[kRa]);
    if (!place) return;
    // A stale table never touches a caller that does not call this routine.
    const uint32_t site = ctx->r[kRa] - 8;
    if (site < kTextLow || site > kTextHigh) return;
    uint32_t word = 0;
    for (uint32_t i = 0; i < 4; ++i) word |= guest_.read8(site + i) << (8 * i);
    // A jal holds its target's word address in the low 26 bits, so for 0x8001A46C the word must be
    // 0x0C00691B. It sits 8 bytes before ra because of its delay slot.
    if (word != (0x0C000000u | ((pc >> 2) & 0x03FFFFFFu))) return;
    uint32_t& reg = ctx->r[pc == kDrawPlacePc ? kA1 : kA2];
    if (place->match == kAddPlace)
        reg += uint32_t(place->value);
    else if (int32_t(reg) == place->match)
        reg = uint32_t(place->value);
}

bool TextHooks::lookup_string(const char* us_text, char* out, size_t size) {
    if (!us_text || !out || size == 0 || !ready()) return false;
    std::string translated;
    // size counts the NUL: a 10-byte buffer takes at most 9 bytes of text, and a longer text is
    // refused rather than cut.
    if (!tables_.translate(us_text, 0, translated) || translated.empty() || translated.size() >= size) return false;
    std::memcpy(out, translated.c_str(), translated.size() + 1);
    return true;
}

void register_text_hooks() {
    if (!set_hook_group_activation(kTextGroup, on_activation))
        std::fputs("vantorque: failed to register the language scratch's activation\n", stderr);
    for (const uint32_t pc : {kTextPc, kSignTextPc})
        if (!register_pc_hook(kTextGroup, pc, on_text))
            std::fprintf(stderr, "vantorque: failed to register the text hook at 0x%08X\n", pc);
    for (const uint32_t pc : {kDrawPlacePc, kPausePlacePc})
        if (!register_pc_hook(kLayoutGroup, pc, on_layout))
            std::fprintf(stderr, "vantorque: failed to register the layout hook at 0x%08X\n", pc);
}

bool lookup_string(const char* us_text, char* out, size_t size) { return text_hooks().lookup_string(us_text, out, size); }

}  // namespace vantorque::language
