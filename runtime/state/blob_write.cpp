// The writer: the header, then every section in the table's order, compressed on file
// streams and raw (sized once, devices writing in place) on memory streams.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <zlib.h>

#include "core/time/sched.h"
#include "devices/spu/spu.h"
#include "mods/state_sections.h"
#include "platform/atomic_file.h"
#include "state/blob_internal.h"
#include "state/savestate_blob.h"

using namespace savestate_detail;

namespace {

constexpr size_t kGrowStep = 65536;
// Smaller payloads are stored raw, without a compression attempt.
constexpr uint32_t kCompressFrom = 256;

// Rounds up to whole steps: 65536 stays 65536, and 65537 becomes 131072.
size_t round_up(size_t n) { return (n + kGrowStep - 1) / kGrowStep * kGrowStep; }

// A successful realloc may move the block, so pointers into s->data taken earlier are no longer
// valid. On failure the stream keeps its old block and capacity, and its owner still has to free
// it.
bool grow(SaveStateStream* s, size_t need) {
    if (need <= s->capacity) return true;
    const size_t capacity = round_up(need);
    uint8_t* data = static_cast<uint8_t*>(std::realloc(s->data, capacity));
    if (!data) return false;
    s->data = data;
    s->capacity = capacity;
    return true;
}

// One write of the whole piece; a file stream goes through the atomic replacement.
bool put(SaveStateStream* s, const void* bytes, size_t n) {
    if (s->file) return std::fwrite(bytes, 1, n, s->file) == n;
    if (!grow(s, s->length + n)) return false;
    std::memcpy(s->data + s->length, bytes, n);
    s->length += n;
    return true;
}

// The 16 bytes match what the loader reads: id at 0, encoding at 4 and the 64-bit stored length at
// 8. Encoding 0 is raw and 1 is compressed.
void record_header(uint8_t* out, uint32_t id, uint32_t encoding, uint64_t stored) {
    put_le32(out, id);
    put_le32(out + 4, encoding);
    put_le64(out + 8, stored);
}

bool emit_file(SaveStateStream* s, uint32_t id, const uint8_t* payload, uint32_t size) {
    uint8_t head[kRecordHeader];
    if (size >= kCompressFrom) {
        // On entry bound is the room for the compressed data, and compress2 replaces it with the
        // length really used. The record then stores bound + 4, counting the raw length in front
        // that inflate_into reads first.
        uLongf bound = compressBound(size);
        std::vector<uint8_t> packed(bound + 4);
        put_le32(packed.data(), size);
        if (compress2(packed.data() + 4, &bound, payload, size, 1) == Z_OK) {
            record_header(head, id, 1, bound + 4);
            return put(s, head, sizeof head) && put(s, packed.data(), bound + 4);
        }
    }
    // Reached for small payloads and also when compression fails, so a zlib error costs space but
    // not the save.
    record_header(head, id, 0, size);
    return put(s, head, sizeof head) && (size == 0 || put(s, payload, size));
}

bool emit_section(SaveStateStream* s, const Section& sec, const cpu_state* cpu) {
    const uint32_t size = sec.size();
    if (!s->file) {
        // Memory: the record header, then the owner fills its payload in place.
        uint8_t head[kRecordHeader];
        record_header(head, sec.id, 0, size);
        // Growing before the fill gives the owner its full size to write into, and s->data is read
        // only afterwards, since the block may have moved.
        if (!put(s, head, sizeof head) || !grow(s, s->length + size)) return false;
        if (!sec.fill(s->data + s->length, cpu, true)) return false;
        // The length moves on only after a successful fill, so a failed section's bytes are never
        // counted as written.
        s->length += size;
        return true;
    }
    std::vector<uint8_t> payload(size);
    return sec.fill(payload.data(), cpu, false) && emit_file(s, sec.id, payload.data(), size);
}

// Header plus 16 bytes and the payload size for each section present. A section of 48 bytes adds
// 64.
size_t memory_total(const Section* table, size_t count) {
    size_t total = SAVESTATE_HEADER_SIZE;
    for (size_t i = 0; i < count; ++i)
        if (table[i].present()) total += kRecordHeader + table[i].size();
    return total;
}

}  // namespace

