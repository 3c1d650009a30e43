// Sound commands: SPU registers and voices, SPU RAM, the SPU and audio event rings, the
// audio statistics with the host's output path, and WAV dumps of the taps' rings.
// Failures of this family carry the key "err".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "debug/machine/debug_host_view.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_files.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "devices/spu/spu.h"
#include "devices/spu/spu_diag.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// Formats sound state as JSON: SPU and mixer snapshots, a stretch of sound RAM, the newest events
// of two rings, audio statistics and a WAV copy of one tap. Fixed replies go out in one
// debug_reply call, while voices, RAM and event lists gather in a ReplyText that is sized, checked
// and then sent. event_listing serves both rings and takes the reader and the entry formatter as
// arguments. The dump checks its request and copies the frames before it opens the file, so a
// refusal or an empty copy opens none.
void sound_error(int32_t id, const char* message) {
    debug_reply("{\"id\":%d,\"ok\":false,\"err\":\"%s\"}", id, message);
}

// The bound has to follow the table's length, since a larger index would read past the array.
const char* spu_event_kind(uint8_t kind) {
    static const char* const names[] = {"?", "KEYON", "KEYOFF", "END_STOP", "END_LOOP", "IRQ"};
    return kind < 6 ? names[kind] : "?";
}

// Codes 2 to 6 line up with the numbered kind fields in cmd_audio_stats: RENDER, SKIP, UNDERRUN,
// MUTE and UNMUTE.
const char* audio_event_kind(uint16_t kind) {
    static const char* const names[] = {"?",     "REG",     "RENDER", "SKIP", "UNDERRUN", "MUTE",
                                        "UNMUTE", "CD_PUSH", "DMA",    "XA_ZERO", "SINK_DROP"};
    return kind < 11 ? names[kind] : "?";
}

// The newest min(count, total, capacity) records of a ring, oldest first.
template <typename Entry, typename Read, typename Add>
void event_listing(int32_t id, int32_t count, uint64_t total, uint64_t capacity, size_t piece, Read read, Add add) {
    // Both callers clamp count to at least 1, so the unsigned cast keeps its value. With count
    // 256, total 40 and a larger capacity, n is 40.
    const uint32_t n = uint32_t(std::min<uint64_t>({uint64_t(count), total, capacity}));
    std::vector<Entry> events(n);
    // piece is the room allowed for one formatted entry, and 256 more covers the opening and
    // closing text: 256 events at 256 bytes ask for 65792.
    ReplyText t(size_t(n) * piece + 256);
    if (!t.ok()) return sound_error(id, "alloc");
    // The reader's return value can be below n, so the reply's count and the loop use got. With n
    // at 0 it is not called, as an empty vector has no element to write to.
    const uint32_t got = n ? read(events.data(), n) : 0;
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"count\":%u,\"events\":[", id, ull(total), got);
    for (uint32_t i = 0; i < got; ++i) add(t, events[i], int(i));
    t.add("]}");
    t.send();
}

}  // namespace

// Joins two snapshots: m gives control, the active mask, volumes and frame counters, while d gives
// the voice masks and the interrupt, reverb, noise and sweep state. Volumes are decimal here and
// hexadecimal in cmd_spu_voices.
void cmd_spu_status(int32_t id, const char*) {
    spu_debug_info d{};
    spu_debug_snapshot(&d);
    spu_mix_info m{};
    spu_mix_stats(&m);
    debug_reply("{\"id\":%d,\"ok\":true,\"ctrl\":\"0x%04X\",\"active_mask\":\"0x%06X\",\"main_l\":%d,\"main_r\":%d,"
                "\"cd_l\":%d,\"cd_r\":%d,\"key_on_count\":%u,\"render_frames\":%llu,\"nonzero_frames\":%llu,"
                "\"last_peak\":%d,\"peak\":%d,\"cd_frames\":%u,\"cd_push_frames\":%llu,\"cd_overflow_frames\":%llu,"
                "\"cd_underflow_frames\":%llu,\"pmon\":\"0x%06X\",\"non\":\"0x%06X\",\"eon\":\"0x%06X\",\"endx\":"
                "\"0x%06X\",\"irq_flag\":%u,\"irq_addr\":\"0x%05X\",\"reverb_on\":%u,\"reverb_mbase\":\"0x%05X\","
                "\"reverb_cur\":\"0x%05X\",\"capture_pos\":\"0x%03X\",\"noise_lfsr\":\"0x%04X\",\"sweep_l_mask\":"
                "\"0x%06X\",\"sweep_r_mask\":\"0x%06X\",\"sweep_main\":%u}",
                id, m.control & 0xFFFF, m.active_mask, m.main_volume_left, m.main_volume_right, m.cd_volume_left,
                m.cd_volume_right, m.key_on_count, ull(m.frames_mixed), ull(m.non_silent_frames), int(m.last_peak),
                int(m.highest_peak), m.cd_queued, ull(m.cd_pushed), ull(m.cd_dropped), ull(m.cd_underruns), d.pmon,
                d.non, d.eon, d.endx, d.irq_flag, d.irq_address, d.reverb_enable, d.reverb_base, d.reverb_current,
                d.capture_position, d.noise_level & 0xFFFF, d.sweep_left_mask, d.sweep_right_mask, d.main_sweep_bits);
}

