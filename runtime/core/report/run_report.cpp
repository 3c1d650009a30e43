/*
 * Builds the run's JSON report in one static buffer and writes it to disk for each way a run can
 * end. The append functions run in a fixed order, each adding members that end in a comma, until
 * append_histories closes the object. Two shared flags steer this: busy admits one writer at a
 * time, and fatal_state lets the first fatal text win and keeps the normal exit from replacing a
 * fatal report. The exit paths at the end differ in their reason and in whether they record a
 * fatal text and request a freeze dump.
 */
#include "core/report/run_report.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/cpu/cpu_state.h"
#include "core/report/freeze_watchdog.h"
#include "core/report/report_paths.h"
#include "core/report/report_sources.h"
#include "core/report/report_text.h"
#include "core/report/run_report_internal.h"
#include "platform/thread.h"

#ifndef MORVELANT_VERSION
#define MORVELANT_VERSION "0.1.0"
#endif

namespace {

// These size the local arrays and are also the maximum given to the producers, so both change
// together.
constexpr uint32_t kRecentMax = 64, kDispatchMax = 256, kUnknownMax = 50, kMissesMax = 50;

struct run_report_state {
    char buffer[RUN_REPORT_BUFFER_SIZE];
    size_t position;
    // Tested without waiting: a crash handler interrupting the writer on the same thread would
    // otherwise wait for itself forever.
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    std::atomic<int> fatal_state{0};  // 0 none, 1 being set, 2 set
    char fatal_text[4096];
};

run_report_state report;

// The literals join at compile time into the form "0.1.0 (date time)"; the date is that of this
// file's own compilation.
const char kBuild[] = MORVELANT_VERSION " (" __DATE__ " " __TIME__ ")";

// Appends to the shared report buffer, so it may be called only while busy is held. False means
// the piece was dropped whole; most callers carry on without it.
bool put(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool put(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int ok = report_append_v(report.buffer, sizeof report.buffer, &report.position, format,
                                   args);
    va_end(args);
    return ok != 0;
}

// Writes the buffer's first `size` bytes; a report that cannot be written is skipped.
void save(const char* text, size_t size) {
    char path[REPORT_PATH_MAX];
    data_path(RUN_REPORT_FILE, path, sizeof path);
    // "wb" empties an existing file, so the second save replaces the first one entirely instead of
    // adding to it.
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(text, 1, size, f);
        std::fclose(f);
    }
}

void append_header(const char* reason) {
    char escaped[REPORT_REASON_LIMIT + 1];
    report_escape_reason(reason, escaped, sizeof escaped);
    const char* degraded_reason = nullptr;
    const int degraded =
        report_source.autocompile_degraded ? report_source.autocompile_degraded(&degraded_reason)
                                           : 0;
    char degraded_text[REPORT_DEGRADED_LIMIT + 1];
    // The texts are escaped before formatting because %s copies quotes and backslashes unchanged,
    // which would end the JSON string early. A null reason comes out empty.
    report_escape(degraded ? degraded_reason : "", degraded_text, REPORT_DEGRADED_LIMIT,
                  REPORT_SPACE_CONTROLS);
    char stamp[32];
    platform_utc_timestamp(stamp, sizeof stamp);
    report_interp_unsupported interp{};
    const bool has_interp =
        report_source.interp_unsupported && report_source.interp_unsupported(&interp);
    char interp_reason[REPORT_NAME_LIMIT + 1];
    report_escape(has_interp && interp.reason ? interp.reason : "(none)", interp_reason,
                  REPORT_NAME_LIMIT, REPORT_DROP_CONTROLS);
    put("{\n  \"reason\": \"%s\",\n  \"exit_origin\": \"%s\",\n  \"autocompile_degraded\": %d,\n"
        "  \"autocompile_degraded_reason\": \"%s\",\n  \"build\": \"%s\",\n"
        "  \"timestamp\": \"%s\",\n  \"frame\": %llu,\n  \"dispatch_depth\": %d,\n"
        "  \"last_func_addr\": \"0x%08X\",\n  \"last_store_pc\": \"0x%08X\",\n"
        "  \"interp_unsupported\": {\n    \"midblock_count\": %llu,\n    \"pc\": \"0x%08X\",\n"
        "    \"insn\": \"0x%08X\",\n    \"reason\": \"%s\",\n    \"block_entry\": \"0x%08X\",\n"
        "    \"entry_ra\": \"0x%08X\",\n    \"entry_sp\": \"0x%08X\",\n"
        "    \"insns_into_block\": %u\n  },\n",
        escaped, report_exit_origin(), degraded ? 1 : 0, degraded_text, kBuild, stamp,
        (unsigned long long)report_frame_count(), dispatch_depth, current_func, last_store_pc,
        (unsigned long long)interp.midblock_count, interp.pc, interp.insn, interp_reason,
        interp.block_entry, interp.entry_ra, interp.entry_sp, interp.insns_into_block);
}

void append_cpu(const cpu_state* cpu) {
    if (!cpu) {
        put("  \"cpu\": null,\n");
        return;
    }
    // Bit 0 of the status register is printed as "iec" and bit 10 as "im2": 0x00000401 gives 1 for
    // both.
    const uint32_t sr = cpu->cop0[COP0_SR];
    put("  \"cpu\": {\n");
    put("    \"pc\": \"0x%08X\",\n    \"hi\": \"0x%08X\",\n    \"lo\": \"0x%08X\",\n"
        "    \"sr\": \"0x%08X\",\n    \"cause\": \"0x%08X\",\n    \"epc\": \"0x%08X\",\n"
        "    \"iec\": %u,\n    \"im2\": %u,\n    \"gpr\": [",
        cpu->pc, cpu->hi, cpu->lo, sr, cpu->cop0[COP0_CAUSE], cpu->cop0[COP0_EPC], sr & 1u,
        (sr >> 10) & 1u);
    for (int i = 0; i < 32; ++i) put("%s\"0x%08X\"", i ? "," : "", cpu->r[i]);
    put("]\n  },\n");
}

void append_peeks(const cpu_state* cpu) {
    report_peek_plan plans[REPORT_PEEK_COUNT];
    report_plan_peeks(cpu, plans);
    put("  \"ram_peeks\": {");
    for (int i = 0; i < REPORT_PEEK_COUNT; ++i) {
        // The name and its peek are separate appends. If the second fails, going back to start
        // removes the name too, so no key is left without a value.
        const size_t start = report.position;
        if (!put("%s\"%s\":", i ? "," : "", report_peek_names[i]) ||
            !report_append_peek(report.buffer, sizeof report.buffer, &report.position, &plans[i]))
            report.position = start;
    }
    const report_peek_plan scratch{0x1F800000u, 1024};
    const size_t start = report.position;
    if (!put(",\"scratchpad\":") ||
        !report_append_peek(report.buffer, sizeof report.buffer, &report.position, &scratch))
        report.position = start;
    put("},\n");
}

void append_overlay_loader() {
    report_overlay_loader o{};
    if (report_source.overlay_loader) report_source.overlay_loader(&o);
    // With this fixed at 0, loads_allowed depends on load_freeze alone: 0 gives 1, any other value
    // gives 0.
    const int resimulating = 0;
    put("  \"overlay_loader\": {\n    \"inprogress\": \"0x%08X\",\n    \"load_freeze\": %d,\n"
        "    \"resimulating\": %d,\n    \"loads_allowed\": %d,\n    \"active\": %d,\n"
        "    \"valid_count\": %d,\n    \"registered\": %d,\n    \"regions_checked\": %d,\n"
        "    \"last_crc\": \"0x%08X\",\n    \"last_file_found\": %d,\n    \"loads\": %u,\n"
        "    \"invalidations\": %u,\n    \"revalidations\": %u,\n    \"stale_blocked\": %llu,\n"
        "    \"disp_native\": %llu,\n    \"disp_interp\": %llu\n  },\n",
        o.inprogress, o.load_freeze, resimulating, !(o.load_freeze || resimulating), o.active,
        o.valid_count, o.registered, o.regions_checked, o.last_crc, o.last_file_found, o.loads,
        o.invalidations, o.revalidations, (unsigned long long)o.stale_blocked,
        (unsigned long long)o.disp_native, (unsigned long long)o.disp_interp);
}

void append_recent_functions() {
    uint32_t addrs[kRecentMax];
    uint32_t total = 0, count = 0;
    if (report_source.recent_functions)
        count = report_source.recent_functions(addrs, kRecentMax, &total);
    // A producer may return a count above the maximum it was given; the clamp keeps the loop
    // inside the array.
    if (count > kRecentMax) count = kRecentMax;
    const uint32_t recursion = report_source.recursion_func ? report_source.recursion_func() : 0;
    put("  \"recursion_func\": \"0x%08X\",\n  \"recent_fn\": {\n    \"total\": %u,\n"
        "    \"count\": %d,\n    \"addrs\": [",
        recursion, total, int(count));
    for (uint32_t i = 0; i < count; ++i) put("%s\"0x%08X\"", i ? "," : "", addrs[i]);
    put("]\n  },\n");
}

void append_optional_members() {
    // This producer's text already holds its keys and closing commas, so it goes in as it is.
    // Passing it through "%s" keeps percent signs in it from being read as formats.
    if (report_source.interp_site_stats)
        if (const char* lines = report_source.interp_site_stats()) put("%s", lines);
    const struct {
        const char* name;
        const char* (*producer)(void);
    } members[] = {{"stack_profile", report_source.stack_profile},
                   {"xprobe", report_source.xprobe},
                   {"ce_profile", report_source.ce_profile}};
    // These producers return only a JSON value; the key and comma are added here. A null producer
    // or a null text leaves the member out.
    for (const auto& m : members)
        if (m.producer)
            if (const char* json = m.producer()) put("  \"%s\": %s,\n", m.name, json);
}

void append_histories() {
    // The static arrays stay off the stack, which may be short during a crash, and are reused by
    // each report; busy keeps two writers from filling them at once.
    static uint32_t addrs[kDispatchMax];
    uint64_t total = 0;
    uint32_t count = report_source.dispatch_tail
                         ? report_source.dispatch_tail(addrs, kDispatchMax, &total)
                         : 0;
    if (count > kDispatchMax) count = kDispatchMax;
    put("  \"dispatch_tail\": {\n    \"total\": %llu,\n    \"count\": %d,\n    \"addrs\": [",
        (unsigned long long)total, int(count));
    for (uint32_t i = 0; i < count; ++i) put("%s\"0x%08X\"", i ? "," : "", addrs[i]);
    put("]\n  },\n");

    static report_unknown_dispatch unknown[kUnknownMax];
    total = 0;
    count = report_source.unknown_dispatch_tail
                ? report_source.unknown_dispatch_tail(unknown, kUnknownMax, &total)
                : 0;
    if (count > kUnknownMax) count = kUnknownMax;
    put("  \"unknown_dispatch_tail\": {\n    \"total\": %llu,\n    \"count\": %d,\n"
        "    \"entries\": [",
        (unsigned long long)total, int(count));
    for (uint32_t i = 0; i < count; ++i) {
        const report_unknown_dispatch& u = unknown[i];
        put("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"phys\":\"0x%08X\",\"ra\":\"0x%08X\","
            "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"frame\":%u}",
            i ? "," : "", (unsigned long long)u.seq, u.addr, u.phys, u.ra, u.a0, u.a1, u.frame);
    }
    put("]\n  },\n");

    static report_segment_miss misses[kMissesMax];
    total = 0;
    uint32_t unique = 0;
    count = report_source.segment_misses
                ? report_source.segment_misses(misses, kMissesMax, &total, &unique)
                : 0;
    if (count > kMissesMax) count = kMissesMax;
    put("  \"segment_misses\": {\n    \"total\": %llu,\n    \"unique\": %u,\n    \"top\": [",
        (unsigned long long)total, unique);
    for (uint32_t i = 0; i < count; ++i)
        put("%s{\"pc\":\"0x%08X\",\"home\":\"0x%08X\",\"count\":%llu,\"kind\":\"%s\"}",
            i ? "," : "", misses[i].pc, misses[i].home, (unsigned long long)misses[i].count,
            misses[i].bios ? "bios" : "game");
    put("]\n  },\n");

    report_dirty_block dirty{};
    total = 0;
    const bool has_dirty = report_source.dirty_block && report_source.dirty_block(&dirty, &total);
    // "total" is the running count while "count" tells whether the latest record is listed: after
    // 500 blocks they read 500 and 1. Both the record and a nonzero total are needed.
    put("  \"dirty_block_tail\": {\n    \"total\": %llu,\n    \"count\": %d,\n    \"entries\": [",
        (unsigned long long)total, has_dirty && total ? 1 : 0);
    if (has_dirty && total)
        put("{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\","
            "\"a1\":\"0x%08X\",\"frame\":%u}",
            (unsigned long long)dirty.seq, dirty.target, dirty.ra, dirty.a0, dirty.a1,
            dirty.frame);
    // Closes the outer object without a comma, so no member can be appended after this.
    put("]\n  }\n}\n");
}

}  // namespace

