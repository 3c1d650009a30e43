// The fuzz target of the request side: any bytes as what a client sends, split into
// lines and read with every argument reader and by the commands that read keys of their
// own (numbers in text, words, hexadecimal words, file paths). Built into the test program, which
// drives it over mutated requests; a libFuzzer build links this file with the debug
// library.
#include <cstddef>
#include <cstdint>
#include <string>

#include "debug/server/debug_commands.h"
#include "debug/server/debug_files.h"
#include "debug/server/debug_internal.h"
#include "debug/server/request_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    debug_detail::RequestLines lines;
    const size_t half = size / 2;
    lines.feed(reinterpret_cast<const char*>(data), half);
    lines.feed(reinterpret_cast<const char*>(data) + half, size - half);
    std::string line;
    debug_detail::LineFault fault;
    while (lines.next(&line, &fault)) {
        if (fault != debug_detail::LineFault::none || line.size() > DEBUG_REQUEST_MAX) continue;
        char text[64];
        uint32_t value = 0;
        for (const char* key : {"cmd", "id", "addr", "len", "val", "sub", ""}) {
            debug_arg_str(line.c_str(), key, text, sizeof text);
            debug_arg_str(line.c_str(), key, text, 1);
            debug_arg_int(line.c_str(), key, 0);
            debug_arg_hex(line.c_str(), key, &value);
            int64_t number = 0;
            char why[160];
            debug_arg_number(line.c_str(), key, DEBUG_NUMBER_C, INT64_MIN, INT64_MAX, &number, why, sizeof why);
            debug_arg_number(line.c_str(), key, DEBUG_NUMBER_HEX, 0, 0xFFFFFFFF, &number, why, 8);
        }
        debug_detail::request_id(line.c_str());
        char path[512];
        if (debug_arg_str(line.c_str(), "path", path, sizeof path)) debug_detail::debug_path_refusal(path);
        static const debug_handler readers[] = {cmd_pgxp, cmd_set_input, cmd_press, cmd_input_route_append,
                                                cmd_spu_ram, cmd_cdrom_sector_dump,
                                                cmd_ws_aspect_cone_site, cmd_audio_wav, cmd_turbo,
                                                cmd_debug_key, cmd_frame_range, cmd_frame_timeseries,
                                                cmd_read_frame_ram, cmd_set_snapshot, cmd_vram_peek,
                                                cmd_overlay_image, cmd_host_osd_shot, cmd_pc_probe_arm,
                                                cmd_cyc_watch, cmd_wtrace_arm, cmd_mod_cmd, cmd_rtrace_arm,
                                                cmd_overlay_native_event_granularity, cmd_cdrom_timing_dump,
                                                cmd_xprobe_watch, cmd_ws_dbg_stretch, cmd_devtrace_dump,
                                                cmd_gpu_timeline, cmd_capture_mark, cmd_frame_trace};
        for (debug_handler reader : readers) {
            debug_detail::reply_begin();
            reader(1, line.c_str());
            debug_detail::reply_end();
        }
    }
    return 0;
}
