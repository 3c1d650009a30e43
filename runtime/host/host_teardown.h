/* The host side's teardown, run on every way the game program ends: its returns from
 * host_main and, through the exit handlers, the ends that call exit. What it holds is
 * released once; a second call releases nothing twice. */
#ifndef MORVELANT_HOST_TEARDOWN_H
#define MORVELANT_HOST_TEARDOWN_H

void host_teardown();

/* Start-up loaded the memory cards: the teardown writes them back. */
void host_teardown_hold_cards();

/* Registers host_teardown with the exit handlers (once). */
void host_teardown_at_exit();

#endif
