// The translations written in place: fixed-width labels, in-place messages and message
// separators in RAM once their expected bytes appear, and whole pictures in VRAM after the
// uploads that bring their source pixels.
#include <algorithm>
#include <cstring>

#include "core/bus/code_pages.h"
#include "gpu/gpu_queries.h"
#include "gpu/renderer/renderer.h"
#include "mods/xlate.h"
#include "mods/xlate_codec.h"

namespace xlate_detail {

namespace {

// The range is checked before the first read, and zero bytes match at any address, so callers
// depend on the loader refusing empty sources.
bool holds(const GuestRam& ram, uint32_t addr, const uint8_t* bytes, size_t n) {
    if (!ram.usable_range(addr, n)) return false;
    for (size_t i = 0; i < n; ++i)
        if (ram.at(addr + uint32_t(i)) != bytes[i]) return false;
    return true;
}

// Written bytes become part of the reference image, so the pages do not read as changed code.
void write_bytes(const GuestRam& ram, uint32_t addr, const std::vector<uint8_t>& bytes, size_t refresh) {
    // refresh may be larger than the number of bytes written: inplace_pass passes two more than
    // its text, to cover the terminator.
    for (size_t i = 0; i < bytes.size(); ++i) ram.at(addr + uint32_t(i)) = bytes[i];
    mem_refresh_reference_image(addr & 0x1FFFFFFFu & ram.mask, &ram.at(addr), uint32_t(refresh));
}

// Recounts the open labels on each pass; at zero, xlate_ram_passes stops calling it. A patched
// label is not looked at again until the tables are reloaded.
void glyph_pass(const GuestRam& ram) {
    XlateState& s = xlate_state();
    int32_t pending = 0;
    for (GlyphLabel& g : s.glyphs) {
        if (g.patched || g.text.empty() || !g.width) continue;
        // The source must fit in the width, and the whole width must be usable, because the padded
        // text can reach beyond the bytes compared.
        if (g.width >= g.source.size() && holds(ram, g.address, g.source.data(), g.source.size()) &&
            ram.usable_range(g.address, g.width)) {
            const std::vector<uint8_t> out = xlate_encode_fixed(g.text, g.width);
            if (!out.empty() && out.size() <= g.width) {
                write_bytes(ram, g.address, out, out.size());
                g.patched = true;
                continue;
            }
        }
        ++pending;
    }
    s.glyphs_pending = pending;
}

// Writes each message over its source once, cut or padded to fit. With an 8-byte source, "AB"
// becomes 4 bytes, is padded to 8, and its terminator goes at offset 8.
void inplace_pass(const GuestRam& ram) {
    XlateState& s = xlate_state();
    int32_t pending = 0;
    for (InplaceMessage& m : s.inplace) {
        if (m.patched || m.text.empty() || m.source.empty()) continue;
        const size_t n = m.source.size();
        if (!holds(ram, m.address, m.source.data(), n)) {
            ++pending;
            continue;
        }
        std::vector<uint8_t> out = xlate_encode_inplace(m.text);
        while (out.size() > n) out.resize(out.size() >= 2 ? out.size() - 2 : 0);
        // Set before the empty test, so a source too short for one pair is not tried again on
        // every pass.
        m.patched = true;
        if (out.empty()) continue;
        // With no terminator the text is not padded either, and source bytes beyond it stay in
        // RAM.
        if (m.term != TextTerminator::none)
            while (out.size() + 2 <= n) out.insert(out.end(), {0x40, 0x81});
        const size_t length = out.size();
        const uint32_t end = m.address + uint32_t(length);
        if (m.term == TextTerminator::ffff && ram.usable_range(end, 2))
            out.insert(out.end(), {0xFF, 0xFF});
        else if (m.term == TextTerminator::nul && ram.usable(end))
            out.push_back(0);
        write_bytes(ram, m.address, out, length + 2);
    }
    s.inplace_pending = pending;
}

void separator_pass(const GuestRam& ram) {
    static const uint8_t kSpace[2] = {0x40, 0x81};  // a full-width space, low byte first
    XlateState& s = xlate_state();
    int32_t pending = 0;
    for (MessageSeparator& sep : s.separators) {
        if (sep.done) continue;
        if (holds(ram, sep.address, kSpace, 2)) {
            write_bytes(ram, sep.address, {0xFF, 0xFF}, 2);
            sep.done = true;
            continue;
        }
        ++pending;
    }
    s.separators_pending = pending;
}

// Source pixels are stored row by row; the loader guarantees w * h of them, so the index stays in
// range.
bool pixels_match(const VramPatch& p) {
    for (int32_t j = 0; j < p.h; ++j)
        for (int32_t i = 0; i < p.w; ++i)
            if (gpu_vram_pixel(p.x + i, p.y + j) != p.source[size_t(j) * size_t(p.w) + size_t(i)]) return false;
    return true;
}

}  // namespace

// The caller holds the lock. Each pass runs only while its counter is above zero, so finished work
// costs one comparison.
void xlate_ram_passes() {
    XlateState& s = xlate_state();
    const GuestRam ram = guest_ram();
    if (!ram.base) return;
    if (s.glyphs_pending > 0) glyph_pass(ram);
    if (s.inplace_pending > 0) inplace_pass(ram);
    if (s.separators_pending > 0) separator_pass(ram);
}

int xlate_vram_pass(int x, int y, int w, int h, bool forced) {
    int written = 0;
    for (VramPatch& p : xlate_state().patches) {
        // The upload must cover the whole picture. For a 64-wide patch at x 640, an upload of 32
        // columns from 640 ends at 672, short of 704, and is passed over.
        const bool inside = p.x >= x && p.y >= y && x + w >= p.x + p.w && y + h >= p.y + p.h;
        // Patches are never marked done: the pixels are compared anew each time, so a picture
        // uploaded again is replaced again.
        if (!(forced || inside) || !pixels_match(p)) continue;
        for (int32_t j = 0; j < p.h; ++j)
            for (int32_t i = 0; i < p.w; ++i)
                renderer_vram_write_pixel(p.x + i, p.y + j, p.replacement[size_t(j) * size_t(p.w) + size_t(i)]);
        ++p.applied;
        ++written;
    }
    return written;
}

}  // namespace xlate_detail

using namespace xlate_detail;

extern "C" void xlate_apply_vram_patches(int x, int y, int w, int h) {
    XlateState& s = xlate_state();
    // Both atomics are read before locking, so uploads with nothing to patch skip the mutex.
    // patch_count exists for this, as the vector itself may be read only under the lock.
    if (!s.patch_count.load(std::memory_order_relaxed) || !s.apply.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> hold(s.lock);
    xlate_vram_pass(x, y, w, h, false);
}
