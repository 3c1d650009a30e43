// The function-entry hook of text translation: texts passed in a0..a3 are recorded for
// translators and, where a translation exists, swapped for it in free stack space.
#include <algorithm>
#include <cstdlib>

#include "core/dispatch/site_tables.h"
#include "core/hash/checksum.h"
#include "gpu/renderer/mod_runtime_services.h"
#include "mods/xlate.h"
#include "mods/xlate_codec.h"

namespace xlate_detail {

namespace {

constexpr uint32_t kSp = 29, kRa = 31;
constexpr uint32_t kRingSpan = kRunLimit + 4;  // a buffer with its terminator and slack
constexpr uint64_t kPassEvery = 512;

bool controls_allowed() {
    static const bool allowed = [] {
        const char* v = std::getenv("PSX_XLATE_ALLOW_NUL");
        return v && v[0] == '1';
    }();
    return allowed;
}

// A register pointing into one of the newest replacement buffers is left alone, so a
// replacement is neither captured nor replaced again.
bool in_ring(uint32_t v) {
    for (const std::atomic<uint32_t>& slot : xlate_state().ring) {
        const uint32_t b = slot.load(std::memory_order_relaxed);
        if (b && v >= b && v - b < kRingSpan) return true;
    }
    return false;
}

// The run starts a string: nothing usable before it, a 0 byte, or the end of an FF FF.
bool begins_string(const GuestRam& ram, uint32_t v) {
    const uint32_t before = v - 1;
    if (!ram.usable(before) || ram.at(before) == 0) return true;
    return ram.at(before) == 0xFF && ram.usable(before - 1) && ram.at(before - 1) == 0xFF;
}

void record(const std::vector<uint8_t>& run, uint64_t hash, TextTerminator term, uint32_t addr, uint32_t pc,
            uint32_t ra) {
    XlateState& s = xlate_state();
    const auto found = s.captured_index.find(hash);
    if (found != s.captured_index.end()) {
        CapturedText& c = s.captured[found->second];
        ++c.count;
        c.addr = addr, c.pc = pc, c.ra = ra;
        return;
    }
    if (s.captured.size() >= kCaptureLimit) return;
    CapturedText c;
    c.hash = hash;
    c.stored_len = uint16_t(std::min(run.size(), kCaptureBytes));
    std::copy(run.begin(), run.begin() + c.stored_len, c.bytes);
    c.len = uint16_t(run.size());
    c.addr = addr, c.pc = pc, c.ra = ra;
    c.frame = guest_frame_number();
    c.count = 1;
    c.kind = uint32_t(term);
    c.translated = s.table.count(hash) != 0;
    s.captured_index.emplace(hash, s.captured.size());
    s.captured.push_back(c);
}

// Control bytes outside Shift-JIS pairs (but line feed and 0x10) mean the run is not a
// plain text the game draws: it is left as it is.
bool plain_text(const std::vector<uint8_t>& run) {
    for (size_t i = 0; i < run.size(); ++i) {
        if (sjis_lead(run[i]) && i + 1 < run.size() && sjis_second(run[i + 1])) {
            ++i;
            continue;
        }
        if (run[i] < 0x20 && run[i] != 0x0A && run[i] != 0x10) return false;
    }
    return true;
}

bool write_replacement(const GuestRam& ram, cpu_state* cpu, uint32_t reg, const TranslationEntry& entry,
                       TextTerminator run_term) {
    std::vector<uint8_t> encoded;
    shift_jis_codec.encode(entry.text, &encoded);
    if (encoded.empty()) return false;
    const TextTerminator t = entry.term == TextTerminator::nul ? run_term : entry.term;
    std::vector<uint8_t> out;
    for (const uint8_t b : encoded) {
        if (b == 0x0A) {
            if (t == TextTerminator::ffff) out.insert(out.end(), {0xFE, 0xFF});
        } else if (b == 0x0C) {
            out.insert(out.end(), {0x30, 0xFC});
        } else if (b == 0x0D) {
            out.insert(out.end(), {0x10, 0xFC});
        } else {
            out.push_back(b);
        }
    }
    const uint32_t sp = cpu->r[kSp];
    if (out.empty() || out.size() > kRunLimit || sp < 0x80001000u) return false;
    const uint32_t buffer = (sp - 0x900u) & ~7u;
    if (!ram.usable(buffer) || !ram.usable(buffer + uint32_t(out.size()) + 2)) return false;
    if (t == TextTerminator::ffff)
        out.insert(out.end(), {0xFF, 0xFF});
    else
        out.push_back(0);
    for (size_t i = 0; i < out.size(); ++i) ram.at(buffer + uint32_t(i)) = out[i];
    XlateState& s = xlate_state();
    s.ring[s.ring_next.fetch_add(1, std::memory_order_relaxed) % kRingSize].store(buffer, std::memory_order_relaxed);
    cpu->r[reg] = buffer;
    return true;
}

bool hook_installed = false;

}  // namespace

// While neither capture nor translation is on, entries keep the core's plain path.
void xlate_hook_refresh() {
    if (!hook_installed) return;
    const XlateState& s = xlate_state();
    site_entry_hooks hooks = *site_tables_entry_hooks();
    hooks.text_capture = s.apply || s.capture ? capture_translation_text : nullptr;
    site_tables_set_entry_hooks(&hooks);
}

}  // namespace xlate_detail

using namespace xlate_detail;

extern "C" {

void capture_translation_text(cpu_state* cpu, uint32_t function_pc) {
    XlateState& s = xlate_state();
    const bool apply = s.apply.load(std::memory_order_relaxed), capture = s.capture.load(std::memory_order_relaxed);
    if (!apply && !capture) return;
    const GuestRam ram = guest_ram();
    if (!ram.base) return;
    const uint64_t n = s.calls.fetch_add(1, std::memory_order_relaxed);
    if (apply && n % kPassEvery == 0) {
        std::lock_guard<std::mutex> hold(s.lock);
        xlate_ram_passes();
    }
    const TextCodec& codec = shift_jis_codec;
    std::vector<uint8_t> run;
    for (uint32_t reg = 4; reg <= 7; ++reg) {
        const uint32_t v = cpu->r[reg];
        if (!ram.usable(v) || !codec.is_text_start(ram.at(v)) || in_ring(v)) continue;
        TextTerminator term = TextTerminator::nul;
        if (!codec.scan_run(ram, v, &run, &term)) continue;
        const uint64_t h = xlate_hash(run.data(), run.size());
        if (capture && begins_string(ram, v) && (!codec.accept_capture || codec.accept_capture(run.data(), run.size()))) {
            std::lock_guard<std::mutex> hold(s.lock);
            record(run, h, term, v, function_pc, cpu->r[kRa]);
        }
        if (!apply) continue;
        TranslationEntry entry;
        {
            std::lock_guard<std::mutex> hold(s.lock);
            if (!xlate_lookup(h, &entry)) continue;
        }
        if (term != TextTerminator::ffff && !controls_allowed() && !run.empty() && !plain_text(run)) continue;
        if (write_replacement(ram, cpu, reg, entry, term)) s.hits.fetch_add(1, std::memory_order_relaxed);
    }
}

void xlate_install(void) {
    hook_installed = true;
    xlate_hook_refresh();
    mods_set_vram_upload_work(xlate_apply_vram_patches);
}

}  // extern "C"
