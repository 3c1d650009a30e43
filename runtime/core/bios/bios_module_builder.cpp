// Running the module builder: its argument vector, its output copied to ours as it
// arrives, and the progress its lines tell.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/bios/bios_module_internal.h"
#include "platform/child_process.h"

namespace bios_module {
namespace {

// One callback for all builds, with the pointer handed back to it. While it is null, progress
// reports are dropped.
bios_module_progress_fn progress_fn = nullptr;
void* progress_user = nullptr;

// Used for the displayed command line only. The child gets its arguments as separate argv entries,
// where a space in a path needs no quotes.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Splits the output into lines of at most 1023 characters for the progress.
struct LineSplitter {
    // Holds the unfinished end of the output between calls, since a read can stop in the middle of
    // a line: "emit: a\ncomp" reports "emit: a" and keeps "comp" for the next piece.
    std::string line;
    void feed(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            // The length limit also ends a line, so output without line breaks cannot grow the
            // buffer without bound.
            if (data[i] == '\n' || line.size() >= 1023) {
                if (data[i] != '\n') line += data[i];
                flush();
            } else {
                line += data[i];
            }
        }
    }
    void flush() {
        double fraction = 0;
        char text[200];
        if (bios_module_progress_line(line.c_str(), &fraction, text, sizeof text)) report_progress(fraction, text);
        line.clear();
    }
};

void on_output(void* user, const char* data, size_t size) {
    // The raw bytes are copied out before they are split, so the log also shows the lines that the
    // progress ignores.
    std::fwrite(data, 1, size, stdout);
    std::fflush(stdout);
    static_cast<LineSplitter*>(user)->feed(data, size);
}

}  // namespace

void report_progress(double fraction, const char* text) {
    if (progress_fn) progress_fn(progress_user, fraction, text);
}

// The same options are written twice, to argv for the child and to line for the log and the length
// check. A new option has to go into both.
BuildCommand build_command(const Toolchain& tc, const char* image, const char* stem, const char* module) {
    BuildCommand c;
    const char* compiler = tc.use_gcc ? "gcc" : "tcc";
    c.argv = {tc.python, tc.script, "--dump", image, "--toolchain", tc.root, "--stem", stem,
              "--out", module, "--flavor", std::to_string(BIOS_MODULE_FLAVOR), "--arch-abi", BIOS_MODULE_ARCH,
              "--compiler", compiler};
    c.line = quoted(tc.python) + " " + quoted(tc.script) + " --dump " + quoted(image) + " --toolchain " +
             quoted(tc.root) + " --stem " + stem + " --out " + quoted(module) + " --flavor " +
             std::to_string(BIOS_MODULE_FLAVOR) + " --arch-abi " + BIOS_MODULE_ARCH + " --compiler " + compiler;
    if (!tc.use_gcc) {
        c.argv.insert(c.argv.end(), {"--tcc", tc.tcc});
        c.line += " --tcc " + quoted(tc.tcc);
    } else if (!tc.compiler.empty()) {
        // The path is passed only when compiler.txt named one. A compiler found on PATH yields
        // "--compiler gcc" without "--gcc".
        c.argv.insert(c.argv.end(), {"--gcc", tc.compiler});
        c.line += " --gcc " + quoted(tc.compiler);
    }
    return c;
}

int run_builder(const BuildCommand& command) {
    std::vector<char*> argv;
    // These pointers refer to the strings inside command, so command must stay alive and unchanged
    // until the child has finished. The null entry after them ends the vector.
    for (const std::string& a : command.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    LineSplitter lines;
    platform_child_request request{};
    request.program = argv[0];
    request.argv = argv.data();
    request.below_normal_priority = 1;
    request.read_size = 511;
    request.on_output = on_output;
    request.user = &lines;
    int exit_code = -1;
    if (platform_child_run(&request, &exit_code) != 0) return -1;
    // Output that ends without a line break would otherwise never reach the progress.
    if (!lines.line.empty()) lines.flush();
    return exit_code;
}

void log(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::printf("psx_bios_module: %s\n", text);
    std::fflush(stdout);
}

const bios_backend* fail(char* error, size_t error_size, const char* format, ...) {
    // A caller may pass no buffer and still gets the null result, which lets a function returning
    // a backend end with "return fail(...)".
    if (error && error_size) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(error, error_size, format, args);
        va_end(args);
    }
    return nullptr;
}

}  // namespace bios_module

extern "C" {

void bios_module_set_progress(bios_module_progress_fn fn, void* user) {
    bios_module::progress_fn = fn;
    bios_module::progress_user = user;
}

int32_t bios_module_progress_line(const char* line, double* fraction, char* text, size_t text_size) {
    if (!line) return 0;
    while (*line == ' ') ++line;
    // For a skipped line the outputs stay untouched, and LineSplitter then reports nothing. The
    // strstr text may stand anywhere in the line, not just at its start.
    if (!*line || *line == '\r' || *line == '\n' || std::strstr(line, "opcode 0x2F")) return 0;
    struct Step {
        const char* prefix;
        double fraction;
        const char* text;  // null: the line itself
    };
    static const Step steps[] = {
        {"dump:", 0.05, nullptr},
        {"emit:", 0.15, "Recompiling your BIOS image\u2026"},
        {"compile:", 0.3, "Compiling the BIOS backend (this is the long step)\u2026"},
        {"self-check:", 0.9, "Checking the built backend\u2026"},
        {"PSX_BIOS_MODULE_PUBLISHED", 1.0, "BIOS backend ready."},
    };
    // A line that matches no step keeps -1 and is shown as it is, so the text changes without
    // claiming a new fraction.
    double f = -1;
    const char* shown = nullptr;
    // Prefixes are compared after leading spaces are skipped. "  compile: x" gives 0.3 with the
    // fixed text, while "dump: x" gives 0.05 and shows the line itself because its text is null.
    for (const Step& s : steps)
        if (std::strncmp(line, s.prefix, std::strlen(s.prefix)) == 0) {
            f = s.fraction;
            shown = s.text;
            break;
        }
    std::string own;
    if (!shown) {
        own = line;
        while (!own.empty() && (own.back() == '\n' || own.back() == '\r')) own.pop_back();
        // 199 characters and the terminator just fill LineSplitter's 200-byte buffer.
        if (own.size() > 199) own.resize(199);
        // shown now points into own, so own must not change before the copy below.
        shown = own.c_str();
    }
    if (fraction) *fraction = f;
    if (text && text_size) std::snprintf(text, text_size, "%s", shown);
    return 1;
}

}  // extern "C"
