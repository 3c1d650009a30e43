/* Start-up's netplay request after the front end opened: the disc's table-of-contents
 * check, the bind address, then the start attempt, which in this build always fails. */
#ifndef MORVELANT_HOST_NETPLAY_STARTUP_H
#define MORVELANT_HOST_NETPLAY_STARTUP_H

struct startup_state;
/* -1 to go on (no netplay requested), else the exit status. */
int netplay_startup_request(const startup_state& s);

#endif
