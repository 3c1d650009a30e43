// The data-shard recorder, inert: its limits and poison reasons, statistics and folder.
#include "core/bus/datashard.h"
#include "core/bus/mem_hooks.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bus/mem.h"


namespace {

// Tracks, byte by byte, what a stretch of guest execution reads before writing it. Guest addresses
// become one index, RAM first and the scratchpad behind it, which selects an entry in the per-byte
// arrays of R. Arming sizes those arrays and raises the recording flag; from then on the notes
// mark bytes, keep first-read values and charge a budget. An I/O access, a DMA or thread report or
// an overrun budget poisons the recording, and later notes return early until it is armed again.
constexpr uint32_t kRamSpan = 0x800000, kIndexSize = kRamSpan + MEM_SCRATCHPAD_SIZE, kPages = (kIndexSize + 4095) / 4096;
constexpr uint32_t kScratch = 0x1F800000, kIoLo = 0x1F801000, kIoHi = 0x1F802FFF, kBios = 0x1FC00000;
// kReasons counts the reasons and sizes R.poison, so a new reason goes before it.
enum Reason { kMmio, kDma, kThread, kBudget, kStale, kReasons };
enum Kind { kIndex, kIo, kIgnore };

struct Recorder {
    uint32_t poisoned = 0, key = 0, poison_key = 0, bytes = 0;
    int enabled = 0;
    std::vector<uint8_t> first, written, copy, page_flags;
    std::vector<uint32_t> touched;
    uint64_t enters = 0, replays = 0, armed = 0, good = 0, bad = 0, verify_fail = 0, replayed = 0, credited = 0;
    uint32_t shards = 0;
    uint32_t poison[kReasons]{};
} R;

// Dropping the top three bits folds the address segments together: 0x80001234 gives index 0x1234,
// and 0x9F800010 gives 0x800010 in the scratchpad.
Kind classify(uint32_t address, uint32_t* index) {
    const uint32_t phys = address & 0x1FFFFFFFu;
    if (phys < kRamSpan) {
        *index = phys & mem_ram_mask() & 0x7FFFFFu;
        return kIndex;
    }
    if (phys - kScratch < MEM_SCRATCHPAD_SIZE) {
        *index = kRamSpan + (phys - kScratch);
        return kIndex;
    }
    if (phys >= kIoLo && phys <= kIoHi) return kIo;
    return phys >= kBios ? kIgnore : kIo;
}

bool off() { return !mem_fast_path.datashard_recording || R.poisoned; }

// The recording flag stays set; R.poisoned is what makes off() true, so one recording is counted
// as bad at most once.
void poison(Reason why) {
    ++R.bad;
    ++R.poison[why];
    R.poisoned = 1;
    R.poison_key = R.key;
}

uint8_t byte_at(uint32_t index) {
    const uint8_t* base = index < kRamSpan ? mem_ram() : mem_scratchpad();
    const uint32_t at = index < kRamSpan ? index : index - kRamSpan;
    return base ? base[at] : 0;
}

// Counts one more recorded byte and flags its page; false once over the budget.
bool count_byte(uint32_t index) {
    const uint32_t page = index >> 12;
    if (!R.page_flags[page]) {
        R.page_flags[page] = 1;
        R.touched.push_back(page);
    }
    // A byte first read and later written is charged twice, once by each note.
    if (++R.bytes > DATASHARD_BUDGET) {
        poison(kBudget);
        return false;
    }
    return true;
}

template <typename Each>
void each_byte(uint32_t address, uint32_t bytes, Each each) {
    uint32_t index = 0;
    const Kind kind = classify(address, &index);
    if (kind == kIgnore) return;
    if (kind == kIo) return poison(kMmio);
    for (uint32_t i = 0; i < bytes && index + i < kIndexSize; ++i)
        if (!each(index + i)) return;
}

}  // namespace

extern "C" {

void datashard_note_read(uint32_t address, uint32_t bytes) {
    if (off()) return;
    each_byte(address, bytes, [](uint32_t i) {
        // A byte the stretch wrote itself is no input, and a repeated read must not replace the
        // first copy.
        if (R.written[i] || R.first[i]) return true;
        R.first[i] = 1;
        // The value comes from memory as it stands now, so the note must run before anything
        // overwrites the byte.
        R.copy[i] = byte_at(i);
        return count_byte(i);
    });
}

void datashard_note_range(uint32_t address, uint32_t bytes) {
    if (off()) return;
    each_byte(address, bytes, [](uint32_t i) {
        if (R.written[i]) return true;
        R.written[i] = 1;
        return count_byte(i);
    });
}

void datashard_poison_dma(void) {
    if (!off()) poison(kDma);
}
void datashard_poison_thread(void) {
    if (!off()) poison(kThread);
}

void datashard_set_enabled(int value) { R.enabled = value; }

int datashard_stats(char* buffer, unsigned size) {
    using ull = unsigned long long;
    // The result is the full length even when the text was cut, so a value of size or more means
    // truncation.
    return std::snprintf(buffer, size,
                         "\"enabled\":%d,\"enters\":%llu,\"replays\":%llu,\"captures_armed\":%llu,\"captures_ok\":%llu,"
                         "\"captures_poisoned\":%llu,\"verify_fail\":%llu,\"shards\":%u,\"bytes_replayed\":%llu,"
                         "\"cyc_credited\":%llu,\"recording\":%d,\"last_key\":\"0x%08X\",\"last_poison_key\":\"0x%08X\","
                         "\"poison_mmio\":%u,\"poison_dma\":%u,\"poison_thread\":%u,\"poison_budget\":%u,"
                         "\"poison_stale\":%u",
                         R.enabled, ull(R.enters), ull(R.replays), ull(R.armed), ull(R.good), ull(R.bad),
                         ull(R.verify_fail), R.shards, ull(R.replayed), ull(R.credited), int(mem_fast_path.datashard_recording),
                         R.key, R.poison_key, R.poison[kMmio], R.poison[kDma], R.poison[kThread], R.poison[kBudget],
                         R.poison[kStale]);
}

int datashard_dir_init(const char* cache_dir, const char* game_id) {
    char path[1024];
    const int n = std::snprintf(path, sizeof path, "%s/%s/datashards", cache_dir ? cache_dir : "", game_id ? game_id : "");
    if (n < 0 || size_t(n) >= sizeof path) return 0;
    std::error_code ec;
    // Folders that already exist leave ec clear and count as success.
    std::filesystem::create_directories(path, ec);
    return !ec;
}

void datashard_arm_for_test(uint32_t key) {
    // The arrays get their full size before the flag is raised below, because the notes index them
    // without a bounds check.
    R.first.assign(kIndexSize, 0);
    R.written.assign(kIndexSize, 0);
    R.copy.assign(kIndexSize, 0);
    R.page_flags.assign(kPages, 0);
    R.touched.clear();
    R.bytes = 0;
    R.poisoned = 0;
    R.key = key;
    ++R.armed;
    mem_fast_path.datashard_recording = 1;
}

void datashard_reset(void) {
    R = Recorder{};
    mem_fast_path.datashard_recording = 0;
}

int datashard_first_read(uint32_t index, uint8_t* value) {
    // Before any arming the array is empty, so the size test also covers that case.
    if (index >= R.first.size() || !R.first[index]) return 0;
    if (value) *value = R.copy[index];
    return 1;
}

}  // extern "C"
