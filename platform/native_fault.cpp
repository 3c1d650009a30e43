/*
 * Copies what a signal handler is given into one flat record. The record is zeroed first, so
 * whatever the arguments or the processor do not supply stays 0.
 */
#include "platform/native_fault.h"

#include <csignal>
#include <cstring>
#include <ucontext.h>

#include "platform/thread.h"

extern "C" void platform_native_fault_from_signal(platform_native_fault* out, int signal_number,
                                                  const void* siginfo, const void* ucontext) {
    std::memset(out, 0, sizeof *out);
    out->code = uint32_t(signal_number);
    out->thread_id = platform_thread_os_id();
    const auto* info = static_cast<const siginfo_t*>(siginfo);
    // Only for these two signals is si_addr taken as the memory address accessed; SIGILL and
    // SIGFPE put the instruction's address there.
    if (info && (signal_number == SIGSEGV || signal_number == SIGBUS)) {
        out->access_fault = 1;
        out->fault_addr = uintptr_t(info->si_addr);
    }
#if defined(__x86_64__)
    if (const auto* uc = static_cast<const ucontext_t*>(ucontext)) {
        const greg_t* g = uc->uc_mcontext.gregs;
        out->rip = uint64_t(g[REG_RIP]);
        out->rsp = uint64_t(g[REG_RSP]);
        out->rax = uint64_t(g[REG_RAX]);
        out->rcx = uint64_t(g[REG_RCX]);
        out->rdx = uint64_t(g[REG_RDX]);
        out->r8 = uint64_t(g[REG_R8]);
        out->r9 = uint64_t(g[REG_R9]);
        // Page-fault error code: bit 1 a write, bit 4 an instruction fetch.
        const uint64_t err = uint64_t(g[REG_ERR]);
        // The fetch bit is tested first: 0x14 gives execute, 0x6 gives write, 0x4 gives read.
        out->access = (err & 0x10) ? PLATFORM_FAULT_EXECUTE
                      : (err & 0x2) ? PLATFORM_FAULT_WRITE
                                    : PLATFORM_FAULT_READ;
    }
#else
    (void)ucontext;
#endif
    // Stays 0 without a context or on a processor other than x86-64.
    out->address = uintptr_t(out->rip);
}
