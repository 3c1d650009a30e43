// The native parts of the run report: the fault record and the scan of the native
// stack for return addresses into the program's own code.
#include <cstring>

#include "core/report/report_text.h"
#include "core/report/run_report.h"
#include "core/report/run_report_internal.h"
#include "platform/native_image.h"

namespace {

// The fault scan reads at most 512 eight-byte words, 4096 bytes upward from the faulting stack
// pointer, and stops sooner once 24 entries are printed.
constexpr int kFaultScanWords = 512;
constexpr int kFaultScanEntries = 24;
constexpr int kMaxCandidates = 300000;
constexpr int kMaxRuns = 256;
constexpr int kHistogramSize = 24;

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The two stack scans read words the address sanitizer keeps poisoned (other frames'
// red zones); the reads are deliberate, so this one reader is left unchecked.
__attribute__((no_sanitize("address"))) uintptr_t stack_word(uintptr_t at) {
    // The load is unconditional, so callers pass an eight-byte aligned address whose whole word
    // lies inside the stack bounds. The volatile access keeps the compiler from dropping or
    // repeating the read.
    return *reinterpret_cast<const volatile uintptr_t*>(at);
}

// The bytes before `ret` form a call instruction whose return address it is.
bool follows_call(uintptr_t ret) {
    // Reads up to six bytes before `ret`, which must be mapped; report_native_stack ensures this
    // with its text range test. It matches byte patterns only, so a stale or accidental stack word
    // can pass too.
    const auto* p = reinterpret_cast<const uint8_t*>(ret);
    if (p[-5] == 0xE8) return true;                                        // call rel32
    if (p[-3] == 0xFF && ((p[-2] >= 0xD0 && p[-2] <= 0xD7) ||              // call reg
                          (p[-2] >= 0x10 && p[-2] <= 0x17)))               // call [reg]
        return true;
    if (p[-6] == 0xFF && p[-5] == 0x15) return true;                       // call [rip+d32]
    if (p[-4] == 0xFF && p[-3] >= 0x50 && p[-3] <= 0x57) return true;      // call [reg+d8]
    return false;
}

}  // namespace

extern "C" {

void report_append_fault(char* buf, size_t cap, size_t* pos, const platform_native_fault* f) {
    uintptr_t stack_lo = 0, stack_hi = 0;
    // Both bounds start at 0. If the call leaves them so, no stack pointer is below stack_hi and
    // the scan further down yields an empty array.
    platform_thread_stack_bounds(&stack_lo, &stack_hi);
    static const char* const access_names[] = {"read", "write", "execute"};
    // A fault that is no memory access prints "?" and a fault address of 0. An access number
    // outside 0 to 2 is shown as "execute", which also keeps the table index in range.
    const char* access =
        f->access_fault ? access_names[f->access >= 0 && f->access <= 2 ? f->access : 2] : "?";
    // Pointers print in the fixed-width upper-case form, the same on every host.
    report_append(buf, cap, pos,
                  "  \"seh\": {\n    \"code\": \"0x%08lX\",\n    \"address\": \"%016llX\",\n"
                  "    \"access\": \"%s\",\n    \"fault_addr\": \"0x%016llX\",\n"
                  "    \"rip\": \"0x%llX\",\n    \"rsp\": \"0x%llX\",\n"
                  "    \"stack_base\": \"0x%llX\",\n    \"stack_limit\": \"0x%llX\",\n",
                  (unsigned long)f->code, (unsigned long long)f->address, access,
                  (unsigned long long)(f->access_fault ? f->fault_addr : 0),
                  (unsigned long long)f->rip, (unsigned long long)f->rsp,
                  (unsigned long long)stack_hi, (unsigned long long)stack_lo);
    report_append(buf, cap, pos,
                  "    \"thread_id\": %lu,\n    \"registers\": {\"rax\":\"0x%llX\",\"rcx\":\"0x%llX\","
                  "\"rdx\":\"0x%llX\",\"r8\":\"0x%llX\",\"r9\":\"0x%llX\"},\n",
                  f->thread_id, (unsigned long long)f->rax, (unsigned long long)f->rcx,
                  (unsigned long long)f->rdx, (unsigned long long)f->r8,
                  (unsigned long long)f->r9);
    char path[1024];
    uintptr_t base = 0;
    // When no image holds the address, the module prints as "?" with offset 0, so the raw address
    // is not passed off as an offset.
    const bool found = platform_image_of(f->address, path, sizeof path, &base);
    char module[REPORT_NAME_LIMIT + 1];
    report_escape(found ? path : "?", module, REPORT_NAME_LIMIT, REPORT_DROP_CONTROLS);
    report_append(buf, cap, pos,
                  "    \"module\": \"%s\",\n    \"module_base\": \"%016llX\",\n"
                  "    \"module_offset\": \"0x%llX\",\n    \"stack_scan\": [",
                  module, (unsigned long long)base,
                  (unsigned long long)(found ? f->address - base : 0));
    int entries = 0;
    // Rounds down to a word boundary: a stack pointer of 0x1005 starts the scan at 0x1000.
    const uintptr_t sp = uintptr_t(f->rsp) & ~uintptr_t(7);
    if (sp >= stack_lo && sp < stack_hi) {
        for (int i = 0; i < kFaultScanWords && entries < kFaultScanEntries; ++i) {
            const uintptr_t at = sp + uintptr_t(i) * 8;
            // A word that would reach past the top of the stack is not read, and every later one
            // would lie higher still, so the scan ends.
            if (at + 8 > stack_hi) break;
            const uintptr_t word = stack_word(at);
            // The cheap test goes first: values up to 0xFFFF, such as small integers and nulls,
            // never reach the platform query.
            if (word <= 0xFFFF || !platform_address_executable(word)) continue;
            uintptr_t image_base = 0;
            // Executable memory that belongs to no image has no base to subtract and is skipped.
            // `path` and `module` can be reused here because the faulting module is already
            // printed.
            if (!platform_image_of(word, path, sizeof path, &image_base)) continue;
            report_escape(base_name(path), module, REPORT_NAME_LIMIT, REPORT_DROP_CONTROLS);
            report_append(buf, cap, pos, "%s\n      {\"module\": \"%s\", \"offset\": \"0x%llX\"}",
                          entries ? "," : "", module,
                          (unsigned long long)(word - image_base));
            // Counts printed entries only, so it serves both as the limit and as the test for a
            // leading comma.
            ++entries;
        }
    }
    // The member ends with a comma, so the caller must write another member after it.
    report_append(buf, cap, pos, "\n    ]\n  },\n");
}

// Walks the stack upward from `start`, or from this function's frame when it is null, and keeps
// words that look like return addresses. Equal neighbours fold into runs, with rejected words
// between them ignored: candidates A, A, B, A print as runs A 2, B 1, A 1, while the histogram
// shows A 3, B 1.
void report_native_stack(char* buf, size_t cap, size_t* pos, const void* start) {
    uintptr_t base = 0, text_lo = 0, text_hi = 0;
    platform_program_text(&base, &text_lo, &text_hi);
    report_append(buf, cap, pos,
                  "  \"native_stack\": {\n    \"module_base\": \"0x%llX\",\n"
                  "    \"text_lo_rva\": \"0x%llX\",\n    \"text_hi_rva\": \"0x%llX\",\n"
                  "    \"frames\": [",
                  (unsigned long long)base, (unsigned long long)(text_lo ? text_lo - base : 0),
                  (unsigned long long)(text_hi ? text_hi - base : 0));
    // Holds the first 24 distinct addresses in stack order, not the 24 most frequent. Later ones
    // count only in the total and the runs.
    struct bucket {
        uint32_t rva;
        uint32_t n;
    } histogram[kHistogramSize];
    int buckets = 0, total = 0, runs = 0, run_n = 0;
    uint32_t run_rva = 0;
    // Does nothing before the first candidate or once 256 runs are out, so "runs_emitted" counts
    // printed runs and may fall short of those found.
    auto emit_run = [&] {
        if (run_n == 0 || runs >= kMaxRuns) return;
        report_append(buf, cap, pos, "%s{\"rva\":\"0x%X\",\"n\":%d}", runs ? "," : "", run_rva,
                      run_n);
        ++runs;
    };
    uintptr_t stack_lo = 0, stack_hi = 0;
    uintptr_t sp = uintptr_t(start ? start : __builtin_frame_address(0)) & ~uintptr_t(7);
    if (text_hi > text_lo && platform_thread_stack_bounds(&stack_lo, &stack_hi) &&
        sp >= stack_lo && sp < stack_hi) {
        for (; sp + 8 <= stack_hi && total < kMaxCandidates; sp += 8) {
            const uintptr_t word = stack_word(sp);
            // The range test must come before follows_call, which dereferences the word. Starting
            // seven bytes into the text keeps its look-back of six inside the text.
            if (word < text_lo + 7 || word >= text_hi || !follows_call(word)) continue;
            ++total;
            const uint32_t rva = uint32_t(word - base);
            int b = 0;
            while (b < buckets && histogram[b].rva != rva) ++b;
            if (b < buckets)
                ++histogram[b].n;
            else if (buckets < kHistogramSize)
                histogram[buckets++] = {rva, 1};
            if (run_n && rva == run_rva) {
                ++run_n;
                continue;
            }
            emit_run();
            run_rva = rva;
            run_n = 1;
        }
    }
    // The loop writes a run only when a different address follows, so the last one is still
    // pending here.
    emit_run();
    report_append(buf, cap, pos,
                  "],\n    \"total_frames\": %d,\n    \"runs_emitted\": %d,\n    \"histogram\": [",
                  total, runs);
    for (int b = 0; b < buckets; ++b)
        report_append(buf, cap, pos, "%s{\"rva\":\"0x%X\",\"n\":%u}", b ? "," : "",
                      histogram[b].rva, histogram[b].n);
    report_append(buf, cap, pos, "]\n  },\n");
}

}  // extern "C"
