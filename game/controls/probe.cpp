// The discovery probe's phases, scans and ranked results.
#include "game/controls/probe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/controls/host.h"
#include "game/settings/player_folder.h"

namespace vantorque::probe {
namespace {

using controls::host;

// Finds guest halfwords that change one way while Left is held and the other way while Right is
// held. The frame hook drives one shared Probe through its phases: it compares RAM with the last
// snapshot, adds the changes to per-halfword counters, and ranks the halfwords once the second
// turn ends. Frames with the wrong keys held renew the snapshot without counting, so their changes
// are not charged to a phase.
constexpr int kF8 = 65, kRight = 79, kLeft = 80;
// These count frames in which the asked-for keys were right, not elapsed frames.
constexpr int32_t kNeutralFrames = 120, kTurnFrames = 240;
constexpr size_t kMostListed = 300;
constexpr const char* kFinished = "COMPLETE - close game, then collect results";

Probe the_probe;

void show_status(const std::string& text) {
    if (host().window()) host().set_title(("Vantorque Native - Mouse-Aim Discovery: " + text).c_str());
}

// Joins two bytes with the low one first. Index 1 is the halfword at physical 0x0005693A.
uint16_t halfword(const uint8_t* ram, size_t i) {
    const uint8_t* p = ram + kScanStart + 2 * i;
    return uint16_t(p[0] | p[1] << 8);
}

// Stops at the largest value, since wrapping to 0 would make a busy halfword look quiet.
void bump(uint16_t& counter) {
    if (counter != 0xFFFF) ++counter;
}

// Takes the present RAM as the new base for comparison and leaves the statistics untouched.
void rebase() {
    const uint8_t* ram = host().ram();
    if (!ram) return;
    for (size_t i = 0; i < kHalfwords; ++i) the_probe.snapshot[i] = halfword(ram, i);
}

// kind 0 neutral, 1 left, 2 right.
void scan(int kind) {
    const uint8_t* ram = host().ram();
    if (!ram) return;
    for (size_t i = 0; i < kHalfwords; ++i) {
        const uint16_t now = halfword(ram, i), old = the_probe.snapshot[i];
        if (now == old) continue;
        // The snapshot moves along with each change, so a scan measures the step since the
        // previous frame and not the distance from the phase's start.
        the_probe.snapshot[i] = now;
        Stats& s = the_probe.stats[i];
        if (kind == 0) {
            bump(s.neutral_changes);
            continue;
        }
        // The subtraction wraps at 16 bits, so a value that turns past its end keeps its
        // direction: 0xFFFF to 0x0001 is +2, not a large fall.
        const int16_t d = int16_t(uint16_t(now - old));
        const uint16_t m = d == -32768 ? 0x8000 : uint16_t(d < 0 ? -d : d);
        const bool left = kind == 1;
        // Equal values were skipped above, so a difference that is not positive is a fall.
        bump(left ? (d > 0 ? s.left_up : s.left_down) : (d > 0 ? s.right_up : s.right_down));
        uint16_t& lo = left ? s.left_min_abs : s.right_min_abs;
        uint16_t& hi = left ? s.left_max_abs : s.right_max_abs;
        // The minimum starts at 0xFFFF, so the first change always sets it.
        lo = std::min(lo, m);
        hi = std::max(hi, m);
        (left ? s.left_sum_abs : s.right_sum_abs) += m;
    }
}

void enter_phase(int32_t phase, const char* name) {
    the_probe.phase = phase;
    the_probe.counter = 0;
    // A new base keeps changes made between the phases out of the new phase's counts.
    rebase();
    if (the_probe.log) {
        std::fprintf(the_probe.log, "phase=%s runtime_frame=%llu\n", name,
                     static_cast<unsigned long long>(the_probe.probe_frame));
        // Flushing leaves the phase line in the log even if the game is closed midway.
        std::fflush(the_probe.log);
    }
}

void start() {
    Probe& p = the_probe;
    // Both vectors must have their full size before rebase and scan index them.
    p.snapshot.assign(kHalfwords, 0);
    p.stats.assign(kHalfwords, Stats{});
    rebase();
    // Opening with "wb" empties the log of an earlier run.
    p.log = std::fopen(vantorque::player_folder::path_of("vantorque-control-probe.log").c_str(), "wb");
    if (!p.log) {
        show_status("ERROR - could not create vantorque-control-probe.log");
        // Without a log the probe goes straight to the finished phase, so nothing is scanned.
        p.phase = 5;
        return;
    }
    std::fprintf(p.log,
                 "VANTORQUE MOUSE-AIM DISCOVERY PROBE v1\nscan_physical=0x%08X..0x%08X halfwords=%zu\n"
                 "sequence=neutral:%d,left:%d,neutral:%d,right:%d\n",
                 kScanStart, kScanEnd, kHalfwords, kNeutralFrames, kTurnFrames, kNeutralFrames, kTurnFrames);
    std::fflush(p.log);
    p.counter = 0;
    enter_phase(1, "initial-neutral");
}

// The major counts are the changes in the more frequent direction of a turn, and the signs name
// that direction.
struct Candidate {
    size_t index;
    double score;
    uint32_t left_changes, right_changes, left_major, right_major;
    char left_sign, right_sign;
};

bool candidate_of(size_t i, Candidate* out) {
    const Probe& p = the_probe;
    const Stats& s = p.stats[i];
    const uint32_t l = uint32_t(s.left_up) + s.left_down, r = uint32_t(s.right_up) + s.right_down;
    // Each turn needs at least 48 changes, a fifth of its 240 frames, and the two turns must lean
    // opposite ways. Passing this also keeps l and r above 0 for the divisions below.
    if (l < 48 || r < 48 || (s.left_up < s.left_down) == (s.right_up < s.right_down)) return false;
    const uint32_t lmajor = std::max(s.left_up, s.left_down), rmajor = std::max(s.right_up, s.right_down);
    const double lshare = double(lmajor) / l, rshare = double(rmajor) / r;
    // At least 70 percent of a turn's changes must go its main way, which drops values that merely
    // jitter.
    if (lshare < 0.7 || rshare < 0.7) return false;
    const double rs = std::max(p.right_samples, 1), ls = std::max(p.left_samples, 1), ns = std::max(p.neutral_samples, 1);
    const double a = double(s.right_sum_abs) / r, b = double(s.left_sum_abs) / l;
    // 1 when the average steps of both turns are equal, falling towards 0 as they differ.
    const double sizes = std::max(a, b) > 0 ? std::min(a, b) / std::max(a, b) : 0.0;
    out->index = i;
    // A halfword that changes on every turn frame, one way per turn, in equal steps and never at
    // rest scores 1800 + 1000 + 1000 + 500 = 4300. Changing in 120 of the 240 neutral frames takes
    // off 1100, leaving 3200.
    out->score = 1800 * std::min(r / rs, l / ls) + 1000 * lshare + 1000 * rshare + 500 * sizes -
                 2200 * s.neutral_changes / ns;
    out->left_changes = l;
    out->right_changes = r;
    out->left_major = lmajor;
    out->right_major = rmajor;
    out->left_sign = s.left_down > s.left_up ? '-' : '+';
    out->right_sign = s.right_down > s.right_up ? '-' : '+';
    return true;
}

void write_results() {
    Probe& p = the_probe;
    std::vector<Candidate> found;
    for (size_t i = 0; i < kHalfwords; ++i) {
        Candidate c;
        if (candidate_of(i, &c)) found.push_back(c);
    }
    // Equal scores are ordered by index, so the ranking does not depend on how the sort treats
    // ties.
    std::sort(found.begin(), found.end(), [](const Candidate& x, const Candidate& y) {
        return x.score != y.score ? x.score > y.score : x.index < y.index;
    });
    const size_t emitted = std::min(found.size(), kMostListed);
    std::FILE* f = p.log;
    if (!f) return;
    std::fprintf(f,
                 "RESULTS candidates_total=%zu candidates_emitted=%zu neutral_samples=%d left_samples=%d "
                 "right_samples=%d\n",
                 found.size(), emitted, p.neutral_samples, p.left_samples, p.right_samples);
    std::fprintf(f,
                 "rank psx_address score current neutral_changes left_changes left_major left_sign left_avg_abs "
                 "left_min_abs left_max_abs right_changes right_major right_sign right_avg_abs right_min_abs "
                 "right_max_abs\n");
    const uint8_t* ram = host().ram();
    for (size_t k = 0; k < emitted; ++k) {
        const Candidate& c = found[k];
        const Stats& s = p.stats[c.index];
        // The printed address is in the 0x80000000 segment, so index 0 appears as 0x80056938. The
        // current value is read as the results are written.
        std::fprintf(f, "%zu 0x%08X %.3f 0x%04X %u %u %u %c %.3f %u %u %u %u %c %.3f %u %u\n", k + 1,
                     unsigned(0x80000000u + kScanStart + 2 * c.index), c.score,
                     unsigned(ram ? halfword(ram, c.index) : 0), unsigned(s.neutral_changes), c.left_changes,
                     c.left_major, c.left_sign, double(s.left_sum_abs) / c.left_changes, unsigned(s.left_min_abs),
                     unsigned(s.left_max_abs), c.right_changes, c.right_major, c.right_sign,
                     double(s.right_sum_abs) / c.right_changes, unsigned(s.right_min_abs), unsigned(s.right_max_abs));
    }
    if (found.empty()) {
        std::fprintf(f, "NO_CANDIDATES: repeat the probe while stationary in live gameplay; hold each requested "
                        "arrow continuously.\n");
    }
    std::fprintf(f, "END_RESULTS\n");
    std::fclose(f);
    // Clearing the pointer makes a later call return before it writes to the closed file.
    p.log = nullptr;
}

std::string frames_left(const char* text, int32_t total) {
    return std::string(text) + std::to_string(total - the_probe.counter) + " frames";
}

// A stand-still phase: any arrow held only rebases.
void stand_still(bool turning, int32_t next, const char* next_name, const char* release_text) {
    Probe& p = the_probe;
    // The counter is neither advanced nor reset, so the phase resumes where it stopped when the
    // arrows are released.
    if (turning) {
        rebase();
        show_status(release_text);
        return;
    }
    scan(0);
    ++p.neutral_samples;
    ++p.counter;
    show_status(frames_left("stand still - ", kNeutralFrames));
    if (p.counter == kNeutralFrames) enter_phase(next, next_name);
}

// A turn phase (kind 1 left, 2 right): only the one arrow held counts.
bool turn(bool held, int kind, const char* hold_text, const char* keep_text) {
    Probe& p = the_probe;
    // Letting go pauses the turn but keeps the samples gathered so far.
    if (!held) {
        rebase();
        show_status(frames_left(hold_text, kTurnFrames));
        return false;
    }
    scan(kind);
    ++(kind == 1 ? p.left_samples : p.right_samples);
    ++p.counter;
    show_status(frames_left(keep_text, kTurnFrames));
    // True on the 240th counted frame; the caller then changes phase, so the count does not run
    // past it.
    return p.counter == kTurnFrames;
}

}  // namespace

Probe& state() { return the_probe; }

void read_switch() {
    const char* v = std::getenv("PSX_VANTORQUE_CONTROL_PROBE");
    the_probe.enabled = v && *v && std::strcmp(v, "0") != 0 && std::strcmp(v, "false") != 0 &&
                        std::strcmp(v, "FALSE") != 0;
    // The hook is added only when the probe is on, so a normal run has no call per frame.
    if (the_probe.enabled) host().add_frame_hook(frame);
}

void frame() {
    Probe& p = the_probe;
    if (!p.enabled) return;
    ++p.probe_frame;
    int count = 0;
    const uint8_t* keys = host().keyboard(&count);
    // The left arrow has the highest of the three scancodes read, so this one test covers them
    // all.
    if (!keys || count <= kLeft) return;
    const bool f8 = keys[kF8] != 0, left = keys[kLeft] != 0, right = keys[kRight] != 0;
    if (p.phase == 0) {
        show_status("enter a level, stand still, then press F8");
        // Only a new press of F8 starts the probe, and scanning begins on the next frame because
        // this branch returns.
        if (f8 && !p.f8_previous) start();
        p.f8_previous = f8;
        return;
    }
    p.f8_previous = f8;
    switch (p.phase) {
    case 1:
        stand_still(left || right, 2, "turn-left", "release LEFT and RIGHT");
        break;
    case 2:
        // Holding both arrows pauses the phase, since the turn's direction would be unclear.
        if (turn(left && !right, 1, "HOLD keyboard LEFT - ", "keep holding LEFT - ")) enter_phase(3, "middle-neutral");
        break;
    case 3:
        // The temporary string lives until the call returns, so its pointer holds throughout
        // stand_still.
        stand_still(left || right, 4, "turn-right", frames_left("release LEFT and RIGHT - ", kNeutralFrames).c_str());
        break;
    case 4:
        if (turn(right && !left, 2, "HOLD keyboard RIGHT - ", "keep holding RIGHT - ")) {
            write_results();
            p.phase = 5;
            show_status(kFinished);
        }
        break;
    default:
        show_status(kFinished);
        break;
    }
}

}  // namespace vantorque::probe
