// The fuzz target of the request side: any bytes as what a client sends, split into
// lines and read with every argument reader. Built into the test program, which drives
// it over mutated requests; a libFuzzer build links this file with the debug library.
#include <cstddef>
#include <cstdint>
#include <string>

#include "debug/debug_internal.h"
#include "debug/request_lines.h"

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
        }
        debug_detail::request_id(line.c_str());
    }
    return 0;
}
