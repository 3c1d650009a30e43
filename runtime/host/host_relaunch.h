/* The relaunch: the same program file starts again in this process (same process id, so
 * a launcher watching it keeps watching) with the kept command line. */
#ifndef MORVELANT_HOST_RELAUNCH_H
#define MORVELANT_HOST_RELAUNCH_H

/* Does not return when the new image started; returns (errno set) on any failure. */
void host_relaunch(int argc, char** argv);

#endif
