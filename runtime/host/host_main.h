/* The game program: start-up, the hand-over to the guest scheduler and the orderly end.
 * Returns the process exit status (0 a normal end, 1 every start-up failure). */
#ifndef MORVELANT_HOST_MAIN_H
#define MORVELANT_HOST_MAIN_H
#ifdef __cplusplus
extern "C" {
#endif

int host_main(int argc, char** argv);

#ifdef __cplusplus
}
#endif
#endif