extern "C" {

void write_run_report(const char* reason, const void* native_record) {
    if (report.busy.test_and_set()) return;
    const auto* fault = static_cast<const platform_native_fault*>(native_record);
    report.position = 0;
    report.buffer[0] = '\0';
    append_header(reason);
    // Written before the CPU state, so the fault details are already in the first saved file.
    if (fault)
        report_append_fault(report.buffer, sizeof report.buffer, &report.position, fault);
    const cpu_state* cpu = report_cpu();
    append_cpu(cpu);
    append_peeks(cpu);
    append_overlay_loader();
    append_recent_functions();
    append_optional_members();

    // First write: complete, with the stack scan left out, so that a crash during the
    // scan still leaves a valid file.
    const size_t mark = report.position;
    put("  \"native_stack\": null\n}\n");
    save(report.buffer, report.position);
    // Takes back the provisional ending, so the real "native_stack" member lands in the same place
    // and the object stays open for the histories.
    report.position = mark;
    report.buffer[mark] = '\0';

    // In a crash the scan starts at the faulting code's stack pointer, so the frames of the crash
    // handler itself are not where it begins.
    report_native_stack(report.buffer, sizeof report.buffer, &report.position,
                        fault ? reinterpret_cast<const void*>(uintptr_t(fault->rsp)) : nullptr);
    append_histories();
    save(report.buffer, report.position);
    // Released only after the second save. If the scan crashes, the flag is still set, and the
    // handler's own report is refused before it can touch the first file.
    report.busy.clear();
}

const char* report_fatal_text(void) {
    // State 1 means the text is still being copied, so it reads as null until the copy is
    // complete.
    return report.fatal_state.load() == 2 ? report.fatal_text : nullptr;
}

int report_note_fatal(const char* text) {
    int expected = 0;
    // Only the caller that moves the state from 0 to 1 may write the text; any later one gets 0
    // and changes nothing. Storing 2 must come after the copy, since readers take it as the sign
    // that the text is whole.
    if (!report.fatal_state.compare_exchange_strong(expected, 1)) return 0;
    std::snprintf(report.fatal_text, sizeof report.fatal_text, "%s", text ? text : "(fatal)");
    report.fatal_state.store(2);
    return 1;
}

void run_report_at_exit(void) {
    // State 1 also skips the report: a fatal stop has begun and its reason must not give way to
    // "atexit".
    if (report.fatal_state.load() == 0) write_run_report("atexit", nullptr);
}

void run_report_fatal_stop(const char* fatal_text) {
    if (!report_note_fatal(fatal_text)) return;
    // Uses the recorded text, not the argument, so a null argument is reported as "(fatal)".
    // Recording it first also silences the exit hook from here on.
    write_run_report(report_fatal_text(), nullptr);
    freeze_dump_fatal(report_fatal_text());
}

void run_report_fail_fast(void) {
    // Leaves fatal_state untouched, so the fatal stop that follows can still record its text and
    // replace this report.
    write_run_report("fail_fast_unknown_dispatch", nullptr);
}

void run_report_signal(int signal_number, const platform_native_fault* record) {
    char reason[32];
    if (record)
        std::snprintf(reason, sizeof reason, "seh");
    else
        std::snprintf(reason, sizeof reason, "signal_%d", signal_number);
    // The report comes before the fatal text is noted, so its reason is this signal, such as
    // "signal_11", even when an earlier fatal text exists. The freeze dump then gets the first
    // text recorded, which may be the earlier one.
    write_run_report(reason, record);
    report_note_fatal(reason);
    freeze_dump_fatal(report_fatal_text());
}

}  // extern "C"
