/*
 * Collects the kernel-related command line options as raw text, then turns them into build
 * settings. take() only stores option and value pairs, since a value may name a symbol from a list
 * read later; apply() resolves them once the symbol table is complete. The two place_ functions
 * come last, because they need the finished image view to map addresses to canonical ones and
 * check the words there.
 */
#include "kernel_options.h"

#include <cstdio>
#include <cstdlib>

#include "mips.h"

namespace recomp {

namespace {

const char* const kOptions[] = {"--kernel", "--kernel-patch", "--handler-exit", "--handler-unwind", "--cd-read-routine"};

// "A:B[:C]" with `n` parts.
bool parts_of(const std::string& text, size_t n, const SymbolTable& symbols, uint32_t* out, std::string* error) {
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        // The last part takes the rest of the text, so with n = 2 the text 1:2:3 gives 1 and 2:3,
        // and the second fails unless it is a symbol.
        const size_t colon = i + 1 < n ? text.find(':', start) : std::string::npos;
        if (i + 1 < n && colon == std::string::npos) {
            *error = "'" + text + "' has fewer than " + std::to_string(n) + " parts";
            return false;
        }
        const std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!value_of(part, symbols, &out[i])) {
            *error = "'" + part + "' is neither a number nor a symbol of the --symbols list";
            return false;
        }
        start = colon + 1;
    }
    return true;
}

uint32_t phys(uint32_t a) { return a & 0x1FFFFFFF; }

}  // namespace

bool value_of(const std::string& text, const SymbolTable& symbols, uint32_t* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    // The whole text must parse and fit 32 bits, else it is looked up as a symbol. Base 0 reads
    // 0x10 as 16 and 010 as 8.
    if (!text.empty() && !*end && v <= 0xFFFFFFFFul) {
        *out = uint32_t(v);
        return true;
    }
    const auto it = symbols.find(text);
    if (it == symbols.end()) return false;
    *out = it->second;
    return true;
}

bool KernelArgs::take(int argc, char** argv, int* i) {
    const std::string a = argv[*i];
    // An option that is the last argument has no value and is not taken; otherwise *i ends on the
    // value, ready for the caller's own increment.
    for (const char* o : kOptions)
        if (a == o && *i + 1 < argc) {
            given.push_back({a, argv[++*i]});
            return true;
        }
    return false;
}

bool KernelArgs::apply(const SymbolTable& symbols, BiosBuild* build, std::map<uint32_t, HandlerExit>* sites,
                       std::string* error, NativeRoutine* cd_read) const {
    // Options apply in command line order: a repeated --kernel or exit site keeps the last value,
    // while patch ranges accumulate.
    for (const auto& [option, text] : given) {
        uint32_t v[3];
        std::string why;
        const bool range = option == "--kernel-patch" || option == "--cd-read-routine";
        const size_t n = option == "--kernel" ? 3 : range ? 2 : 1;
        if (!parts_of(text, n, symbols, v, &why)) {
            *error = option + " " + text + ": " + why;
            return false;
        }
        if (option == "--kernel") {
            // The copy by its ROM address (any segment) or by its offset in the image.
            build->kernel_given = true;
            // 0xBFC10000 becomes 0x1FC10000 and then offset 0x10000; a value below 0x80000 is
            // already an offset.
            build->kernel.rom_offset = v[0] < kRomBytes ? v[0] : phys(v[0]) - kRomPhysBase;
            build->kernel.ram_lo = phys(v[1]);
            build->kernel.ram_hi = phys(v[2]);
        } else if (option == "--cd-read-routine") {
            // Equal ends pass here because the second is the address of the last label, not an
            // exclusive end as for patch ranges.
            if (!cd_read || phys(v[0]) > phys(v[1])) {
                *error = option + " " + text + (cd_read ? ": the range is empty" : ": not taken here");
                return false;
            }
            *cd_read = {v[0], v[1]};
        } else if (option == "--kernel-patch") {
            if (phys(v[0]) >= phys(v[1])) {
                *error = option + " " + text + ": the range is empty";
                return false;
            }
            build->patches.push_back({phys(v[0]), phys(v[1])});
        } else {
            (*sites)[v[0]] = option == "--handler-exit" ? HandlerExit::mark : HandlerExit::unwind;
        }
    }
    return true;
}

bool place_cd_read_routine(const GuestImage& view, const NativeRoutine& raw, EmitOptions* emit, std::string* error) {
    if (!raw.given()) return true;
    const NativeRoutine at{view.canonical(raw.lo), view.canonical(raw.hi)};
    uint32_t w;
    // Top three bits 101 mean KSEG1, where the view keeps ROM code; kernel RAM addresses are
    // physical and fail this test.
    if (!view.word(at.lo, &w) || !view.word(at.hi, &w) || (at.lo >> 29) != 5 || (at.hi >> 29) != 5) {
        char b[96];
        std::snprintf(b, sizeof b, "the CD read routine 0x%08X-0x%08X is not ROM code of the image", raw.lo, raw.hi);
        *error = b;
        return false;
    }
    emit->cd_read = at;
    return true;
}

bool place_handler_exits(const GuestImage& view, const std::map<uint32_t, HandlerExit>& raw,
                         EmitOptions* emit, std::string* error) {
    for (const auto& [addr, kind] : raw) {
        const uint32_t at = view.canonical(addr);
        uint32_t w;
        // Opcode 2 is j; opcode 0 with function 8 is jr. The linking forms jal and jalr are
        // refused.
        if (!view.word(at, &w) || !(op_of(w) == 2 || (op_of(w) == 0 && fn_of(w) == 8))) {
            char b[96];
            std::snprintf(b, sizeof b, "handler exit site 0x%08X is not a j or jr instruction of the image", addr);
            *error = b;
            return false;
        }
        emit->handler_exits[at] = kind;
    }
    return true;
}

}  // namespace recomp
