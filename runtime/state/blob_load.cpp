// The loader: every record parsed, inflated within its id's bounds and accepted by its
// owner's check, and the resume pc checked, before the first section is applied.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include <zlib.h>

#include "core/bus/code_pages.h"
#include "core/bus/mem_mod.h"
#include "state/blob_internal.h"
#include "devices/spu/spu.h"
#include "mods/state_sections.h"
#include "state/savestate_blob.h"

using namespace savestate_detail;

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t kProviderMax = 0x1000000;  // the largest "MSNP" blob
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// One record of the table. The payload points either into the caller's blob or into inflated, so
// the blob has to stay alive until the last section is applied. A null payload marks an unknown id
// that was skipped.
struct Entry {
    uint32_t id = 0;
    const uint8_t* payload = nullptr;
    uint32_t size = 0;
    // The buffer comes from malloc, hence free as the deleter.
    std::unique_ptr<uint8_t, decltype(&std::free)> inflated{nullptr, &std::free};
};

struct Parsed {
    std::vector<Entry> entries;
    uint32_t present = 0;  // ids below 32
    double inflate_ms = 0;
};

// A compressed record holds the raw length in 4 little-endian bytes, then the zlib stream. The
// length is checked against the section's own limit before anything is allocated, so a record
// can't ask for more memory than its section could use.
bool inflate_into(Entry& e, const uint8_t* stored, uint64_t stored_len, uint64_t largest) {
    if (stored_len < 4) return false;
    const uint32_t raw = get_le32(stored);
    if (raw < 1 || raw > SAVESTATE_MAX_BYTES || raw > largest) return false;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(raw));
    if (!out) return false;
    // Owned by the entry before inflating, so a failure below still releases it.
    e.inflated.reset(out);
    uLongf got = raw;
    // Z_OK alone isn't enough: a stream that ends early also gives it, with got below raw. For raw
    // = 48 and a stream of 40 bytes, the last 8 would be uninitialised.
    if (uncompress(out, &got, stored + 4, uLong(stored_len - 4)) != Z_OK || got != raw) return false;
    e.payload = out;
    e.size = raw;
    return true;
}

// Section 22: only in a version 10 blob, once, its content what the mod sections accept.
bool provider(Entry& e, const uint8_t* bytes, uint64_t stored, uint32_t encoding, uint32_t version, Parsed& p) {
    // The present bit doubles as the duplicate check, because it is set only after a provider
    // record has been accepted.
    if (version < 10 || (p.present >> SEC_PROVIDER) & 1) return false;
    if (encoding == 1) {
        const auto t = Clock::now();
        const bool ok = inflate_into(e, bytes, stored, kProviderMax);
        p.inflate_ms += ms_since(t);
        if (!ok) return false;
    } else {
        // Bounded before the narrowing to 32 bits below, so the cast can't drop bits.
        if (stored > kProviderMax) return false;
        e.payload = bytes;
        e.size = uint32_t(stored);
    }
    if (!mod_state_sections_validate(e.payload, e.size)) return false;
    p.present |= 1u << SEC_PROVIDER;
    return true;
}

// Steps 4 to 6: the section table, every record checked.
bool parse(const uint8_t* blob, size_t length, uint32_t version, uint32_t count, Parsed& p) {
    if (count < 1 || count > 256) return false;
    p.entries.resize(count);
    size_t at = SAVESTATE_HEADER_SIZE;
    bool seen_latch = false;
    for (Entry& e : p.entries) {
        // The subtraction can't wrap: the header check guarantees length is at least
        // SAVESTATE_HEADER_SIZE, and each pass leaves at no larger than length.
        if (length - at < kRecordHeader) return false;
        e.id = get_le32(blob + at);
        const uint32_t encoding = get_le32(blob + at + 4);
        const uint64_t stored = get_le64(blob + at + 8);
        at += kRecordHeader;
        // Compared with what remains instead of adding stored to at, which could overflow for a
        // huge 64-bit value. With length 1000 and at 900, at most 100 bytes pass.
        if (stored > SAVESTATE_MAX_BYTES || stored > length - at) return false;
        if (encoding > 1 || (encoding == 1 && version <= 3)) return false;
        const uint8_t* bytes = blob + at;
        at += size_t(stored);
        if (e.id == SEC_PROVIDER) {
            if (!provider(e, bytes, stored, encoding, version, p)) return false;
            continue;
        }
        const Section* sec = section_of(e.id);
        // The position already stands behind the record, so skipping needs no more work. The
        // payload stays null and the apply loop passes over it.
        if (!sec) continue;  // unknown ids are skipped uninflated
        if (encoding == 1) {
            const auto t = Clock::now();
            const bool ok = inflate_into(e, bytes, stored, sec->max_size());
            p.inflate_ms += ms_since(t);
            if (!ok) return false;
        } else {
            if (stored > sec->max_size()) return false;
            e.payload = bytes;
            e.size = uint32_t(stored);
        }
        // Only the latch and the provider are refused when repeated. Other ids may occur again and
        // are applied in blob order, so the last one decides.
        if (e.id == SEC_ENTRY_LATCH && seen_latch) return false;
        seen_latch = seen_latch || e.id == SEC_ENTRY_LATCH;
        if (!sec->accept(e.payload, e.size)) return false;
        p.present |= 1u << e.id;
    }
    // Ids 1 to 15 give the mask 0xFFFE. Sections 16, 19, 20 and 21 are never demanded, so a blob
    // without them still loads.
    uint32_t required = 0;
    for (uint32_t id = 1; id <= 15; ++id) required |= 1u << id;
    if (mem_mod_state_size() > 0) required |= 1u << SEC_MOD_MEMORY;
    if (version >= 9) required |= 1u << SEC_ENTRY_LATCH;
    // A nonzero section fingerprint demands the provider whatever the version, and provider()
    // accepts one only from version 10 on. An older blob is therefore refused while such mod
    // sections are active.
    if (version >= 10 || mod_state_sections_fingerprint() != 0) required |= 1u << SEC_PROVIDER;
    return (p.present & required) == required;
}

