// The replay's reports: the page report at the first drift, the pose log, the DMA trace,
// and the end report with the exit status that says whether the game stayed in step.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus/mem.h"
#include "devices/dma/dma.h"
#include "game/capsule/capsule_state.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/diag/gl_diag.h"
#include "debug/traces/event_ring_file.h"

namespace vantorque::capsule {
namespace {

// Gathers what a replay leaves behind and turns it into logs, files and an exit status. While
// frames run, pose_line adds rows to a text in the shared state and page_report logs a drift at
// once. end_report then compares all the hashes, writes the files and calls end_now last, because
// the status depends on every step before it. Failed writes are counted in failed_files rather
// than stopping the report.
template <class T>
T guest_value(uint32_t address) {
    T v{};
    // The mask turns a guest address into an offset within 2 MiB, so 0x800775CC reads at 0x775CC.
    // Copying the bytes avoids any alignment demand on the address.
    std::memcpy(&v, mem_ram() + (address & 0x1FFFFF), sizeof v);
    return v;
}

// Each row holds the frame, the recorded hash and the replayed hash, and the list stops at the
// shorter of the two. A recorded hash of zero is listed as it stands.
void write_memory_list(CapsuleState& s) {
    std::string text;
    char line[96];
    for (size_t i = 0; i < s.replay_hashes.size() && i < s.replay_records.size(); ++i) {
        std::snprintf(line, sizeof line, "%zu %016llx %016llx\n", i, (unsigned long long)s.replay_records[i].ram_hash,
                      (unsigned long long)s.replay_hashes[i]);
        text += line;
    }
    if (!write_text(s.dump_folder / "memory.txt", text)) ++s.failed_files;
}

}  // namespace

// Frames recorded with hash 0 count as script frames and neither extend nor break a run of
// mismatches. Recorded A, 0, B, C against A, X, Y, Z gives 3 hashed, 1 matched, 1 script frame and
// a longest run of 2.
Comparison compare_hashes(const std::vector<FrameRecord>& records, const std::vector<uint64_t>& hashes) {
    Comparison c;
    size_t run = 0;
    for (size_t j = 0; j < records.size() && j < hashes.size(); ++j) {
        if (records[j].ram_hash == 0) {
            ++c.script_frames;
            continue;
        }
        ++c.hashed;
        c.last_hashed = j;
        if (records[j].ram_hash == hashes[j]) {
            ++c.matched;
            c.last_match = j;
            run = 0;
        } else {
            c.longest_run = std::max(c.longest_run, ++run);
        }
    }
    return c;
}

// The caller must make sure that recorded pages exist for this frame, as replay_frame does, since
// the index is not checked here.
void page_report(size_t frame) {
    const CapsuleState& s = state();
    const std::vector<size_t> apart = differing_pages(page_hashes(mem_ram(), kHashedRam), s.replay_pages[frame]);
    std::string pages;
    char one[16];
    for (size_t i = 0; i < apart.size() && i < 16; ++i) {
        // A page number becomes its guest address: page 3 is shown as 80003000. Only the first 16
        // are listed, while the count in the log covers them all.
        std::snprintf(one, sizeof one, " %08zX", size_t(0x80000000u) + apart[i] * kPageSize);
        pages += one;
    }
    log("frame %zu is apart in %zu pages of 4 KiB:%s%s\n", frame, apart.size(), pages.c_str(),
        apart.size() > 16 ? " ..." : "");
}

void pose_line() {
    CapsuleState& s = state();
    char line[128];
    // The field order must match the header line that end_report puts in front. The last column
    // counts captures since start_replaying, not since the program began.
    std::snprintf(line, sizeof line, "%zu,%d,%d,%d,%u,%lld\n", size_t(s.position), guest_value<int32_t>(0x800775CC),
                  guest_value<int32_t>(0x800775C8), guest_value<int32_t>(0x800775D0),
                  unsigned(guest_value<uint8_t>(0x80077624)),
                  (long long)(gl_renderer_get_interp_count() - s.interp_start));
    s.pose_log += line;
}

void write_dma_trace(const char* path) {
    dma_run_totals t{};
    dma_trace_counters(&t, nullptr);
    const int events = event_ring_write_json(path);
    std::vector<uint16_t> vram(1024 * 512);
    // The whole VRAM of 1024 by 512 pixels at 16 bits is 1048576 bytes, the size printed below
    // when the file was written.
    renderer_vram_transfer_out(0, 0, 1024, 512, vram.data());
    const bool written = write_file(std::string(path) + ".vram",
                                    {reinterpret_cast<const uint8_t*>(vram.data()), vram.size() * 2});
    std::fprintf(stderr,
                 "dma_replay lists=%llu native=%llu native_words=%llu words=%llu services=%llu cycles=%llu dicr=%08x "
                 "events=%d vram_bytes=%zu\n",
                 (unsigned long long)t.runs, (unsigned long long)t.burst_runs, (unsigned long long)t.burst_steps,
                 (unsigned long long)t.steps, (unsigned long long)t.loops, (unsigned long long)t.cycles,
                 dma_read_dicr(), events, written ? size_t(1048576) : size_t(0));
}

void end_report() {
    CapsuleState& s = state();
    if (const char* trace = std::getenv("PSX_VANTORQUE_CAPSULE_DMA_TRACE"); trace && *trace) write_dma_trace(trace);
    if (s.as_shown) {
        uint64_t presented = 0, failed = 0, failed_later = 0, given_up = 0;
        int to_come = 0;
        gl_renderer_shown_script_status(&presented, &failed, &failed_later, &given_up, &to_come);
        // A failure on the first picture alone does not spoil the verdict: one failed with none
        // later and no wait given up still counts as shown. Pictures still to come are only
        // reported.
        s.as_shown_result = failed_later == 0 && given_up == 0;
        log("presented %u of the %zu recorded pictures, %u could not be (%u after the first), %u waits given up, %u "
            "still to come: %s\n",
            unsigned(presented), s.replay_presented.size(), unsigned(failed), unsigned(failed_later),
            unsigned(given_up), unsigned(to_come), s.as_shown_result ? "as shown" : "NOT as shown");
    }
    const Comparison c = compare_hashes(s.replay_records, s.replay_hashes);
    log("replayed %zu frames and %s: the game's memory is the recording's at %zu of the %zu it holds, last at frame "
        "%zu, %zu apart at most in a row, %zu frames of a script; run %016llx\n",
        s.replay_records.size(), c.in_step() ? "stayed in step with the recording" : "LEFT the recording", c.matched,
        c.hashed, c.last_match, c.longest_run, c.script_frames, (unsigned long long)s.run_hash);
    if (!s.pose_file.empty() && !write_text(s.pose_file, "frame,x,z,height,yaw,captures\n" + s.pose_log))
        ++s.failed_files;
    if (!s.dump_folder.empty()) {
        // The list is written before failed_files is tested, so its own failure shows in both the
        // log and the status.
        write_memory_list(s);
        if (s.failed_files > 0)
            log("%zu of the files asked for in %s could NOT be written\n", size_t(s.failed_files),
                path_text(s.dump_folder).c_str());
    }
    // The first matching condition decides: a replay that left the recording gives 3 even if files
    // failed as well, and the pictures' verdict counts only when all else went well.
    end_now(!c.in_step() ? 3 : s.failed_files > 0 ? 2 : !s.as_shown_result ? 4 : 0);
}

}  // namespace vantorque::capsule
