/* The record of a native fault as the crash handlers hand it to the reports: what a
 * signal handler learns from its signal information and the interrupted context. */
#ifndef VT_PLATFORM_NATIVE_FAULT_H
#define VT_PLATFORM_NATIVE_FAULT_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

enum platform_fault_access {
    PLATFORM_FAULT_READ = 0,
    PLATFORM_FAULT_WRITE = 1,
    PLATFORM_FAULT_EXECUTE = 2,
};

typedef struct platform_native_fault {
    uint32_t code;            /* the signal number */
    uintptr_t address;        /* the faulting instruction */
    int32_t access_fault;     /* 1 for a memory access fault (SIGSEGV, SIGBUS) */
    int32_t access;           /* platform_fault_access, when access_fault */
    uintptr_t fault_addr;     /* the address accessed, when access_fault */
    uint64_t rip, rsp;
    uint64_t rax, rcx, rdx, r8, r9;
    unsigned long thread_id;
} platform_native_fault;

/* Fills `out` inside a SA_SIGINFO handler from its second and third arguments. */
void platform_native_fault_from_signal(platform_native_fault* out, int signal_number,
                                       const void* siginfo, const void* ucontext);

#ifdef __cplusplus
}
#endif
#endif
