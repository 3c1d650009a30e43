// The upload log and the download ring of the VRAM transfers.
#include "gpu/transfer/gpu_transfer_log.h"

#include <string.h>

#include "core/bus/mem.h"
#include "core/cpu/cpu_state.h"
#include "gpu/gpu_time.h"
#include "gpu/transfer/gpu_transfer_internal.h"

namespace {

// Keeps a debug history of VRAM transfers in one static store: uploads fill a fixed array until it
// is full, downloads overwrite the oldest entry of a ring. A start call opens a record with the
// guest registers and frame of that moment, and the word or read calls that follow add to the
// record last opened. The query functions copy records out, so callers hold no pointers into the
// store.
struct TransferLogs {
    cpu_state* cpu = nullptr;
    GpuUploadRecord uploads[GPU_UPLOAD_LOG_SIZE];
    int upload_count = 0;
    int upload_current = -1;
    GpuDownloadRecord downloads[GPU_DOWNLOAD_RING_SIZE];
    uint64_t download_total = 0;
    bool download_current = false;
};
TransferLogs logs;

static_assert(sizeof(GpuDownloadRecord) == 44, "a download record is 44 bytes");

uint32_t reg(int n) { return logs.cpu ? logs.cpu->r[n] : 0; }

uint32_t ram_word(uint32_t addr) {
    uint32_t v = 0;
    const uint32_t phys = addr & 0x1FFFFFFFu;
    // An address outside RAM or not word-aligned reads as 0.
    if (phys + 4 <= mem_ram_size() && !(phys & 3)) mem_peek32(addr, &v);
    return v;
}

// What both kinds of record begin with.
template <typename Record>
void begin_record(Record& r, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    r = Record{};
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    r.func = current_func;
    r.frame = gpu_time()->frame_number();
    r.sp = reg(29);
    r.s1 = reg(17);
}

}  // namespace

void gpu_log_upload_start(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    if (logs.upload_count >= GPU_UPLOAD_LOG_SIZE) {
        // With the log full, -1 makes gpu_log_upload_word ignore this upload's words instead of
        // adding them to the last record.
        logs.upload_current = -1;
        return;
    }
    GpuUploadRecord& r = logs.uploads[logs.upload_count];
    begin_record(r, x, y, w, h);
    r.ra = reg(31);
    r.s2 = reg(18);
    r.a0 = reg(4);
    r.a1 = reg(5);
    for (int i = 0; i < 10 && logs.cpu; ++i) r.stack[i] = ram_word(r.sp + 4u * (uint32_t)i);
    logs.upload_current = logs.upload_count++;
}

void gpu_log_upload_word(uint32_t word) {
    if (logs.upload_current < 0) return;
    GpuUploadRecord& r = logs.uploads[logs.upload_current];
    // Only the first four words are kept, while the count goes on.
    if (r.words < 4) r.first_words[r.words] = word;
    ++r.words;
}

void gpu_log_download_start(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    begin_record(logs.downloads[logs.download_total % GPU_DOWNLOAD_RING_SIZE], x, y, w, h);
    ++logs.download_total;
    logs.download_current = true;
}

void gpu_log_download_read(uint32_t value, bool ended) {
    if (!logs.download_current) return;
    // The total was already raised at the start, so the open record is at total - 1.
    GpuDownloadRecord& r = logs.downloads[(logs.download_total - 1) % GPU_DOWNLOAD_RING_SIZE];
    if (r.reads < 4) r.first_reads[r.reads] = value;
    ++r.reads;
    if (ended) logs.download_current = false;
}

extern "C" {

void gpu_set_cpu_context(cpu_state* cpu) { logs.cpu = cpu; }

int gpu_upload_log_count(void) { return logs.upload_count; }

int gpu_upload_log_record(int index, GpuUploadRecord* out) {
    if (index < 0 || index >= logs.upload_count || !out) return 0;
    *out = logs.uploads[index];
    return 1;
}

uint64_t gpu_download_ring_count(void) { return logs.download_total; }

int gpu_download_ring_record(uint64_t n, GpuDownloadRecord* out) {
    // n is tested against the total first, so the subtraction cannot wrap. After 300 downloads, n
    // = 44 is the oldest still held (300 - 44 = 256) and 43 is refused.
    if (!out || n >= logs.download_total || logs.download_total - n > GPU_DOWNLOAD_RING_SIZE)
        return 0;
    *out = logs.downloads[n % GPU_DOWNLOAD_RING_SIZE];
    return 1;
}

void gpu_transfer_logs_clear(void) {
    // The context belongs to the setup and not to the logs, so it outlives the clear.
    cpu_state* cpu = logs.cpu;
    logs = TransferLogs{};
    logs.cpu = cpu;
}

}  // extern "C"
