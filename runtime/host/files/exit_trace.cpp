/*
 * Builds the exit report as JSON in one string, then writes it with a single call. Registers come
 * first, then the trace tail from oldest to newest, then the stack window.
 */
#include "host/files/exit_trace.h"

#include <cstdio>

#include "core/dispatch/site_tables.h"
#include "core/report/report_paths.h"

namespace {

void appendf(std::string& out, const char* format, auto... args) {
    char line[256];
    const int n = std::snprintf(line, sizeof line, format, args...);
    // snprintf returns the length it wanted, so a line that was cut appends 255 characters; a
    // negative result appends nothing.
    if (n > 0) out.append(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

}  // namespace

std::string exit_trace_text(cpu_state* cpu) {
    const unsigned long long seq = fntrace_total();
    std::string out;
    appendf(out,
            "{\n  \"final_pc\": \"0x%08X\",\n  \"final_ra\": \"0x%08X\",\n  \"final_sp\": \"0x%08X\",\n"
            "  \"fntrace_seq\": %llu,\n  \"tail\": [\n",
            cpu->pc, cpu->r[31], cpu->r[29], seq);
    const unsigned long long count = seq < EXIT_TRACE_TAIL ? seq : EXIT_TRACE_TAIL;
    for (unsigned long long i = 0; i < count; ++i) {
        // With seq 1000 this runs from 872 to 999; with seq 5, from 0 to 4.
        const unsigned long long n = seq - count + i;
        const fntrace_record* e = fntrace_entry(n);
        const fntrace_record zero{};
        // An absent entry prints as zeros, so the array keeps its length.
        if (!e) e = &zero;
        appendf(out,
                "    {\"seq\":%llu,\"frame\":%u,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\","
                "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\"}%s\n",
                n, e->frame, e->pc, e->ra, e->sp, e->a0, e->a1, i + 1 < count ? "," : "");
    }
    out += "  ],\n  \"stack\": [\n";
    // Starts 64 bytes below sp, rounded down to a word: 0x801FFF02 gives 0x801FFEC0, and the 40th
    // word is at 0x801FFF5C.
    const uint32_t base = (cpu->r[29] - 64u) & ~3u;
    for (uint32_t i = 0; i < EXIT_TRACE_STACK_WORDS; ++i) {
        const uint32_t addr = base + i * 4u;
        const uint32_t value = cpu->read32 ? cpu->read32(addr) : 0u;
        appendf(out, "    {\"addr\":\"0x%08X\",\"val\":\"0x%08X\"}%s\n", addr, value,
                i + 1 < EXIT_TRACE_STACK_WORDS ? "," : "");
    }
    out += "  ]\n}\n";
    return out;
}

void write_exit_trace(cpu_state* cpu) {
    char path[REPORT_PATH_MAX];
    data_path(EXIT_TRACE_FILE, path, sizeof path);
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return;
    const std::string text = exit_trace_text(cpu);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}