void cmd_spu_voices(int32_t id, const char*) {
    spu_debug_info d{};
    spu_debug_snapshot(&d);
    ReplyText t(16384);
    if (!t.ok()) return sound_error(id, "alloc");
    t.add("{\"id\":%d,\"ok\":true,\"ctrl\":\"0x%04X\",\"main_l\":\"0x%04X\",\"main_r\":\"0x%04X\",\"kon\":\"0x%06X\","
          "\"koff\":\"0x%06X\",\"pmon\":\"0x%06X\",\"non\":\"0x%06X\",\"eon\":\"0x%06X\",\"endx\":\"0x%06X\","
          "\"active_mask\":\"0x%06X\",\"voices\":[",
          id, d.control, d.main_volume_left, d.main_volume_right, d.kon, d.koff, d.pmon, d.non, d.eon, d.endx,
          d.active_mask);
    // The SPU has 24 voices. The start and repeat registers count in units of 8 bytes, so they are
    // multiplied: 0x0200 is shown as 0x01000. address and loop_address are printed as they are.
    for (uint32_t v = 0; v < 24; ++v) {
        spu_voice_view x{};
        spu_voice_info(v, &x);
        // The key loop takes x.repeat, while repeat_addr takes x.loop_address.
        t.add("%s{\"v\":%d,\"active\":%d,\"vol_l\":\"0x%04X\",\"vol_r\":\"0x%04X\",\"pitch\":\"0x%04X\",\"start\":"
              "\"0x%05X\",\"loop\":\"0x%05X\",\"adsr_lo\":\"0x%04X\",\"adsr_hi\":\"0x%04X\",\"cur_addr\":\"0x%05X\","
              "\"repeat_addr\":\"0x%05X\",\"flags\":\"0x%02X\",\"sample_idx\":%d,\"phase\":\"0x%04X\",\"env\":"
              "\"0x%04X\",\"env_phase\":%d,\"vol_cur_l\":%d,\"vol_cur_r\":%d}",
              sep(int(v)), int(v), int(x.active != 0), x.regs[0], x.regs[1], x.regs[2], uint32_t(x.regs[3]) * 8,
              uint32_t(x.repeat) * 8, x.regs[4], x.regs[5], x.address, x.loop_address, x.block_flags,
              int(x.position), x.pitch_counter, x.envelope_level, int(x.envelope_phase), x.volume_left,
              x.volume_right);
    }
    t.add("]}");
    t.send();
}

void cmd_spu_ram(int32_t id, const char* request) {
    const int32_t addr = debug_arg_int(request, "addr", 0);
    const int32_t len = debug_arg_range(request, "len", 16, 1, 4096);
    const uint32_t size = spu_ram_size();
    // A negative addr turns into a very large offset here and fails the comparison with size,
    // which gives an empty hex string and not an error.
    const uint32_t start = uint32_t(addr);
    // The length is cut at the end of RAM, and the subtraction is reached only when start is below
    // size. With 0x80000 bytes of RAM, addr 0x7FFF8 and len 16 give 8 bytes.
    const uint32_t n = start < size ? std::min<uint32_t>(uint32_t(len), size - start) : 0;
    // Two digits for each of the 4096 bytes len may reach, plus room for the keys.
    ReplyText t(2 * 4096 + 256);
    if (!t.ok()) return sound_error(id, "alloc");
    t.add("{\"id\":%d,\"ok\":true,\"addr\":\"0x%05X\",\"len\":%u,\"hex\":\"", id, start, n);
    const uint8_t* ram = spu_ram();
    for (uint32_t i = 0; i < n; ++i) t.add("%02X", ram[start + i]);
    t.add("\"}");
    t.send();
}

// Lists the newest 256 events unless the request asks for another number from 1 to 4096. The
// lambda captures nothing, so all it formats comes in through its arguments.
void cmd_spu_events(int32_t id, const char* request) {
    event_listing<spu_event>(
        id, debug_arg_range(request, "count", 256, 1, 4096), spu_event_count(), SPU_EVENT_ENTRIES, 256,
        spu_event_ring_read, [](ReplyText& t, const spu_event& e, int i) {
            t.add("%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"v\":%d,\"pitch\":\"0x%04X\",\"addr\":\"0x%05X\","
                  "\"adsr_lo\":\"0x%04X\",\"adsr_hi\":\"0x%04X\",\"vol_l\":\"0x%04X\",\"vol_r\":\"0x%04X\"}",
                  sep(i), ull(e.sequence), e.frame, spu_event_kind(e.kind), int(e.voice), e.pitch, e.value, e.adsr_lo,
                  e.adsr_hi, e.volume_left, e.volume_right);
        });
}