extern "C" {

int savestate_write_blob(SaveStateStream* stream, const cpu_state* cpu, uint32_t bios_word, uint32_t entry_word) {
    if (!stream || !cpu || !mod_state_sections_ready()) return 0;
    // Time and devices are settled before any size is asked or byte written: deferred cycles go
    // into the counter, due events run, then the SPU catches up. Doing this between sections could
    // make them describe different moments.
    sched_flush_deferred();
    sched_run_due_events();
    spu_sync();
    size_t count = 0;
    const Section* table = sections(&count);
    uint32_t present = 0;
    // This count goes into the header, and the loader reads exactly that many records. It must
    // match the sections the loop below writes, so present() has to answer the same both times.
    for (size_t i = 0; i < count; ++i) present += table[i].present() ? 1 : 0;
    // The mod provider blob, when the active mod sections give one, is section 22 of a
    // version 10 blob, after all the others.
    uint8_t* provider = nullptr;
    size_t provider_size = 0;
    if (!mod_state_sections_write(&provider, &provider_size)) return 0;
    // Takes over the provider buffer at once, so each return below frees it.
    const std::unique_ptr<uint8_t, decltype(&std::free)> owned(provider, &std::free);
    const bool with_provider = provider && provider_size;
    uint8_t header[SAVESTATE_HEADER_SIZE];
    const uint32_t words[9] = {SAVESTATE_MAGIC, with_provider ? SAVESTATE_VERSION_PROVIDER : SAVESTATE_VERSION,
                               bios_word, entry_word, savestate_codegen_hash(), SAVESTATE_ABI_TAG,
                               SAVESTATE_CODEGEN_VERSION, present + (with_provider ? 1u : 0u), savestate_fingerprint()};
    for (int i = 0; i < 9; ++i) put_le32(header + 4 * i, words[i]);
    const size_t extra = with_provider ? kRecordHeader + provider_size : 0;
    // Reserves the whole blob in one step, so the later grow calls find room as long as the sizes
    // stay the same. Bytes already in the stream are counted through stream->length.
    if (!stream->file && !grow(stream, stream->length + memory_total(table, count) + extra)) return 0;
    if (!put(stream, header, sizeof header)) return 0;
    for (size_t i = 0; i < count; ++i)
        if (table[i].present() && !emit_section(stream, table[i], cpu)) return 0;
    if (!with_provider) return 1;
    if (stream->file) return emit_file(stream, SEC_PROVIDER, provider, uint32_t(provider_size));
    uint8_t head[kRecordHeader];
    record_header(head, SEC_PROVIDER, 0, provider_size);
    return put(stream, head, sizeof head) && put(stream, provider, provider_size);
}

int savestate_write_file(const cpu_state* cpu, uint32_t bios_word, uint32_t entry_word, const char* path) {
    if (!mod_state_sections_ready() || !path || !path[0] || !cpu) return 0;
    // The blob is built in memory, then handed whole to the atomic replacement (same
    // temporary names, flushed and synced before the rename).
    std::vector<uint8_t> bytes;
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (!memory) return 0;
    SaveStateStream s{};
    s.file = memory;
    const int written = savestate_write_blob(&s, cpu, bios_word, entry_word);
    // The stream must be closed before buffer and size are used, because open_memstream brings
    // them up to date only on a flush or close. Closing also reports a failed last write.
    const bool closed = std::fclose(memory) == 0;
    int ok = 0;
    if (written && closed) {
        const platform_bytes piece{buffer, size};
        ok = platform_atomic_replace(path, &piece, 1) == 0;
    }
    // The buffer from open_memstream belongs to the caller and is freed whether or not the
    // replacement worked.
    std::free(buffer);
    return ok;
}

int savestate_capture_reuse(const cpu_state* cpu, uint32_t bios_word, uint32_t entry_word, uint8_t** buffer,
                            size_t* capacity, size_t* out_length) {
    if (!buffer || !capacity || !out_length) return 0;
    *out_length = 0;
    // Buffer and capacity must be both empty or both set. A null pointer with a capacity would
    // make grow report room that isn't there.
    if ((*buffer == nullptr) != (*capacity == 0)) return 0;
    SaveStateStream s{};
    s.data = *buffer;
    s.capacity = *capacity;
    s.exact = 1;
    // The stream's block is handed back on failure as well, since realloc may have moved it and
    // the caller's old pointer would be stale. The length stays 0 unless the write succeeded.
    const int ok = savestate_write_blob(&s, cpu, bios_word, entry_word);
    *buffer = s.data;
    *capacity = s.capacity;
    if (ok) *out_length = s.length;
    return ok;
}

int savestate_capture_memory(const cpu_state* cpu, uint32_t bios_word, uint32_t entry_word, uint8_t** out,
                             size_t* out_length) {
    if (!out || !out_length) return 0;
    uint8_t* buffer = nullptr;
    size_t capacity = 0;
    if (!savestate_capture_reuse(cpu, bios_word, entry_word, &buffer, &capacity, out_length)) {
        // A failed capture can still return a grown block, and nobody else holds it.
        std::free(buffer);
        *out = nullptr;
        *out_length = 0;
        return 0;
    }
    *out = buffer;
    // The caller now owns the block and releases it with free.
    return 1;
}

}  // extern "C"
