// What the BIOS module files share: the toolchain descriptor, the log and the builder.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/bios/bios_module.h"

namespace bios_module {

struct Toolchain {
    std::string root, python, builder, tcc, script;
    std::string compiler;  // compiler.txt's path, when it names a regular file
    bool tcc_present = false;
    bool use_gcc = false;
};

// Resolves the toolchain beside the program; false when there is none.
bool resolve_toolchain(const char* program_dir, Toolchain* out);
bool regular_file(const std::string& path);
// A gcc, cc or clang in a folder of PATH (cached after the first call).
bool system_compiler_present();
void forget_system_compiler();

// "psx_bios_module: " and the text, to standard output.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The reason, cut to the caller's buffer; always null.
const bios_backend* fail(char* error, size_t error_size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The builder's argument vector and the command line the log shows.
struct BuildCommand {
    std::vector<std::string> argv;
    std::string line;
};
BuildCommand build_command(const Toolchain& tc, const char* image, const char* stem, const char* module);
// Runs it; its exit code, or -1 when it could not be started.
int run_builder(const BuildCommand& command);
void report_progress(double fraction, const char* text);

// Registered module backends, for the image lookup.
void remember_module(const bios_backend* backend);
const bios_backend* module_for(uint32_t crc32, uint32_t size);
void forget_modules();

}  // namespace bios_module