void cmd_spu_events_reset(int32_t id, const char*) {
    spu_event_ring_clear();
    debug_reply("{\"id\":%d,\"ok\":true}\n", id);
}

// underruns appears twice in the reply: the outer one comes from the kind4 counter, the one inside
// out from the host's output path.
void cmd_audio_stats(int32_t id, const char*) {
    HostAudioOut out;
    // Without the host callback the members of out show the initial values of HostAudioOut.
    if (host_view().audio_out) host_view().audio_out(&out);
    audio_stats s{};
    audio_stats_snapshot(&s);
    int32_t rates[3];
    // A tap whose rate is 0 or negative is reported at 44100, the same fallback cmd_audio_wav uses
    // for its header.
    for (uint32_t tap = 0; tap < 3; ++tap) rates[tap] = audio_tap_rate(tap) > 0 ? audio_tap_rate(tap) : 44100;
    // kind2 to kind6 appear as pump_calls, pump_skips, underruns, mutes and unmutes; kind2_highest
    // and kind2_lowest are the queue marks.
    debug_reply("{\"id\":%d,\"ok\":true,\"taps\":[{\"name\":\"spu_out\",\"frames\":%llu,\"nonzero\":%llu,\"audible\":"
                "%llu,\"peak\":%d,\"rate\":%u},{\"name\":\"cd_in\",\"frames\":%llu,\"nonzero\":%llu,\"audible\":%llu,"
                "\"peak\":%d,\"rate\":%u},{\"name\":\"host\",\"frames\":%llu,\"nonzero\":%llu,\"audible\":%llu,"
                "\"peak\":%d,\"rate\":%u}],\"pump_calls\":%llu,\"pump_skips\":%llu,\"underruns\":%llu,"
                "\"queue_hiwater\":%u,\"queue_lowater\":%u,\"mutes\":%llu,\"unmutes\":%llu,\"events_total\":%llu,"
                "\"out\":{\"active\":%d,\"mode\":\"%s\",\"host_rate\":%d,\"fill_ms\":%.1f,\"target_ms\":%.1f,"
                "\"underruns\":%llu,\"overflow_drops\":%llu,\"correction\":%.5f},\"spu_out\":{\"queued\":%u,"
                "\"drops\":%llu}}",
                id, ull(s.frames[0]), ull(s.non_silent[0]), ull(s.loud[0]), s.peak[0], unsigned(rates[0]),
                ull(s.frames[1]), ull(s.non_silent[1]), ull(s.loud[1]), s.peak[1], unsigned(rates[1]),
                ull(s.frames[2]), ull(s.non_silent[2]), ull(s.loud[2]), s.peak[2], unsigned(rates[2]),
                ull(s.kind2_count), ull(s.kind3_count), ull(s.kind4_count), s.kind2_highest, s.kind2_lowest,
                ull(s.kind5_count), ull(s.kind6_count), ull(s.trace_total), out.active, out.mode, out.host_rate,
                out.fill_ms, out.target_ms, ull(out.underruns), ull(out.overflow_drops), out.correction,
                unsigned(std::max(spu_output_available(), 0)), ull(spu_output_overflow_count()));
}

