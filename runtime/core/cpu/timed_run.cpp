// The step out of a timed run's fast form.
#include "core/cpu/timed_run.h"

#include "core/time/sched.h"

extern "C" {

void timed_run_leave(cpu_state* cpu, const timed_run_point* p) {
    timed_run_apply(cpu, p);
    if (p->bails && *p->bails < TIMED_RUN_COLD) ++*p->bails;
}

}  // extern "C"
