/*
 * Answers questions about addresses in the running process: dladdr names the image and symbol,
 * dl_iterate_phdr walks the loaded segments, and pthread gives the calling thread's stack. Each
 * walk passes its callback a small struct that carries the answer back, and a non-zero return from
 * the callback ends the walk.
 */
#include "platform/native_image.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

namespace {

void copy_text(char* out, size_t size, const char* text) {
    if (!out || size == 0) return;
    size_t n = text ? std::strlen(text) : 0;
    // Cuts to leave room for the zero: "hello" into size 4 becomes "hel".
    if (n >= size) n = size - 1;
    if (n) std::memcpy(out, text, n);
    out[n] = '\0';
}

struct exec_lookup {
    uintptr_t addr;
    int found;
};

int find_executable(dl_phdr_info* info, size_t, void* raw) {
    auto* q = static_cast<exec_lookup*>(raw);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        // p_vaddr is relative to where the image was loaded, so the load address is added. The
        // range excludes its end.
        const uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
        if (q->addr >= lo && q->addr < lo + ph.p_memsz) {
            q->found = 1;
            return 1;
        }
    }
    return 0;
}

struct program_text {
    uintptr_t base, lo, hi;
};

int first_image_text(dl_phdr_info* info, size_t, void* raw) {
    auto* t = static_cast<program_text*>(raw);
    // Set before the search, so the base is reported even if no executable segment is found and
    // the bounds stay 0.
    t->base = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X)) {
            t->lo = info->dlpi_addr + ph.p_vaddr;
            t->hi = t->lo + ph.p_memsz;
            break;
        }
    }
    return 1;  // the program itself is listed first
}

}  // namespace

extern "C" {

int platform_image_of(uintptr_t addr, char* path, size_t size, uintptr_t* base) {
    Dl_info info;
    if (addr == 0 || dladdr(reinterpret_cast<void*>(addr), &info) == 0 || !info.dli_fname) {
        copy_text(path, size, "");
        if (base) *base = 0;
        return 0;
    }
    copy_text(path, size, info.dli_fname);
    if (base) *base = uintptr_t(info.dli_fbase);
    return 1;
}

int platform_symbol_of(uintptr_t addr, char* name, size_t size, uintptr_t* displacement) {
    Dl_info info;
    if (addr == 0 || dladdr(reinterpret_cast<void*>(addr), &info) == 0 || !info.dli_sname) {
        copy_text(name, size, "");
        return 0;
    }
    int status = 0;
    char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    // A plain C name does not demangle, so the raw symbol is used. The demangled text is malloc'd,
    // and free accepts the null left by a failure.
    copy_text(name, size, status == 0 && plain ? plain : info.dli_sname);
    std::free(plain);
    if (displacement) *displacement = addr - uintptr_t(info.dli_saddr);
    return 1;
}

int platform_address_executable(uintptr_t addr) {
    exec_lookup q{addr, 0};
    dl_iterate_phdr(find_executable, &q);
    return q.found;
}

void platform_program_text(uintptr_t* base, uintptr_t* lo, uintptr_t* hi) {
    program_text t{0, 0, 0};
    dl_iterate_phdr(first_image_text, &t);
    if (base) *base = t.base;
    if (lo) *lo = t.lo;
    if (hi) *hi = t.hi;
}

int platform_thread_stack_bounds(uintptr_t* lo, uintptr_t* hi) {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* addr = nullptr;
    size_t size = 0;
    const int rc = pthread_attr_getstack(&attr, &addr, &size);
    // Released before `rc` is checked, so that the failing path frees it too.
    pthread_attr_destroy(&attr);
    if (rc != 0 || !addr) return 0;
    if (lo) *lo = uintptr_t(addr);
    // pthread_attr_getstack gives the lowest address, so this is one past the top.
    if (hi) *hi = uintptr_t(addr) + size;
    return 1;
}

size_t platform_thread_stack_in_use(void) {
    // pthread_getattr_np reads /proc for the main thread: once per thread is enough.
    thread_local uintptr_t lo = 0, hi = 0;
    thread_local bool asked = false;
    if (!asked) {
        // Set before the attempt, so a failure is remembered as well; the empty range then makes
        // each later call return 0.
        asked = true;
        if (!platform_thread_stack_bounds(&lo, &hi)) lo = hi = 0;
    }
    const char here = 0;
    const uintptr_t at = uintptr_t(&here);
    // The stack grows down, so the used part runs from this local up to `hi`: 0x8000 - 0x7f00 is
    // 256 bytes. On another stack, such as a signal handler's alternate one, the local lies
    // outside the range and the answer is 0.
    return at >= lo && at < hi ? size_t(hi - at) : 0;
}

}  // extern "C"
