/*
 * Replaces known phrases in the game's memory just as they are passed to two of its text routines.
 * text_hook copies the zero-terminated text at A0, looks for an exact match in the table and
 * writes the new words over the old ones.
 */
#include "game/screens/save_words.h"

#include <cstdio>
#include <string>

namespace vantorque::save_words {
namespace {

// The replacement must not be longer than the game's phrase, since it is written into the same
// bytes.
struct SaveWordPair {
    std::string_view game, replacement;
};

// In the game's order; the game's texts end in its "f" and "ggg" marks, kept as they are.
constexpr SaveWordPair kPairs[] = {
    {"NO MEMORY CARD", "NO SAVE DATA"},
    {"COULD NOT READ MEMORY CARD", "COULD NOT READ SAVES"},
    {"CHECK MEMORY CARD", "CHECK SAVE FOLDER"},
    {"CARD IS NOT FORMATTED", "SAVE DATA IS DAMAGED"},
    {"ALL FILES WILL BE ERASED", "ALL SAVES WILL BE ERASED"},
    {"FORMAT CARD IN LEFT SLOT f", "RESET SAVE DATA f"},
    {"FORMAT CARD IN RIGHT SLOT f", "RESET SAVE DATA f"},
    {"FORMATTING ggg", "RESETTING ggg"},
    {"FORMATING ggg", "RESETTING ggg"},
    {"FORMAT COMPLETE", "RESET COMPLETE"},
    {"FORMAT FAILED", "RESET FAILED"},
};
// The longest phrase has 27 characters, so this bound leaves room to read its final zero. Raise it
// if a longer phrase is added.
constexpr size_t kLongest = 28;

}  // namespace

std::string_view replacement(std::string_view phrase) {
    for (const SaveWordPair& p : kPairs)
        if (p.game == phrase) return p.replacement;
    return {};
}

void text_hook(cpu_state* ctx, uint32_t) {
    const uint32_t text = ctx->r[screens::kA0];
    if (text == 0) return;
    std::string phrase;
    for (;;) {
        if (phrase.size() >= kLongest) return;  // no phrase of the game is this long
        const uint8_t b = screens::read8(ctx, text + uint32_t(phrase.size()));
        if (b == 0) break;
        phrase.push_back(char(b));
    }
    const std::string_view words = replacement(phrase);
    if (words.empty()) return;
    for (size_t i = 0; i < words.size(); ++i) screens::write8(ctx, text + uint32_t(i), uint8_t(words[i]));
    // Ends a shorter replacement: "NO SAVE DATA" puts the zero at offset 12, cutting off the last
    // two letters of "NO MEMORY CARD".
    screens::write8(ctx, text + uint32_t(words.size()), 0);
}

bool register_hooks(const screens::Registry& registry) {
    bool all = true;
    for (const uint32_t pc : {0x80044A10u, 0x80044BDCu}) {
        if (registry.pc_hook("vantorque.save_words.text", pc, text_hook)) continue;
        std::fprintf(stderr, "vantorque: failed to register the save words hook at 0x%08X\n", pc);
        all = false;
    }
    return all;
}

}  // namespace vantorque::save_words
