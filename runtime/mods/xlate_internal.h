// The translation module's one state record: the tables the files give, the captured
// texts and the counters. `lock` guards everything but the atomics.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace xlate_detail {

enum class TextTerminator : uint32_t { none = 0, nul = 1, ffff = 2 };

struct TranslationEntry {
    std::string text;
    TextTerminator term = TextTerminator::nul;
};

struct GlyphLabel {
    uint32_t address = 0, width = 0;
    std::vector<uint8_t> source;
    std::string text;
    bool patched = false;
};

struct VramPatch {
    int32_t x = 0, y = 0, w = 0, h = 0;
    std::vector<uint16_t> source, replacement;
    uint64_t applied = 0;
};

struct InplaceMessage {
    uint32_t address = 0;
    std::vector<uint8_t> source;
    std::string text;
    TextTerminator term = TextTerminator::nul;
    bool patched = false;
};

struct MessageSeparator {
    uint32_t address = 0;
    bool done = false;
};

constexpr size_t kCaptureBytes = 96;
constexpr size_t kCaptureLimit = 60000;

struct CapturedText {
    uint64_t hash = 0;
    uint8_t bytes[kCaptureBytes] = {};
    uint16_t stored_len = 0, len = 0;
    uint32_t addr = 0, pc = 0, ra = 0, frame = 0;
    uint64_t count = 0;
    uint32_t kind = 0;
    bool translated = false;
};

constexpr size_t kRingSize = 32;

struct XlateState {
    std::mutex lock;
    std::string language, folder;
    std::atomic<bool> apply{false}, capture{false};
    std::unordered_map<uint64_t, TranslationEntry> table;
    std::vector<GlyphLabel> glyphs;
    std::vector<VramPatch> patches;
    std::vector<InplaceMessage> inplace;
    std::vector<MessageSeparator> separators;
    std::atomic<size_t> patch_count{0};
    int32_t glyphs_pending = 0, inplace_pending = 0, separators_pending = 0;
    std::vector<CapturedText> captured;
    std::unordered_map<uint64_t, size_t> captured_index;
    std::atomic<uint32_t> ring[kRingSize] = {};
    std::atomic<uint32_t> ring_next{0};
    std::atomic<uint64_t> calls{0}, hits{0};
};

XlateState& xlate_state();

// Caller holds the lock: rebuilds every table from the folder and prints the
// "[xlate] loaded" line.
void xlate_load_tables();
// The entry of a hash; false when the table has none (caller holds the lock).
bool xlate_lookup(uint64_t hash, TranslationEntry* out);
// Puts the entry hook in or takes it out as the two flags say, once installed.
void xlate_hook_refresh();
// The three RAM passes for the work still pending (caller holds the lock).
void xlate_ram_passes();
// The VRAM patch pass over the rectangle (all patches when forced); the patches written.
int xlate_vram_pass(int x, int y, int w, int h, bool forced);

// Digit pairs to bytes; any character but a hexadecimal digit empties the value, a
// trailing odd digit is ignored.
std::vector<uint8_t> xlate_parse_hex(const std::string& text);
// Bytes to 16-bit words low byte first; none for an odd count.
std::vector<uint16_t> xlate_parse_hex16(const std::vector<uint8_t>& bytes);

// Back to the state of a fresh process (tests): tables, captures, counters, flags.
void xlate_reset();

}  // namespace xlate_detail