// The pc the blob restores: the last section 1 wins, as it would when applied.
uint32_t restored_pc(const Parsed& p) {
    // Word 32 of section 1, at byte 128, is where cpu_fill puts the pc. The payload was accepted
    // at its exact size, so the read stays inside it.
    uint32_t pc = 0;
    for (const Entry& e : p.entries)
        if (e.id == SEC_CPU && e.payload) pc = get_le32(e.payload + 32 * 4);
    return pc;
}

}  // namespace

extern "C" {

int savestate_apply_section(uint32_t id, const uint8_t* payload, uint32_t size, cpu_state* cpu) {
    const Section* sec = section_of(id);
    // An unknown id counts as success, in line with the parser, which skips such records.
    return sec ? sec->apply(payload, size, cpu) : 1;
}

int savestate_load_blob(const uint8_t* blob, size_t length, uint32_t bios_word, uint32_t entry_word,
                        cpu_state* cpu, savestate_resume_check check, int run_hooks) {
    const auto start = Clock::now();
    if (!cpu || !mod_state_sections_ready()) return 0;
    char reason[256];
    if (!savestate_check_header(blob, length, bios_word, entry_word, reason, sizeof reason)) {
        std::fprintf(stderr, "boot_state: reject — %s\n", reason[0] ? reason : "unknown");
        return 0;
    }
    Parsed p;
    // Word 1 of the header is the version and word 7, at byte 28, the section count. The header
    // check doesn't look at the count, so parse sets its limits.
    if (!parse(blob, length, get_le32(blob + 4), get_le32(blob + 28), p)) return 0;
    // Refused before anything changes; the check after the apply stays as a second guard.
    if (check && !check(restored_pc(p))) {
        std::fprintf(stderr, "boot_state: reject restored resume pc=0x%08X\n", restored_pc(p));
        return 0;
    }
    double ram_ms = 0, vram_ms = 0, spu_ram_ms = 0, other_ms = 0;
    const Entry* provided = nullptr;
    for (const Entry& e : p.entries) {
        if (!e.payload) continue;
        if (e.id == SEC_PROVIDER) {
            provided = &e;  // applied after all the others
            continue;
        }
        const auto t = Clock::now();
        const bool ok = savestate_apply_section(e.id, e.payload, e.size, cpu);
        double& sum = e.id == SEC_RAM ? ram_ms : e.id == SEC_VRAM ? vram_ms : e.id == SEC_SPU_RAM ? spu_ram_ms : other_ms;
        sum += ms_since(t);
        // The parse stage refuses without touching the machine, but a failure here comes after
        // earlier sections were applied. The caller can't treat this 0 as an unchanged state.
        if (!ok) return 0;
    }
    if (provided) mod_state_sections_apply(provided->payload, provided->size);
    // Both follow-up calls come after the whole loop and the provider, so they see the complete
    // restored state whatever order the records had.
    spu_state_after_load();
    mem_after_state_load();
    // This looks at the pc now in the CPU, which the provider or the follow-up calls above may
    // have had a chance to change since restored_pc was checked.
    if (check && !check(cpu->pc)) {
        std::fprintf(stderr, "boot_state: reject restored resume pc=0x%08X\n", cpu->pc);
        return 0;
    }
    // Hooks run only for a load that passed every check, and they get the raw blob, not the parsed
    // entries.
    if (run_hooks) mod_state_boot_hooks(blob, length);
    std::fprintf(stderr,
                 "savestate: load_timing read=0.0 inflate=%.1f apply_ram=%.1f apply_vram=%.1f apply_spuram=%.1f "
                 "apply_other=%.1f total=%.1f ms (file=%zu)\n",
                 p.inflate_ms, ram_ms, vram_ms, spu_ram_ms, other_ms, ms_since(start), length);
    return 1;
}

}  // extern "C"
