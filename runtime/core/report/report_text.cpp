/*
 * Builds report text in a caller's fixed buffer and copies guest memory into it as hexadecimal.
 * The appenders share one contract: *position is the length so far, and a piece either goes in
 * whole and advances it or leaves it alone, so calls can be chained with && and stop at the first
 * 0. Larger pieces keep that contract by remembering their start and returning to it. Peeks are
 * planned from the guest's registers, then read and printed.
 */
#include "core/report/report_text.h"

#include <cstdio>
#include <cstring>

#include "core/bus/mem.h"

namespace {

constexpr uint32_t kPhysMask = 0x1FFFFFFFu;
constexpr uint32_t kScratchpadBase = 0x1F800000u;
constexpr uint32_t kMainRamEnd = 0x800000u;
constexpr uint32_t kOverlayArea = 0x80165000u;
constexpr size_t kCompactRoomMin = 64;

// A cut text must not end inside a UTF-8 sequence (the JSON would not be valid):
// the length without a trailing incomplete sequence.
size_t utf8_whole(const char* text, size_t n) {
    // Steps back over continuation bytes to the last lead byte and compares the bytes present with
    // the count it calls for. Text cut after the 0xC3 of a two-byte character has 1 of 2, so the
    // length drops by one.
    size_t lead = n;
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0) return n;
    const unsigned char b = static_cast<unsigned char>(text[lead - 1]);
    if (b < 0xC0) return n;  // plain ASCII before the continuation bytes
    const size_t want = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    return n - (lead - 1) >= want ? n : lead - 1;
}

uint32_t cop0(const cpu_state* cpu, int reg) { return cpu ? cpu->cop0[reg] : 0; }

}  // namespace

extern "C" {

const char* const report_peek_names[REPORT_PEEK_COUNT] = {"ra", "s0", "jal_target",
                                                          "overlay_80165000"};

int report_append_v(char* buffer, size_t capacity, size_t* position, const char* format,
                    va_list args) {
    if (*position >= capacity) return 0;
    const size_t room = capacity - *position;
    const int n = std::vsnprintf(buffer + *position, room, format, args);
    // vsnprintf returns the length the full text needs, so n equal to room means the terminating
    // zero did not fit. With capacity 10 and position 6, three characters fit and four are
    // dropped.
    if (n < 0 || size_t(n) >= room) {
        buffer[*position] = '\0';  // the dropped piece leaves no trace
        return 0;
    }
    *position += size_t(n);
    return 1;
}

int report_append(char* buffer, size_t capacity, size_t* position, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int ok = report_append_v(buffer, capacity, position, format, args);
    va_end(args);
    return ok;
}

int report_append_bytes(char* buffer, size_t capacity, size_t* position, const void* data,
                        size_t size) {
    if (*position >= capacity || capacity - *position <= size) return 0;
    std::memcpy(buffer + *position, data, size);
    *position += size;
    buffer[*position] = '\0';
    return 1;
}

size_t report_escape(const char* text, char* out, size_t limit, report_escape_controls mode) {
    size_t n = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        char c = *p;
        // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed and
        // be taken for a control character.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            if (mode == REPORT_DROP_CONTROLS) continue;
            c = ' ';
        }
        const bool escaped = c == '"' || c == '\\';
        // A backslash and its character count together: with limit 5 and four bytes written, a
        // quote would need 6, so the text ends at four.
        if (n + (escaped ? 2 : 1) > limit) {
            n = utf8_whole(out, n);
            break;
        }
        if (escaped) out[n++] = '\\';
        out[n++] = c;
    }
    out[n] = '\0';
    return n;
}

size_t report_escape_reason(const char* text, char* out, size_t size) {
    const size_t limit = size > REPORT_REASON_LIMIT ? REPORT_REASON_LIMIT : size - 1;
    size_t n = report_escape(text, out, limit, REPORT_DROP_CONTROLS);
    if (n == 0) n = size_t(std::snprintf(out, size, "(unknown)"));
    return n;
}

size_t report_peek(uint32_t addr, void* dest, size_t length) {
    // Dropping the top three bits unites the guest's address segments: 0x80165000 and 0xA0165000
    // both become 0x00165000.
    const uint32_t phys = addr & kPhysMask;
    if (phys >= kScratchpadBase && phys < kScratchpadBase + MEM_SCRATCHPAD_SIZE) {
        const uint32_t off = phys - kScratchpadBase;
        const size_t n = length < MEM_SCRATCHPAD_SIZE - off ? length : MEM_SCRATCHPAD_SIZE - off;
        std::memcpy(dest, mem_scratchpad() + off, n);
        return n;
    }
    if (phys < kMainRamEnd) {
        // The mask folds RAM mirrors together; with a mask of 0x1FFFFF, 0x00210000 reads offset
        // 0x10000. A read reaching the end is cut short, so callers must use the returned count.
        const uint32_t off = phys & mem_ram_mask();
        const uint32_t size = mem_ram_size();
        if (off >= size) return 0;
        const size_t n = length < size - off ? length : size - off;
        std::memcpy(dest, mem_ram() + off, n);
        return n;
    }
    return 0;
}

