/* A game's kind of idle time: the main loop does a little work, then waits in a loop
 * that only reads a RAM word until the root counter's interrupt handler changes it. The
 * wait changes no register and touches no device, so the idle-loop skip may jump it. */
#include "guest.h"
#include "idle_wait.h"

#define OUT ((volatile unsigned*)IDLE_OUT)

extern void idle_handler(void);
volatile unsigned idle_ticks; /* the handler counts its interrupts here */

int main(void) {
    guest_exception_vector((unsigned)idle_handler);
    guest_timer_irqs_on(IDLE_TIMER_TARGET);
    unsigned sum = 0, waits = 0;
    while (idle_ticks < IDLE_TICKS) {
        for (unsigned i = 0; i < 16; ++i) sum = (sum << 3 | sum >> 29) ^ (i * 2654435761u + waits);
        const unsigned seen = idle_ticks;
        while (idle_ticks == seen) {
        }
        ++waits;
    }
    guest_irqs_off();
    OUT[0] = idle_ticks;
    OUT[1] = waits;
    OUT[2] = sum;
    return 0;
}