namespace {

// Writes the lowest byte first whatever the machine's own byte order, as WAV requires: 0x1234 with
// 2 bytes becomes 34 12.
void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// A RIFF WAVE of 16-bit stereo PCM frames; false when the file could not be written whole.
bool write_wav(FILE* file, const std::vector<int16_t>& frames, uint32_t rate) {
    // Two bytes per sample: 1000 stereo frames are 2000 samples, so data is 4000 and the whole
    // file 4044 bytes.
    const uint32_t data = uint32_t(frames.size() * 2);
    std::vector<uint8_t> head;
    head.insert(head.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36.
    put_le(head, 36 + data, 4);
    head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Length of the PCM format block. Its fields must follow in this order: format code, channels,
    // rate, bytes per second, bytes per frame and bits per sample.
    put_le(head, 16, 4);
    put_le(head, 1, 2);  // PCM
    put_le(head, 2, 2);
    put_le(head, rate, 4);
    // Two channels of 2 bytes make 4 bytes a frame, so a rate of 44100 gives 176400 bytes per
    // second.
    put_le(head, rate * 4, 4);
    put_le(head, 4, 2);
    put_le(head, 16, 2);
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    put_le(head, data, 4);
    std::vector<uint8_t> body;
    body.reserve(data);
    for (int16_t v : frames) put_le(body, uint16_t(v), 2);
    // The body is tried only after the header has gone out whole.
    const bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
                    std::fwrite(body.data(), 1, body.size(), file) == body.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered data may fail only at this point. The caller must not use file
    // afterwards.
    return std::fclose(file) == 0 && ok;
}

// A number key of the dump; false after the refusal (this family's "err" line).
bool dump_number(int32_t id, const char* request, const char* key, int64_t lo, int64_t hi, int64_t* out) {
    char why[160];
    const int got = debug_arg_number(request, key, DEBUG_NUMBER_C, lo, hi, out, why, sizeof why);
    // An absent key is a success, and the caller goes on with the value it preset.
    if (got == DEBUG_ARG_ABSENT || got == DEBUG_ARG_NUMBER) return true;
    char escaped[400];
    // sound_error places its text between quotes as it is, so the reason has to be escaped first.
    debug_json_escape(why, escaped, sizeof escaped);
    sound_error(id, escaped);
    return false;
}

}  // namespace

// The tap's ring from frame `start` for `count` frames (0: to the newest), written as a
// WAV file in the debug folder; start -1 takes the newest `count` frames (all held for 0).
void cmd_audio_wav(int32_t id, const char* request) {
    static const char kFailed[] = "dump failed (bad tap/path or empty ring)";
    char path[512];
    if (!debug_arg_str(request, "path", path, sizeof path) || !path[0]) return sound_error(id, "missing path");
    int64_t tap = 0, start = -1, count = 0;
    // The chain stops at the first refusal, so one bad request gets one error reply.
    if (!dump_number(id, request, "tap", INT32_MIN, INT32_MAX, &tap) ||
        !dump_number(id, request, "start", -1, INT64_MAX, &start) ||
        !dump_number(id, request, "count", 0, 0xFFFFFFFFll, &count))
        return;
    if (const char* refusal = debug_target_refusal(path)) return sound_error(id, refusal);
    // dump_number let through every 32-bit tap; the real range is enforced here, before the casts
    // to unsigned below.
    if (tap < 0 || tap >= AUDIO_TAPS) return sound_error(id, kFailed);
    const uint64_t total = audio_tap_frames(uint32_t(tap));
    // Serves start -1: with count 4000, a total of 10000 begins at 6000 and a total of 3000 begins
    // at 0. A count of 0 also begins at 0.
    const uint64_t newest_window = count > 0 && total > uint64_t(count) ? total - uint64_t(count) : 0;
    const uint64_t from = start < 0 ? newest_window : uint64_t(start);
    // With count 0 a start at or past total gives 0 frames, where a plain subtraction would wrap.
    const uint64_t wanted = count == 0 ? (total > from ? total - from : 0) : uint64_t(count);
    // Capped at the ring's capacity, so a huge count cannot demand more memory than the ring's
    // frames need. Each frame takes two samples.
    std::vector<int16_t> frames(size_t(std::min<uint64_t>(wanted, AUDIO_TAP_RING_FRAMES)) * 2);
    uint64_t copied_from = 0;
    const uint32_t got = audio_tap_copy(uint32_t(tap), from, uint32_t(frames.size() / 2), frames.data(), &copied_from);
    if (got == 0) return sound_error(id, kFailed);
    // The copy may deliver fewer frames than asked for, and the sizes in the WAV header are taken
    // from this vector's length.
    frames.resize(size_t(got) * 2);
    const uint32_t rate = audio_tap_rate(uint32_t(tap)) > 0 ? uint32_t(audio_tap_rate(uint32_t(tap))) : 44100u;
    const char* error = nullptr;
    FILE* file = debug_file_open(path, "wb", &error);
    if (!file) return sound_error(id, error);
    // write_wav has closed the file by now, on failure too.
    if (!write_wav(file, frames, rate)) return sound_error(id, kFailed);
    debug_reply("{\"id\":%d,\"ok\":true,\"tap\":%d,\"frames\":%lld,\"rate\":%u,\"tap_total\":%llu}", id, int(tap),
                (long long)got, rate, ull(total));
}

// The audio counterpart of cmd_spu_events, with up to 8192 entries and 192 bytes allowed for each.
void cmd_audio_events(int32_t id, const char* request) {
    event_listing<audio_trace_entry>(
        id, debug_arg_range(request, "count", 256, 1, 8192), audio_trace_count(), AUDIO_TRACE_ENTRIES, 192,
        audio_trace_read, [](ReplyText& t, const audio_trace_entry& e, int i) {
            t.add("%s{\"seq\":%llu,\"smp\":%llu,\"frame\":%u,\"kind\":\"%s\",\"a\":\"0x%X\",\"b\":\"0x%X\"}", sep(i),
                  ull(e.sequence), ull(e.tap0_frames), e.marker, audio_event_kind(e.kind), e.value, e.limit);
        });
}