int report_append_hex(char* buffer, size_t capacity, size_t* position, const uint8_t* data,
                      size_t size) {
    static const char digits[] = "0123456789abcdef";
    if (*position >= capacity || capacity - *position <= size * 2) return 0;
    char* out = buffer + *position;
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    *position += size * 2;
    buffer[*position] = '\0';
    return 1;
}

void report_plan_peeks(const cpu_state* cpu, report_peek_plan out[REPORT_PEEK_COUNT]) {
    const uint32_t ra = cpu ? cpu->r[31] & ~3u : 0;
    const uint32_t s0 = cpu ? cpu->r[16] & ~3u : 0;
    // Half of the window lies before the return address: ra 0x80010020 reads from 0x80010000.
    // Values under 32 stay unshifted, as the subtraction would wrap.
    out[REPORT_PEEK_RA] = {ra >= 32 ? ra - 32 : ra, 64};
    out[REPORT_PEEK_S0] = {s0 >= 16 ? s0 - 16 : s0, 48};
    out[REPORT_PEEK_JAL] = {0, 0};
    if (cpu && ra > 7) {
        // A MIPS call returns past its delay slot, so the jump sits 8 bytes before ra. Opcodes 2
        // and 3 are J and JAL: the word 0x0C004000 at 0x80010000 gives target 0x80010000, its top
        // four bits taken from the jump's address. Other opcodes or an unreadable word leave
        // length 0.
        const uint32_t at = ra - 8;
        uint32_t word = 0;
        const uint32_t op = report_peek(at, &word, 4) == 4 ? word >> 26 : 0;
        if (op == 2 || op == 3)
            out[REPORT_PEEK_JAL] = {((word << 2) & 0x0FFFFFFFu) | (at & 0xF0000000u), 64};
    }
    out[REPORT_PEEK_OVERLAY] = {kOverlayArea, 64};
}

int report_append_peek(char* buffer, size_t capacity, size_t* position,
                       const report_peek_plan* plan) {
    uint8_t bytes[MEM_SCRATCHPAD_SIZE];  // the largest peek: the whole scratchpad
    const size_t want = plan->length < sizeof bytes ? plan->length : sizeof bytes;
    // Length 0 skips the read and still prints an entry, with "len" 0 and empty hex; "len" is the
    // count read, not the count wanted.
    const size_t got = want ? report_peek(plan->addr, bytes, want) : 0;
    const size_t start = *position;
    if (report_append(buffer, capacity, position, "{\"addr\":\"0x%08X\",\"len\":%d,\"hex\":\"",
                      plan->addr, int(got)) &&
        report_append_hex(buffer, capacity, position, bytes, got) &&
        report_append(buffer, capacity, position, "\"}"))
        return 1;
    *position = start;  // all or nothing: a half peek would break the JSON
    buffer[start] = '\0';
    return 0;
}

int report_append_cpu_compact(char* buffer, size_t capacity, size_t* position, size_t limit,
                              const cpu_state* cpu) {
    const size_t start = *position;
    if (start >= capacity) return 0;
    size_t room = capacity - start;
    if (room > limit) room = limit;
    if (room < kCompactRoomMin) return 0;
    // Passing cap instead of capacity below enforces the limit: start 100 with limit 4096 lets no
    // piece pass offset 4196.
    const size_t cap = start + room;  // the text's own bound inside the buffer
    const uint32_t sr = cop0(cpu, COP0_SR);
    bool ok = report_append(
        buffer, cap, position,
        "  \"cpu\":{\"pc\":\"0x%08X\",\"hi\":\"0x%08X\",\"lo\":\"0x%08X\",\"sr\":\"0x%08X\","
        "\"cause\":\"0x%08X\",\"epc\":\"0x%08X\",\"iec\":%u,\"im2\":%u,\"gpr\":[",
        cpu ? cpu->pc : 0, cpu ? cpu->hi : 0, cpu ? cpu->lo : 0, sr, cop0(cpu, COP0_CAUSE),
        cop0(cpu, COP0_EPC), sr & 1u, (sr >> 10) & 1u);
    for (int i = 0; ok && i < 32; ++i)
        ok = report_append(buffer, cap, position, "%s\"0x%08X\"", i ? "," : "",
                           cpu ? cpu->r[i] : 0);
    uint8_t scratch[MEM_SCRATCHPAD_SIZE];
    const size_t got = report_peek(kScratchpadBase, scratch, sizeof scratch);
    ok = ok && report_append(buffer, cap, position, "]},\n  \"scratchpad\":\"") &&
         report_append_hex(buffer, cap, position, scratch, got) &&
         report_append(buffer, cap, position, "\",\n  \"ram_peeks\":{");
    report_peek_plan plans[REPORT_PEEK_COUNT];
    report_plan_peeks(cpu, plans);
    for (int i = 0; ok && i < REPORT_PEEK_COUNT; ++i)
        ok = report_append(buffer, cap, position, "%s\"%s\":", i ? "," : "",
                           report_peek_names[i]) &&
             report_append_peek(buffer, cap, position, &plans[i]);
    ok = ok && report_append(buffer, cap, position, "}");
    if (ok) return 1;
    *position = start;
    buffer[start] = '\0';
    return 0;
}

}  // extern "C"
