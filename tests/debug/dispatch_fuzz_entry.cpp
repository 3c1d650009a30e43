// The fuzz target of the dispatcher: each input is turned into requests that name a
// command of the table and carry keys the commands read (and some they do not), with
// values of every shape a client may send: numbers at the ends of every range, hex
// words, text, paths, nothing. Each request goes through the mailbox and the dispatcher
// as a transport's would, on a machine at rest. Built into the test program, which drives
// it over random inputs; a libFuzzer build links this file with the debug library.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/cpu/cpu_state.h"
#include "core/report/report_paths.h"
#include "debug/server/debug_internal.h"
#include "debug/server/debug_server.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"

#include <unistd.h>

#include <filesystem>

namespace {

const char* const kKeys[] = {
    "action", "adaptive", "addr", "addr_hi", "addr_lo", "address", "after", "after_load", "alpha", "aniso", "args",
    "arm", "at_frame", "base_x", "before", "buttons", "byte_seq", "changed_only", "clut", "connected", "count",
    "cpu_mode", "culling", "current_tcb", "cyc_hi", "cyc_lo", "den", "dir", "disarm", "down", "dump", "enable",
    "enabled", "end", "exact", "excl", "fn", "format", "frame", "frame_hi", "frame_lo", "frame_min", "frame_trip",
    "frames", "from", "func_hi", "func_lo", "geometry", "h", "hi", "id", "index", "internal_resolution", "key", "kind",
    "layer", "lba", "lba_hi", "lba_lo", "len", "level", "lo", "lt", "lx", "ly", "m", "max", "max_entries", "mode", "n",
    "name", "nd_intro", "newest", "nth", "num", "offset", "on", "only_b7c", "op", "out", "pad_type", "panel", "pass",
    "path", "pc", "pcs", "pct", "port", "position_fallback", "preserve_projection", "projection_correction", "raw",
    "record_only", "recenter", "reload", "render", "replacements", "reset", "reset_on_load", "route", "rt", "rx", "ry",
    "scale", "seq", "seq_hi", "seq_lo", "sequence", "set", "since", "skip", "slot", "space", "src", "start", "stk_kb",
    "strength", "sub", "supersample", "t", "tail", "target", "target_hi", "target_lo", "target_tcb", "targets", "tcb",
    "texture", "thr", "thresh", "to", "tolerance", "top", "transitions", "val", "validate", "value", "w", "warmup",
    "wheel", "window", "window_ms", "x", "x0", "x1", "y", "y0", "y1", "yield_only", "zero"};

// The keys most commands do arithmetic with, drawn as often as all the others.
const char* const kNumberKeys[] = {"x", "y", "w", "h", "count", "start", "end", "frame", "offset", "len", "n",
                                   "addr", "value", "tail", "lo", "hi", "seq", "byte_seq", "before", "after",
                                   "from", "to", "base_x", "slot", "top", "window", "index", "scale"};

// Values at the edges of the readers' ranges and of the commands' arithmetic.
const char* const kEdges[] = {"0", "1", "-1", "2", "5000", "2147483647", "-2147483648", "2147483648", "4294967295",
                              "4294967296", "9223372036854775807", "-9223372036854775808", "18446744073709551616",
                              "\"0x7FFFFFFF\"", "\"0xFFFFFFFF\"", "\"0x80000000\"", "\"1F800000\"", "\"0x\"", "\"\"",
                              "\"-\"", "\"zz\"", "\"0.25\"", "0.5", "1e9", "\"a.png\"", "\"sub/x.png\"", "\"../x\"",
                              "\"/etc/x\"", "\"save_states\"", "\"rewind\"", "\"gpr\"", "\"gte\"", "\"mark\"",
                              "\"release\"", "\"on\"", "\"off\"", "\"save\"", "\"load\"", "\"host\"", "\"chrome\"",
                              "\"1,2,3\"", "\"0x80010000,0x80020000\"", "true", "null", "{", "\"", ":"};

// Draws from the input's bytes; zeros once they run out.
struct Bytes {
    const uint8_t* data;
    size_t size, at = 0;
    uint32_t take(uint32_t bound) {
        uint32_t v = 0;
        for (int i = 0; i < 4 && at < size; ++i) v = v << 8 | data[at++];
        return bound ? v % bound : v;
    }
    bool done() const { return at >= size; }
};

std::string value_of(Bytes& in) {
    switch (in.take(5)) {
    case 0: return kEdges[in.take(sizeof kEdges / sizeof kEdges[0])];
    case 1: return std::to_string(int64_t(int32_t(in.take(0))));
    case 2: {
        char text[16];
        std::snprintf(text, sizeof text, "\"0x%X\"", in.take(0));
        return text;
    }
    case 3: return std::to_string(uint64_t(in.take(0)) << 32 | in.take(0));
    default: {
        // A short text of the input's own bytes, quotes and back slashes left out.
        std::string t = "\"";
        for (uint32_t n = in.take(12); n > 0 && !in.done(); --n) {
            const char c = char(in.take(95) + 32);
            if (c != '"' && c != '\\') t += c;
        }
        return t + "\"";
    }
    }
}

std::string request_of(Bytes& in) {
    const size_t commands = debug_command_count();
    std::string r = "{\"cmd\":\"";
    r += debug_commands[in.take(uint32_t(commands))].name;
    r += "\",\"id\":" + std::to_string(int32_t(in.take(0)));
    for (uint32_t k = in.take(6); k > 0; --k) {
        r += ",\"";
        r += in.take(2) ? kKeys[in.take(sizeof kKeys / sizeof kKeys[0])]
                        : kNumberKeys[in.take(sizeof kNumberKeys / sizeof kNumberKeys[0])];
        r += "\":" + value_of(in);
    }
    return r + "}";
}

// A machine at rest: a CPU context and the GPU with its renderer.
void set_up() {
    static bool done = false;
    if (done) return;
    done = true;
    static cpu_state cpu;
    debug_set_context(&cpu);
    gpu_reset(0);
    renderer_init(gpu_vram());
}

}  // namespace

void fuzz_debug_dispatch(const uint8_t* data, size_t size) {
    set_up();
    using namespace debug_detail;
    if (!mailbox()) mailbox_open();
    Bytes in{data, size};
    for (int n = 0; n < 4 && !in.done(); ++n) {
        const std::string request = request_of(in);
        if (request.size() > DEBUG_REQUEST_MAX) continue;
        mailbox_post(request.data(), request.size());
        dispatch_debug_command();
        mailbox_wait(0);
        mailbox_release();
        take_quit_request();
    }
}

#ifndef VT_FUZZ_NAMED_ENTRIES
namespace {
// The files the commands write go to a debug folder of the process's own.
std::string folder;
void remove_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) {
        folder = (std::filesystem::temp_directory_path() / ("vt_dispatch_fuzz_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        report_set_data_dir(folder.c_str());
        std::atexit(remove_folder);
    }
    fuzz_debug_dispatch(data, size);
    return 0;
}
#endif
