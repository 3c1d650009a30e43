// Fibers on ucontext: one stack per fiber from the heap, switches with swapcontext.
#include "platform/fiber.h"

#include <ucontext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct psx_fiber {
    // A created fiber's context is filled by init_context; a converted thread's stays zeroed until
    // its first switch away saves into it.
    ucontext_t context;
    // Null for a converted thread, which keeps the stack it already had.
    void* stack;
    psx_fiber_entry entry;
    void* param;
};

namespace {

thread_local psx_fiber* thread_fiber;
thread_local psx_fiber* running;

// makecontext passes int-sized arguments, so the pointer arrives in halves: 0x7f1234567890 comes
// as hi 0x7f12 and lo 0x34567890.
void trampoline(unsigned hi, unsigned lo) {
    auto* self = reinterpret_cast<psx_fiber*>(uintptr_t(hi) << 32 | uintptr_t(lo));
    self->entry(self->param);
    std::fputs("fiber entry returned\n", stderr);
    std::abort();
}

// getcontext returns twice in principle: kept out of the caller's frame.
__attribute__((noinline)) bool init_context(psx_fiber* f, size_t stack_size) {
    if (getcontext(&f->context) != 0) return false;
    f->context.uc_stack.ss_sp = f->stack;
    f->context.uc_stack.ss_size = stack_size;
    // With no successor context, returning from trampoline would end the thread; its abort comes
    // first.
    f->context.uc_link = nullptr;
    const auto bits = uintptr_t(f);
    makecontext(&f->context, reinterpret_cast<void (*)()>(trampoline), 2, unsigned(bits >> 32),
                unsigned(bits & 0xFFFFFFFFu));
    return true;
}

}  // namespace

extern "C" {

psx_fiber* psx_fiber_convert_thread(void) {
    if (thread_fiber) return thread_fiber;
    auto* f = static_cast<psx_fiber*>(std::calloc(1, sizeof(psx_fiber)));
    if (!f) return nullptr;
    // Setting running here gives the first switch a fiber to save into.
    thread_fiber = running = f;
    return f;
}

psx_fiber* psx_fiber_create(size_t stack_size, psx_fiber_entry entry, void* param) {
    if (!entry || stack_size < 16384) return nullptr;
    auto* f = static_cast<psx_fiber*>(std::calloc(1, sizeof(psx_fiber)));
    if (!f) return nullptr;
    f->stack = std::malloc(stack_size);
    f->entry = entry;
    f->param = param;
    // free accepts null, so one cleanup path serves both a failed malloc and a failed getcontext.
    if (!f->stack || !init_context(f, stack_size)) {
        std::free(f->stack);
        std::free(f);
        return nullptr;
    }
    return f;
}

psx_fiber* psx_fiber_current(void) { return running; }

void psx_fiber_delete(psx_fiber* fiber) {
    if (!fiber || fiber == running) return;
    if (fiber == thread_fiber) thread_fiber = nullptr;
    std::free(fiber->stack);
    std::free(fiber);
}

void psx_fiber_switch(psx_fiber* fiber) {
    if (!fiber || fiber == running || !running) return;
    psx_fiber* from = running;
    // Must come before swapcontext, which returns only once some fiber switches back to `from`,
    // and that switch has by then set running to `from` again.
    running = fiber;
    swapcontext(&from->context, &fiber->context);
}

}  // extern "C"
