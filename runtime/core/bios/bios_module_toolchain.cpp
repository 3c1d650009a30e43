// The module toolchain beside the program: the build script, its Python, the builder
// and a C compiler (tcc in the folder, a named compiler, or one on PATH).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bios/bios_module_internal.h"

namespace bios_module {
namespace {

int compiler_cache = -1;  // -1 unread

bool executable_file(const std::string& path) { return regular_file(path) && access(path.c_str(), X_OK) == 0; }

// The first folder of PATH holding one of the names as an executable file; empty when none.
std::string find_on_path(const char* const* names) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    const char* p = path;
    for (;;) {
        const char* end = std::strchr(p, ':');
        const size_t n = end ? size_t(end - p) : std::strlen(p);
        if (n >= 1 && n <= 479) {
            const std::string folder(p, n);
            for (const char* const* name = names; *name; ++name) {
                const std::string candidate = folder + "/" + *name;
                if (executable_file(candidate)) return candidate;
            }
        }
        if (!end) return {};
        p = end + 1;
    }
}

// The first line of compiler.txt, trailing blanks and line breaks removed.
std::string compiler_line(const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return {};
    char line[1100];
    std::string text;
    if (std::fgets(line, sizeof line, f)) text = line;
    std::fclose(f);
    const size_t cut = text.find_first_of("\r\n");
    if (cut != std::string::npos) text.resize(cut);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

bool regular_file(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool system_compiler_present() {
    if (compiler_cache < 0) {
        static const char* const names[] = {"gcc", "cc", "clang", nullptr};
        compiler_cache = find_on_path(names).empty() ? 0 : 1;
    }
    return compiler_cache == 1;
}

void forget_system_compiler() { compiler_cache = -1; }

bool resolve_toolchain(const char* program_dir, Toolchain* out) {
    if (!program_dir || !*program_dir) return false;
    Toolchain tc;
    tc.root = std::string(program_dir) + "/overlay_toolchain";
    tc.python = tc.root + "/python/bin/python3";
    if (!regular_file(tc.python)) {
        static const char* const names[] = {"python3", nullptr};
        tc.python = find_on_path(names);
    }
    tc.builder = tc.root + "/morvelant-bios";
    tc.tcc = tc.root + "/tcc/tcc";
    tc.script = tc.root + "/bios_module_build.py";
    if (!regular_file(tc.python) || !regular_file(tc.script) || !regular_file(tc.builder)) return false;
    tc.tcc_present = regular_file(tc.tcc);
    const std::string named = compiler_line(tc.root + "/compiler.txt");
    if (!named.empty() && regular_file(named)) {
        tc.compiler = named;
        tc.use_gcc = true;
    } else {
        tc.use_gcc = system_compiler_present();
        if (!tc.use_gcc && !tc.tcc_present) return false;
    }
    if (out) *out = tc;
    return true;
}

}  // namespace bios_module

extern "C" int32_t gcc_on_path(void) { return bios_module::system_compiler_present() ? 1 : 0; }
