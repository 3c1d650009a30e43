// The header: the build's fingerprint and the check with its reason words.
#include <cstdio>
#include <cstring>

#include "core/bus/mem.h"
#include "core/bus/mem_mod.h"
#include "game/state/identity_tags.h"
#include "mods/state_sections.h"
#include "state/blob_internal.h"
#include "state/savestate_blob.h"

namespace savestate_detail {
namespace {

// Build constants: only writer and reader have to agree on them.
constexpr uint32_t kIdentityLayoutDefault = 0x3154564Eu;
constexpr uint32_t kRam8MiBWord = 0x384D4942u;

// Every component but the mod save-state sections' fingerprint.
uint32_t fingerprint_without_sections(uint32_t layout_tag, bool ram_8mb) {
    // XOR lets a component be removed again by applying it a second time, which
    // fingerprint_accepted relies on. With 2 MiB the RAM term is 0, so the two RAM sizes differ by
    // exactly kRam8MiBWord.
    return layout_tag ^ mem_mod_layout_tag() ^ (ram_8mb ? kRam8MiBWord : 0u);
}

uint32_t fingerprint_with(uint32_t layout_tag, bool ram_8mb) {
    return fingerprint_without_sections(layout_tag, ram_8mb) ^ mod_state_sections_fingerprint();
}

// The stored value with its section component made with some choice of the optional
// sections; a known earlier build's value differs from ours by the compatibility tag.
bool fingerprint_accepted(uint32_t stored) {
    if (stored == savestate_fingerprint()) return true;
    // XORing out every component this build knows leaves the stored section component. If stored
    // is L ^ M ^ S and this build gives L ^ M, the result is S. Any difference in layout or RAM
    // size stays mixed into it and makes the match below fail.
    const uint32_t sections = stored ^ fingerprint_without_sections(identity_layout_tag(), mem_is_8mb() != 0);
    if (mod_state_sections_fingerprint_matches(sections) != 0) return true;
    const uint32_t compatibility = vantorque_known_identity_tag(vantorque_build_identity());
    // A tag of 0 means no known earlier build, and the test stops there because XOR with 0 would
    // only repeat the match above.
    return compatibility != 0 && mod_state_sections_fingerprint_matches(sections ^ compatibility) != 0;
}

struct Reasons {
    char* out;
    size_t size;
    bool any = false;

    void add(const char* format, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
        // Set before the buffer checks, so the verdict in savestate_check_header is the same when
        // the caller passes no reason buffer or one that is full.
        any = true;
        if (!out || !size) return;
        char one[96];
        std::snprintf(one, sizeof one, format, a, b, c);
        // The separating comma is counted only when text is already there. With 20 characters in a
        // 32-byte buffer, a 12-character reason needs 13, and 20 + 13 + 1 = 34 exceeds 32, so it
        // is left out whole. A shorter reason that comes later can still be added.
        const size_t used = std::strlen(out), need = std::strlen(one) + (used ? 1 : 0);
        if (used + need + 1 > size) return;  // a reason that does not fit is dropped
        if (used) std::strcat(out, ",");
        std::strcat(out, one);
    }
};

}  // namespace

uint32_t identity_layout_tag() {
    return vantorque_identity_layout_tag(vantorque_build_identity(), kIdentityLayoutDefault);
}

}  // namespace savestate_detail

using namespace savestate_detail;

extern "C" {

uint32_t savestate_fingerprint(void) { return fingerprint_with(identity_layout_tag(), mem_is_8mb() != 0); }
uint32_t savestate_codegen_hash(void) { return vantorque_codegen_hash_alias(SAVESTATE_CODEGEN_HASH); }

int savestate_check_header(const uint8_t* blob, size_t length, uint32_t bios_word, uint32_t entry_word,
                           char* reason, size_t reason_size) {
    // The text must be terminated before the first add, which measures it with strlen. An accepted
    // header leaves it empty.
    if (reason && reason_size) reason[0] = 0;
    Reasons r{reason, reason_size};
    if (!blob || length < SAVESTATE_HEADER_SIZE) {
        r.add("missing_or_truncated");
        return 0;
    }
    if (length > SAVESTATE_MAX_BYTES) {
        r.add("too_large");
        return 0;
    }
    uint32_t h[9];
    for (int i = 0; i < 9; ++i) h[i] = get_le32(blob + 4 * i);
    if (h[0] != SAVESTATE_MAGIC) r.add("magic=%08X(want %08X)", h[0], SAVESTATE_MAGIC);
    if (!fingerprint_accepted(h[8])) {
        const bool ram8 = mem_is_8mb() != 0;
        // Recomputing our own value with the other RAM size tells a plain RAM mismatch from every
        // other cause. Both outcomes return at once, so the later words are compared only under an
        // accepted fingerprint, where their reasons add up in one string.
        if (h[8] == fingerprint_with(identity_layout_tag(), !ram8))
            r.add("main_ram=%uMiB(want %uMiB)", ram8 ? 2u : 8u, ram8 ? 8u : 2u);
        else
            r.add("enhancement_memory_layout_or_execution_profile_or_host_provider");
        return 0;
    }
    if (h[1] < 7 || h[1] > SAVESTATE_VERSION_PROVIDER) r.add("version=%u(want %u..%u)", h[1], 7, SAVESTATE_VERSION_PROVIDER);
    if (h[2] != bios_word) r.add("bios=%08X(want %08X)", h[2], bios_word);
    if (h[3] != entry_word) r.add("entry=%08X(want %08X)", h[3], entry_word);
    if (h[4] != savestate_codegen_hash()) r.add("codegen_hash=%08X(want %08X)", h[4], savestate_codegen_hash());
    if (h[5] != SAVESTATE_ABI_TAG) r.add("abi_tag=%d(want %d)", h[5], SAVESTATE_ABI_TAG);
    if (h[6] != SAVESTATE_CODEGEN_VERSION) r.add("codegen_ver=%u(want %u)", h[6], SAVESTATE_CODEGEN_VERSION);
    return !r.any;
}

}  // extern "C"
